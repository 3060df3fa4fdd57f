#pragma once

#include <QString>
#include <functional>

// What a reader leaves behind in the program's surroundings (the page engine's cookies, storage,
// cache and windows, the clipboard) that the next reader at the terminal must not find. The
// layers that hold such things name how to clear theirs; the end of a reader's session (the idle
// return, the session's end, the program's end) clears them all. Main thread only.
namespace ReaderTraces {

using Clearer = std::function<void()>;

// Registers `clear` under `name`, replacing one registered before under the same name.
void Add(const QString& name, Clearer clear);
void Remove(const QString& name);
// The reader has gone: every registered clearer runs, in the order they were first added. A
// clearer that throws is passed over, and the others run all the same.
void Clear();

}  // namespace ReaderTraces
