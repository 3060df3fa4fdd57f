#include "client/startup/qlcModuleIdle.h"

#include "client/startup/qlcGlobals.h"
#include "platform/rtx/UtilitySystem.h"

namespace qlcModule {

namespace {

qint32 Now(const IdleClock& clock) {
    return clock.Tick ? clock.Tick() : KxRtxOle::Utility::TickCount();
}

}  // namespace

void IdleTimerReset(IdleClock& clock) {
    clock.IdleStart = Now(clock);
}

bool IdleTimerCheck(const IdleClock& clock, qint32 limit) {
    if (limit <= 0)
        return true;
    const quint32 elapsed =
        static_cast<quint32>(Now(clock)) - static_cast<quint32>(clock.IdleStart);
    return elapsed >= static_cast<quint32>(limit);
}

qint32 IdleTimeLeft(const IdleClock& clock, qint32 limit) {
    if (IdleTimerCheck(clock, limit))
        return 0;
    const quint32 elapsed =
        static_cast<quint32>(Now(clock)) - static_cast<quint32>(clock.IdleStart);
    return static_cast<qint32>(static_cast<quint32>(limit) - elapsed);
}

QTime IdleClockTime(const IdleClock& clock) {
    return clock.Time ? clock.Time() : QTime::currentTime();
}

bool IdleTimerDue(const qlcGlobals& globals, IdleClock& clock, qint32 limit) {
    // A program started from a page is the reader's own time. A box or dialog of this program
    // (busy with every message passed) is no reason to stay: left open, it goes with the idle
    // return.
    if (globals.HookBusy && !globals.HookPassAll) {
        IdleTimerReset(clock);
        return false;
    }
    return IdleTimerCheck(clock, limit);
}

}  // namespace qlcModule
