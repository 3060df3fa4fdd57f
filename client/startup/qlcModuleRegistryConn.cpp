#include "client/startup/qlcModuleRegistryConn.h"

#include "client/startup/frmLogin.h"
#include "client/startup/qlcGlobals.h"
#include "common/DvRtxExtra.h"
#include "platform/rtx/Err.h"
#include "platform/rtx/UtilityCredentials.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/rtx/UtilitySettings.h"

namespace qlcModule {
namespace {

const QString kSource = QStringLiteral("qlcModule.ClientStartIniProcs");
const QString kSection = QStringLiteral("QREGISTRY");
const QLatin1StringView kAt("<@>");
const QLatin1StringView kAsk("<?>");
const QLatin1StringView kEnciphered("<*>");
const QLatin1StringView kScheme("//");

constexpr qint32 kErrObjectNotSet = 91;
constexpr qint32 kErrTypeMismatch = 13;

// Splits "scheme//rest" after its first "//"; no "//" gives an empty scheme.
std::pair<QString, QString> SplitScheme(const QString& text) {
    const qsizetype at = text.indexOf(kScheme);
    if (at < 0)
        return {QString(), text};
    return {text.left(at + kScheme.size()), text.mid(at + kScheme.size())};
}

// A Boolean INI value: a number (not 0 is True) or True/False; empty is False.
bool ReadBoolean(const QString& text, bool& value) {
    const QString t = text.trimmed();
    if (t.isEmpty() || t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) {
        value = false;
        return false;
    }
    if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) {
        value = true;
        return false;
    }
    bool ok = false;
    const double number = t.toDouble(&ok);
    if (!ok)
        return true;
    value = number != 0;
    return false;
}

}  // namespace

RegistryConnection RegistryConnectionParse(const QString& text) {
    RegistryConnection c;
    const qsizetype at = text.indexOf(kAt);
    if (at < 0) {
        c.Url = text;
        return c;
    }
    c.HasCredentials = true;
    QString credentials = text.left(at);
    QString address = text.mid(at + kAt.size());
    const qsizetype scheme = credentials.indexOf(kScheme);
    if (scheme >= 0) {
        address = credentials.left(scheme + kScheme.size()) + address;
        credentials = credentials.mid(scheme + kScheme.size());
    }
    c.Url = address;
    if (credentials.startsWith(kAsk)) {
        c.Ask = true;
        return c;
    }
    const qsizetype comma = credentials.indexOf(QLatin1Char(','));
    const QString user = comma < 0 ? credentials : credentials.left(comma);
    if (!user.startsWith(kEnciphered)) {
        c.UserName = user;
        return c;
    }
    if (KxRtxOle::Utility::CredentialDecode(user.mid(kEnciphered.size()), c.UserName)) {
        c.UserName.clear();
        c.UserUnreadable = true;
    }
    return c;
}

bool RegistryConnectionCompose(const QString& userName, const QString& password, const QString& url,
                               QString& text) {
    text.clear();
    const auto [scheme, address] = SplitScheme(url);
    QString user;
    QString secret;
    if (KxRtxOle::Utility::CredentialEncode(userName, user) ||
        KxRtxOle::Utility::CredentialEncode(password, secret))
        return true;
    text = scheme + kEnciphered + user + QLatin1Char(',') + kEnciphered + secret + kAt + address;
    return false;
}

qint32 ClientStartRegistryConn(qlcGlobals& g) {
    if (g.Settings == nullptr) {
        Err::Raise(kErrObjectNotSet, kSource, QStringLiteral("No INI file is open."));
        DvRtxExtra::ErrorRecord(kSource);
        return -1;
    }
    KxRtxOle::IniStore& ini = *g.Settings;
    QString key = QStringLiteral("URL");
    QString text = KxRtxOle::Utility::GetSetting(kSection, key, {}, ini);
    if (text.isEmpty()) {
        key = QStringLiteral("File");
        text = KxRtxOle::Utility::GetSetting(kSection, key, {}, ini);
    }
    if (!text.contains(kAt))
        return 0;

    bool ask = false;
    const QString askText =
        KxRtxOle::Utility::GetSetting(kSection, QStringLiteral("AskPwd"), QStringLiteral("0"), ini);
    if (ReadBoolean(askText, ask)) {
        Err::Raise(
            kErrTypeMismatch, kSource,
            QStringLiteral("\"AskPwd\" of section \"QREGISTRY\" is not a truth value: \"%1\"")
                .arg(askText));
        DvRtxExtra::ErrorRecord(kSource);
        return -1;
    }

    const RegistryConnection c = RegistryConnectionParse(text);
    ask = ask || c.Ask;
    if (!ask)
        return 0;
    // With the dialog coming anyway, stored credentials that no longer decipher (a lost key)
    // are simply typed again; the pending error of the attempt is not the start's concern.
    if (c.UserUnreadable)
        KxRtxOle::Utility::ErrorClear();

    QString userName = c.UserName;
    QString password;
    QString url = c.Url;
    frmLogin form(g.NewLoginView);
    form.Caption = g.Product.ProductName();
    if (form.Login(userName, password, url)) {
        DvRtxExtra::ErrorRecord(kSource, 4);
        return -1;
    }

    QString composed;
    const bool failed = RegistryConnectionCompose(userName, password, url, composed);
    password.clear();
    if (failed || KxRtxOle::Utility::SaveSetting(kSection, key, composed, ini)) {
        DvRtxExtra::ErrorRecord(kSource, 4);
        return -1;
    }
    return 0;
}

}  // namespace qlcModule
