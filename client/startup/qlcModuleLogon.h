#pragma once

#include <QString>

struct qlcGlobals;

// Opening and closing the session: the logon and everything the rest of the program takes for
// granted once a session is open (activity log, resolved masters, remote server, query server,
// loan servers), and its release.
namespace qlcModule {

// Option bits of the logon.
inline constexpr qint32 kLogonRestart = 0x40;
inline constexpr qint32 kLogonLoans = 0x800;        // load the loan servers after the logon
inline constexpr qint32 kLogonAlways = 0xBA00000;   // passed to the session library at every logon
inline constexpr qint32 kLogonLoansSet = 0x400000;  // added with kLogonLoans
inline constexpr qint32 kLogonRights = 0x48000057;  // added to the caller's rights
// The application code of the main program at the session library.
inline constexpr const char* kAppCode = "QCLIENT";

// The command text the logon receives: `cmdLine`, a blank when it is not empty, then "/APP="
// and the product name.
[[nodiscard]] QString LogonCommandText(const qlcGlobals& globals, const QString& cmdLine);

// A command line fit for a log: the value of every PWD switch replaced by "****". A line that
// cannot be read gives "****" alone, so that no part of a password can slip through.
[[nodiscard]] QString CommandLineForLog(const QString& cmdLine);

// Logs on (the registry connection from `iniFile`, the start switches from `cmdLine`) and
// prepares the session. True when the logon failed or was given up; the failing library has
// recorded why. The activity log moves to the profile's LogPath when it sets one.
[[nodiscard]] bool ClientLog(qlcGlobals& globals, const QString& iniFile, const QString& appSection,
                             qint32 options, const QString& cmdLine, qint32 rights = 0,
                             qint32 optionsOff = 0, qint32 rightsOff = 0);

// Fills globals.Catalog for the session that ClientLog has opened: the session, its temp folder,
// the screen pointer and the remote file transfers (FilterDownLoad, DownLoadFile); then the
// session's query context (QueryContextSet).
void SessionContextSet(qlcGlobals& globals);

// Makes globals.Query, the one query context of the session that the query server and the main
// window's searches share: the catalogue context, the debug writer, the progress dialog
// (globals.NewQueryProgressDialog), frame enabling and one index cache.
void QueryContextSet(qlcGlobals& globals);

// Ends the session: format and loan servers released, the program's temporary files ("#QTF*")
// deleted from the temp folder, logged off, the query server, the session's query context (its
// index cache closed) and its catalogue context released, the text kept for a query field
// emptied. Always 0.
qint16 ClientEnd(qlcGlobals& globals);

// Opens a first activity log ("QR_LOG" in the log component's folder for "QR") unless one is
// open. True when it could not be opened (recorded as "qlcModule.ClientLogFileSet").
[[nodiscard]] bool ClientLogFileSet(qlcGlobals& globals);

// Marks a completed start: Logged=True in the program's section of the INI file. Never fails.
void ClientLoggedSet(qlcGlobals& globals);

// Locks the workstation down when the profile's window flags have 8. True only when the lock
// could not be set (recorded as "qlcModule.ClientProtect").
[[nodiscard]] bool ClientProtect(qlcGlobals& globals);

}  // namespace qlcModule
