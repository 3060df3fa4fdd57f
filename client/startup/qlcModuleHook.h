#pragma once

#include <QtGlobal>

struct qlcGlobals;

// The flags that suspend the browser message hook and the idle clock while a box, a dialog or a
// started program is up.
namespace qlcModule {

// 0 clears both flags; otherwise HookBusy := bit 1 and HookPassAll := bit 2 of `value`.
void HookFlagsSet(qlcGlobals& globals, qint32 value);
// The two flags as a HookFlagsSet value.
qint32 HookFlagsGet(const qlcGlobals& globals);

// Keeps both flags, sets them to `value` and puts the kept ones back when it goes, so nested
// boxes leave the outer state as it was.
class HookFlagsScope final {
public:
    explicit HookFlagsScope(qlcGlobals& globals, qint32 value = 3);
    ~HookFlagsScope();
    HookFlagsScope(const HookFlagsScope&) = delete;
    HookFlagsScope& operator=(const HookFlagsScope&) = delete;

private:
    qlcGlobals& globals_;
    bool passAll_;
    bool busy_;
};

}  // namespace qlcModule
