/*
 * Carries out the page actions that leave the current session for another logon. KxrAccess passes
 * its argument on whole, while UserAccess works out user, password and database from it or from
 * the login window; both hand a KXRCONNECTION to Switch, which starts the close through
 * CloseWinAsync. A false result means the action is dealt with, also when refused or cancelled;
 * true is returned only when there is no session to switch from. Every path out of the two closes
 * the login form.
 */
#include "client/startup/qlcModuleSwitch.h"

#include <QCoreApplication>
#include <memory>

#include "client/startup/KXRCONNECTION.h"
#include "client/startup/modAppMsg.h"
#include "client/startup/qlcGlobals.h"
#include "client/startup/qlcModuleBoxes.h"
#include "common/DvRtxExtra.h"
#include "common/RunTime.h"
#include "platform/rtx/Err.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/session/LoginFormPort.h"
#include "platform/session/Registry.h"

namespace qlcModule {

namespace {

constexpr qint32 kErrPermissionDenied = 70;
constexpr qint32 kLoginFormFlags = 0x80040;
constexpr qint32 kCloseWinRestart = 3;
constexpr qint32 kSwitchFlags =
    KXRCONNECTION::kFlagDatabase | KXRCONNECTION::kFlagUser | KXRCONNECTION::kFlagPassword;

QString TrimStart(const QString& text) {
    qsizetype i = 0;
    while (i < text.size() && text.at(i) == u' ')
        ++i;
    return text.mid(i);
}

QString TrimEnd(const QString& text) {
    qsizetype n = text.size();
    while (n > 0 && text.at(n - 1) == u' ')
        --n;
    return text.left(n);
}

// The page's action is refused: shown and logged, but no failure of the action, so the
// dispatcher does not end the session for it.
bool Switch(qlcGlobals& globals, const KXRCONNECTION& conn, const SwitchTarget& target) {
    // The session that is left asks for no exit password.
    globals.Registry->Config().ExitWithoutPassword = true;
    if (target.DisableMainFrm)
        target.DisableMainFrm();
    // The target's own hook wins over the global one. conn is a local of KxrAccess or UserAccess,
    // so a hook that works on after it returns needs its own copy.
    if (target.CloseWinAsync)
        target.CloseWinAsync(kCloseWinRestart, conn);
    else if (globals.CloseWinAsync)
        globals.CloseWinAsync(kCloseWinRestart, &conn);
    return false;
}

// Reads "user,password,database" into the three values; "*" keeps the current one. False when
// the login window must ask: a comma missing or a value "?".
bool ParseLogin(const QString& text, const KxRegSvr::Logon& current, QString& user,
                QString& password, QString& database) {
    // For example "anna , *,db2" gives anna, the current password and db2. Spaces around the
    // commas are dropped, and text after a third comma is ignored. The out values may be partly
    // filled when the result is false, so they count only on true.
    qsizetype comma = text.indexOf(u',');
    if (comma < 0)
        return false;
    user = TrimEnd(text.left(comma));
    if (user == u'*')
        user = current.User;
    QString rest = TrimStart(text.mid(comma + 1));
    comma = rest.indexOf(u',');
    if (comma < 0)
        return false;
    password = TrimEnd(rest.left(comma));
    if (password == u'*')
        password = current.Password;
    rest = TrimStart(rest.mid(comma + 1));
    comma = rest.indexOf(u',');
    database = TrimEnd(comma < 0 ? rest : rest.left(comma));
    if (database == u'*')
        database = current.Database;
    const QString ask = QStringLiteral("?");
    return user != ask && password != ask && database != ask;
}

}  // namespace

bool RefuseUntrusted(qlcGlobals& globals, const QString& source) {
    Err::Raise(kErrPermissionDenied, source,
               QCoreApplication::translate("qlcModule", "Azione non consentita da questa pagina."));
    DvRtxExtra::ErrorRecord(source);
    (void)DispError(globals, {}, RunTime::BoxExclamation);
    return false;
}

bool KxrAccess(qlcGlobals& globals, const QString& actionArg, bool pageTrusted,
               const SwitchTarget& target) {
    const QString source = QStringLiteral("MainFrm.KxrAccess");
    auto closeLoginForm = [&globals]() {
        const KxRtxOle::Utility::ExitBlock ignored;
        if (globals.Registry != nullptr)
            globals.Registry->LoginFormClose();
    };
    if (!pageTrusted) {
        closeLoginForm();
        return RefuseUntrusted(globals, source);
    }
    // Switch uses Registry without a test of its own, so a missing one has to be caught here.
    if (globals.Registry == nullptr) {
        Err::Raise(RunTime::ErrObjectNotSet, source,
                   QCoreApplication::translate("qlcModule", "Nessuna sessione è aperta."));
        DvRtxExtra::ErrorRecord(source);
        closeLoginForm();
        return true;
    }
    KXRCONNECTION conn;
    conn.CmdLine = actionArg;
    const bool result = Switch(globals, conn, target);
    closeLoginForm();
    return result;
}

bool UserAccess(qlcGlobals& globals, const QString& actionArg, bool pageTrusted,
                const SwitchTarget& target) {
    const QString source = QStringLiteral("MainFrm.UserAccess");
    auto closeLoginForm = [&globals]() {
        const KxRtxOle::Utility::ExitBlock ignored;
        if (globals.Registry != nullptr)
            globals.Registry->LoginFormClose();
    };
    // Checked before anything else, so a refused page's argument is never parsed and opens no
    // login window.
    if (!pageTrusted) {
        closeLoginForm();
        return RefuseUntrusted(globals, source);
    }
    // Items count from 1, so the item at Count is the newest connection. Item gives a pointer to a
    // shared_ptr, hence both are tested for null below.
    const std::shared_ptr<KXRCONNECTION>* last =
        globals.ConnectionStack.Count() > 0
            ? globals.ConnectionStack.Item(globals.ConnectionStack.Count())
            : nullptr;
    if (globals.Registry == nullptr || last == nullptr || *last == nullptr) {
        Err::Raise(RunTime::ErrObjectNotSet, source,
                   QCoreApplication::translate("qlcModule", "Nessuna sessione è aperta."));
        DvRtxExtra::ErrorRecord(source);
        closeLoginForm();
        return true;
    }
    KxRegSvr::Registry& registry = *globals.Registry;
    const KXRCONNECTION& current = **last;

    QString text = actionArg.trimmed();
    QString user;
    QString password;
    QString database;
    bool complete = !text.isEmpty() && ParseLogin(text, current.Logon, user, password, database);
    // Repeats until the window's text parses in full; a missing comma or a "?" brings the window
    // up again. An empty text ends the action and leaves the session as it is.
    while (!complete) {
        if (registry.LoginFormPrepare(kLoginFormFlags, QStringLiteral("Logon"))) {
            (void)DispError(globals, {}, RunTime::BoxExclamation);
            closeLoginForm();
            return false;
        }
        KxRegSvr::LoginFormPort* form = registry.LoginForm();
        const QStringList databases = registry.LoanDatabases();
        form->SetDatabases(databases, -1);  // nothing chosen
        text = form->ShowModal();
        if (text.isEmpty()) {
            closeLoginForm();
            return false;
        }
        complete = ParseLogin(text, current.Logon, user, password, database);
    }

    // Compared after "*" has been replaced, so "*,*,*" ends here with the message instead of
    // closing the session just to log on the same way.
    if (user == current.Logon.User && password == current.Logon.Password &&
        database == current.Logon.Database) {
        (void)DispMessage(
            globals,
            modAppMsg::AppMessage(globals.Registry, QStringLiteral("10001=GEN ALREADYCONNECTED")),
            RunTime::BoxExclamation);
        closeLoginForm();
        return false;
    }

    // A copy: the stacked record stays the logon of the session it opened, so that going back
    // to it later logs on as before.
    KXRCONNECTION next;
    // The copy carries over the connection's other settings, so it has to come before the three
    // new values are set, which it would otherwise overwrite.
    current.CopyTo(next);
    next.Logon.User = user;
    next.Logon.Password = password;
    next.Logon.Database = database;
    next.Flags |= kSwitchFlags;
    const bool result = Switch(globals, next, target);
    closeLoginForm();
    return result;
}

}  // namespace qlcModule
