#pragma once

#include <QString>

namespace KxRegSvr {
class Registry;
}

// Message lookup: the texts that the program shows come from the configuration's message table.
namespace modAppMsg {

// The text of a message key ("10003=CLI SHUTDOWN", or the key proper "CLI SHUTDOWN") in the
// logged-on user's language; "" for a key the table lacks, with no registry or no user. The
// number before "=" is not used for the lookup. Never fails.
QString AppMessage(KxRegSvr::Registry* registry, const QString& key);

}  // namespace modAppMsg
