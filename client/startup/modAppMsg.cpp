/*
 * Turns a message key into display text through the configuration of the logged-on session.
 */
#include "client/startup/modAppMsg.h"

#include "platform/session/Registry.h"

namespace modAppMsg {

QString AppMessage(KxRegSvr::Registry* registry, const QString& key) {
    if (registry == nullptr || !registry->LoggedOn())
        return {};
    // "10003=CLI SHUTDOWN" gives p = 5, so mid(6) yields "CLI SHUTDOWN"; without "=" the whole key
    // counts.
    const qsizetype p = key.indexOf(u'=');
    const QString proper = p < 0 ? key : key.mid(p + 1);
    const KxRegSvr::TextTable& messages = registry->Config().Messages;
    if (!messages.ItemExist(proper))
        return {};
    return messages.Text(proper, registry->User().LanguageCode);
}

}  // namespace modAppMsg
