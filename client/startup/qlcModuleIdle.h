#pragma once

#include <QTime>
#include <QtGlobal>
#include <functional>

struct qlcGlobals;

// The idle clock: every user action restarts it, and the main window's minute timer asks whether
// the profile's idle limit has passed.
namespace qlcModule {

struct IdleClock final {
    // Tick of the last user action (KxRtxOle::Utility::TickCount), 0 until the first reset.
    qint32 IdleStart = 0;
    // The millisecond tick; empty for KxRtxOle::Utility::TickCount. Tests hand in a fake.
    std::function<qint32()> Tick;
    // The time of day, for the closing time; empty for the system clock. Tests hand in a fake.
    std::function<QTime()> Time;
};

// Restarts the clock. Never fails.
void IdleTimerReset(IdleClock& clock);

// True when `limit` milliseconds or more have passed since the last reset (always for a limit of
// 0 or less). The tick wraps after about 49.7 days: the difference is taken modulo 2^32, so one
// wrap is measured right and a pause longer than that reads as the remainder.
[[nodiscard]] bool IdleTimerCheck(const IdleClock& clock, qint32 limit);
// The milliseconds until IdleTimerCheck with `limit` turns true; 0 when it is already.
[[nodiscard]] qint32 IdleTimeLeft(const IdleClock& clock, qint32 limit);

// The time of day by the clock's Time.
[[nodiscard]] QTime IdleClockTime(const IdleClock& clock);

// What the minute timer asks: while a started program holds the clock (HookBusy without
// HookPassAll) it is restarted and the answer is false; otherwise IdleTimerCheck, whatever box
// or dialog is up.
[[nodiscard]] bool IdleTimerDue(const qlcGlobals& globals, IdleClock& clock, qint32 limit);

}  // namespace qlcModule
