/*
 * Runs the whole shell session once with its real windows, replacing only the power port and the
 * main program. The test prepares an INI file, a registry and a script in a temporary folder, then
 * calls Main, which blocks until the shut-down dialog has ended. While it blocks, a timer served
 * by the windows' own event loops looks for the runner and the dialog, checks them and saves their
 * pictures. What ran, and in which order, is read afterwards from files and from the recorded
 * power calls.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "TestFiles.h"
#include "platform/power/PowerPort.h"
#include "platform/rtx/UtilityRegistry.h"
#include "platform/rtx/UtilitySettings.h"
#include "platform/winreg/WinRegistry.h"
#include "shell/SetupFileMod.h"
#include "shell/qShellMod.h"
#include "shell/views/ShellWindowsView.h"

namespace {

class GuiFakePower final : public Power::PowerPort {
public:
    bool Reboot() override {
        calls.append(QStringLiteral("Reboot"));
        return false;
    }
    bool PowerOff() override {
        calls.append(QStringLiteral("PowerOff"));
        return false;
    }
    QStringList calls;
};

// Looks windows up by object name among the visible top-level ones; null means not shown yet, and
// the timer simply tries again at its next tick.
QWidget* shownWindow(const QString& name) {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == name && w->isVisible())
            return w;
    }
    return nullptr;
}

void keepPicture(QWidget& window, const QString& file) {
    QDir().mkpath(QStringLiteral(QR_SHELL_SHOTS_DIR));
    EXPECT_TRUE(window.grab().save(QDir(QStringLiteral(QR_SHELL_SHOTS_DIR)).filePath(file)));
}

// A terminal in shell mode: the runner runs the two-entry list, the shell starts the stand-in
// main program and waits for it, then the shut-down dialog counts down and shuts down.
TEST(ShellGuiTest, AutoRunMainProgramAndShutDown) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto path = [&dir](const QString& name) { return QDir(dir.path()).filePath(name); };
    KxRtxOle::Utility::SetWindowsDir(dir.path());
    KxRtxOle::Utility::SetRegistryRoot(QString());
    ASSERT_TRUE(TestFiles::WriteAll(path(QStringLiteral("SORBELA.INI")),
                                    "[QROVE]\r\nIsShell=1\r\nShutCount=2\r\n"));

    // Opened on the root the shell itself will use, so it has to come after the two folder
    // settings above.
    WinReg::WinRegistry registry(KxRtxOle::Utility::RegistryRoot());
    const QString runKey = QStringLiteral("Software\\Kolvern\\KXRun");
    const auto write = [&registry](const QString& key, const QString& name, const QString& data) {
        ASSERT_EQ(registry.WriteValue(WinReg::HKEY_LOCAL_MACHINE, key,
                                      WinReg::RegistryValue{name, WinReg::REG_SZ, data}),
                  WinReg::Success);
    };
    // KXW entries are waited for, while KXM entries are started and left. The main program can
    // therefore rely on "one" but not on "two".
    write(runKey, QStringLiteral("Aggiornamento"),
          QStringLiteral("KXW=/usr/bin/touch ") + path(QStringLiteral("one")));
    write(runKey, QStringLiteral("Orologio"),
          QStringLiteral("KXM=/usr/bin/touch ") + path(QStringLiteral("two")));
    // The stand-in main program notes that the waited-for entry had run before it.
    QDir().mkpath(path(QStringLiteral("prog")));
    const QString mainProgram = path(QStringLiteral("prog/QRove"));
    // The script writes its marker only if "one" exists, so a single file proves both that it ran
    // and that it ran after the waited-for entry.
    ASSERT_TRUE(TestFiles::WriteAll(
        mainProgram, "#!/bin/sh\ntest -e \"" + path(QStringLiteral("one")).toUtf8() +
                         "\" && echo ran > \"" + path(QStringLiteral("main-ran")).toUtf8() +
                         "\"\n"));
    // Without the owner's execute bit the system would refuse to start the script.
    QFile(mainProgram).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    write(QString::fromLatin1(qShellMod::kAppPathsKey), QString(),
          path(QStringLiteral("prog/QRove.exe")));

    // Pictures of the two windows at first sight; any message box is noted and closed.
    bool runnerShot = false;
    bool shutdownShot = false;
    QStringList boxes;
    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        // An unexpected modal box would block Main for good, since nobody is there to answer it;
        // closing it lets the test go on and fail on the noted text.
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            boxes.append(box->text());
            box->done(QMessageBox::Ok);
        }
        if (!runnerShot) {
            if (QWidget* runner = shownWindow(QStringLiteral("AutoRunFrm"))) {
                // Set before the checks, so later ticks skip this window and the picture is taken
                // once.
                runnerShot = true;
                auto* list = runner->findChild<QListWidget*>(QStringLiteral("List1"));
                EXPECT_EQ(list->count(), 2);
                keepPicture(*runner, QStringLiteral("autorun.png"));
            }
        }
        if (!shutdownShot) {
            if (QWidget* dialog = shownWindow(QStringLiteral("frmShutdown"))) {
                shutdownShot = true;
                auto* count = dialog->findChild<QLabel*>(QStringLiteral("lblShutCount_0"));
                // The count label is expected because ShutCount is 2; with a count of 0 the dialog
                // has no count-down.
                EXPECT_TRUE(count->isVisible());
                keepPicture(*dialog, QStringLiteral("shutdown.png"));
            }
        }
    });
    watch.start();

    ShellWindowsView::Install();
    ShellWindowsView windows(150, 150);
    GuiFakePower power;
    qShellMod::ShellContext context;
    context.Windows = &windows;
    context.Power = &power;
    EXPECT_EQ(qShellMod::Main(context), 0);
    watch.stop();
    // The message box handler is shared by the process, so it is reset before another test can
    // meet it.
    SetupFileMod::SetMessageBox({});

    EXPECT_TRUE(runnerShot);
    EXPECT_TRUE(shutdownShot);
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'\n').toStdString();
    EXPECT_EQ(TestFiles::ReadAll(path(QStringLiteral("main-ran"))), QByteArray("ran\n"));
    // Nobody waited for this entry, so its file may appear only after Main has returned; hence the
    // polling instead of a direct check.
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(path(QStringLiteral("two"))); }));
    // No option is touched, so the count-down ends on the dialog's initial choice, which is to
    // power off.
    EXPECT_EQ(power.calls, QStringList{QStringLiteral("PowerOff")});
    KxRtxOle::Utility::SetWindowsDir(QString());
}

}  // namespace
