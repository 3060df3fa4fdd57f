#pragma once

#include <QDialog>

#include "platform/ui/widgets/HiddenOnAnswer.h"

class FiltersFrm;
class QListWidget;

// The filter selection dialog's window, "Selezione filtro": the list of filters and the buttons
// "Applica" (default) and "Chiudi" (Esc). The logic is FiltersFrm's.
class FiltersFrmView final : public HiddenOnAnswer<QDialog> {
    Q_OBJECT
public:
    explicit FiltersFrmView(FiltersFrm& form, QWidget* parent = nullptr);

    // FiltersFrm's view: shows a new window over `parent` modally until a button hides it.
    static bool ShowModal(FiltersFrm& form, QWidget* parent);

protected:
    // Escape and the close box are "Chiudi".
    void reject() override;

private:
    void click(qint32 index);
    // The line the reader chose; -1 when none is selected.
    qint32 selectedRow() const;

    FiltersFrm& form_;
    QListWidget* list1_ = nullptr;
};
