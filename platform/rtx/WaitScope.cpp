#include "platform/rtx/WaitScope.h"

#include <QCoreApplication>
#include <QList>
#include <QThread>
#include <QTimer>

namespace KxRtxOle {

namespace {

struct Waits {
    qint32 depth = 0;
    QList<std::function<void()>> pending;
    bool drainPosted = false;
};

// How often work left for after the waits looks again while only a nested event loop holds.
constexpr int kNestedRetryMs = 50;

Waits& waits() {
    static Waits w;
    return w;
}

// An event loop started inside the application's own (a dialog's, a menu's, a wait's): a wait
// that did not mark itself still holds.
bool NestedLoop() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app != nullptr && QThread::currentThread() == app->thread() &&
           QThread::currentThread()->loopLevel() > 1;
}

void Drain() {
    Waits& w = waits();
    w.drainPosted = false;
    if (w.depth == 0 && NestedLoop()) {
        // No scope's end will say when that loop is over: look again shortly.
        if (!w.pending.isEmpty()) {
            w.drainPosted = true;
            QTimer::singleShot(kNestedRetryMs, QCoreApplication::instance(), &Drain);
        }
        return;
    }
    // Work taken from one ending wait may open another: what is left waits for that one's end.
    while (w.depth == 0 && !w.pending.isEmpty()) {
        const std::function<void()> work = w.pending.takeFirst();
        try {
            work();
        } catch (...) {
            // The work records its own failures; nothing may reach the event loop.
        }
    }
}

// From the event loop, not from the end of the wait itself: the procedure that waited may still
// use what it holds until it returns.
void PostDrain() {
    Waits& w = waits();
    if (w.drainPosted || w.pending.isEmpty())
        return;
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr) {
        // No event loop to come back to: the work runs as the last wait ends.
        Drain();
        return;
    }
    w.drainPosted = true;
    QTimer::singleShot(0, app, &Drain);
}

}  // namespace

WaitScope::WaitScope() {
    ++waits().depth;
}

WaitScope::~WaitScope() {
    if (--waits().depth == 0)
        PostDrain();
}

bool WaitScope::Held() {
    return waits().depth > 0 || NestedLoop();
}

bool WaitScope::Marked() {
    return waits().depth > 0;
}

void WaitScope::AfterWaits(std::function<void()> work) {
    if (!work)
        return;
    Waits& w = waits();
    if (!Held() && w.pending.isEmpty()) {
        work();
        return;
    }
    w.pending.append(std::move(work));
    if (w.depth == 0)
        PostDrain();
}

qsizetype WaitScope::Pending() {
    return waits().pending.size();
}

}  // namespace KxRtxOle
