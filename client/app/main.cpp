#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <cstdio>
#include <memory>

#include "client/app/QRoveProgram.h"
#include "client/mainwindow/views/MainFrmView.h"
#include "client/startup/views/MDIFrmView.h"
#include "platform/browser/webengine/WebEnginePane.h"

namespace {

// For unattended runs (scripts/demo without a display): QROVE_SCREENSHOT names a PNG file; once
// the first page has loaded the frame is written there and the program closes.
void ScreenshotOnFirstPage(QRoveProgram& program, const QString& file, const QElapsedTimer& clock) {
    MainFrmView* main = program.MainWindow();
    if (main == nullptr)
        return;
    auto done = std::make_shared<bool>(false);
    QObject::connect(&main->Pane(), &WebEnginePane::PageLoaded, &program.Frame(),
                     [&program, file, &clock, done](const QUrl& url, bool ok) {
                         if (*done)
                             return;
                         *done = true;
                         std::fprintf(stderr, "QRove: first page %s %s after %lld ms\n",
                                      qPrintable(url.toString()), ok ? "loaded" : "failed",
                                      static_cast<long long>(clock.elapsed()));
                         // Give the pane a moment to paint what it loaded.
                         QTimer::singleShot(1000, &program.Frame(), [&program, file] {
                             const bool saved = program.Frame().grab().save(file, "PNG");
                             std::fprintf(stderr, "QRove: screenshot %s %s\n", qPrintable(file),
                                          saved ? "written" : "NOT written");
                             program.Frame().Unload();
                         });
                     });
}

}  // namespace

int main(int argc, char* argv[]) {
    QElapsedTimer clock;
    clock.start();
    QRoveProgram::BeforeApplication();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("QRove"));

    QRoveProgram program(QRoveProgram::CommandLineFrom(QCoreApplication::arguments()));
    if (!program.Start())
        return program.Frame().Logic().EndedQuietly() ? 0 : 1;

    const QString screenshot = qEnvironmentVariable("QROVE_SCREENSHOT");
    if (!screenshot.isEmpty())
        ScreenshotOnFirstPage(program, screenshot, clock);
    return QApplication::exec();
}
