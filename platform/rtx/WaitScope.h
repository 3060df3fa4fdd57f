#pragma once

#include <QtGlobal>
#include <functional>

// A procedure that runs the event loop (a wait, a modal box or dialog, a started program) while
// it may hold frames, lists or sets marks that time with a WaitScope. Whatever would free such
// objects (going back, going home, the first page, the deferred actions, the end of the session)
// asks Held() and, while some procedure holds, leaves its work to AfterWaits. Main thread only.
namespace KxRtxOle {

class WaitScope final {
public:
    WaitScope();
    ~WaitScope();
    WaitScope(const WaitScope&) = delete;
    WaitScope& operator=(const WaitScope&) = delete;

    // Some procedure on the call stack runs the event loop: a scope is open, or an event loop
    // runs inside the application's own (a dialog or menu that marked nothing).
    [[nodiscard]] static bool Held();
    // A procedure on the call stack marked its wait with a scope (an event loop alone, which a
    // test's own wait also runs, does not count).
    [[nodiscard]] static bool Marked();
    // Runs `work` now when nothing holds; otherwise from the event loop once the last wait has
    // ended, in the order asked. A failure inside `work` is its own to record.
    static void AfterWaits(std::function<void()> work);
    // Work left for after the waits.
    [[nodiscard]] static qsizetype Pending();
};

}  // namespace KxRtxOle
