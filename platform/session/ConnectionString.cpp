/*
 * Takes apart the registry connection string and reads it from the INI file. splitCredentials does
 * the cutting for the three ConnectionString functions: ConnectionStringParse goes on to decipher
 * the user name and password through readPart, while the other two only look at the text.
 * IniConnection finds the string in the INI file and IniConnectionAsks combines it with the AskPwd
 * setting. RegistryFileOf then turns the parsed address into a file path.
 */
#include "platform/session/ConnectionString.h"

#include <QDir>
#include <QFileInfo>

#include "platform/rtx/IniStore.h"
#include "platform/rtx/UtilityCredentials.h"
#include "platform/rtx/UtilitySettings.h"

namespace KxRegSvr {

namespace {

// A part as stored, or deciphered when it begins with "<*>"; true when deciphering failed.
bool readPart(const QString& part, QString& plain) {
    const QLatin1StringView enciphered(kConnectionEnciphered);
    if (!part.startsWith(enciphered)) {
        plain = part;
        return false;
    }
    // CredentialDecode answers true on failure; the output is cleared so that no partly deciphered
    // text reaches the caller.
    if (KxRtxOle::Utility::CredentialDecode(part.mid(enciphered.size()), plain)) {
        plain.clear();
        return true;
    }
    return false;
}

// Splits "[scheme//]credentials<@>address" into the credentials and the address with its scheme;
// false when the text holds no "<@>".
bool splitCredentials(const QString& text, QString& credentials, QString& address) {
    const QLatin1StringView atMark(kConnectionAt);
    const QLatin1StringView schemeMark(kConnectionScheme);
    const qsizetype at = text.indexOf(atMark);
    if (at < 0)
        return false;
    credentials = text.left(at);
    address = text.mid(at + atMark.size());
    // The scheme is written before the credentials: "file://user<@>/srv/reg.json".
    const qsizetype scheme = credentials.indexOf(schemeMark);
    if (scheme >= 0) {
        address = credentials.left(scheme + schemeMark.size()) + address;
        credentials = credentials.mid(scheme + schemeMark.size());
    }
    return true;
}

const QString kIniConnectionSection = QStringLiteral("QREGISTRY");

}  // namespace

ConnectionString ConnectionStringParse(const QString& text) {
    ConnectionString c;
    QString credentials;
    if (!splitCredentials(text, credentials, c.Url)) {
        c.Url = text;
        return c;
    }
    c.HasCredentials = true;
    // Tested before the comma split, so "<?>" is not taken for a user name, and both names stay
    // empty.
    if (credentials.startsWith(QLatin1StringView(kConnectionAsk))) {
        c.Ask = true;
        return c;
    }
    // Only the first comma separates, so a password may itself contain commas. Without a comma the
    // whole text is the user name and the password stays empty.
    const qsizetype comma = credentials.indexOf(QLatin1Char(','));
    c.UserUnreadable = readPart(comma < 0 ? credentials : credentials.left(comma), c.UserName);
    if (comma >= 0)
        c.PasswordUnreadable = readPart(credentials.mid(comma + 1), c.Password);
    return c;
}

bool ConnectionStringAsks(const QString& text) {
    QString credentials;
    QString address;
    return splitCredentials(text, credentials, address) &&
           credentials.startsWith(QLatin1StringView(kConnectionAsk));
}

QString ConnectionStringAddress(const QString& text) {
    QString credentials;
    QString address;
    return splitCredentials(text, credentials, address) ? address : text;
}

QString IniConnection(const KxRtxOle::IniStore& ini, QString* key) {
    QString name = QStringLiteral("URL");
    QString text = KxRtxOle::Utility::GetSetting(kIniConnectionSection, name, {}, ini);
    if (text.isEmpty()) {
        name = QStringLiteral("File");
        text = KxRtxOle::Utility::GetSetting(kIniConnectionSection, name, {}, ini);
    }
    if (key != nullptr)
        *key = name;
    return text;
}

bool IniConnectionAsks(const KxRtxOle::IniStore& ini, bool& asks, QString& askText) {
    asks = false;
    askText.clear();
    const QString text = IniConnection(ini);
    // Without "<@>" there are no credentials to ask for, so AskPwd is not even read and a
    // malformed value of it goes unreported.
    if (!text.contains(QLatin1StringView(kConnectionAt)))
        return false;
    askText = KxRtxOle::Utility::GetSetting(kIniConnectionSection, QStringLiteral("AskPwd"),
                                            QStringLiteral("0"), ini);
    if (!KxRtxOle::Utility::TextToBoolean(askText, asks)) {
        asks = false;
        return true;
    }
    asks = asks || ConnectionStringAsks(text);
    return false;
}

QString RegistryFileOf(const QString& address, const QString& iniFolder) {
    QString path = address;
    if (path.startsWith(QLatin1String("file://"), Qt::CaseInsensitive))
        path = path.mid(7);
    else if (path.contains(QLatin1String("://")))
        return {};
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (QDir::isRelativePath(path))
        path = QDir(iniFolder).filePath(path);
    return path;
}

}  // namespace KxRegSvr
