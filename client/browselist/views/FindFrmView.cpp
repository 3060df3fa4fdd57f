/*
 * Builds a modal dialog out of a form object and hands the user's typing back to it. The
 * constructor makes a label and a line edit for each of the form's fields, and fields_ keeps the
 * line edits in the same order, so one index fits both lists. While the dialog is open,
 * eventFilter passes the focus and the typed characters to the form, which counts its fields from
 * 1. The buttons and Esc go through click, which stores the texts in the form before telling it
 * which button it was.
 */
#include "client/browselist/views/FindFrmView.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>

#include "client/browselist/FindFrm.h"
#include "client/startup/views/DefinitionFont.h"
#include "platform/ui/BreakableText.h"
#include "platform/ui/widgets/AnsweredDialog.h"
#include "platform/ui/widgets/DialogButtonRow.h"

FindFrmView::FindFrmView(FindFrm& form, QWidget* parent)
    : HiddenOnAnswer<QDialog>(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint |
                                          Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      form_(form) {
    setObjectName(QStringLiteral("FindFrm"));
    setWindowTitle(form_.Caption);
    setModal(true);
    setFont(DefinitionFont::Applied(font(), form_.DialogFont));

    auto* layout = new QVBoxLayout(this);
    // The configuration's words, markup or not: plain words get places to break a long one.
    auto* message = new QLabel(
        Qt::mightBeRichText(form_.Message) ? form_.Message : BreakableText::ForLabel(form_.Message),
        this);
    message->setObjectName(QStringLiteral("FindMsgLab"));
    message->setWordWrap(true);
    message->setFont(DefinitionFont::Applied(font(), form_.MessageFont));
    layout->addWidget(message);
    // A hidden field takes no room: the layout skips it.
    for (qsizetype i = 0; i < form_.Fields.size(); ++i) {
        const FindFrm::Field& field = form_.Fields.at(i);
        auto* label = new QLabel(field.Caption, this);
        label->setObjectName(QStringLiteral("FindFieldLab_%1").arg(i + 1));
        auto* text = new QLineEdit(field.Text, this);
        text->setObjectName(QStringLiteral("FindFieldTxt_%1").arg(i + 1));
        if (field.MaxLength > 0)
            text->setMaxLength(field.MaxLength);
        // This has to follow the text, which leaves the caret at its end; a negative Field1Caret
        // keeps it there.
        if (i == 0 && form_.Field1Caret >= 0)
            text->setCursorPosition(form_.Field1Caret);
        label->setBuddy(text);
        label->setVisible(!field.Hidden);
        text->setVisible(!field.Hidden);
        // showEvent reads the enabled state to tell whether a field can take the focus.
        text->setEnabled(!field.Hidden);
        text->installEventFilter(this);
        layout->addWidget(label);
        layout->addWidget(text);
        fields_.append(text);
    }
    layout->addLayout(DialogButtonRow(*this, {form_.FindCaption, form_.CancelCaption},
                                      [this](int i) { click(i); }));
    // The size hint depends on the widgets in the layout, so the size is fixed last; the width is
    // at least 320.
    setFixedSize(sizeHint().expandedTo(QSize(320, 0)));
}

bool FindFrmView::ShowModal(FindFrm& form, QWidget* parent) {
    FindFrmView view(form, parent);
    (void)AnsweredDialog::Exec(view);
    return false;
}

void FindFrmView::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The focus field; a hidden one cannot take it, and that is no error.
    const qint32 focus = form_.FocusField;
    // FocusField counts from 1, so 2 means fields_.at(1); 0 or a number past the last field sets
    // no focus here.
    if (focus >= 1 && focus <= fields_.size() && fields_.at(focus - 1)->isEnabled()) {
        QLineEdit* field = fields_.at(focus - 1);
        // The caret is read before the focus changes and put back afterwards, so a position set by
        // the constructor survives.
        const int caret = field->cursorPosition();
        field->setFocus(Qt::OtherFocusReason);
        field->setCursorPosition(caret);
    }
}

bool FindFrmView::eventFilter(QObject* watched, QEvent* event) {
    // An object that is no line edit casts to null, which is not in the list, and so takes the
    // early return.
    const auto at = fields_.indexOf(qobject_cast<QLineEdit*>(watched));
    if (at < 0)
        return QDialog::eventFilter(watched, event);
    QLineEdit* field = fields_.at(at);
    if (event->type() == QEvent::FocusIn) {
        // The form is asked at once and its answer kept for the timer. The line edit is the
        // timer's context, so nothing runs if it is destroyed first.
        const bool all = form_.FieldGotFocus(static_cast<qint32>(at) + 1);
        // After the line edit's own handling of the focus, which may select or not.
        QTimer::singleShot(0, field, [field, all] {
            if (all)
                field->selectAll();
            else
                field->deselect();
        });
    } else if (event->type() == QEvent::KeyPress) {
        // Keys that type nothing, such as the arrows, have an empty text and pass unasked. For a
        // refused character the filter returns true, so the line edit never receives it.
        const QString text = static_cast<QKeyEvent*>(event)->text();
        if (text.size() == 1 &&
            !form_.FieldKeyPress(static_cast<qint32>(at) + 1, text.at(0).unicode())) {
            QApplication::beep();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void FindFrmView::reject() {
    // Esc is the cancel button.
    click(1);
}

void FindFrmView::closeEvent(QCloseEvent* event) {
    // The close box only hides the dialog, as cancelled; the focus state stays as it was.
    if (form_.QueryUnload(false)) {
        // The event is ignored because the dialog hides itself here. QDialog::reject is named
        // outright to go round this class's reject, which would run click(1) and with it
        // Command1Click.
        event->ignore();
        QDialog::reject();
        return;
    }
    QDialog::closeEvent(event);
}

// The texts go first, so that Command1Click finds what was typed. Any index but 0 ends in
// QDialog::reject; calling the class's own reject would come back here without end.
void FindFrmView::click(qint32 index) {
    for (qsizetype i = 0; i < fields_.size() && i < form_.Fields.size(); ++i)
        form_.Fields[i].Text = fields_.at(i)->text();
    form_.Command1Click(index);
    if (index == 0)
        accept();
    else
        QDialog::reject();
}
