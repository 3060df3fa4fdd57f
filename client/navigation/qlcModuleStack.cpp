/*
 * Keeps the frames of the navigation stack and moves between them. Push, pop and clear change the
 * depth, Home and BackTrack pop several levels and describe the view to show again, and the
 * remaining operations pass through to the histories of the top frame. A popped frame is destroyed
 * at once unless a WaitScope is held; then it is parked in Released, which the next push, pop or
 * clear made without a wait empties. Operations that need a frame record an error on an empty
 * stack, while popping, clearing and asking for a size accept one.
 */
#include "client/navigation/qlcModuleStack.h"

#include <QCoreApplication>

#include "client/navigation/NavigationErrors.h"
#include "client/startup/qlcGlobals.h"
#include "common/RunTime.h"
#include "platform/rtx/ErrorNumbers.h"
#include "platform/rtx/WaitScope.h"

namespace {

constexpr qint32 kEndSession = 1;

// Gives the operations on the top frame one common error, recorded under the caller's name, and
// hands back its failure result so they can return it directly.
bool NoFrame(const char* operation) {
    return NavigationErrors::ModuleFail(
        RunTime::ErrObjectNotSet, operation,
        QCoreApplication::translate("qlcModule", "La pila di navigazione è vuota."));
}

// Takes the top frame off: ended now, or kept until the waits on the call stack are over.
void TakeTop(qlcModule::NavStack& stack) {
    // The stack must not be empty, as back() has no defined result then. Moving the frame out
    // first means it is destroyed at the end of this function, when the vector no longer contains
    // it.
    std::unique_ptr<qcliStack> frame = std::move(stack.StackFrames.back());
    stack.StackFrames.pop_back();
    if (KxRtxOle::WaitScope::Held())
        stack.Released.push_back(std::move(frame));
}

// Ends the frames kept for a wait once none is left.
void EndReleased(qlcModule::NavStack& stack) {
    // Nothing here runs at the moment a wait ends, so parked frames live on until the next push,
    // pop or clear.
    if (!stack.Released.empty() && !KxRtxOle::WaitScope::Held())
        stack.Released.clear();
}

}  // namespace

namespace qlcModule {

bool StackPush(NavStack& stack) {
    EndReleased(stack);
    auto frame = std::make_unique<qcliStack>(stack.Context);
    // A new view inherits the button size of the one it was opened from. The old top must be read
    // before push_back makes the new frame the top; the first frame keeps its default.
    if (const qcliStack* top = StackTop(stack))
        frame->LargeButtons = top->LargeButtons;
    stack.StackFrames.push_back(std::move(frame));
    return false;
}

bool StackPop(NavStack& stack) {
    EndReleased(stack);
    if (!stack.StackFrames.empty())
        TakeTop(stack);
    return false;
}

bool StackClear(NavStack& stack) {
    // Top first, as popping would: a frame above may have been opened from the one below it.
    EndReleased(stack);
    while (!stack.StackFrames.empty())
        TakeTop(stack);
    return false;
}

qint32 StackLevel(const NavStack& stack) {
    return static_cast<qint32>(stack.StackFrames.size());
}

qint32 StackCount(const NavStack& stack) {
    return StackLevel(stack);
}

qcliStack* StackGet(const NavStack& stack, qint32& Level) {
    // At depth 3 a Level of 0 is rewritten to 3 and yields item 2, the top. On an empty stack it
    // stays 0 and fails the range test below, as negative levels do.
    if (Level == 0)
        Level = StackLevel(stack);
    if (Level < 1 || Level > StackLevel(stack))
        return nullptr;
    return stack.StackFrames[static_cast<size_t>(Level - 1)].get();
}

qcliStack* StackTop(const NavStack& stack) {
    return stack.StackFrames.empty() ? nullptr : stack.StackFrames.back().get();
}

bool StackTopSet(NavStack& stack, const ActionRecord& Rec) {
    qcliStack* top = StackTop(stack);
    if (top == nullptr)
        return NoFrame("StackTopSet");
    top->Action = static_cast<qint16>(Rec.Action);
    top->ActionArg = Rec.ActionArg;
    top->Desc = Rec.Desc;
    top->Filter = Rec.Filter;
    top->KeyNo = Rec.KeyNo;
    top->Replay = Rec.Replay;
    top->TidFile = Rec.TidFile;
    return false;
}

bool StackTopGet(const NavStack& stack, ActionRecord& Rec) {
    const qcliStack* top = StackTop(stack);
    if (top == nullptr)
        return NoFrame("StackTopGet");
    Rec.Action = top->Action;
    Rec.ActionArg = top->ActionArg;
    Rec.Replay = top->Replay;
    Rec.KeyNo = top->KeyNo;
    Rec.TidFile = top->TidFile;
    Rec.Desc = top->Desc;
    Rec.Filter = top->Filter;
    return false;
}

// Rec tells the caller whether there is anything to show again: Replay stays false when the stack
// was already at or below the limit. Just the action and its argument are filled in, and the idle
// clock restarts in both cases.
bool Home(NavStack& stack, ActionRecord& Rec, bool KeepBase, IdleClock& idle) {
    Rec.Replay = false;
    // From depth 5, a limit of 2 pops three frames and leaves the base and the first page; with
    // KeepBase a fourth goes too. As at least one frame remains, the top read after the loop is
    // never null.
    const qint32 limit = KeepBase ? 1 : 2;
    if (StackCount(stack) > limit) {
        while (StackCount(stack) > limit) {
            if (StackPop(stack))
                return NavigationErrors::ModuleTrace("Home");
        }
        const qcliStack* top = StackTop(stack);
        Rec.Action = top->Action;
        Rec.ActionArg = top->ActionArg;
        Rec.Replay = true;
    }
    IdleTimerReset(idle);
    return false;
}

void SessionEnd(const qlcGlobals& globals) {
    // The callback may be unset, and calling an empty std::function would throw.
    if (globals.CloseWin)
        globals.CloseWin(kEndSession, nullptr);
}

bool BackTrack(qlcGlobals& globals, NavStack& stack, ActionRecord& Rec, qint32 Steps) {
    // This test comes before Steps is looked at, so at depth 2 any count ends the session and the
    // call still reports success.
    if (StackLevel(stack) <= 2) {
        SessionEnd(globals);
        return false;
    }
    // Going back as many levels as there are would leave no frame to show while the window
    // still shows the old page: refused before anything moves.
    if (Steps < 1 || Steps >= StackLevel(stack))
        return NavigationErrors::ModuleFail(
            kErrInvalidCall, "BackTrack",
            QCoreApplication::translate(
                "qlcModule", "Impossibile tornare indietro di %1 livelli dal livello %2.")
                .arg(Steps)
                .arg(StackLevel(stack)));
    for (qint32 n = Steps; n > 0; --n) {
        if (StackPop(stack))
            return NavigationErrors::ModuleTrace("BackTrack");
    }
    const qcliStack* top = StackTop(stack);
    Rec.Action = top->Action;
    Rec.ActionArg = top->ActionArg;
    // Makes the Open step reuse the frame now on top and the Show step read its history, where a
    // fresh request would push and record again.
    Rec.Replay = true;
    return false;
}

bool StackAddUrl(NavStack& stack, const QString& Url, const QString& Target, qint32 Flags,
                 const QString& Chain) {
    qcliStack* top = StackTop(stack);
    if (top == nullptr)
        return NoFrame("StackAddUrl");
    // A successful call returns false and ends the && there, so the trace is added only on
    // failure. The wrappers below follow the same pattern.
    return top->AddToUrl(Url, Target, Flags, Chain) && NavigationErrors::ModuleTrace("StackAddUrl");
}

bool StackBackUrl(NavStack& stack, QString& Url, QString& Target, qint32& Flags) {
    qcliStack* top = StackTop(stack);
    if (top == nullptr)
        return NoFrame("StackBackUrl");
    // The frame also hands out a chain value, which this operation's callers do not receive.
    QString chain;
    return top->BackUrl(Url, Target, Flags, chain) && NavigationErrors::ModuleTrace("StackBackUrl");
}

bool StackReadUrl(NavStack& stack, QString& Url, QString& Target, qint32& Flags, QString& Chain) {
    qcliStack* top = StackTop(stack);
    if (top == nullptr)
        return NoFrame("StackReadUrl");
    return top->StackReadUrl(Url, Target, Flags, 1, Chain) &&
           NavigationErrors::ModuleTrace("StackReadUrl");
}

bool StackWriteUrl(NavStack& stack, const QString& Url, const QString& Target, qint32 Flags,
                   const QString& Chain) {
    qcliStack* top = StackTop(stack);
    if (top == nullptr)
        return NoFrame("StackWriteUrl");
    // Writes to entry 1, the same one StackReadUrl reads, where StackAddUrl goes through AddToUrl
    // instead.
    return top->StackWriteUrl(Url, Target, Flags, 1, Chain) &&
           NavigationErrors::ModuleTrace("StackWriteUrl");
}

bool StackDeleteUrl(NavStack& stack) {
    qcliStack* top = StackTop(stack);
    if (top == nullptr)
        return NoFrame("StackDeleteUrl");
    return top->StackDeletUrl() && NavigationErrors::ModuleTrace("StackDeleteUrl");
}

qint32 StackSizeUrl(const NavStack& stack) {
    const qcliStack* top = StackTop(stack);
    // Answering 0 without recording an error lets callers test for history first. A replay on an
    // empty stack then takes the adding branch, and the error is recorded there.
    return top == nullptr ? 0 : top->StackSizeUrl();
}

bool StackAddTips(NavStack& stack, const QString& Url, const QString& Target, qint32 Flags) {
    qcliStack* top = StackTop(stack);
    if (top == nullptr)
        return NoFrame("StackAddTips");
    return top->AddToTipsUrl(Url, Target, Flags) && NavigationErrors::ModuleTrace("StackAddTips");
}

bool StackReadTips(NavStack& stack, QString& Url, QString& Target, qint32& Flags) {
    qcliStack* top = StackTop(stack);
    if (top == nullptr)
        return NoFrame("StackReadTips");
    // Reads entry 1 of the tips history, so showing a tip again does not depend on which page
    // entry the frame is at.
    return top->StackReadTips(Url, Target, Flags, 1) &&
           NavigationErrors::ModuleTrace("StackReadTips");
}

qint32 StackSizeTipsUrl(const NavStack& stack) {
    const qcliStack* top = StackTop(stack);
    return top == nullptr ? 0 : top->StackSizeTipsUrl();
}

}  // namespace qlcModule
