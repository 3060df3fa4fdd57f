/*
 * Shows the program's message and input boxes with the toolkit's own dialogs and turns the
 * reader's reply into a number. A style value is split by bit fields into a button set, an icon
 * and a default button, and the helpers at the top translate each field. Exec builds one of the
 * two dialogs, starts the time-out if one is active, hands the dialog over to AnsweredDialog::Exec
 * and picks up the reply through a callback. A flag shared with the time-out's handler tells an
 * expired box from an answered one. ShowMessageBox wraps the same path in a plain function that
 * can be installed as Utility's handler.
 */
#include "platform/ui/widgets/MessageDialogWidgets.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QEventLoop>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QWindow>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/rtx/UtilityErrors.h"
#include "platform/ui/BreakableText.h"
#include "platform/ui/widgets/AnsweredDialog.h"
#include "platform/ui/widgets/QueuedInput.h"

namespace {

struct ButtonDef {
    QMessageBox::StandardButton button;
    qint32 answer;
};

// The low four bits of `style` choose the set, and a value not listed gives OK alone. The order
// matters, since the default button is picked by its index here. Style 0x123, for example, has 3
// in these bits (Yes, No, Cancel), 0x20 for the icon (a question) and 1 as the default's index, so
// No is the default.
std::vector<ButtonDef> ButtonSet(qint32 style) {
    using B = QMessageBox;
    switch (style & 0x0F) {
        case 1:
            return {{B::Ok, 1}, {B::Cancel, 2}};
        case 2:
            return {{B::Abort, 3}, {B::Retry, 4}, {B::Ignore, 5}};
        case 3:
            return {{B::Yes, 6}, {B::No, 7}, {B::Cancel, 2}};
        case 4:
            return {{B::Yes, 6}, {B::No, 7}};
        case 5:
            return {{B::Retry, 4}, {B::Cancel, 2}};
        default:
            return {{B::Ok, 1}};
    }
}

// The caption of the button that gives `answer`, in the program's words: the toolkit's own
// captions follow the system's language, not the program's (an Italian editor would ask "Yes"
// or "No").
QString AnswerCaption(qint32 answer) {
    switch (answer) {
        case 2:
            return QCoreApplication::translate("MessageDialogWidgets", "Annulla");
        case 3:
            return QCoreApplication::translate("MessageDialogWidgets", "Termina");
        case 4:
            return QCoreApplication::translate("MessageDialogWidgets", "Riprova");
        case 5:
            return QCoreApplication::translate("MessageDialogWidgets", "Ignora");
        case 6:
            return QCoreApplication::translate("MessageDialogWidgets", "Sì");
        case 7:
            return QCoreApplication::translate("MessageDialogWidgets", "No");
        default:
            return QCoreApplication::translate("MessageDialogWidgets", "OK");
    }
}

QMessageBox::Icon IconOf(qint32 style) {
    // The three bits are compared as one number, not tested one by one: 48 is 16 and 32 together,
    // yet has an icon of its own.
    switch (style & 0x70) {
        case 16:
            return QMessageBox::Critical;
        case 32:
            return QMessageBox::Question;
        case 48:
            return QMessageBox::Warning;
        case 64:
            return QMessageBox::Information;
        default:
            return QMessageBox::NoIcon;
    }
}

void ApplyFont(QWidget& widget, const MessageDialog::FontSpec& spec) {
    // With neither a name nor a size the widget keeps its font, and bold, italic and underline are
    // ignored too. With only one of them, the other stays as the widget has it.
    if (spec.Name.isEmpty() && spec.Size <= 0)
        return;
    QFont font = widget.font();
    if (!spec.Name.isEmpty())
        font.setFamily(spec.Name);
    if (spec.Size > 0)
        font.setPointSizeF(spec.Size);
    font.setBold(spec.Bold);
    font.setItalic(spec.Italic);
    font.setUnderline(spec.Underline);
    widget.setFont(font);
}

Qt::Alignment AlignmentOf(qint32 alignment) {
    switch (alignment) {
        case 1:
            return Qt::AlignRight | Qt::AlignVCenter;
        case 2:
            return Qt::AlignHCenter | Qt::AlignVCenter;
        default:
            return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

// The arrow while a box is up, whatever the program showed before (an hourglass, typically).
class ArrowCursor final {
public:
    // Override cursors form a stack in the toolkit, so each one set needs exactly one restore;
    // that is why the class can't be copied.
    ArrowCursor() { QGuiApplication::setOverrideCursor(Qt::ArrowCursor); }
    ~ArrowCursor() { QGuiApplication::restoreOverrideCursor(); }
    ArrowCursor(const ArrowCursor&) = delete;
    ArrowCursor& operator=(const ArrowCursor&) = delete;
};

// The box's time-out ends with its answer: the answer given first wins, whatever loop runs
// before the caller reads it. An answer the reader gave before the time-out and the program has
// not read yet (a busy program reads its input late) is read before the time-out acts, and
// wins.
void AnswerFirst(QTimer& timeOut, QDialog& box) {
    timeOut.setSingleShot(true);
    QObject::connect(&box, &QDialog::finished, &timeOut, &QTimer::stop);
}

}  // namespace

qint32 MessageDialogWidgets::Exec(Kind kind) {
    // Widgets can't be created without a QApplication, so a program running with a lesser
    // application object gets a pushed error and -1 instead of a box.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
        KxRtxOle::Utility::ErrorArgs e;
        e.number = 5;
        e.source = QStringLiteral("MessageDialog.Show");
        e.description = QCoreApplication::translate(
                            "MessageDialogWidgets",
                            "Manca il sistema di finestre per mostrare il messaggio: ") +
                        Message;
        KxRtxOle::Utility::ErrorPush(e);
        return -1;
    }

    QWidget* parent = (Options & kOptionCentred) ? nullptr : QApplication::activeWindow();
    const QString title = Title.isEmpty() ? QGuiApplication::applicationDisplayName() : Title;
    const Qt::WindowModality modality =
        (Options & kOptionModal) ? Qt::ApplicationModal : Qt::WindowModal;
    // Lives until Exec returns, so every return below puts the earlier cursor back.
    const ArrowCursor arrow;
    bool timedOut = false;

    // The input box ignores Style and Alignment: its buttons are OK and Cancel, and its answers 1,
    // 2 or kTimedOut.
    if (kind == Kind::Input) {
        auto owner = std::make_unique<HiddenOnAnswer<QInputDialog>>(parent);
        QInputDialog& dialog = *owner;
        dialog.setWindowTitle(title);
        dialog.setWindowModality(modality);
        dialog.setInputMode(QInputDialog::TextInput);
        dialog.setLabelText(BreakableText::ForLabel(Message));
        dialog.setTextValue(Text);
        // Any non-empty PasswordChar hides the text, but the character shown is the toolkit's, not
        // the one given.
        dialog.setTextEchoMode(PasswordChar.isEmpty() ? QLineEdit::Normal : QLineEdit::Password);
        dialog.setOkButtonText(AnswerCaption(1));
        dialog.setCancelButtonText(AnswerCaption(2));
        ApplyFont(dialog, Font);
        // A timer of this call's own: the box outlives it.
        QTimer timeOut;
        AnswerFirst(timeOut, dialog);
        QObject::connect(&timeOut, &QTimer::timeout, &dialog, [&dialog, &timedOut] {
            QueuedInput::ReadNow();
            // Reading the queued input may just have answered the box, which is then no longer
            // visible; that answer stands.
            if (!dialog.isVisible())
                return;
            // reject() ends the box just as Cancel does, so without this flag a time-out would be
            // returned as 2.
            timedOut = true;
            dialog.reject();
        });
        if (TimeOutActive())
            timeOut.start(TimeOut);
        // Ownership of the dialog goes with this call, so the text is taken in the callback and
        // `dialog` is not used afterwards.
        const int result = AnsweredDialog::Exec(
            std::move(owner), [this](QInputDialog& answered) { Text = answered.textValue(); });
        if (timedOut)
            return kTimedOut;
        return result == QDialog::Accepted ? 1 : 2;
    }

    auto owner = std::make_unique<HiddenOnAnswer<QMessageBox>>(parent);
    QMessageBox& box = *owner;
    box.setWindowTitle(title);
    box.setWindowModality(modality);
    // Messages carry catalogue data and peer answers: never read them as markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(BreakableText::ForLabel(Message));
    box.setIcon(IconOf(Style));
    ApplyFont(box, Font);
    // The toolkit offers no setter for the text's alignment, so its label is looked up by the
    // internal object name; if none is found, the alignment stays as it is.
    if (auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label")))
        label->setAlignment(AlignmentOf(Alignment));

    const std::vector<ButtonDef> set = ButtonSet(Style);
    std::vector<std::pair<QAbstractButton*, qint32>> buttons;
    for (const ButtonDef& def : set) {
        QPushButton* b = box.addButton(def.button);
        b->setText(AnswerCaption(def.answer));
        buttons.emplace_back(b, def.answer);
        // Cancel takes the Escape key wherever it stands in the set, and No takes it only while no
        // button has it. In Yes, No, Cancel it goes to No first and then to Cancel; in Yes, No it
        // stays with No. Sets with neither leave the choice to the toolkit.
        if (def.answer == 2 || (def.answer == 7 && box.escapeButton() == nullptr))
            box.setEscapeButton(b);
    }
    // Two bits give an index from 0 to 3, which can lie past the end of the set. Style 0x204 asks
    // for index 2 of Yes and No, so the first button, Yes, becomes the default.
    const size_t defaultIndex = static_cast<size_t>((Style & 0x300) >> 8);
    box.setDefaultButton(
        static_cast<QPushButton*>(buttons[defaultIndex < buttons.size() ? defaultIndex : 0].first));

    QTimer timeOut;
    AnswerFirst(timeOut, box);
    QObject::connect(&timeOut, &QTimer::timeout, &box, [&box, &timedOut] {
        QueuedInput::ReadNow();
        if (!box.isVisible())
            return;
        timedOut = true;
        box.done(0);
    });
    if (TimeOutActive())
        timeOut.start(TimeOut);
    const QAbstractButton* clicked = nullptr;
    (void)AnsweredDialog::Exec(std::move(owner), [&clicked](QMessageBox& answered) {
        // Read while the box is at hand in the callback, as its ownership has been passed on.
        clicked = answered.clickedButton();
    });
    if (timedOut)
        return kTimedOut;
    // Only the pointers' values are compared, so this doesn't depend on the buttons still
    // existing.
    for (const auto& [button, answer] : buttons) {
        if (button == clicked)
            return answer;
    }
    // No button of the set matches, as when `clicked` is still null: the caller gets the same
    // value as for a time-out.
    return kTimedOut;
}

std::unique_ptr<MessageDialog> NewMessageDialogWidgets() {
    return std::make_unique<MessageDialogWidgets>();
}

// `buttons` is a whole style value, so it can carry the icon and the default button as well. The
// centred option leaves the box without a parent, and the modal one blocks all the application's
// windows.
qint32 ShowMessageBox(const QString& text, qint32 buttons, const QString& caption) {
    MessageDialogWidgets dialog;
    dialog.Message = text;
    dialog.Style = buttons;
    dialog.Title = caption;
    dialog.Options = MessageDialog::kOptionModal | MessageDialog::kOptionCentred;
    return dialog.Show();
}

void InstallMessageBoxHandler() {
    KxRtxOle::Utility::SetMessageBoxHandler(&ShowMessageBox);
}
