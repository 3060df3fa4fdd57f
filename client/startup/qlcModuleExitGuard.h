#pragma once

#include <functional>

struct qlcGlobals;

namespace qlcModule {

// Guards leaving the program. With a password needed (ClientConfig.ExitWithoutPassword false)
// the reader types the exit password, checked against its hash; a right one also writes
// Logged=False into section QROVE of the INI store. Without a password, profiles with window
// flag 0x10 ask "10003=CLI SHUTDOWN". A program that closes by itself (ExitUnattended: the
// closing time, the idle end of a session) asks neither and leaves. True when leaving is
// refused. When leaving is allowed and `unloadIt`, `unloadForm` runs. Never fails
// and records nothing: a question whose option cannot be read is asked.
[[nodiscard]] bool ExitGuard(qlcGlobals& globals, const std::function<void()>& unloadForm,
                             bool unloadIt);

}  // namespace qlcModule
