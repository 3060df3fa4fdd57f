/*
 * Both flags travel as one number, 1 for HookBusy and 2 for HookPassAll, so 3 sets both. The scope
 * saves the two flags themselves and writes them straight back when it is destroyed.
 */
#include "client/startup/qlcModuleHook.h"

#include "client/startup/qlcGlobals.h"

namespace qlcModule {

void HookFlagsSet(qlcGlobals& globals, qint32 value) {
    globals.HookBusy = (value & 1) != 0;
    globals.HookPassAll = (value & 2) != 0;
}

qint32 HookFlagsGet(const qlcGlobals& globals) {
    return (globals.HookBusy ? 1 : 0) | (globals.HookPassAll ? 2 : 0);
}

HookFlagsScope::HookFlagsScope(qlcGlobals& globals, qint32 value)
    : globals_(globals), passAll_(globals.HookPassAll), busy_(globals.HookBusy) {
    HookFlagsSet(globals_, value);
}

HookFlagsScope::~HookFlagsScope() {
    globals_.HookPassAll = passAll_;
    globals_.HookBusy = busy_;
}

}  // namespace qlcModule
