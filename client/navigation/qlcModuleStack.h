#pragma once

#include <QString>
#include <memory>
#include <vector>

#include "client/database/qlcContext.h"
#include "client/navigation/ActionRecord.h"
#include "client/navigation/qcliStack.h"
#include "client/startup/qlcModuleIdle.h"

struct qlcGlobals;

// The main window's navigation stack: level 1 is the base frame that the first step pushes,
// level 2 the first page, and every view opened above it one more frame. Boolean results are
// failure flags, the reason recorded under "qlcModule.<operation>".
namespace qlcModule {

// The stack's state, held by the main window.
struct NavStack final {
    // Frames in push order: level n is item n - 1, the top frame the last. The stack owns them.
    std::vector<std::unique_ptr<qcliStack>> StackFrames;
    // Set by a procedure that has written the history entry of the page it is about to load;
    // the page cycle then leaves the history alone and clears it.
    bool UrlAlreadyStored = false;
    // The same for the tips pane, whose page loads beside the main pane's: one mark for both
    // would let the first completion clear it and the second record its page twice.
    bool TipsUrlAlreadyStored = false;
    // Flags (0x2000 taken out) and target frame of the last page navigation, read when the page
    // has loaded.
    qint32 NavigateFlags = 0;
    QString NavigateTarget;
    // Handed to every new frame for its record set.
    qlcContext Context;
    // Frames taken off while a procedure waits in the event loop (KxRtxOle::WaitScope): it may
    // still hold them, their lists or their sets, so they end only once no wait is left.
    std::vector<std::unique_ptr<qcliStack>> Released;
};

[[nodiscard]] bool StackPush(NavStack& stack);
// Ends the top frame (its browse list, record set and query back-file go with it); while a wait
// holds, the frame leaves the stack at once and ends after the wait.
[[nodiscard]] bool StackPop(NavStack& stack);
[[nodiscard]] bool StackClear(NavStack& stack);
// The depth: 0 for an empty stack.
qint32 StackLevel(const NavStack& stack);
qint32 StackCount(const NavStack& stack);
// The frame of `Level`; Level 0 asks for the top frame and becomes the depth. Null for an empty
// stack or a level above the depth.
qcliStack* StackGet(const NavStack& stack, qint32& Level);
// The top frame, null for an empty stack.
qcliStack* StackTop(const NavStack& stack);
// Copies the record into the top frame (Action narrowed to 16 bits; Flags are not stored) and
// back. True for an empty stack.
[[nodiscard]] bool StackTopSet(NavStack& stack, const ActionRecord& Rec);
[[nodiscard]] bool StackTopGet(const NavStack& stack, ActionRecord& Rec);

// Pops down to the base frame (KeepBase) or the first page; when something was popped, Rec gets
// the new top frame's action and argument and Replay true. Restarts the idle clock.
[[nodiscard]] bool Home(NavStack& stack, ActionRecord& Rec, bool KeepBase, IdleClock& idle);
// The reader's session ends: the frame's CloseWin, mode 1 (QUIT, and going back from the first
// page); nothing without a frame.
void SessionEnd(const qlcGlobals& globals);
// Pops `Steps` frames and hands out the new top frame's action with Replay true. At depth 2 or
// less the session ends instead (SessionEnd) and Rec is left alone. A count
// that would empty the stack is refused before anything is popped.
[[nodiscard]] bool BackTrack(qlcGlobals& globals, NavStack& stack, ActionRecord& Rec,
                             qint32 Steps = 1);

// The top frame's page and tips histories, entry 1 where an entry is named.
[[nodiscard]] bool StackAddUrl(NavStack& stack, const QString& Url, const QString& Target,
                               qint32 Flags, const QString& Chain);
[[nodiscard]] bool StackBackUrl(NavStack& stack, QString& Url, QString& Target, qint32& Flags);
[[nodiscard]] bool StackReadUrl(NavStack& stack, QString& Url, QString& Target, qint32& Flags,
                                QString& Chain);
[[nodiscard]] bool StackWriteUrl(NavStack& stack, const QString& Url, const QString& Target,
                                 qint32 Flags, const QString& Chain);
[[nodiscard]] bool StackDeleteUrl(NavStack& stack);
// 0 also for an empty stack.
qint32 StackSizeUrl(const NavStack& stack);
[[nodiscard]] bool StackAddTips(NavStack& stack, const QString& Url, const QString& Target,
                                qint32 Flags);
[[nodiscard]] bool StackReadTips(NavStack& stack, QString& Url, QString& Target, qint32& Flags);
qint32 StackSizeTipsUrl(const NavStack& stack);

}  // namespace qlcModule
