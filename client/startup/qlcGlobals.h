#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

#include "client/database/qlcContext.h"
#include "client/loans/LoanContext.h"
#include "client/present/qlcModuleImages.h"
#include "client/query/QueryContext.h"
#include "client/query/QueryProgressDialog.h"
#include "client/startup/modLogSvr.h"
#include "platform/rtx/Collection.h"
#include "platform/rtx/UtilityCommandLine.h"
#include "platform/ui/MessageDialog.h"
#include "platform/ui/ProductInfo.h"

namespace KxRegSvr {
class Registry;
}
namespace KxRtxOle {
class IniStore;
}
class KXRCONNECTION;
class qSrv;

namespace Components {
class Factory;
}
namespace Power {
class PowerPort;
}
class frmLoginPort;

// The program-wide values of the start-up, the activity log and the message hook. The start-up
// makes the one object and hands it to the routines that use it; tests make their own.
struct qlcGlobals final {
    QString LocalPath;    // base folder, with a trailing separator
    QString ProgramPath;  // the program's own folder
    // The session's debug log: a file of its own beside the activity logs, named at the start
    // (DebugLogStart); "" before.
    QString DebugLogFile;
    bool DebugFlag = false;

    // The message hook lets every message through / the idle clock is held (HookFlagsSet).
    bool HookPassAll = false;
    bool HookBusy = false;

    QPointer<QObject> Frame;         // the application frame (MDIFrm)
    QPointer<QObject> FocusControl;  // the control that last got the focus through FocusSet
    // Gives the keyboard to what the frame shows (its page, else the control that had it last)
    // when the frame is enabled again and FocusControl cannot take it; set by the main window
    // while it lives, none in tests without one.
    std::function<void()> FocusFrame;

    KxRegSvr::Registry* Registry = nullptr;  // the session; not owned
    KxRtxOle::IniStore* Settings = nullptr;  // the INI store with the temp folder; not owned
    MessageDialogFactory NewMessageDialog;   // one new dialog for each box
    // One new progress dialog for each search; none: searches run without one.
    QueryProgressFactory NewQueryProgressDialog;

    modLogSvr Log;  // the activity log (CurrentLogFile)

    // The start-up's values.
    QString FilterPath;         // LocalPath + "FILTERS", no trailing separator
    bool OemMode = false;       // the OEM switch was given
    qint32 ShellMode = 0;       // INI value IsShell
    bool FirstRunFlag = false;  // INI value FirstRun
    // INI value RunOnceOnly: the account's first run already ran, and the one to come runs only
    // the INI file's RUNONCE entries (added since), not the built-in set-up entry nor the
    // profile's run-once list again.
    bool RunOnceOnlyFlag = false;
    KxRtxOle::Collection<KxRtxOle::Utility::SwitchItem> Switches;  // the parsed command line
    // The opened connections, oldest first; the last is the running session's.
    KxRtxOle::Collection<std::shared_ptr<KXRCONNECTION>> ConnectionStack;
    KxRtxOle::Collection<QString> Patches;  // configuration patches by name
    // Caption, product name and copyright; the program adds its build's version and year.
    ProductInfo Product{QStringLiteral("Sorbela Rove"), {}, {}};

    // The query-page field that is to receive the keys captured in a browse list opened for it
    // (qClient.OpenBrowse), and the text for it: the browse's capture command replaces it, the
    // query page's restore writes it into the field and empties it; the reader's end (the idle
    // return, the session's end) empties both.
    QString CaptureFieldName;
    QString CaptureValue;

    // The one query server of the session; none while logged off.
    std::shared_ptr<qSrv> QueryServer;
    // What the session's searches are handed, the query server's and the main window's alike
    // (one debug writer, progress dialog, frame enabling and index cache): set at the logon,
    // emptied at the session end.
    QueryContext Query;
    // What the catalogue procedures of the session are handed: set at the logon (the session,
    // the temp folder, the pointer and the remote file transfers), emptied at the session end.
    qlcContext Catalog;
    // What the loans procedures of the session are handed: set at the logon (the session, the
    // query server, the component factory and the message lookup), emptied at the session end.
    LoanContext Loans;
    // The point size of the main pane's pages and of the record pages: set as the main
    // window's session starts (the profile's size, 10 when that is not above 0) and changed by
    // the zoom commands.
    float HtmlFontSize = 10;
    // The record-format plug-ins created during the session, keyed by ProgID.
    KxRtxOle::Collection<std::shared_ptr<QObject>> FormatServers;
    // The image view's images and zoom; each image view's opener sets it again.
    qlcModule::ImageState Images;
    // Sets the screen's mouse pointer (0 default, 11 hourglass) and returns the previous one;
    // none in tests.
    std::function<qint32(qint32)> ScreenPointer;

    // Creates the plug-ins of the run lists and the other servers by ProgID; not owned. None:
    // Components::Factory::Instance().
    Components::Factory* ComponentFactory = nullptr;
    // Restarts the PC when the reader agrees (RebootAsk); not owned. None: logind.
    Power::PowerPort* PowerPort = nullptr;
    // The frame's session end, MDIFrm::CloseWin and MDIFrm::CloseWinAsync (mode, connection or
    // none): the main window's quit, idle and switching actions ask through them. Set by the
    // frame while it lives; none without a frame.
    std::function<void(qint32, const KXRCONNECTION*)> CloseWin;
    std::function<void(qint32, const KXRCONNECTION*)> CloseWinAsync;
    // Makes the window of the registry login dialog (frmLogin); none in tests without one.
    std::function<std::unique_ptr<frmLoginPort>()> NewLoginView;
    // This start's credentials were typed into that dialog: a refused logon asks again.
    bool RegistryLoginAsked = false;
    // The connection string composed from that dialog and the INI key it belongs in ("URL" or
    // "File"): written to the INI file only once a logon with it has succeeded, so that a
    // mistyped address never becomes the terminal's next start.
    QString RegistryConnPending;
    QString RegistryConnKey;
    // The program ends the session by itself (the closing time, the idle end of a session) while
    // it is set: nobody is there to type the exit password, confirm the exit or choose a
    // connection to go back to.
    bool ExitUnattended = false;
};
