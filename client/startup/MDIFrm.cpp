/*
 * Carries the frame window through its sessions: Init opens one step by step, CloseWin ends it or
 * restarts on another connection, and the MDIForm_ handlers tie this to the window's load,
 * activation and unload. A restart runs RestartPath, which ends the old session and enters Init
 * again with the chosen record. Both kinds of start share globals_, whose switches, registry and
 * connection stack the steps fill in a fixed order, each relying on the earlier ones. A close
 * asked for while a wait is held runs after it, and CloseWinAsync delays one by a timer tick.
 */
#include "client/startup/MDIFrm.h"

#include <QCoreApplication>
#include <QFile>
#include <QTimer>
#include <cstdio>
#include <utility>

#include "client/startup/KXRCONNECTION.h"
#include "client/startup/qlcGlobals.h"
#include "client/startup/qlcModuleBoxes.h"
#include "client/startup/qlcModuleConnections.h"
#include "client/startup/qlcModuleExitGuard.h"
#include "client/startup/qlcModuleLogon.h"
#include "client/startup/qlcModuleRegistryConn.h"
#include "client/startup/qlcModuleRunLists.h"
#include "client/startup/qlcModuleShared.h"
#include "client/startup/qlcModuleStart.h"
#include "common/DvRtxExtra.h"
#include "common/DvRtxExtraFiles.h"
#include "common/RunTime.h"
#include "platform/rtx/Err.h"
#include "platform/rtx/IniStore.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/rtx/UtilityFiles.h"
#include "platform/rtx/UtilitySystem.h"
#include "platform/rtx/WaitScope.h"
#include "platform/session/Registry.h"

namespace Utility = KxRtxOle::Utility;

namespace {

constexpr qint32 kCaptionStyle = 32;
// Created anew, binary, read and write; no sharing while it is written.
constexpr qint32 kAviOpenMode = 308;
constexpr qint32 kAviOpenLock = DvRtxExtra::FileLockReadWrite;

const QString kEndMessage = QStringLiteral("La procedura verrà terminata.");
const QString kMustEndMessage = QStringLiteral("Questa procedura dev'essere terminata.");
constexpr int kAsyncDelayMs = 1000;
// The logon's answer to a wrong user name or password.
constexpr qint32 kErrWrongPassword = 20023;
const QString kLoadPanelText = QStringLiteral("Connessione al database. Attendere, prego");

// False leaves `bytes` as it was; AviExtract turns that into a "not found" error and ends the
// start.
bool ResourceAnimation(const QString& fileName, QByteArray& bytes) {
    QFile resource(QStringLiteral(":/animations/") + fileName);
    if (!resource.open(QIODevice::ReadOnly))
        return false;
    bytes = resource.readAll();
    return true;
}

}  // namespace

const QList<QString>& MDIFrm::AnimationFiles() {
    // Resources 106 to 109, in their order.
    static const QList<QString> files{QStringLiteral("File.Avi"), QStringLiteral("Printer.Avi"),
                                      QStringLiteral("Search.Avi"), QStringLiteral("Run.Avi")};
    return files;
}

// StartMainForm hooks these when the window flags ask for a locked window, and WindowMessage
// decides what becomes of each one.
const QList<qint32>& MDIFrm::LockMessages() {
    // WM_SYSCOMMAND, WM_SIZING, WM_KEYUP, WM_KEYDOWN.
    static const QList<qint32> messages{274, 532, 257, 256};
    return messages;
}

MDIFrm::MDIFrm(qlcGlobals& globals, MDIFrmPort& port, QString commandLine)
    : globals_(globals),
      port_(port),
      commandLine_(std::move(commandLine)),
      animations_(ResourceAnimation) {
    // SelectKxr gets no default here. While it is empty, CloseWin takes the answer as -1, so with
    // several stacked connections it shows the closing message and quits.
    steps_.ClientStartIniProcs = [](qlcGlobals& g) { return qlcModule::ClientStartIniProcs(g); };
    steps_.ClientStartKxrProcs = [](qlcGlobals& g) { return qlcModule::ClientStartKxrProcs(g); };
    steps_.RebootAsk = [](qlcGlobals& g) { return qlcModule::RebootAsk(g); };
    steps_.ExitGuard = [](qlcGlobals& g) { return qlcModule::ExitGuard(g, {}, false); };
    // Both callbacks hold this frame's address inside globals_, which is only referenced and may
    // live longer; the destructor therefore has to empty them.
    globals_.CloseWin = [this](qint32 mode, const KXRCONNECTION* conn) { CloseWin(mode, conn); };
    globals_.CloseWinAsync = [this](qint32 mode, const KXRCONNECTION* conn) {
        CloseWinAsync(mode, conn);
    };
}

MDIFrm::~MDIFrm() {
    globals_.CloseWin = {};
    globals_.CloseWinAsync = {};
}

// Returns true, with the reply in `result`, for key messages, sizing and the listed system
// commands; everything else gives false and a reply of 0.
bool MDIFrm::WindowMessage(qint32 message, qint64 wParam, qint64& result) {
    result = 0;
    switch (message) {
        case kWmKeyDown:
        case kWmKeyUp:
            return true;
        case kWmSysCommand:
            // Windows uses the low four bits of a system command for itself, so they are masked
            // off before comparing. Dragging by the title bar sends 0xF012, which becomes 0xF010,
            // the plain move command.
            switch (static_cast<qint32>(wParam & 0xFFF0)) {
                case kScSize:
                case kScMove:
                case kScMinimize:
                case kScMaximize:
                case kScClose:
                case kScArrange:
                case kScRestore:
                    return true;
                default:
                    return false;
            }
        case kWmSizing:
            result = 1;
            return true;
        default:
            return false;
    }
}

// Mode 1 goes back to the given or a chosen connection and quits when there is none, mode 2 quits,
// and mode 3 restarts on `conn`, which must not be null. Any other mode does nothing.
void MDIFrm::CloseWin(qint32 mode, const KXRCONNECTION* conn) {
    const QString source = QStringLiteral("MDIFrm.CloseWin");
    // Closing now would pull the session from under the code that is waiting. The request is
    // queued with its own copy of the record, since the caller's may be gone by the time it runs.
    if (KxRtxOle::WaitScope::Held()) {
        std::shared_ptr<KXRCONNECTION> copy;
        if (conn != nullptr) {
            copy = std::make_shared<KXRCONNECTION>();
            conn->CopyTo(*copy);
        }
        // An end nobody asked for stays one when it runs later.
        KxRtxOle::WaitScope::AfterWaits([this, alive = std::weak_ptr<char>(alive_), mode, copy,
                                         unattended = globals_.ExitUnattended] {
            // alive_ expires with the frame, so this test must come before any use of a member,
            // globals_ included.
            if (alive.expired())
                return;
            // The local reference allows the flag to be put back after CloseWin without touching
            // the frame, which may have been unloaded by then.
            qlcGlobals& globals = globals_;
            const bool before = std::exchange(globals.ExitUnattended, unattended);
            CloseWin(mode, copy.get());
            globals.ExitUnattended = before;
        });
        return;
    }
    switch (mode) {
        case 1: {
            // The chosen record is copied before the stack is cut back: cutting drops it.
            KXRCONNECTION chosen;
            bool haveChosen = false;
            if (conn != nullptr) {
                conn->CopyTo(chosen);
                haveChosen = true;
            } else if (globals_.ExitUnattended) {
                // Nobody is there to choose a connection to go back to: everything closes, as
                // "Chiudi tutto" does, and nothing of the session waits for the next reader.
            } else if (globals_.ConnectionStack.Count() > 1) {
                const qint32 answer =
                    steps_.SelectKxr ? steps_.SelectKxr(globals_, globals_.ConnectionStack) : -1;
                // -1 and positions beyond the stack end the program with a message. 0 passes both
                // tests, leaves haveChosen false and so reaches QuitPath without one.
                if (answer < 0 || answer > globals_.ConnectionStack.Count()) {
                    (void)qlcModule::DispError(globals_, kMustEndMessage, RunTime::BoxExclamation);
                    QuitPath();
                    return;
                }
                if (answer > 0) {
                    const std::shared_ptr<KXRCONNECTION>* record =
                        globals_.ConnectionStack.Item(answer);
                    if (record == nullptr || *record == nullptr) {
                        DvRtxExtra::ErrorRecord(source, 4);
                        (void)qlcModule::DispError(globals_, kMustEndMessage,
                                                   RunTime::BoxExclamation);
                        QuitPath();
                        return;
                    }
                    (*record)->CopyTo(chosen);
                    haveChosen = true;
                    // Removes the chosen record and all above it, from the top down so that the
                    // remaining positions stay valid. With 3 records and answer 2, records 3 and 2
                    // go and 1 stays; Init then registers the reopened connection through
                    // AddNewConnection.
                    for (qint32 i = globals_.ConnectionStack.Count(); i >= answer; --i) {
                        if (globals_.ConnectionStack.Remove(i)) {
                            DvRtxExtra::ErrorRecord(source, 4);
                            (void)qlcModule::DispError(globals_, kMustEndMessage,
                                                       RunTime::BoxExclamation);
                            QuitPath();
                            return;
                        }
                    }
                }
            }
            if (haveChosen)
                RestartPath(chosen);
            else
                QuitPath();
            return;
        }
        case 2:
            QuitPath();
            return;
        case 3:
            if (conn == nullptr) {
                Err::Raise(RunTime::ErrObjectNotSet, source,
                           QCoreApplication::translate(
                               "MDIFrm", "Per ripartire occorre aprire la connessione."));
                DvRtxExtra::ErrorRecord(source);
                (void)qlcModule::DispError(globals_, kMustEndMessage, RunTime::BoxExclamation);
                QuitPath();
                return;
            }
            {
                // RestartPath ends the session before it reads the record, so it gets a copy that
                // does not depend on the caller's object.
                KXRCONNECTION copy;
                conn->CopyTo(copy);
                RestartPath(copy);
            }
            return;
        default:
            return;
    }
}

// A guard that answers true stops the quit and leaves the frame as it is; with no guard set the
// frame unloads at once.
void MDIFrm::QuitPath() {
    const Utility::ExitBlock ignored;
    if (steps_.ExitGuard && steps_.ExitGuard(globals_))
        return;
    port_.Unload();
}

// `conn` must not belong to the session being ended, because ClientEnd runs before Init reads it;
// CloseWin passes its own local copies.
void MDIFrm::RestartPath(const KXRCONNECTION& conn) {
    {
        // The guard's answer does not stop a restart; a right exit password still clears the
        // INI value Logged.
        const Utility::ExitBlock ignored;
        if (steps_.ExitGuard)
            (void)steps_.ExitGuard(globals_);
    }
    (void)qlcModule::ClientEnd(globals_);
    // A failed restart has shown its message and unloaded the frame, which ends the program.
    (void)Init(true, &conn);
}

// Requests made before the tick merge into one: the last mode wins, together with the last
// connection given. Mode 1 with a record followed by mode 1 without one still restarts on that
// record.
void MDIFrm::CloseWinAsync(qint32 mode, const KXRCONNECTION* conn) {
    const Utility::ExitBlock ignored;
    asyncMode_ = mode;
    asyncPending_ = true;
    // A request without a connection keeps the one pending before, if any: an empty record
    // would restart on an empty command line.
    if (conn != nullptr) {
        if (pendingConnection_ == nullptr)
            pendingConnection_ = std::make_unique<KXRCONNECTION>();
        conn->CopyTo(*pendingConnection_);
    }
    // Without an event loop (tests) the tick is AsyncMsg_Timer called by hand.
    if (QCoreApplication::instance() == nullptr)
        return;
    if (asyncMsg_ == nullptr) {
        asyncMsg_ = std::make_unique<QTimer>();
        asyncMsg_->setSingleShot(true);
        asyncMsg_->setInterval(kAsyncDelayMs);
        // The frame owns the timer, so the captured address cannot be used after the frame is
        // gone.
        QObject::connect(asyncMsg_.get(), &QTimer::timeout, [this]() { AsyncMsg_Timer(); });
    }
    // A running timer is not started again, so later requests do not push the tick back: it comes
    // about a second after the first one.
    if (!asyncMsg_->isActive())
        asyncMsg_->start();
}

void MDIFrm::AsyncMsg_Timer() {
    if (asyncMsg_ != nullptr)
        asyncMsg_->stop();
    if (!asyncPending_)
        return;
    // Cleared before CloseWin runs, so that a request made during it sets the flag anew and is not
    // lost. A further tick with nothing pending returns above.
    asyncPending_ = false;
    // Taken out first: CloseWin may ask for another tick.
    const std::unique_ptr<KXRCONNECTION> pending = std::move(pendingConnection_);
    CloseWin(asyncMode_, pending.get());
}

// Init returns true when no session was opened. It has then already asked for the unload; the flag
// makes MDIForm_Activate ask again once the window becomes active.
void MDIFrm::MDIForm_Load() {
    initFailed_ = Init(false, nullptr);
}

void MDIFrm::MDIForm_Activate() {
    if (initFailed_) {
        const Utility::ExitBlock ignored;
        port_.Unload();
    }
}

// An unload mode of 1 skips the guard. When the guard answers true the function returns before the
// unhooking, so a frame that stays open keeps its message hook.
bool MDIFrm::MDIForm_QueryUnload(qint32 unloadMode) {
    if (unloadMode != 1 && steps_.ExitGuard && steps_.ExitGuard(globals_))
        return true;
    const Utility::ExitBlock ignored;
    port_.SubClassUnHook();
    (void)Utility::WorkstationLock(true);
    return false;
}

// The main window goes first, while the session it works on still exists; ClientEnd then closes
// the session, and the windows left over are unloaded last.
void MDIFrm::MDIForm_Unload() {
    const Utility::ExitBlock ignored;
    UnloadMainFrm();
    port_.SetEnabled(false);
    (void)qlcModule::ClientEnd(globals_);
    // Counted once: a window may take others with it as it goes.
    for (qint32 position = port_.WindowCount(); position > 0; --position) {
        const Utility::ExitBlock each;
        // If there are 4 windows and unloading the fourth also takes the third, the count is 2
        // when position 3 comes up: it is skipped and the loop goes on with 2.
        if (position <= port_.WindowCount())
            port_.UnloadWindow(position);
    }
}

void MDIFrm::UnloadMainFrm() {
    MDIFrmChild* child = mainFrm_;
    // Cleared before the call, so that code running during the child's unload finds no main window
    // and cannot unload it a second time.
    mainFrm_ = nullptr;
    if (child != nullptr) {
        const Utility::ExitBlock ignored;
        child->Unload();
    }
}

// A list answers 0 to go on, 1 to end the start without a message, and 2 to end it likewise after
// asking about a reboot; any other number is a failure. A missing list counts as 0.
MDIFrm::StepResult MDIFrm::RunList(const std::function<qint32(qlcGlobals&)>& list) {
    const qint32 result = list ? list(globals_) : 0;
    switch (result) {
        case 0:
            return StepResult::Go;
        case 1:
            return StepResult::Quiet;
        case 2:
            if (steps_.RebootAsk)
                (void)steps_.RebootAsk(globals_);
            return StepResult::Quiet;
        default:
            return StepResult::Failed;
    }
}

// Returns true whenever the session did not open, a quiet end included. Both ends unload the
// frame, but only a failure shows a message; endedQuietly_ tells them apart afterwards.
bool MDIFrm::Init(bool restart, const KXRCONNECTION* conn) {
    const QString source = QStringLiteral("MDIFrm.Init");
    bool result = true;
    endedQuietly_ = false;

    // Runs the steps in their order; Go on success, Quiet or Failed where the start ends.
    auto steps = [&]() -> StepResult {
        // For failures that a called function has already raised: it only adds this function to
        // the error record. Errors found here are raised first and recorded without the 4.
        auto calleeFailed = [&source]() {
            DvRtxExtra::ErrorRecord(source, 4);
            return StepResult::Failed;
        };
        if (globals_.Registry == nullptr || globals_.Settings == nullptr ||
            (restart && conn == nullptr)) {
            Err::Raise(RunTime::ErrObjectNotSet, source,
                       restart
                           ? QCoreApplication::translate(
                                 "MDIFrm", "Per ripartire occorre aprire la connessione.")
                           : QCoreApplication::translate(
                                 "MDIFrm", "Manca la sessione o l'archivio delle impostazioni."));
            DvRtxExtra::ErrorRecord(source);
            return StepResult::Failed;
        }

        // 1. The process's own steps: the activity log first, so that every later error
        // reaches it, and the session's own debug log beside it.
        if (!restart) {
            (void)qlcModule::ClientLogFileSet(globals_);
            qlcModule::DebugLogStart(globals_);
        }
        // 2. Calls to other components are direct here: there is no busy time-out to set.

        // 3.
        QString cmdLine = restart ? conn->CmdLine : commandLine_;
        qint32 logonFlags = restart ? qlcModule::kLogonRestart : 0;

        // 4.
        UnloadMainFrm();

        // 5.
        if (Utility::ParseCommandLine(cmdLine, globals_.Switches))
            return calleeFailed();

        // 6. The logon must see the switches as the restart rewrote them, not the line the
        // connection was first opened with.
        if (restart) {
            if (qlcModule::GetConnectionParms(*conn, globals_.Switches) != 0)
                return calleeFailed();
            // The rewritten line replaces the old one from here on: the logon uses it and
            // AddNewConnection stores it, so a later restart begins from what was really opened.
            cmdLine = Utility::ComposeCommandLine(globals_.Switches);
        }

        // 7., 8.
        if (CustomCheck(globals_.Switches) != 0)
            return calleeFailed();
        // This step only turns the flag on; a restart whose switches lack DEBUG does not turn it
        // off here.
        if (globals_.Switches.Exists(QStringLiteral("DEBUG")))
            globals_.DebugFlag = true;

        // 9.
        QString section = QLatin1String(qlcModule::kIniSection);
        if (qlcModule::ClientStart(globals_, logonFlags, section) != 0)
            return calleeFailed();

        // 10.
        if (const StepResult r = RunList(steps_.ClientStartIniProcs); r != StepResult::Go)
            return r == StepResult::Failed ? calleeFailed() : r;

        // 11., 12.
        port_.Show();
        port_.SetCaption(globals_.Product.Caption(kCaptionStyle, {}));

        // 13.
        if (!restart && AviExtract() != 0)
            return calleeFailed();

        // 14.
        (void)LoadPanelShow(kLoadPanelText, true);
        // Keeps the reader out of the frame during the logon. It is enabled again once the patches
        // are loaded, or by the closing block when a step in between fails.
        port_.SetEnabled(false);

        // 15.
        if (globals_.DebugFlag)
            qlcModule::DebugLogWrite(
                globals_, QStringLiteral("Logon: ") + qlcModule::CommandLineForLog(cmdLine));
        // ClientLog returns true on failure, so the body runs only after a refused logon. Each
        // pass either ends the start or gets new input from the dialog and tries again.
        while (qlcModule::ClientLog(globals_, globals_.Settings->FileName(), section,
                                    logonFlags | qlcModule::kLogonLoans, cmdLine)) {
            // What the reader typed into the login dialog was refused (the credentials, or an
            // address that leads to no registry): the dialog says why and asks again; only its
            // cancel ends the start.
            const bool typedRefused =
                Utility::LastErrorNumber() == kErrWrongPassword ||
                (globals_.Registry != nullptr && globals_.Registry->ConnectionFailed());
            // If the login dialog was not used, the refused data came from elsewhere and asking
            // again is no answer to it; the same holds for errors other than a refusal. Both end
            // the start.
            if (!globals_.RegistryLoginAsked || !typedRefused) {
                qlcModule::ClientStartRegistryForget(globals_);
                return calleeFailed();
            }
            // Read before ErrorClear, which would wipe the text that the dialog is to show as the
            // reason.
            const QString refusal = Utility::LastErrorDescription();
            Utility::ErrorClear();
            if (qlcModule::ClientStartRegistryConn(globals_, refusal) != 0) {
                qlcModule::ClientStartRegistryForget(globals_);
                return calleeFailed();
            }
        }

        // The address and credentials the reader typed led to a session: the INI file keeps
        // them for the next start.
        if (qlcModule::ClientStartRegistryKeep(globals_))
            return calleeFailed();

        // 16., 17.
        KxRegSvr::Registry& registry = *globals_.Registry;
        if (registry.SetReservedVar(QStringLiteral("RSV_PRODUCTNAME"),
                                    globals_.Product.ProductName()) ||
            registry.SetReservedVar(QStringLiteral("RSV_COPYRIGHT"), globals_.Product.Copyright()))
            return calleeFailed();

        // 18., 19.
        if (PatchesLoad() != 0)
            return calleeFailed();
        port_.SetEnabled(true);

        // 20.
        if (const StepResult r = RunList(steps_.ClientStartKxrProcs); r != StepResult::Go)
            return r == StepResult::Failed ? calleeFailed() : r;

        // 21., 22.
        if (qlcModule::AddNewConnection(globals_, cmdLine, port_.Caption(), port_.Icon()) != 0)
            return calleeFailed();
        sessionCommandLine_ = cmdLine;
        if (StartMainForm() != 0)
            return calleeFailed();

        // 23.
        qlcModule::ClientLoggedSet(globals_);
        return StepResult::Go;
    };

    // Every way out of the steps meets here, so the message and the restoring of the window are
    // written once.
    const StepResult outcome = steps();
    if (outcome == StepResult::Go)
        result = false;
    else if (outcome == StepResult::Quiet)
        endedQuietly_ = true;
    else {
        // Also for whoever started the program from a terminal or a service (the journal): the
        // box may be on a screen nobody watches.
        const QString reason =
            Err::Number() != 0 ? Err::Description() : Utility::LastErrorDescription();
        std::fprintf(stderr, "%s: %s%s%s\n", qPrintable(QCoreApplication::applicationName()),
                     qPrintable(reason), reason.isEmpty() ? "" : " ", qPrintable(kEndMessage));
        (void)qlcModule::DispError(globals_, kEndMessage, RunTime::BoxExclamation);
    }

    {
        // Runs after success as well as failure, and undoes what an early return may have left:
        // the panel, the hourglass and the disabled frame. The unload comes last because it may
        // end the frame.
        const Utility::ExitBlock ignored;
        (void)LoadPanelHide();
        port_.SetMousePointer(RunTime::PointerDefault);
        port_.SetEnabled(true);
        globals_.Product.Close();
        if (result)
            port_.Unload();
    }
    return result;
}

// Fails only when the check of the switches does. An empty path means that no icon was named, and
// the frame keeps the one it has.
qint16 MDIFrm::CustomCheck(const KxRtxOle::Collection<KxRtxOle::Utility::SwitchItem>& switches) {
    QString iconPath;
    if (qlcModule::CustomCheck(globals_, switches, iconPath) != 0)
        return -1;
    if (!iconPath.isEmpty()) {
        const Utility::ExitBlock ignored;
        port_.SetIcon(iconPath);
    }
    return 0;
}

// Writes each animation from the program's resources to the temp folder, where it can be opened as
// a file. The first failure ends it with -1, and files written before that stay. Init calls it
// only on a first start, not on a restart.
qint16 MDIFrm::AviExtract() {
    const QString source = QStringLiteral("MDIFrm.AviExtract");
    port_.SetMousePointer(RunTime::PointerHourglass);
    qint32 fileNumber = 0;
    // The common way out on failure: the error is recorded before the clean-up, so that closing
    // the file cannot replace it.
    auto fail = [&](bool recorded) -> qint16 {
        DvRtxExtra::ErrorRecord(source, recorded ? 4 : 0);
        const Utility::ExitBlock ignored;
        port_.SetMousePointer(RunTime::PointerDefault);
        DvRtxExtra::FileClose(fileNumber);
        return -1;
    };
    const QString folder = Utility::AddBackslash(globals_.Settings->TempDir());
    for (const QString& name : AnimationFiles()) {
        QByteArray bytes;
        if (!animations_ || !animations_(name, bytes)) {
            Err::Raise(DvRtxExtra::FileErrorNotFound, source,
                       QCoreApplication::translate("MDIFrm", "La risorsa %1 manca al programma.")
                           .arg(name));
            return fail(false);
        }
        const qint32 error =
            DvRtxExtra::FileOpen(folder + name, kAviOpenMode, kAviOpenLock, 0, fileNumber);
        if (error != 0) {
            Err::Raise(error, source,
                       QCoreApplication::translate(
                           "MDIFrm", "Impossibile creare i temporanei delle risorse."));
            return fail(false);
        }
        if (DvRtxExtra::FileWriteAt(fileNumber, 1, bytes))
            return fail(false);
        DvRtxExtra::FileClose(fileNumber);
    }
    port_.SetMousePointer(RunTime::PointerDefault);
    return 0;
}

qint16 MDIFrm::LoadPanelShow(const QString& text, bool withIcon) {
    port_.LoadPanelShow(text, withIcon);
    return 0;
}

qint16 MDIFrm::LoadPanelHide() {
    port_.LoadPanelHide();
    return 0;
}

qint16 MDIFrm::PatchesLoad() {
    // A restart may lead to a registry with other patches, so those of the previous session are
    // dropped even when the new one has none.
    globals_.Patches.Clear();
    KxRegSvr::Registry& registry = *globals_.Registry;
    const QString text =
        registry.SubstituteVars(QStringLiteral("$$PATCHES$$"), registry.Variables().Items);
    // An empty text or the name still between question marks means that the registry defines no
    // patches, which is not an error.
    if (text.isEmpty() || text.compare(QLatin1String("??PATCHES??"), Qt::CaseInsensitive) == 0)
        return 0;
    for (const QString& item : text.split(QStringLiteral("::"))) {
        // Only the first equals sign divides key from value: "A=1::B=x=y::C" gives A the value
        // "1", B the value "x=y" and C an empty one.
        const qsizetype eq = item.indexOf(u'=');
        const QString key = eq < 0 ? item : item.left(eq);
        const QString value = eq < 0 ? QString() : item.mid(eq + 1);
        if (globals_.Patches.Add(value, key)) {
            DvRtxExtra::ErrorRecord(
                QStringLiteral("%1.MDIFrm.PatchesLoad, 0").arg(QLatin1String(kExeName)), 4);
            return -1;
        }
    }
    return 0;
}

qint16 MDIFrm::StartMainForm() {
    const QString source = QStringLiteral("MDIFrm.StartMainForm");
    MDIFrmChild* child = port_.NewMainFrm();
    if (child == nullptr) {
        Err::Raise(
            RunTime::ErrObjectNotSet, source,
            QCoreApplication::translate("MDIFrm", "Impossibile creare la finestra principale."));
        DvRtxExtra::ErrorRecord(source);
        return -1;
    }
    // Stored before the steps that can fail, so that UnloadMainFrm still finds and unloads the
    // window if one of them does.
    mainFrm_ = child;
    const qint32 windowFlags = globals_.Registry->Config().WindowFlags;
    // Bit 1 maximises the frame and bit 4, tested below, locks it. A value of 5 does both, and 4
    // locks it without maximising.
    port_.SetMaximised((windowFlags & 1) != 0);
    (void)child->SetCaption({});
    if (qlcModule::ClientProtect(globals_)) {
        DvRtxExtra::ErrorRecord(source, 4);
        return -1;
    }
    if ((windowFlags & 4) != 0) {
        // An earlier session may have left its hook in place, so it is taken off before the new
        // one is set. The message list also outlives a session, hence the test that keeps a
        // restart from adding the same numbers twice.
        port_.SubClassUnHook();
        for (const qint32 message : LockMessages()) {
            if (!subClassMessages_.contains(message))
                subClassMessages_.append(message);
        }
        port_.SubClassHook(subClassMessages_);
    }
    child->ShowMaximised();
    // The window is already on screen when its session starts; a failure here makes Init fail,
    // which unloads the frame and the window with it.
    if (child->StartSession() != 0) {
        DvRtxExtra::ErrorRecord(source, 4);
        return -1;
    }
    return 0;
}
