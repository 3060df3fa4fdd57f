#pragma once

#include <QDialog>
#include <QList>

#include "platform/ui/widgets/HiddenOnAnswer.h"

class FindFrm;
class QLineEdit;
class QPushButton;

// The find dialog's window: the message, a label and a text box for each field of the stem, and
// the buttons find (default) and cancel (Esc). The logic is FindFrm's.
class FindFrmView final : public HiddenOnAnswer<QDialog> {
    Q_OBJECT
public:
    explicit FindFrmView(FindFrm& form, QWidget* parent = nullptr);

    // FindFrm's view: shows a new window over `parent` modally until a button hides it.
    static bool ShowModal(FindFrm& form, QWidget* parent);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // Escape is the cancel button; the close box cancels too, without resetting the focus state.
    void reject() override;
    void closeEvent(QCloseEvent* event) override;

private:
    void click(qint32 index);

    FindFrm& form_;
    QList<QLineEdit*> fields_;
};
