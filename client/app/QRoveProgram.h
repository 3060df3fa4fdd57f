#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <memory>

#include "client/startup/qlcGlobals.h"
#include "platform/rtx/IniStore.h"
#include "platform/session/Registry.h"

class LoginFormView;
class MDIFrmView;
class MainFrmView;

// The program put together: the program-wide values, the session, the settings store and the
// frame, wired to the views. main() makes one; the gui tests make their own.
class QRoveProgram final {
public:
    // Registers what WebEngine must know before the QApplication exists.
    static void BeforeApplication();
    // The process's command line as one text (without the program's name), each argument quoted
    // where the command-line parser needs it to read it back whole.
    static QString CommandLineFrom(const QStringList& arguments);

    // Needs the QApplication.
    explicit QRoveProgram(QString commandLine);
    ~QRoveProgram();
    QRoveProgram(const QRoveProgram&) = delete;
    QRoveProgram& operator=(const QRoveProgram&) = delete;

    // Shows the frame and runs the start-up; false when the program has already ended (a
    // failure, or a plug-in list that ended it quietly).
    [[nodiscard]] bool Start();

    qlcGlobals& Globals() { return globals_; }
    KxRegSvr::Registry& Registry() { return registry_; }
    MDIFrmView& Frame() { return *frame_; }
    // The main window of the running session; null before it exists.
    MainFrmView* MainWindow() const { return mainWindow_; }

private:
    qlcGlobals globals_;
    KxRegSvr::Registry registry_;
    KxRtxOle::IniStore settings_;
    // The session's login window (the LOGIN action, the screen lock).
    std::unique_ptr<LoginFormView> loginForm_;
    std::unique_ptr<MDIFrmView> frame_;
    QPointer<MainFrmView> mainWindow_;
    qint32 pointer_ = 0;
};
