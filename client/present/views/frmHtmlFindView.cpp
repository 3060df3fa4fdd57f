/*
 * Shows the find form's state in a modal window and carries the reader's changes back to it. The
 * constructor fills the widgets from the form; after that each text change goes to the form at
 * once, while the check boxes and the direction are copied only when a button is clicked. The form
 * then handles the click, and its Visible flag decides whether the window hides or stays open.
 */
#include "client/present/views/frmHtmlFindView.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "client/present/frmHtmlFind.h"
#include "platform/ui/widgets/AnsweredDialog.h"

frmHtmlFindView::frmHtmlFindView(frmHtmlFind& form, QWidget* parent)
    : HiddenOnAnswer<QDialog>(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint |
                                          Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      form_(form) {
    setObjectName(QStringLiteral("frmHtmlFind"));
    setWindowTitle(tr("Trova"));
    setModal(true);

    auto* label1 = new QLabel(tr("Trova:"), this);
    text1_ = new QLineEdit(this);
    text1_->setObjectName(QStringLiteral("Text1"));
    text1_->setMaxLength(frmHtmlFind::MaxText);
    label1->setBuddy(text1_);
    // QT_TR_NOOP only marks the texts for translation; tr() looks them up when the boxes are made.
    const char* checks[] = {QT_TR_NOOP("&Parola intera"), QT_TR_NOOP("&Maiuscole/minuscole")};
    for (int i = 0; i < 2; ++i) {
        check1_[i] = new QCheckBox(tr(checks[i]), this);
        check1_[i]->setObjectName(QStringLiteral("Check1_%1").arg(i));
    }
    auto* frame1 = new QGroupBox(tr("Direzione"), this);
    const char* options[] = {QT_TR_NOOP("&Su"), QT_TR_NOOP("&Giù")};
    auto* frameLayout = new QHBoxLayout(frame1);
    for (int i = 0; i < 2; ++i) {
        option1_[i] = new QRadioButton(tr(options[i]), frame1);
        option1_[i]->setObjectName(QStringLiteral("Option1_%1").arg(i));
        frameLayout->addWidget(option1_[i]);
    }
    const char* buttons[] = {QT_TR_NOOP("Trova s&uccessivo"), QT_TR_NOOP("&Annulla")};
    for (int i = 0; i < 2; ++i) {
        command1_[i] = new QPushButton(tr(buttons[i]), this);
        command1_[i]->setObjectName(QStringLiteral("Command1_%1").arg(i));
        // The button's position goes to the form as the command index: 0 for the find button, 1
        // for "&Annulla".
        connect(command1_[i], &QPushButton::clicked, this, [this, i] { click(i); });
    }
    command1_[0]->setDefault(true);

    // The design's order: text and buttons on the right, options below.
    auto* grid = new QGridLayout(this);
    grid->addWidget(label1, 0, 0);
    grid->addWidget(text1_, 0, 1, 1, 2);
    grid->addWidget(command1_[0], 0, 3);
    auto* checks1 = new QVBoxLayout;
    checks1->addWidget(check1_[0]);
    checks1->addWidget(check1_[1]);
    grid->addLayout(checks1, 1, 0, 1, 2);
    grid->addWidget(frame1, 1, 2);
    grid->addWidget(command1_[1], 1, 3, Qt::AlignTop);

    text1_->setText(form_.Text1);
    text1_->selectAll();
    check1_[0]->setChecked(form_.WholeWordChecked);
    check1_[1]->setChecked(form_.MatchCaseChecked);
    // Both buttons have the same parent, so checking one clears the other: UpChosen false checks
    // button 1, "&Giù".
    option1_[form_.UpChosen ? 0 : 1]->setChecked(true);
    command1_[0]->setEnabled(form_.FindEnabled);
    // Connected only after the initial text is set, so that filling the field is not reported to
    // the form as typing.
    connect(text1_, &QLineEdit::textChanged, this, [this](const QString& text) {
        form_.TextChange(text);
        command1_[0]->setEnabled(form_.FindEnabled);
    });
    // Must come after the layout is filled, since the size hint is computed from it.
    setFixedSize(sizeHint());
}

bool frmHtmlFindView::ShowModal(frmHtmlFind& form, QWidget* parent) {
    frmHtmlFindView view(form, parent);
    (void)AnsweredDialog::Exec(view);
    return false;
}

// The form's answer to the unload is dropped: the window hides whatever it says.
void frmHtmlFindView::reject() {
    (void)form_.QueryUnload(false);
    hide();
}

void frmHtmlFindView::click(qint32 index) {
    // The choices must reach the form before CommandClick, or it would act on those of the click
    // before.
    form_.WholeWordChecked = check1_[0]->isChecked();
    form_.MatchCaseChecked = check1_[1]->isChecked();
    form_.UpChosen = option1_[0]->isChecked();
    form_.CommandClick(index);
    if (!form_.Visible)
        hide();
}
