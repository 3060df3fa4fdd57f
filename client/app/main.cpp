/*
 * Starts the program and turns the outcome into its exit status. Requests for help or the version
 * are answered first; otherwise the engine's settings, the QApplication and the program object are
 * made in that order, and the event loop runs once the start has succeeded. A failed start gives
 * 1, a quiet end gives 0, and a full session gives the event loop's own status. For unattended
 * runs a hook on the first page load writes a picture of the frame and closes it.
 */
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <cstdio>
#include <memory>
#include <optional>

#include "client/app/QRoveProgram.h"
#include "client/mainwindow/views/MainFrmView.h"
#include "client/startup/views/MDIFrmView.h"
#include "platform/browser/webengine/WebEnginePane.h"
#include "platform/rtx/UtilityFiles.h"
#include "platform/ui/ProgramHelp.h"

namespace {

// A raw string, so its line breaks and indents belong to the text. The screenshot variable and the
// exit status it describes are handled in this file and must change together with it.
constexpr ProgramHelp::Text kHelp{"QRove", QR_PRODUCT_VERSION, R"(Usage: QRove [SWITCH]...
The library catalogue reader's workstation: query pages, index lists, records, loans, printing
and export over the catalogues that a registry file names.

Switches (a "/" and a name, some with "=" and a value):
  /OEM=FILE     base folder: the folder of FILE, which holds the INI file SORBELA.INI, the
                temp folder TEMP, the saved sets in FILTERS and the key file qrove.key; the
                frame's icon is FILE with the ending .ICO. Without it the INI file is
                ~/.config/QRove/SORBELA.INI and the rest lies in ~/.local/share/QRove
                (XDG_CONFIG_HOME, XDG_DATA_HOME)
  /KXR=FILE     the registry file (else the INI file's [QREGISTRY] File)
  /LOG=USER     the user to log on as
  /PWD=TEXT     the user's password (never written to a log)
  /DB=NAME      the database to open
  /CFG=NAME     the profile to use
  /ALONE        no other connection is opened
  /DEBUG        a debug log of the session beside its activity log, no message hook
  --help        this text, and the program ends
  --version     the version, and the program ends

The INI file's [QREGISTRY] KeyFile names a site-wide key for the credentials it keeps
enciphered (else qrove.key of the base folder). The activity logs lie in
~/.local/share/QRove/log. With QROVE_SCREENSHOT naming a PNG file the program writes its
window there once the first page has loaded, and ends.

A start that fails shows why in a box and on standard error, and ends with status 1.
)"};

// For unattended runs (scripts/demo without a display): QROVE_SCREENSHOT names a PNG file; once
// the first page has loaded the frame is written there and the program closes.
void ScreenshotOnFirstPage(QRoveProgram& program, const QString& file, const QElapsedTimer& clock) {
    MainFrmView* main = program.MainWindow();
    // With no main window there is no page to wait for: no picture is written and the program runs
    // on.
    if (main == nullptr)
        return;
    // Shared with the slot, which outlives this call. A second page that loads during the wait
    // below finds it true and starts no second picture.
    auto done = std::make_shared<bool>(false);
    // The slot keeps the program and the clock by reference, so both must outlast the event loop,
    // as the locals of main do. With the frame as context, the connection ends when the frame
    // goes.
    QObject::connect(&main->Pane(), &WebEnginePane::PageLoaded, &program.Frame(),
                     [&program, file, &clock, done](const QUrl& url, bool ok) {
                         if (*done)
                             return;
                         *done = true;
                         // A page that failed to load is reported and still pictured, so that the
                         // run comes to an end.
                         std::fprintf(stderr, "QRove: first page %s %s after %lld ms\n",
                                      qPrintable(url.toString()), ok ? "loaded" : "failed",
                                      static_cast<long long>(clock.elapsed()));
                         // Give the pane a moment to paint what it loaded.
                         QTimer::singleShot(1000, &program.Frame(), [&program, file] {
                             const QPixmap shot = program.Frame().grab();
                             // Both calls are negated because the writer's callback returns true
                             // for a failure: a good save gives false, the write then gives false,
                             // and saved becomes true.
                             const bool saved = !KxRtxOle::Utility::FileWriteReplacing(
                                 file, [&shot](QIODevice& out) { return !shot.save(&out, "PNG"); });
                             std::fprintf(stderr, "QRove: screenshot %s %s\n", qPrintable(file),
                                          saved ? "written" : "NOT written");
                             // Reached whether or not the file was written.
                             program.Frame().Unload();
                         });
                     });
}

}  // namespace

int main(int argc, char* argv[]) {
    QElapsedTimer clock;
    // Started before anything else, so that the time reported for the first page includes the
    // whole start.
    clock.start();
    // Comes before the QApplication, so help needs no display. The test is whether a status is
    // present, not its value: an answer of 0 ends the program too.
    if (const std::optional<int> answered = ProgramHelp::Answer(argc, argv, kHelp))
        return *answered;
    QRoveProgram::BeforeApplication();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("QRove"));

    // Declared after the application object and so destroyed before it, as its widgets require.
    // The arguments are read from Qt, which has already taken out the switches it handles itself.
    QRoveProgram program(QRoveProgram::CommandLineFrom(QCoreApplication::arguments()));
    if (!program.Start())
        return program.Frame().Logic().EndedQuietly() ? 0 : 1;

    const QString screenshot = qEnvironmentVariable("QROVE_SCREENSHOT");
    // Only after a successful start, since the hook needs the main window.
    if (!screenshot.isEmpty())
        ScreenshotOnFirstPage(program, screenshot, clock);
    return QApplication::exec();
}
