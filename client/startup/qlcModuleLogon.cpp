/*
 * Opens a session in a fixed order and takes it down again. ClientLog starts a first log, logs on
 * through the registry and only then reads the profile for the log path, the masters and the
 * database to connect. SessionContextSet then fills the catalogue context, QueryContextSet copies
 * it into the query context, and the query server and the loan settings are built on those.
 * Callbacks stored along the way hold references to the same qlcGlobals, so it must stay in place
 * while they can run. ClientEnd releases the servers first, logs off, and empties the contexts
 * last.
 */
#include "client/startup/qlcModuleLogon.h"

#include <QCoreApplication>
#include <QDir>

#include "client/database/CatalogGeneration.h"
#include "client/database/RemoteIndexReader.h"
#include "client/loans/qlcModuleLoanFields.h"
#include "client/loans/qlcModuleLoans.h"
#include "client/present/qiUnimarc2.h"
#include "client/present/qlcModuleFormat.h"
#include "client/present/qlcModuleRecordPage.h"
#include "client/query/QueryContext.h"
#include "client/query/qSrv.h"
#include "client/startup/modAppMsg.h"
#include "client/startup/qlcGlobals.h"
#include "client/startup/qlcModuleBoxes.h"
#include "client/startup/qlcModuleFocus.h"
#include "client/startup/qlcModuleHook.h"
#include "client/startup/qlcModuleMasters.h"
#include "client/startup/qlcModuleRemoteFiles.h"
#include "client/startup/qlcModuleShared.h"
#include "client/startup/qlcModuleStart.h"
#include "common/DvRtxExtra.h"
#include "common/RunTime.h"
#include "common/ScreenPointerScope.h"
#include "platform/browser/ReaderTraces.h"
#include "platform/rtx/Err.h"
#include "platform/rtx/IniStore.h"
#include "platform/rtx/MessageBoxCodes.h"
#include "platform/rtx/UtilityCommandLine.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/rtx/UtilityFiles.h"
#include "platform/rtx/UtilitySettings.h"
#include "platform/rtx/UtilitySystem.h"
#include "platform/session/Registry.h"

namespace Utility = KxRtxOle::Utility;

namespace qlcModule {

namespace {

// Joins the writer's folder to the current file name. With no log open the result is empty, not
// the bare folder.
QString FullLogName(const qlcGlobals& globals) {
    const QString current = globals.Log.CurrentLogFile();
    if (current.isEmpty())
        return {};
    return QDir(globals.Log.Writer().LogDir()).filePath(current);
}

// Step 9 of the logon: the activity log that the profile names. True on failure.
bool ProfileLogOpen(qlcGlobals& globals, KxRegSvr::ClientConfig& config) {
    const QString logPath = config.LogPath;
    if (logPath.isEmpty())
        return false;
    // For "C:\logs\qr.log" the last separator is at index 7, so LogFolder becomes "C:\logs". A
    // path that is an existing folder leaves LogFolder as it was.
    const qsizetype p = Utility::LastPathSeparator(logPath);
    qint32 attributes = 0;
    const bool isFolder = Utility::FileTest(logPath, &attributes) == Utility::FileFound &&
                          (attributes & Utility::AttrDirectory) != 0;
    // Whatever is not an existing folder is taken as a file path. A bare name without a separator
    // opens nothing and counts as success, so the log opened before the logon stays in use.
    if (!isFolder) {
        if (p < 0)
            return false;
        config.LogFolder = logPath.left(p);
    }
    return globals.Log.LogFileOpen(QStringLiteral("QR"), logPath, {}, {}, 0, 0, config.LogAgeDays,
                                   {}, 0);
}

}  // namespace

void SessionContextSet(qlcGlobals& globals) {
    // A new session reads the catalogue as it is now.
    CatalogPins::Program().Clear();
    qlcContext& context = globals.Catalog;
    // Starts from an empty context, so no callback or setting of an earlier session survives in a
    // member that is not filled below.
    context = {};
    context.Registry = globals.Registry;
    if (globals.Settings != nullptr)
        context.TempDir = globals.Settings->TempDir();
    context.ScreenPointer = globals.ScreenPointer;
    // Record sets choose their formats and write their pages with the session's servers.
    qlcModule::InstallRecordFormatSet(context, globals.FormatServers, globals.ComponentFactory);
    PresentContext present;
    present.FormatServers = &globals.FormatServers;
    present.Factory = globals.ComponentFactory;
    present.HtmlFontSize = &globals.HtmlFontSize;
    // The name is taken as text at this moment, so the profile's log must already be open:
    // ClientLog calls this function after ProfileLogOpen.
    present.ActivityLogFile = FullLogName(globals);
    qlcModule::InstallRecordShow(context, present);
    // Every page, list and record set of a remote database then finds its files on the server.
    InstallRemoteFileHooks(globals, context);
    // Stays last: QueryContextSet copies globals.Catalog, and a hook installed after the copy
    // would be missing from the query context.
    QueryContextSet(globals);
}

void QueryContextSet(qlcGlobals& globals) {
    QueryContext context;
    context.Catalog = globals.Catalog;
    // A catalogue context without a format set gets one here, in the copy only; globals.Catalog is
    // not changed.
    if (!context.Catalog.RecordFormatSet)
        InstallRecordFormatSet(context.Catalog, globals.FormatServers, globals.ComponentFactory);
    context.DebugFlag = globals.DebugFlag;
    context.DebugLogWrite = [&globals](const QString& line) { DebugLogWrite(globals, line); };
    // The dialog comes from the program's views, read at each search.
    context.NewProgressDialog = [&globals]() -> std::unique_ptr<QueryProgressDialog> {
        // Without a dialog factory the result is a null pointer, so a search has to cope with
        // having no progress dialog.
        return globals.NewQueryProgressDialog ? globals.NewQueryProgressDialog() : nullptr;
    };
    context.FrameEnable = [&globals](bool enabled) { (void)FrameEnable(globals, enabled); };
    // Each call makes a new cache, so a new session starts without the old entries. Being a shared
    // pointer, it is the same cache for every copy of this context.
    context.IndexCache = std::make_shared<QueryIndexCache>();
    // The query server reads copies and dates through the loans and the record presentation.
    context.LoanFieldsCollect = [](qlcRecord& record, QString& text, qint32 flags,
                                   const QString& shelfMarks, const QString& inventories,
                                   const QString& libraries, const QString& dbName, qint32 copyNo,
                                   const QString& kind) -> qint32 {
        // Working copies: whatever the call does to these three texts stays out of the caller's
        // strings.
        QString shelves = shelfMarks;
        QString invs = inventories;
        QString libs = libraries;
        // Turns the bool into the number that the query context's callback returns: -1 for true, 0
        // for false.
        return LoanFieldsCollect(record, text, flags, shelves, invs, libs, dbName, copyNo, kind)
                   ? -1
                   : 0;
    };
    context.PubDateFormat = [](const QString& dateText, bool markUnknown) {
        return qiUnimarc2::PubDateFormat(dateText, markUnknown);
    };
    globals.Query = std::move(context);
}

QString LogonCommandText(const qlcGlobals& globals, const QString& cmdLine) {
    QString text = cmdLine;
    if (!text.isEmpty())
        text += u' ';
    return text + QStringLiteral("/APP=") + globals.Product.ProductName();
}

// Parses the line, replaces the password in the parsed switch and composes a new line from the
// switches. The text returned is therefore rebuilt, not the typed line with a part cut out.
QString CommandLineForLog(const QString& cmdLine) {
    const QString masked = QStringLiteral("****");
    KxRtxOle::Collection<Utility::SwitchItem> switches;
    {
        const Utility::ExitBlock ignored;
        if (Utility::ParseCommandLine(cmdLine, switches))
            return masked;
    }
    // A pattern over the text would miss a password with blanks or quotes in it: the parser
    // decides where the value ends, exactly as the logon does.
    const QString pwd = QStringLiteral("PWD");
    if (switches.Exists(pwd))
        switches.Item(pwd)->Desc = masked;
    return Utility::ComposeCommandLine(switches);
}

// Each step returns true at its first failure and leaves in place what the earlier steps set up;
// ClientEnd is the function that releases it. The order matters, because the steps after
// LogonSession read the configuration of the session it opened.
bool ClientLog(qlcGlobals& globals, const QString& iniFile, const QString& appSection,
               qint32 options, const QString& cmdLine, qint32 rights, qint32 optionsOff,
               qint32 rightsOff) {
    const QString source = QStringLiteral("qlcModule.ClientLog");
    if (globals.Registry == nullptr) {
        Err::Raise(RunTime::ErrObjectNotSet, source,
                   QCoreApplication::translate("qlcModule", "Manca la libreria della sessione."));
        DvRtxExtra::ErrorRecord(source);
        return true;
    }
    KxRegSvr::Registry& registry = *globals.Registry;
    const ScreenPointerScope busy(globals.ScreenPointer, RunTime::PointerHourglass);
    // Runs on every return below, failed or not, so the login form is closed and the logon
    // finished in each case. Declared after `busy`, it is destroyed first, and the hourglass is
    // still up while it works.
    struct CleanUp {
        KxRegSvr::Registry& registry;
        ~CleanUp() {
            const Utility::ExitBlock ignored;
            registry.LoginFormClose();
            (void)registry.LogonFinish();
        }
    } cleanUp{registry};

    // The caller's off mask is applied after kLogonAlways and can remove its bits too. The loans
    // bit is tested after the mask: options 0x800 with nothing switched off give 0xBA00800, then
    // 0xBE00800 once kLogonLoansSet is added. With 0x800 in optionsOff that addition does not
    // happen, and the loan servers are not loaded further down.
    qint32 optionWord = (options | kLogonAlways) & ~optionsOff;
    const qint32 rightsWord = (rights | kLogonRights) & ~rightsOff;
    if ((optionWord & kLogonLoans) != 0)
        optionWord |= kLogonLoansSet;

    const QString commandText = LogonCommandText(globals, cmdLine);

    (void)ClientLogFileSet(globals);
    (void)globals.Log.LogFileWrite(QStringLiteral("QROVE"), QStringLiteral("LOGON"), false, 4,
                                   QStringLiteral("LOGON"), 0, {}, 0);
    // The registry gets the first log's name before the logon, as the profile that may name
    // another log is known only afterwards.
    registry.SetLogFile(FullLogName(globals));

    if (registry.LogonSession(iniFile, appSection, optionWord, rightsWord, QLatin1String(kAppCode),
                              commandText))
        return true;

    KxRegSvr::ClientConfig& config = registry.Config();
    // The profile can switch debugging on but not off: a DebugFlag that was already set stays set.
    if (config.Debug)
        globals.DebugFlag = true;

    if (ProfileLogOpen(globals, config))
        return true;
    // ProfileLogOpen may have moved the log to another file, so the registry is given the name
    // again.
    registry.SetLogFile(FullLogName(globals));
    // What the registry says that was taken though it may not mean what it seems (a closing
    // time of "00:00"): the session runs, and the log tells the site.
    for (const QString& warning : registry.Warnings())
        (void)globals.Log.LogFileWrite(QStringLiteral("QROVE"), warning, false, 4,
                                       QStringLiteral("LOGON"), 0, {}, 0);

    if (ResolveMasters(registry))
        return true;

    // A session with a retrieval server reaches it over TCP, at the address the INI gives.
    // A wait for the server shows the busy pointer, as the program's other waits do.
    // Waits nest (a connection opened again within a request): the outermost one restores.
    struct Pointer {
        qint32 Before = 0;
        qint32 Depth = 0;
    };
    // The counter sits behind a shared pointer so that copies of this callback count together. Two
    // nested waits take Depth through 1, 2, 1, 0: the first call stores the old pointer and shows
    // the hourglass, the last one puts it back. An end without a matching start finds Depth at 0
    // and does nothing.
    RemoteIndexReader::InstallForSession(
        registry, iniFile, [&globals, pointer = std::make_shared<Pointer>()](bool waiting) {
            if (!globals.ScreenPointer)
                return;
            if (waiting && pointer->Depth++ == 0)
                pointer->Before = globals.ScreenPointer(RunTime::PointerHourglass);
            else if (!waiting && pointer->Depth > 0 && --pointer->Depth == 0)
                (void)globals.ScreenPointer(pointer->Before);
        });

    const KxRegSvr::Database* current = registry.CurrentDatabase();
    // A remote current database is connected at once, whatever ConnectAtLogon says. For any other,
    // the connection is made here only when the profile asks for it.
    if ((current != nullptr && current->Remote) || config.ConnectAtLogon) {
        if (registry.Connect(registry.ConnectionName()))
            return true;
    }

    SessionContextSet(globals);
    // Needs the query context that SessionContextSet has just made, so the two lines cannot change
    // places.
    globals.QueryServer = std::make_shared<qSrv>(globals.Query, globals.FilterPath);

    globals.Loans.Registry = &registry;
    // A plain pointer: globals.QueryServer keeps the ownership. Whoever replaces or resets the
    // server must renew or clear this one too, as ClientEnd does.
    globals.Loans.QueryServer = globals.QueryServer.get();
    globals.Loans.DataFolder = globals.LocalPath;
    globals.Loans.Factory = globals.ComponentFactory;
    // Keeps the registry's address, so the registry has to outlive the loan settings.
    globals.Loans.Message = [session = &registry](const QString& key) {
        return modAppMsg::AppMessage(session, key);
    };
    globals.Loans.ShowMessage = [&globals](const QString& text, qint32 style) {
        (void)DispMessage(globals, text, style);
    };
    globals.Loans.HookFlags = [&globals](qint32 flags) { HookFlagsSet(globals, flags); };
    globals.Loans.ScreenPointer = [&globals](qint32 pointer) {
        return globals.ScreenPointer ? globals.ScreenPointer(pointer) : 0;
    };
    globals.Loans.FrameEnable = [&globals](bool enabled) { (void)FrameEnable(globals, enabled); };
    if ((optionWord & kLogonLoans) != 0) {
        QString errors;
        QString added;
        QString loadLog;
        // A loan server that fails to load does not end the logon by itself: the reader is shown
        // the errors and may open the session anyway.
        if (LoanServerLoadAll(globals.Loans, errors, added, loadLog, 0)) {
            const QString crlf = QStringLiteral("\r\n");
            // The box adds the pending error, the last server's: the text names the others.
            const QString pending = Utility::LastErrorText() + crlf;
            // With errors "A\r\nB\r\n" and a pending error "B", the ending "B\r\n" is cut and
            // "A\r\n" remains, so B is not shown twice.
            if (errors.endsWith(pending))
                errors.chop(pending.size());
            const QString text =
                modAppMsg::AppMessage(&registry, QStringLiteral("10012=LOA ERROR")) + crlf +
                modAppMsg::AppMessage(&registry, QStringLiteral("10013=GEN OPENANYWAY")) + crlf +
                modAppMsg::AppMessage(&registry, QStringLiteral("10014=GEN DETAILS")) + crlf +
                errors;
            // Only the answer No gives the logon up. The session is already open by then, and this
            // return does not log it off.
            if (DispError(globals, text, RunTime::BoxYesNoQuestion) == kAnswerNo)
                return true;
        }
    }
    return false;
}

// Registry and settings are each tested before use, so the function also runs when no session was
// opened.
qint16 ClientEnd(qlcGlobals& globals) {
    const Utility::ExitBlock ignored;
    const ScreenPointerScope busy(globals.ScreenPointer, RunTime::PointerHourglass);
    globals.FormatServers.Clear();
    if (globals.Registry != nullptr)
        globals.Registry->LoanServers().Clear();
    if (globals.Settings != nullptr) {
        const QString tempDir = globals.Settings->TempDir();
        // The wildcard is applied only inside a known temp folder; with an empty folder name
        // nothing is deleted.
        if (!tempDir.isEmpty())
            (void)Utility::FileDelete(Utility::AddBackslash(tempDir) + QStringLiteral("#QTF*.*"));
    }
    if (globals.Registry != nullptr)
        globals.Registry->Logoff();
    globals.QueryServer.reset();
    globals.Query = {};
    globals.Loans = {};
    globals.Catalog = {};
    // The reader's session is over: nothing of it waits for the next one in the page engine,
    // the clipboard or a query field's text kept for a list's return.
    globals.CaptureFieldName.clear();
    globals.CaptureValue.clear();
    ReaderTraces::Clear();
    return 0;
}

// Repeated calls change nothing once a log is open. ClientLog ignores the result, so a first log
// that cannot be opened does not stop the logon.
bool ClientLogFileSet(qlcGlobals& globals) {
    if (!globals.Log.CurrentLogFile().isEmpty())
        return false;
    const QString defaultPath =
        Utility::AddBackslash(globals.Log.Writer().DefaultDir({}, QStringLiteral("QR"))) +
        QStringLiteral("QR_LOG");
    if (globals.Log.LogFileOpen({}, {}, {}, {}, -1, 0, 0, defaultPath, 0)) {
        DvRtxExtra::ErrorRecord(QStringLiteral("qlcModule.ClientLogFileSet"), 4);
        return true;
    }
    return false;
}

// ExitGuard writes False to the same key after accepting the exit password. Without settings
// nothing is written.
void ClientLoggedSet(qlcGlobals& globals) {
    if (globals.Settings == nullptr)
        return;
    const Utility::ExitBlock ignored;
    (void)Utility::SaveSetting(QLatin1String(kIniSection), QStringLiteral("Logged"),
                               QStringLiteral("True"), *globals.Settings);
}

bool ClientProtect(qlcGlobals& globals) {
    // Bit 8 is tested alone: flags 0x18 lock the workstation, 0x10 do not. No session and no lock
    // wanted both return false, just as a successful lock does.
    if (globals.Registry == nullptr || (globals.Registry->Config().WindowFlags & 8) == 0)
        return false;
    if (Utility::WorkstationLock(false)) {
        DvRtxExtra::ErrorRecord(QStringLiteral("qlcModule.ClientProtect"), 4);
        return true;
    }
    return false;
}

}  // namespace qlcModule
