#pragma once

#include <QDialog>

#include "platform/ui/widgets/HiddenOnAnswer.h"

class frmMap;
class QLabel;
class QPushButton;

// The record map window: the picture at the top left, "Chiudi" under it, no close box. The
// logic is frmMap's.
class frmMapView final : public HiddenOnAnswer<QDialog> {
    Q_OBJECT
public:
    explicit frmMapView(frmMap& form, QWidget* parent = nullptr);

    // frmMap's view: loads the picture, places a new window over `parent` and shows it modally
    // until "Chiudi" hides it; true (error raised) when the picture cannot be loaded.
    static bool ShowModal(frmMap& form, QWidget* parent);

protected:
    // Escape is "Chiudi".
    void reject() override;

private:
    frmMap& form_;
    QLabel* picMap_ = nullptr;
    QPushButton* command1_ = nullptr;
};
