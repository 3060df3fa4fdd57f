/*
 * Starts the whole program on the demo registry as if for the first time, and checks that the
 * set-up steps of that start ran. Settings go into an INI file in a temporary folder, the program
 * is started and its first page awaited, while an application-wide event filter catches the wait
 * dialog that comes and goes meanwhile. What the filter kept and what the INI file then holds are
 * compared at the end. A message box at any point up to the unloading fails the test.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "QRoveAppEnvironment.h"
#include "client/app/QRoveProgram.h"
#include "client/mainwindow/views/MainFrmView.h"
#include "client/startup/views/MDIFrmView.h"
#include "platform/browser/webengine/WebEnginePane.h"
#include "platform/rtx/IniStore.h"
#include "platform/rtx/UtilityErrors.h"
#include "setupactions/views/frmDialogView.h"

namespace {

char kProgramName[] = "setupactions_gui_tests";
// Runs during static initialisation, so the environment is registered before the tests start.
// GoogleTest takes ownership of the object and deletes it.
const auto* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new QRoveAppEnvironment(kProgramName));

// Watches for the wait dialog and keeps what it showed, with its picture.
class WaitDialogWatcher final : public QObject {
public:
    // Copies everything at the moment of showing, because the dialog is gone by the time the test
    // looks. Returning false lets the event go on to its receiver.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            if (auto* dialog = qobject_cast<frmDialogView*>(watched)) {
                ++shown;
                visible = dialog->isVisible();
                caption = dialog->windowTitle();
                text = dialog->LabelText();
                picture = dialog->grab();
            }
        }
        return false;
    }
    qint32 shown = 0;
    bool visible = false;
    QString caption;
    QString text;
    QPixmap picture;
};

TEST(SetupPacketGuiTest, FirstStartRunsTheDemoSetupPacket) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString iniPath = dir.filePath(QStringLiteral("SORBELA.INI"));
    KxRtxOle::IniStore ini(iniPath);
    // SetValue returns true on failure, hence ASSERT_FALSE.
    ASSERT_FALSE(ini.SetValue(QStringLiteral("QREGISTRY"), QStringLiteral("File"),
                              QStringLiteral(QR_SOURCE_DIR "/demo/registry/registry.json")));
    ASSERT_FALSE(ini.SetValue(QStringLiteral("QREGISTRY"), QStringLiteral("DataDir"), dir.path()));
    ASSERT_FALSE(
        ini.SetValue(QStringLiteral("QROVE"), QStringLiteral("FirstRun"), QStringLiteral("1")));

    WaitDialogWatcher watcher;
    // Installed before Start, so that a dialog shown during the start is not missed.
    qApp->installEventFilter(&watcher);
    QRoveProgram program(QStringLiteral("/OEM=%1 /LOG=lettore /PWD=lettore")
                             .arg(dir.filePath(QStringLiteral("DEMO.DAT"))));
    KxRtxOle::Utility::SetMessageBoxHandler([](const QString& text, qint32, const QString&) {
        ADD_FAILURE() << "message box: " << text.toStdString();
        return 1;
    });
    ASSERT_TRUE(program.Start());
    MainFrmView* main = program.MainWindow();
    ASSERT_NE(main, nullptr);
    QSignalSpy loaded(&main->Pane(), &WebEnginePane::PageLoaded);
    // wait() looks for a further signal, so one that has already come is counted first.
    ASSERT_TRUE(loaded.size() > 0 || loaded.wait(60000));
    qApp->removeEventFilter(&watcher);

    // The run-once list of the reader's profile: the release stamp, the demo files (none here,
    // under the wait dialog) and a pause of a second.
    EXPECT_EQ(watcher.shown, 1);
    EXPECT_TRUE(watcher.visible);
    EXPECT_EQ(watcher.caption, QStringLiteral("Catalogo dimostrativo"));
    EXPECT_EQ(watcher.text, QStringLiteral("Copia dei file in corso..."));
    ASSERT_FALSE(watcher.picture.isNull());
    ASSERT_TRUE(QDir().mkpath(QStringLiteral(QR_DEMO_RUN_DIR)));
    EXPECT_TRUE(watcher.picture.save(QStringLiteral(QR_DEMO_RUN_DIR "/setup-wait-dialog.png")));
    // The wait dialog must have closed by itself once the steps were over.
    for (QWidget* window : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<frmDialogView*>(window) != nullptr && window->isVisible());

    EXPECT_EQ(ini.Value(QStringLiteral("QROVE"), QStringLiteral("Version")),
              std::optional<QString>(QStringLiteral("0.1.0")));
    // Set to "1" above; the "0" shows that the next start will not count as a first one.
    EXPECT_EQ(ini.Value(QStringLiteral("QROVE"), QStringLiteral("FirstRun")),
              std::optional<QString>(QStringLiteral("0")));

    // Unloaded while the handler is still in place, so that a box raised on closing is also
    // reported.
    program.Frame().Unload();
    KxRtxOle::Utility::SetMessageBoxHandler({});
}

}  // namespace
