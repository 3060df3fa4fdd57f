/*
 * Asks for the registry credentials at start-up and carries them to the logon and, later, to the
 * INI file. ClientStartRegistryConn reads the stored string, shows the dialog when it is needed
 * and hands the composed string to the session as an override, keeping a copy and its INI key in
 * the globals. The cycle ends with ClientStartRegistryKeep, which writes that copy, or
 * ClientStartRegistryForget, which drops it; a repeated ClientStartRegistryConn refills the dialog
 * from it. Without a session object the string goes to the INI file at once.
 */
#include "client/startup/qlcModuleRegistryConn.h"

#include <QCoreApplication>

#include "client/startup/frmLogin.h"
#include "client/startup/qlcGlobals.h"
#include "client/startup/qlcModuleStart.h"
#include "common/DvRtxExtra.h"
#include "common/RunTime.h"
#include "platform/rtx/Err.h"
#include "platform/rtx/ErrorNumbers.h"
#include "platform/rtx/UtilityCredentials.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/rtx/UtilitySettings.h"
#include "platform/session/Registry.h"

namespace qlcModule {
namespace {

const QString kSource = QStringLiteral("qlcModule.ClientStartIniProcs");
const QString kConnSection = QStringLiteral("QREGISTRY");
const QLatin1StringView kAt(KxRegSvr::kConnectionAt);
const QLatin1StringView kEnciphered(KxRegSvr::kConnectionEnciphered);
const QLatin1StringView kScheme(KxRegSvr::kConnectionScheme);

// Splits "scheme//rest" after its first "//"; no "//" gives an empty scheme.
std::pair<QString, QString> SplitScheme(const QString& text) {
    const qsizetype at = text.indexOf(kScheme);
    if (at < 0)
        return {QString(), text};
    return {text.left(at + kScheme.size()), text.mid(at + kScheme.size())};
}

}  // namespace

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

qint32 ClientStartRegistryConn(qlcGlobals& g, const QString& refusal) {
    // Reset before anything can fail, so that an early return never shows the answer of an earlier
    // attempt.
    g.RegistryLoginAsked = false;
    if (g.Settings == nullptr) {
        Err::Raise(RunTime::ErrObjectNotSet, kSource,
                   QCoreApplication::translate("qlcModule", "Nessun file INI è aperto."));
        DvRtxExtra::ErrorRecord(kSource);
        return -1;
    }
    KxRtxOle::IniStore& ini = *g.Settings;
    QString key;
    // The key is kept with the text because the composed string must go back to the same INI
    // entry.
    const QString text = KxRegSvr::IniConnection(ini, &key);
    bool ask = false;
    QString askText;
    if (KxRegSvr::IniConnectionAsks(ini, ask, askText)) {
        Err::Raise(
            kErrTypeMismatch, kSource,
            QCoreApplication::translate(
                "qlcModule",
                "\"AskPwd\" della sezione \"QREGISTRY\" non è un valore vero o falso: \"%1\"")
                .arg(askText));
        DvRtxExtra::ErrorRecord(kSource);
        return -1;
    }

    if (!ask)
        return 0;
    const KxRegSvr::ConnectionString c = KxRegSvr::ConnectionStringParse(text);
    // With the dialog coming anyway, stored credentials that no longer decipher (a lost key)
    // are simply typed again; the pending error of the attempt is not the start's concern.
    if (c.UserUnreadable || c.PasswordUnreadable)
        KxRtxOle::Utility::ErrorClear();

    // Asked again after a refusal: the reader gets back what they typed, not the file's.
    const KxRegSvr::ConnectionString typed =
        g.RegistryConnPending.isEmpty() ? c
                                        : KxRegSvr::ConnectionStringParse(g.RegistryConnPending);
    if (typed.UserUnreadable)
        KxRtxOle::Utility::ErrorClear();
    QString userName = typed.UserName;
    // Starts empty even when the file or the last attempt held a password: only the user name and
    // the address are offered again.
    QString password;
    QString url = typed.Url;
    frmLogin form(g.NewLoginView);
    form.Caption = g.Product.ProductName();
    form.Refusal = refusal;
    if (form.Login(userName, password, url)) {
        DvRtxExtra::ErrorRecord(kSource, 4);
        return -1;
    }

    QString composed;
    const bool failed = RegistryConnectionCompose(userName, password, url, composed);
    // The outcome is held in a variable so that the plain password is cleared on both paths,
    // before the failure return.
    password.clear();
    if (failed) {
        DvRtxExtra::ErrorRecord(kSource, 4);
        return -1;
    }
    if (g.Registry == nullptr) {
        // No session object to hand the string to: the logon reads the INI file.
        if (KxRtxOle::Utility::SaveSetting(kConnSection, key, composed, ini)) {
            DvRtxExtra::ErrorRecord(kSource, 4);
            return -1;
        }
    } else {
        // The INI file is not touched yet: a string that the logon refuses must not replace the
        // stored one.
        g.Registry->SetConnectionOverride(composed);
        g.RegistryConnPending = composed;
        g.RegistryConnKey = key;
    }
    g.RegistryLoginAsked = true;
    return 0;
}

void ClientStartRegistryForget(qlcGlobals& g) {
    if (g.Registry != nullptr)
        g.Registry->SetConnectionOverride({});
    g.RegistryConnPending.clear();
    g.RegistryConnKey.clear();
}

bool ClientStartRegistryKeep(qlcGlobals& g) {
    // Copied first, because ClientStartRegistryForget clears both fields. Forgetting before the
    // write also means that a failed write leaves nothing pending.
    const QString composed = g.RegistryConnPending;
    const QString key = g.RegistryConnKey;
    ClientStartRegistryForget(g);
    if (composed.isEmpty())
        return false;
    if (g.Settings == nullptr) {
        Err::Raise(RunTime::ErrObjectNotSet, kSource,
                   QCoreApplication::translate("qlcModule", "Nessun file INI è aperto."));
        DvRtxExtra::ErrorRecord(kSource);
        return true;
    }
    if (KxRtxOle::Utility::SaveSetting(kConnSection, key, composed, *g.Settings)) {
        DvRtxExtra::ErrorRecord(kSource, 4);
        return true;
    }
    return false;
}

}  // namespace qlcModule
