#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>
#include <memory>

#include "platform/rtx/Collection.h"
#include "platform/rtx/UtilityCommandLine.h"

class KXRCONNECTION;
class QTimer;
struct qlcGlobals;

// The frame's one child window, the main window, as the frame drives it.
class MDIFrmChild {
public:
    virtual ~MDIFrmChild() = default;

    // MainFrm.SetCaption and MainFrm.StartSession: 0 ok, -1 failure (recorded).
    [[nodiscard]] virtual qint16 SetCaption(const QString& context) = 0;
    [[nodiscard]] virtual qint16 StartSession() = 0;
    // Shows the window, enables it and maximises it inside the frame.
    virtual void ShowMaximised() = 0;
    // Unloads the window; the frame forgets it afterwards.
    virtual void Unload() = 0;
};

// What the frame's logic needs of its window. The Qt view implements it; tests use a fake.
class MDIFrmPort {
public:
    virtual ~MDIFrmPort() = default;

    virtual void Show() = 0;
    virtual void SetCaption(const QString& caption) = 0;
    virtual QString Caption() const = 0;
    virtual void SetEnabled(bool enabled) = 0;
    // Makes the picture in `file` the frame's icon; a file that cannot be read changes nothing.
    virtual void SetIcon(const QString& file) = 0;
    // The file of the frame's icon; "" for the program's own.
    virtual QString Icon() const = 0;
    // The start-up panel at the top of the frame: the text beside the frame's icon.
    virtual void LoadPanelShow(const QString& text, bool withIcon) = 0;
    virtual void LoadPanelHide() = 0;
    // 0 default, 11 hourglass.
    virtual void SetMousePointer(qint32 pointer) = 0;
    virtual void SetMaximised(bool maximised) = 0;
    // The window lock: from SubClassHook on, the frame handles the window messages listed (274
    // system commands, 532 sizing, 257 and 256 keys) as MDIFrm.WindowMessage says.
    virtual void SubClassHook(const QList<qint32>& messages) = 0;
    virtual void SubClassUnHook() = 0;
    // Creates the main window inside the frame; the port owns it. Null when it cannot be made.
    virtual MDIFrmChild* NewMainFrm() = 0;
    // Closes the frame, which ends the program.
    virtual void Unload() = 0;
    // The program's other windows still loaded (the frame and its main window not counted),
    // in the order they were loaded; UnloadWindow unloads the one at `position` (1 = first).
    virtual qint32 WindowCount() const = 0;
    virtual void UnloadWindow(qint32 position) = 0;
};

// The application frame: brings the program from its start to a logged-on session with the main
// window shown (Init), again on each restart, and takes the session down when it closes.
class MDIFrm final {
public:
    // The plug-in lists and the questions that other modules answer; tests replace them.
    struct Steps {
        std::function<qint32(qlcGlobals&)> ClientStartIniProcs;
        std::function<qint32(qlcGlobals&)> ClientStartKxrProcs;
        std::function<qint32(qlcGlobals&)> RebootAsk;
        // True when the reader may not leave; none lets everyone out. The frame sets
        // qlcModule::ExitGuard (without unloading: the frame unloads itself when allowed).
        std::function<bool(qlcGlobals&)> ExitGuard;
        // The dialog "Selezione database" over the connection stack: -1 no choice, 0 close
        // all, n > 0 the chosen stack position. None answers -1.
        std::function<qint32(qlcGlobals&,
                             const KxRtxOle::Collection<std::shared_ptr<KXRCONNECTION>>&)>
            SelectKxr;
    };
    // The bytes of an animation resource by file name; false when the program lacks it.
    using AnimationSource = std::function<bool(const QString& fileName, QByteArray& bytes)>;

    // The animation files, written to the temp folder at each first start.
    static const QList<QString>& AnimationFiles();
    // The program name that error sources carry.
    static constexpr const char* kExeName = "QRove";
    // Window messages of the window lock, in the order they are listed.
    static const QList<qint32>& LockMessages();

    // The window messages of the window lock (MDIFrm.WindowMessage).
    static constexpr qint32 kWmKeyDown = 256;
    static constexpr qint32 kWmKeyUp = 257;
    static constexpr qint32 kWmSysCommand = 274;
    static constexpr qint32 kWmSizing = 532;
    static constexpr qint32 kScSize = 0xF000;
    static constexpr qint32 kScMove = 0xF010;
    static constexpr qint32 kScMinimize = 0xF020;
    static constexpr qint32 kScMaximize = 0xF030;
    static constexpr qint32 kScClose = 0xF060;
    static constexpr qint32 kScArrange = 0xF110;
    static constexpr qint32 kScRestore = 0xF120;
    // The window lock's answer to `message`: true when it is handled (not passed on), with its
    // return value in `result`. Keys are handled: the view hands them to the main window.
    [[nodiscard]] static bool WindowMessage(qint32 message, qint64 wParam, qint64& result);

    MDIFrm(qlcGlobals& globals, MDIFrmPort& port, QString commandLine);
    ~MDIFrm();
    MDIFrm(const MDIFrm&) = delete;
    MDIFrm& operator=(const MDIFrm&) = delete;

    Steps& RunSteps() { return steps_; }
    void SetAnimationSource(AnimationSource source) { animations_ = std::move(source); }

    // The frame's load: the first Init. Its failure flag is kept in InitFailed.
    void MDIForm_Load();
    // Unloads the frame when the first Init failed.
    void MDIForm_Activate();
    // Asked before the frame closes: `unloadMode` 1 is the program's own close, which asks no
    // one; any other asks the exit guard. True cancels the close.
    [[nodiscard]] bool MDIForm_QueryUnload(qint32 unloadMode);
    // The frame closes: the main window is unloaded, the session ended, then every other window
    // of the program unloaded, the last loaded first. Never fails.
    void MDIForm_Unload();

    // Closes the running session. Mode 1 ends it: back to an earlier stacked connection that
    // the reader picks (or `conn` when given), else the quit path; 2 quits; 3 restarts on
    // `conn`. The quit path asks the exit guard and unloads the frame when it allows; a restart
    // asks it too but goes on whatever it answers. Other modes do nothing. Asked while a
    // procedure waits in the event loop (KxRtxOle::WaitScope), it runs once that has returned:
    // the session's windows and frames must not go under it.
    void CloseWin(qint32 mode, const KXRCONNECTION* conn);
    // Asks for CloseWin(mode, copy of conn) once the caller's event has returned: one timer tick
    // (1000 ms) later. A second request before the tick replaces the first.
    void CloseWinAsync(qint32 mode, const KXRCONNECTION* conn);
    // The tick of CloseWinAsync's timer.
    void AsyncMsg_Timer();
    // A CloseWinAsync is waiting for its tick.
    bool AsyncPending() const { return asyncPending_; }
    qint32 AsyncMode() const { return asyncMode_; }

    // The whole start-up (first start) or a restart on `conn`. True when it failed or ended
    // quietly; the frame is then unloaded.
    [[nodiscard]] bool Init(bool restart, const KXRCONNECTION* conn);

    // Writes the animation files into the temp folder. 0, or -1 (recorded "MDIFrm.AviExtract").
    [[nodiscard]] qint16 AviExtract();
    [[nodiscard]] qint16 LoadPanelShow(const QString& text, bool withIcon);
    [[nodiscard]] qint16 LoadPanelHide();
    // Fills Patches from the configuration variable "PATCHES": items "name=value" separated by
    // "::". 0, or -1 on failure.
    [[nodiscard]] qint16 PatchesLoad();
    // Creates and shows the main window and starts the session in it. 0, or -1.
    [[nodiscard]] qint16 StartMainForm();
    // Applies the OEM switch and its frame icon. 0, or -1.
    [[nodiscard]] qint16 CustomCheck(
        const KxRtxOle::Collection<KxRtxOle::Utility::SwitchItem>& switches);

    bool InitFailed() const { return initFailed_; }
    // The last Init ended without a failure message: a plug-in list asked to stop or to reboot.
    bool EndedQuietly() const { return endedQuietly_; }
    MDIFrmChild* MainFrm() const { return mainFrm_; }
    // The messages the window lock watches.
    const QList<qint32>& SubClassMessages() const { return subClassMessages_; }
    // The command line the running session was opened with.
    const QString& SessionCommandLine() const { return sessionCommandLine_; }

private:
    enum class StepResult { Go, Quiet, Failed };
    StepResult RunList(const std::function<qint32(qlcGlobals&)>& list);
    void UnloadMainFrm();

    void QuitPath();
    void RestartPath(const KXRCONNECTION& conn);

    qlcGlobals& globals_;
    MDIFrmPort& port_;
    std::unique_ptr<QTimer> asyncMsg_;
    std::unique_ptr<KXRCONNECTION> pendingConnection_;
    qint32 asyncMode_ = 0;
    bool asyncPending_ = false;
    QString commandLine_;
    QString sessionCommandLine_;
    Steps steps_;
    AnimationSource animations_;
    MDIFrmChild* mainFrm_ = nullptr;
    QList<qint32> subClassMessages_;
    bool initFailed_ = false;
    bool endedQuietly_ = false;
    // Work left for after a wait tests it before it touches the frame.
    std::shared_ptr<char> alive_ = std::make_shared<char>();
};
