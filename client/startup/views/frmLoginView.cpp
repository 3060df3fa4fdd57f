/*
 * Moves the login texts between a frmLogin and a modal dialog. ShowModal attaches the form, fills
 * the fields and runs the dialog; both buttons and reject go through click, which copies the
 * fields back and hands the button's index to the form. While a form is attached, click does not
 * end the dialog itself: Hide does that. form_ is set only for the length of ShowModal, so
 * showEvent and click test it for null.
 */
#include "client/startup/views/frmLoginView.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <memory>

#include "platform/ui/BreakableText.h"
#include "platform/ui/widgets/AnsweredDialog.h"
#include "platform/ui/widgets/ScreenPlace.h"
#include "platform/ui/widgets/TwipsGeometry.h"

namespace {

using TwipsGeometry::ToPixels;

}  // namespace

frmLoginView::frmLoginView(QWidget* parent) : HiddenOnAnswer<QDialog>(parent) {
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(ToPixels(0, 0, 4245, 2760).size());
    setModal(true);

    label2_ = new QLabel(this);
    label2_->setObjectName(QStringLiteral("Label2"));
    label2_->setWordWrap(true);
    label2_->setTextFormat(Qt::PlainText);
    label2_->setGeometry(ToPixels(90, 30, 4095, 435));

    // The captions follow the order of Text1: entry i labels text1_[i], which is filled from
    // Text1[i] and copied back to it.
    const QString captions[3] = {QCoreApplication::translate("frmLoginView", "&Utente:"),
                                 QCoreApplication::translate("frmLoginView", "&Password:"),
                                 QCoreApplication::translate("frmLoginView", "U&RL:")};
    for (int i = 0; i < 3; ++i) {
        auto* edit = new QLineEdit(this);
        edit->setMaxLength(frmLogin::kMaxLength);
        // Rows are 390 twips apart: the fields start at 630, 1020 and 1410, each label 60 lower
        // than its field.
        edit->setGeometry(ToPixels(1080, 630 + 390 * i, 2955, 285));
        auto* label = new QLabel(captions[i], this);
        label->setGeometry(ToPixels(180, 690 + 390 * i, 765, 195));
        label->setBuddy(edit);
        text1_[i] = edit;
    }
    text1_[frmLogin::kPassword]->setEchoMode(QLineEdit::Password);

    auto* ok = new QPushButton(QStringLiteral("&OK"), this);
    ok->setGeometry(ToPixels(975, 2010, 1095, 375));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QCoreApplication::translate("frmLoginView", "&Annulla"), this);
    cancel->setGeometry(ToPixels(2175, 2010, 1095, 375));
    connect(ok, &QPushButton::clicked, this, [this] { click(frmLogin::kOk); });
    connect(cancel, &QPushButton::clicked, this, [this] { click(frmLogin::kCancel); });
    TwipsGeometry::FitToText(*this);
}

std::unique_ptr<frmLoginPort> frmLoginView::New() {
    return std::make_unique<frmLoginView>();
}

void frmLoginView::ShowModal(frmLogin& form) {
    // Set before the dialog is shown, because showEvent asks the form which field gets the focus.
    form_ = &form;
    setWindowTitle(form.Caption);
    // A refusal may name a setting and its file: a path or a setting's name breaks after its
    // separators, and the label grows to hold the whole text, what lies below moving down.
    QString prompt = form.Refusal.isEmpty()
                         ? QCoreApplication::translate(
                               "frmLoginView",
                               "Per accedere al server è necessario specificare il nome utente e "
                               "la password:")
                         : form.Refusal;
    label2_->setText(BreakableText::ForLabel(prompt));
    TwipsGeometry::FitToText(*this);
    setCursor(Qt::ArrowCursor);
    for (int i = 0; i < 3; ++i)
        text1_[i]->setText(form.Text1[static_cast<size_t>(i)]);
    ScreenPlace::Centre(*this);
    (void)AnsweredDialog::Exec(*this);
    // The view can outlive the call, so the password is not left in its field.
    text1_[frmLogin::kPassword]->clear();
    form_ = nullptr;
}

// The result code is Accepted whichever button was pressed; ShowModal discards it, so it says
// nothing about the answer.
void frmLoginView::Hide() {
    done(QDialog::Accepted);
}

void frmLoginView::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (form_ != nullptr)
        text1_[form_->Form_Activate()]->setFocus();
}

void frmLoginView::reject() {
    click(frmLogin::kCancel);
}

void frmLoginView::click(qint32 index) {
    if (form_ == nullptr) {
        done(QDialog::Rejected);
        return;
    }
    // Copied before Command1_Click so that the form works on what was typed; this happens on
    // Annulla as well.
    for (int i = 0; i < 3; ++i)
        form_->Text1[static_cast<size_t>(i)] = text1_[i]->text();
    form_->Command1_Click(index);
}
