/*
 * Declares a dialog that owns its KxrSelect logic and is also the port through which that logic
 * fills, shows and hides it.
 */
#pragma once

#include <QDialog>
#include <memory>

#include "client/startup/KxrSelect.h"
#include "platform/ui/widgets/HiddenOnAnswer.h"

class QListWidget;
struct qlcGlobals;

// The dialog "Selezione database" on Qt Widgets; the logic is KxrSelect's.
class KxrSelectView final : public HiddenOnAnswer<QDialog>, public KxrSelectPort {
    Q_OBJECT

public:
    explicit KxrSelectView(qlcGlobals& globals, QWidget* parent = nullptr);
    ~KxrSelectView() override;

    KxrSelect& Logic() { return *logic_; }
    QListWidget& List() { return *list_; }

    // KxrSelectPort.
    void Clear() override;
    void AddRow(qint32 position, const QString& caption, const QString& icon) override;
    void SelectRow(qint32 position) override;
    // 0 when no row is selected.
    qint32 SelectedPosition() const override;
    void ShowModal() override;
    void Hide() override;

private:
    std::unique_ptr<KxrSelect> logic_;
    // A child of the dialog, deleted by Qt along with it.
    QListWidget* list_;
};
