#include "client/startup/views/ExplorerHookFilter.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

#include "client/startup/ExplorerHookRules.h"
#include "client/startup/qlcGlobals.h"
#include "common/DvRtxExtra.h"
#include "platform/rtx/Err.h"
#include "platform/ui/widgets/HeldInput.h"

ExplorerHookFilter::ExplorerHookFilter(qlcGlobals& globals, QWidget* mainWindow,
                                       bool freeRightButton, QObject* parent)
    : QObject(parent),
      globals_(globals),
      mainWindow_(mainWindow),
      freeRightButton_(freeRightButton) {}

ExplorerHookFilter::~ExplorerHookFilter() {
    Remove();
}

bool ExplorerHookFilter::Install() {
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr) {
        Err::Raise(5, QStringLiteral("ExplorerHookFilter.Install"),
                   QCoreApplication::translate(
                       "ExplorerHookFilter",
                       "Manca l'applicazione su cui installare il filtro dell'input"));
        DvRtxExtra::ErrorRecord(QStringLiteral("ExplorerHookFilter.Install"));
        return true;
    }
    app->removeEventFilter(this);
    app->installEventFilter(this);
    installed_ = true;
    return false;
}

void ExplorerHookFilter::Remove() {
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeEventFilter(this);
    installed_ = false;
}

bool ExplorerHookFilter::IsUserInput(QObject* watched, const QEvent* event) const {
    // The window system delivers every input to the top-level window first, whatever widget it
    // then reaches: looking there sees the panes' input without mouse tracking on any of them.
    if (mainWindow_ == nullptr || !event->spontaneous() || !watched->isWindowType())
        return false;
    switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TabletMove:
        case QEvent::TabletPress:
            return true;
        case QEvent::MouseMove:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel: {
            // A box or dialog of the program is the reader's as much as the pages are; on the
            // main window, only over it, not over the frame's own parts around it.
            QWidget* top = mainWindow_->window();
            if (top == nullptr || top->windowHandle() != watched)
                return true;
            const QPointF at = static_cast<const QSinglePointEvent*>(event)->position();
            const QPoint inMain = mainWindow_->mapFrom(top, at.toPoint());
            return mainWindow_->rect().contains(inMain);
        }
        default:
            return false;
    }
}

bool ExplorerHookFilter::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    const bool key =
        type == QEvent::KeyPress || type == QEvent::KeyRelease || type == QEvent::ShortcutOverride;
    const bool mouse = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
                       type == QEvent::MouseButtonDblClick || type == QEvent::ContextMenu;
    // Only the event just let through comes back at once to the same widget, with its type and
    // time: another of the reader's keys or clicks is another event, even at the same address.
    const quint64 timestamp =
        key || mouse ? static_cast<const QInputEvent*>(event)->timestamp() : 0;
    if ((key || mouse) && event == passed_.event && watched == passed_.at && type == passed_.type &&
        timestamp == passed_.timestamp)
        return false;
    passed_ = {};
    if (userInput_ && IsUserInput(watched, event))
        userInput_();
    if (!key && !mouse)
        return false;
    if (watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        if (key ? FilterKey(widget, event) : FilterMouse(widget, event))
            return true;
    }
    passed_ = {event, watched, type, timestamp};
    return false;
}

bool ExplorerHookFilter::FilterKey(QWidget* receiver, QEvent* event) {
    // Qt hands a key that a widget ignored on to its parents (the same event, still as the
    // window system gave it), and a browser pane hands the keys its page left alone to its parent
    // afterwards (an event of the program's own): when either reaches the main window, that has
    // its copy already.
    if (event->type() != QEvent::ShortcutOverride && receiver == mainWindow_ && TakeCopied(event)) {
        event->accept();
        return true;
    }
    // The reader's key that a pane kept while its page came, handed on now, is the reader's.
    if (!event->spontaneous() && (event->type() == QEvent::ShortcutOverride ||
                                  !HeldInput::Take(*static_cast<const QKeyEvent*>(event))))
        return false;
    // A key handed on to a parent is the same event at another widget. At the widget it was
    // copied at it is a new key that Qt made at the same address with the same time stamp (two
    // presses of one key in the same millisecond): it is copied as any other.
    if (const CopiedKey* copied = CopyOf(event)) {
        if (copied->receiver != receiver)
            return false;
        *const_cast<CopiedKey*>(copied) = {};
    }

    // A ShortcutOverride asks the focus widget whether it wants the key before shortcuts are
    // tried: taking it for a swallowed key keeps the key from triggering a shortcut of the pane,
    // and the key press itself comes here next. It is a look: nothing is copied.
    const auto* key = static_cast<const QKeyEvent*>(event);
    ExplorerHookRules::Message message =
        ExplorerHookRules::FromKeyEvent(event->type(), key->key(), key->modifiers());
    message.ToMainWindow = receiver == mainWindow_;
    // The program's own boxes let every key through already; a dialog up without them is one a
    // page opened through the engine.
    const QWidget* window = receiver->window();
    message.ToDialog = qobject_cast<const QDialog*>(window) != nullptr &&
                       (mainWindow_ == nullptr || window != mainWindow_->window());
    const ExplorerHookRules::Verdict verdict =
        ExplorerHookRules::Decide(message, {globals_.HookPassAll, freeRightButton_});
    const QPointer<QWidget> guard(receiver);
    const bool focused = receiver == QApplication::focusWidget();
    if (verdict.CopyToMain && mainWindow_ != nullptr)
        CopyKey(receiver, event);
    // The main window's handler moved the focus away (a Tab out of the tips pane): the key was
    // that move, and the widget that no longer has the focus must not answer it too.
    const bool focusTaken = focused && receiver != QApplication::focusWidget();
    if (verdict.Swallow || guard == nullptr || focusTaken) {
        event->accept();
        return true;
    }
    return false;
}

bool ExplorerHookFilter::FilterMouse(QWidget* receiver, QEvent* event) {
    if (!event->spontaneous())
        return false;
    Qt::MouseButton button = Qt::NoButton;
    if (event->type() == QEvent::ContextMenu) {
        if (static_cast<const QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Mouse)
            button = Qt::RightButton;
    } else {
        button = static_cast<const QMouseEvent*>(event)->button();
    }
    ExplorerHookRules::Message message = ExplorerHookRules::FromMouseEvent(event->type(), button);
    if (message.Number == 0)
        return false;
    message.ToMainWindow = receiver == mainWindow_;
    const ExplorerHookRules::Verdict verdict =
        ExplorerHookRules::Decide(message, {globals_.HookPassAll, freeRightButton_});

    const QPointer<QWidget> guard(receiver);
    if (verdict.CopyToMain && mainWindow_ != nullptr)
        CopyMouse(event);
    if (verdict.Swallow || guard == nullptr) {
        event->accept();
        return true;
    }
    return false;
}

void ExplorerHookFilter::CopyKey(const QObject* receiver, const QEvent* event) {
    const auto* key = static_cast<const QKeyEvent*>(event);
    QKeyEvent copy(key->type(), key->key(), key->modifiers(), key->nativeScanCode(),
                   key->nativeVirtualKey(), key->nativeModifiers(), key->text(),
                   key->isAutoRepeat(), static_cast<quint16>(key->count()));
    copy.setTimestamp(key->timestamp());
    CopiedKey& noted = copied_[nextCopied_];
    noted = {event, key->type(), key->key(), key->modifiers(), key->timestamp(), false, receiver};
    nextCopied_ = (nextCopied_ + 1) % copied_.size();
    Dispatch(copy);
    // The main window's handler may have run other keys meanwhile, and they take slots too.
    if (noted.event == event && noted.timestamp == key->timestamp())
        noted.taken = copy.isAccepted();
}

bool ExplorerHookFilter::TakeCopied(const QEvent* event) {
    const auto* key = static_cast<const QKeyEvent*>(event);
    for (CopiedKey& c : copied_) {
        // Handed on, it is the same event; handed back by the pane, a new one with the same time
        // stamp. Events the program makes have none, so those never match but by the first.
        if (c.type == key->type() && c.key == key->key() && c.modifiers == key->modifiers() &&
            c.timestamp == key->timestamp() && (c.event == event || c.timestamp != 0)) {
            c = {};
            return true;
        }
    }
    return false;
}

const ExplorerHookFilter::CopiedKey* ExplorerHookFilter::CopyOf(const QEvent* event) const {
    const auto* key = static_cast<const QKeyEvent*>(event);
    for (const CopiedKey& c : copied_) {
        if (c.event == event && c.type == key->type() && c.key == key->key() &&
            c.modifiers == key->modifiers() && c.timestamp == key->timestamp())
            return &c;
    }
    return nullptr;
}

bool ExplorerHookFilter::TakenByMainWindow(const QEvent* event) const {
    const CopiedKey* copy = CopyOf(event);
    return copy != nullptr && copy->taken;
}

void ExplorerHookFilter::CopyMouse(const QEvent* event) {
    // The position becomes the main window's own, so its handler reads it as usual.
    if (event->type() == QEvent::ContextMenu) {
        const auto* menu = static_cast<const QContextMenuEvent*>(event);
        QContextMenuEvent copy(QContextMenuEvent::Mouse,
                               mainWindow_->mapFromGlobal(menu->globalPos()), menu->globalPos(),
                               menu->modifiers());
        Dispatch(copy);
        return;
    }
    const auto* mouse = static_cast<const QMouseEvent*>(event);
    const QPointF global = mouse->globalPosition();
    QMouseEvent copy(mouse->type(), mainWindow_->mapFromGlobal(global), global, mouse->button(),
                     mouse->buttons(), mouse->modifiers(), mouse->pointingDevice());
    copy.setTimestamp(mouse->timestamp());
    Dispatch(copy);
}

void ExplorerHookFilter::Dispatch(QEvent& copy) {
    // Straight to the main window's own handler, as a message dispatched to its window
    // procedure: a copy sent through the application would first be tried as a shortcut, and
    // the shortcut map would pick the shortcuts of the widget that has the focus, the pane.
    static_cast<QObject*>(mainWindow_.data())->event(&copy);
}
