#pragma once

#include <QDialog>

#include "platform/ui/widgets/HiddenOnAnswer.h"

class frmHtmlFind;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

// The find dialog's window, "Trova": the text, whole word and match case, the direction, and
// the buttons "Trova s&uccessivo" and "&Annulla". The logic is frmHtmlFind's.
class frmHtmlFindView final : public HiddenOnAnswer<QDialog> {
    Q_OBJECT
public:
    explicit frmHtmlFindView(frmHtmlFind& form, QWidget* parent = nullptr);

    // frmHtmlFind's view: shows a new window over `parent` modally until a button hides it.
    static bool ShowModal(frmHtmlFind& form, QWidget* parent);

protected:
    // Escape and the close box are "&Annulla".
    void reject() override;

private:
    void click(qint32 index);

    frmHtmlFind& form_;
    QLineEdit* text1_ = nullptr;
    QCheckBox* check1_[2] = {};
    QRadioButton* option1_[2] = {};
    QPushButton* command1_[2] = {};
};
