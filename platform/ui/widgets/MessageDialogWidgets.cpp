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
#include "platform/rtx/WaitScope.h"
#include "platform/ui/BreakableText.h"
#include "platform/ui/widgets/ActiveWindowBack.h"

namespace {

struct ButtonDef {
    QMessageBox::StandardButton button;
    qint32 answer;
};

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
    ArrowCursor() { QGuiApplication::setOverrideCursor(Qt::ArrowCursor); }
    ~ArrowCursor() { QGuiApplication::restoreOverrideCursor(); }
    ArrowCursor(const ArrowCursor&) = delete;
    ArrowCursor& operator=(const ArrowCursor&) = delete;
};

// An answered box hides, its window kept: the toolkit closes a box on its answer, and closing
// takes the box's window away at once, so that the keys the display had sent there (the
// keyboard was the box's when the reader typed them) and the program reads after the answer
// would find no window and be lost. The window goes with the box.
template <typename Box>
class HiddenOnAnswer final : public Box {
public:
    explicit HiddenOnAnswer(QWidget* parent) : Box(parent) {
        if constexpr (std::is_same_v<Box, QMessageBox>)
            QObject::connect(this, &QMessageBox::buttonClicked, this,
                             [this] { answering_ = true; });
    }
    void done(int result) override {
        answering_ = true;
        Box::done(result);
    }

protected:
    void showEvent(QShowEvent* event) override {
        Box::showEvent(event);
        if (QWindow* window = this->windowHandle())
            window->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (answering_ && event->type() == QEvent::Close && watched == this->windowHandle()) {
            answering_ = false;
            this->hide();
            return true;
        }
        return Box::eventFilter(watched, event);
    }

private:
    bool answering_ = false;
};

// Keys typed after a box was answered while the box's caller's work holds the window the box
// came over (disabled, so that none of its widgets has the keyboard): they wait until the window
// is enabled again, and go to the widget that has the keyboard then, followed by those typed
// meanwhile. Without that the keys had nowhere to go and were lost, while the caller went on to
// show the page the reader was typing for. A child of the window; gone once the keys are handed
// on, or after a while when the window stays disabled.
class KeysAfterWork final : public QObject {
    // Ample for the caller's work: a language switch on a loaded machine takes seconds.
    static constexpr int kMostWorkMs = 10000;

public:
    // The wait of `window`, new when the window is disabled and none waits yet; null when the
    // window takes keys now.
    static KeysAfterWork* For(QWidget* window) {
        if (window == nullptr || window->isEnabled() || !window->isVisible())
            return nullptr;
        for (QObject* child : window->children()) {
            if (auto* wait = dynamic_cast<KeysAfterWork*>(child))
                return wait;
        }
        return new KeysAfterWork(*window);
    }
    ~KeysAfterWork() override { qApp->removeEventFilter(this); }
    KeysAfterWork(const KeysAfterWork&) = delete;
    KeysAfterWork& operator=(const KeysAfterWork&) = delete;

    void Keep(std::unique_ptr<QEvent> event) { kept_.push_back(std::move(event)); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (watched == &window_ && type == QEvent::EnabledChange) {
            if (window_.isEnabled() && !enabled_) {
                enabled_ = true;
                // The caller gives the keyboard to one of the window's widgets just after: the
                // keys go once it has. Until then this wait sees the reader's keys first, before
                // a hold installed meanwhile (a page's), which would put them ahead of these.
                qApp->installEventFilter(this);
                QTimer::singleShot(0, this, &KeysAfterWork::handOn);
            }
            return false;
        }
        if (!watched->isWidgetType() || !event->spontaneous() ||
            (type != QEvent::KeyPress && type != QEvent::KeyRelease &&
             type != QEvent::InputMethod) ||
            static_cast<QWidget*>(watched)->window() != &window_)
            return false;
        kept_.emplace_back(event->clone());
        return true;
    }

private:
    explicit KeysAfterWork(QWidget& window) : QObject(&window), window_(window) {
        qApp->installEventFilter(this);
        QTimer::singleShot(kMostWorkMs, this, &QObject::deleteLater);
    }

    void handOn() {
        qApp->removeEventFilter(this);
        const QPointer<QWidget> keys = window_.focusWidget();
        const std::vector<std::unique_ptr<QEvent>> kept = std::exchange(kept_, {});
        deleteLater();
        // Sent now, in their order: at the event loop's top no one's work is under way, and the
        // keys the display sends later come after them.
        for (const std::unique_ptr<QEvent>& event : kept) {
            if (keys == nullptr)
                break;
            QCoreApplication::sendEvent(keys, event.get());
        }
    }

    QWidget& window_;
    bool enabled_ = false;
    std::vector<std::unique_ptr<QEvent>> kept_;
};

// Keys the display sent to a box's window before it gave the keyboard back, that the program
// reads only after the box's caller has gone on (the box's wait for the keyboard ran out): the
// box stays a while, hidden, its window there to take them, and hands them on to where the
// reader's other keys went.
class LateKeys final : public QObject {
    // Ample for the display's last keys to come in.
    static constexpr int kLingerMs = 5000;

public:
    // The keys go to `keys`, else to the wait of the window behind for its caller's work.
    static void Linger(std::unique_ptr<QDialog> box, QPointer<QWidget> keys,
                       QPointer<KeysAfterWork> wait) {
        if (box == nullptr || qApp == nullptr)
            return;
        QDialog* kept = box.release();
        // A child of the box: it goes with the box, whoever deletes it.
        new LateKeys(*kept, std::move(keys), std::move(wait));
        QTimer::singleShot(kLingerMs, kept, &QObject::deleteLater);
    }
    ~LateKeys() override { qApp->removeEventFilter(this); }
    LateKeys(const LateKeys&) = delete;
    LateKeys& operator=(const LateKeys&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (!watched->isWidgetType() || !event->spontaneous() ||
            (type != QEvent::KeyPress && type != QEvent::KeyRelease &&
             type != QEvent::InputMethod) ||
            static_cast<QWidget*>(watched)->window() != &box_)
            return false;
        if (keys_ != nullptr)
            QCoreApplication::postEvent(keys_, event->clone());
        else if (wait_ != nullptr)
            wait_->Keep(std::unique_ptr<QEvent>(event->clone()));
        return true;
    }

private:
    LateKeys(QDialog& box, QPointer<QWidget> keys, QPointer<KeysAfterWork> wait)
        : QObject(&box), box_(box), keys_(std::move(keys)), wait_(std::move(wait)) {
        qApp->installEventFilter(this);
    }

    QDialog& box_;
    QPointer<QWidget> keys_;
    QPointer<KeysAfterWork> wait_;
};

// What the reader does after answering a box, before the box's caller has gone on: the box's
// loop would hand it to what is on screen now (a click and words for the page that the answer is
// about to replace), and the keys to the box that is going. It waits, and goes on once the caller
// has moved on: clicks to where they were made, keys after the click they follow, else to the
// widget with the focus in the window that was active before the box.
class InputAfterAnswer final : public QObject {
    // A display that never gives the keyboard back keeps the reader waiting no longer.
    static constexpr int kMostKeyboardBackMs = 2000;

public:
    // `box` is handed on with the keys still on their way to it once the box's caller goes on.
    explicit InputAfterAnswer(std::unique_ptr<QDialog>& box)
        : owner_(box), box_(*box), before_(QApplication::activeWindow()) {
        QObject::connect(&box_, &QDialog::finished, this,
                         [this] { qApp->installEventFilter(this); });
    }
    ~InputAfterAnswer() override {
        qApp->removeEventFilter(this);
        QPointer<QWidget> keys = before_ != nullptr ? before_->focusWidget() : nullptr;
        // No widget of the window has the keyboard while the caller's work holds it.
        const QPointer<KeysAfterWork> wait = KeysAfterWork::For(before_);
        for (auto& [receiver, event] : kept_) {
            const bool key = event->type() == QEvent::KeyPress ||
                             event->type() == QEvent::KeyRelease ||
                             event->type() == QEvent::InputMethod;
            if (event->type() == QEvent::MouseButtonPress)
                keys = receiver;
            QWidget* target = key ? keys.data() : receiver.data();
            if (target != nullptr)
                QCoreApplication::postEvent(target, event.release());
            else if (key && wait != nullptr)
                wait->Keep(std::move(event));
        }
        LateKeys::Linger(std::move(owner_), keys, wait);
    }
    InputAfterAnswer(const InputAfterAnswer&) = delete;
    InputAfterAnswer& operator=(const InputAfterAnswer&) = delete;

    // Once the box's loop has ended: the keyboard goes back to the window that was active (a
    // display without a window manager gives it to no one), and the box waits until it is there.
    // The display sent the keys typed meanwhile to the box's window, which had the keyboard, and
    // sends them to the program ahead of the earlier window's activation: by then they are in,
    // kept here in their order with the clicks.
    void KeyboardBack() {
        if (before_ == nullptr || !before_->isVisible() || QApplication::activeWindow() == before_)
            return;
        QEventLoop wait;
        QTimer bound;
        bound.setSingleShot(true);
        QObject::connect(&bound, &QTimer::timeout, &wait, &QEventLoop::quit);
        QObject::connect(qApp, &QGuiApplication::focusWindowChanged, &wait, [this, &wait] {
            if (before_ == nullptr || QApplication::activeWindow() == before_)
                wait.quit();
        });
        before_->activateWindow();
        if (before_ == nullptr || QApplication::activeWindow() == before_)
            return;
        bound.start(kMostKeyboardBackMs);
        wait.exec();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!watched->isWidgetType() || !event->spontaneous())
            return false;
        switch (event->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
                // A click on the box that is going does nothing.
                if (watched == &box_ || box_.isAncestorOf(static_cast<QWidget*>(watched)))
                    return false;
                break;
            case QEvent::KeyPress:
            case QEvent::KeyRelease:
            case QEvent::InputMethod:
                break;
            default:
                return false;
        }
        kept_.emplace_back(static_cast<QWidget*>(watched), std::unique_ptr<QEvent>(event->clone()));
        return true;
    }

private:
    std::unique_ptr<QDialog>& owner_;
    QDialog& box_;
    QPointer<QWidget> before_;
    std::vector<std::pair<QPointer<QWidget>, std::unique_ptr<QEvent>>> kept_;
};

}  // namespace

qint32 MessageDialogWidgets::Exec(Kind kind) {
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
    const KxRtxOle::WaitScope waiting;
    const ActiveWindowBack activeBack;
    const ArrowCursor arrow;
    bool timedOut = false;

    if (kind == Kind::Input) {
        std::unique_ptr<QDialog> owner = std::make_unique<HiddenOnAnswer<QInputDialog>>(parent);
        auto& dialog = static_cast<QInputDialog&>(*owner);
        dialog.setWindowTitle(title);
        dialog.setWindowModality(modality);
        dialog.setInputMode(QInputDialog::TextInput);
        dialog.setLabelText(BreakableText::ForLabel(Message));
        dialog.setTextValue(Text);
        dialog.setTextEchoMode(PasswordChar.isEmpty() ? QLineEdit::Normal : QLineEdit::Password);
        dialog.setOkButtonText(AnswerCaption(1));
        dialog.setCancelButtonText(AnswerCaption(2));
        ApplyFont(dialog, Font);
        // A timer of this call's own: the box outlives it.
        QTimer timeOut;
        timeOut.setSingleShot(true);
        QObject::connect(&timeOut, &QTimer::timeout, &dialog, [&dialog, &timedOut] {
            timedOut = true;
            dialog.reject();
        });
        if (TimeOutActive())
            timeOut.start(TimeOut);
        InputAfterAnswer after(owner);
        const int result = dialog.exec();
        after.KeyboardBack();
        Text = dialog.textValue();
        if (timedOut)
            return kTimedOut;
        return result == QDialog::Accepted ? 1 : 2;
    }

    std::unique_ptr<QDialog> owner = std::make_unique<HiddenOnAnswer<QMessageBox>>(parent);
    auto& box = static_cast<QMessageBox&>(*owner);
    box.setWindowTitle(title);
    box.setWindowModality(modality);
    // Messages carry catalogue data and peer answers: never read them as markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(BreakableText::ForLabel(Message));
    box.setIcon(IconOf(Style));
    ApplyFont(box, Font);
    if (auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label")))
        label->setAlignment(AlignmentOf(Alignment));

    const std::vector<ButtonDef> set = ButtonSet(Style);
    std::vector<std::pair<QAbstractButton*, qint32>> buttons;
    for (const ButtonDef& def : set) {
        QPushButton* b = box.addButton(def.button);
        b->setText(AnswerCaption(def.answer));
        buttons.emplace_back(b, def.answer);
        if (def.answer == 2 || (def.answer == 7 && box.escapeButton() == nullptr))
            box.setEscapeButton(b);
    }
    const size_t defaultIndex = static_cast<size_t>((Style & 0x300) >> 8);
    box.setDefaultButton(
        static_cast<QPushButton*>(buttons[defaultIndex < buttons.size() ? defaultIndex : 0].first));

    QTimer timeOut;
    timeOut.setSingleShot(true);
    QObject::connect(&timeOut, &QTimer::timeout, &box, [&box, &timedOut] {
        timedOut = true;
        box.done(0);
    });
    if (TimeOutActive())
        timeOut.start(TimeOut);
    InputAfterAnswer after(owner);
    box.exec();
    after.KeyboardBack();
    if (timedOut)
        return kTimedOut;
    for (const auto& [button, answer] : buttons) {
        if (button == box.clickedButton())
            return answer;
    }
    return kTimedOut;
}

std::unique_ptr<MessageDialog> NewMessageDialogWidgets() {
    return std::make_unique<MessageDialogWidgets>();
}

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
