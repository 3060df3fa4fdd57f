#pragma once

#include <QDialog>

#include "platform/ui/widgets/HiddenOnAnswer.h"

class FormatFrm;
class QPushButton;
class QVBoxLayout;

// The format chooser's window: a column of push buttons as wide as the dialog, one per entry,
// and "<Esc = Annulla>" below them. The form sees every key first (a digit chooses); Esc, the
// cancel button and the close box choose nothing. The logic is FormatFrm's; the window is
// loaded once and reused, each show rebuilding the buttons from the form's entries.
class FormatFrmView final : public HiddenOnAnswer<QDialog> {
public:
    FormatFrmView(FormatFrm& form, QWidget* parent);

    // FormatFrm's view: shows the form's entries modally until the form hides it.
    bool ShowModal();

    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // True when the key went to the form and was swallowed or cancelled the chooser.
    bool previewKey(QKeyEvent* event);
    // Moves the focus `step` places along the options and the cancel button, stopping at the
    // ends; true (the key is used).
    bool moveFocus(int step);

    FormatFrm& form_;
    QVBoxLayout* options_ = nullptr;
    QPushButton* quit_ = nullptr;
    QList<QPushButton*> buttons_;
};
