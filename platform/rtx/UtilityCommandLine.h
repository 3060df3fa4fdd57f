#pragma once

#include <QString>

#include "platform/rtx/Collection.h"

// The program's command line: switches by name.
namespace KxRtxOle::Utility {

// One switch: its name as written and its value text (empty when it has none).
struct SwitchItem {
    QString Name;
    QString Desc;

    bool operator==(const SwitchItem&) const = default;
};

// Reads a command line into switches keyed by name (names compare without case).
// A switch is "/NAME", "-NAME", "/NAME=value" or "-NAME=value"; double quotes group blanks into
// a value ("/DB=\"a b\"") and a doubled quote inside them stands for one quote. Words that are
// no switch belong to the value of the switch before them, so an unquoted path with blanks
// ("/OEM=C:\Program Files\KIT.DAT") stays whole; words before the first switch form one item
// without a key (empty Name). A switch given twice keeps its first place and its last value.
// Fails, with the pending error, on a quote that is never closed; `switches` is then empty.
[[nodiscard]] bool ParseCommandLine(const QString& text, Collection<SwitchItem>& switches);

// Writes switches back as a command line ("/NAME=value", quoted where needed) that
// ParseCommandLine reads as the same collection. Items without a name are written as plain text
// and are read back as such only when they come first.
QString ComposeCommandLine(const Collection<SwitchItem>& switches);

}  // namespace KxRtxOle::Utility
