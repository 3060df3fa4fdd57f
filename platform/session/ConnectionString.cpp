#include "platform/session/ConnectionString.h"

#include "platform/rtx/UtilityCredentials.h"

namespace KxRegSvr {

namespace {

// A part as stored, or deciphered when it begins with "<*>"; true when deciphering failed.
bool readPart(const QString& part, QString& plain) {
    const QLatin1StringView enciphered(kConnectionEnciphered);
    if (!part.startsWith(enciphered)) {
        plain = part;
        return false;
    }
    if (KxRtxOle::Utility::CredentialDecode(part.mid(enciphered.size()), plain)) {
        plain.clear();
        return true;
    }
    return false;
}

}  // namespace

ConnectionString ConnectionStringParse(const QString& text) {
    ConnectionString c;
    const QLatin1StringView atMark(kConnectionAt);
    const QLatin1StringView schemeMark(kConnectionScheme);
    const qsizetype at = text.indexOf(atMark);
    if (at < 0) {
        c.Url = text;
        return c;
    }
    c.HasCredentials = true;
    QString credentials = text.left(at);
    QString address = text.mid(at + atMark.size());
    // The scheme is written before the credentials: "file://user<@>/srv/reg.json".
    const qsizetype scheme = credentials.indexOf(schemeMark);
    if (scheme >= 0) {
        address = credentials.left(scheme + schemeMark.size()) + address;
        credentials = credentials.mid(scheme + schemeMark.size());
    }
    c.Url = address;
    if (credentials.startsWith(QLatin1StringView(kConnectionAsk))) {
        c.Ask = true;
        return c;
    }
    const qsizetype comma = credentials.indexOf(QLatin1Char(','));
    c.UserUnreadable = readPart(comma < 0 ? credentials : credentials.left(comma), c.UserName);
    if (comma >= 0)
        c.PasswordUnreadable = readPart(credentials.mid(comma + 1), c.Password);
    return c;
}

}  // namespace KxRegSvr
