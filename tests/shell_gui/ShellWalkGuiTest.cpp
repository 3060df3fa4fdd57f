// The kiosk shell as a terminal's session starts it, a program of its own on a display with no
// window manager, with its own folders, INI file and registry: the reader's keys go through the X
// server only, each box's as soon as the server shows it, at a quick reader's pace, the mouse left
// in a corner of the screen. What each key chose is read from what the shell did: the programs it
// ran, the files they left, and what it asked of the power service, which answers on a bus of the
// test's own in the place of the system's.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusError>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <iostream>
#include <memory>
#include <set>

#include "TestFiles.h"
#include "XServerInput.h"
#include "platform/winreg/WinRegistry.h"
#include "shell/qShellMod.h"

namespace {

// The part of the power service's manager that the shell calls.
class WalkLogind final : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public:
    QStringList calls;

public slots:
    void Reboot(bool) { calls.append(QStringLiteral("Reboot")); }
    void PowerOff(bool) { calls.append(QStringLiteral("PowerOff")); }
};

// The time between two keys a quick reader types.
constexpr int kWalkKeyPaceMs = 100;
// The longest a box may take to come: the runner counts five seconds down before its first
// question.
constexpr int kWalkBoxWaitMs = 30000;
// How long after a box's last key the screen's picture is taken.
constexpr int kWalkScreenAfterMs = 150;

// One box of the walk: the next window with the title `title` that the X server shows, of the
// shell or of a program it started, and the keys (X key names) typed into it at once.
struct ShellBox {
    const char* name;
    const char* title;
    QStringList keys;
};

// Whether a window's title is `title`, or begins with it and goes on with the program's name
// (a box of the main program: "Sorbela Rove — Sorbela").
bool TitledAs(const QString& shown, const char* title) {
    return shown == QLatin1String(title) ||
           shown.startsWith(QLatin1String(title) + QStringLiteral(" \u2014 "));
}

// A terminal whose session starts the shell: its home and folders, the bus on which the power
// service answers, the shell's process.
class ShellTerminal {
public:
    explicit ShellTerminal(const char* walk)
        : pictures_(QStringLiteral(QR_SHELL_SHOTS_DIR "/walk-") + QLatin1String(walk)) {
        QDir(pictures_).removeRecursively();
        QDir().mkpath(pictures_);
    }
    ~ShellTerminal() {
        if (shell_.state() != QProcess::NotRunning) {
            shell_.kill();
            shell_.waitForFinished();
        }
        bus_.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("shell-walk-logind"));
        if (daemon_.state() != QProcess::NotRunning) {
            daemon_.kill();
            daemon_.waitForFinished();
        }
    }
    ShellTerminal(const ShellTerminal&) = delete;
    ShellTerminal& operator=(const ShellTerminal&) = delete;

    // Whether the walk cannot be made here (skipped, with the reason).
    bool Unwalkable() {
        const char* missing =
            !x.Available() ? "no X server to type through"
            : QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty()
                ? "no dbus-daemon for the power service's stand-in"
                : nullptr;
        if (missing != nullptr) {
            [missing] { GTEST_SKIP() << missing; }();
            return true;
        }
        return false;
    }

    QString Path(const QString& name) const { return QDir(dir.path()).filePath(name); }
    // The walk's pictures, emptied at its start.
    QString Pictures() const { return pictures_; }
    // The Windows folder of the shell: its INI file and registry.
    QString WindowsFolder() const { return Path(QStringLiteral("config/QRove")); }

    // The power service's stand-in on a bus of its own, which the shell takes for the system's.
    void BusStart() {
        daemon_.start(QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")),
                      {QStringLiteral("--session"), QStringLiteral("--nofork"),
                       QStringLiteral("--print-address")});
        ASSERT_TRUE(daemon_.waitForStarted());
        ASSERT_TRUE(daemon_.waitForReadyRead(10000));
        address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
        bus_ = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(address_, QStringLiteral("shell-walk-logind")));
        ASSERT_TRUE(bus_->isConnected()) << bus_->lastError().message().toStdString();
        ASSERT_TRUE(bus_->registerService(QStringLiteral("org.freedesktop.login1")));
        ASSERT_TRUE(bus_->registerObject(QStringLiteral("/org/freedesktop/login1"), &logind,
                                         QDBusConnection::ExportAllSlots));
    }

    void IniWrite(const QByteArray& text) {
        ASSERT_TRUE(QDir().mkpath(WindowsFolder()));
        ASSERT_TRUE(TestFiles::WriteAll(WindowsFolder() + QStringLiteral("/SORBELA.INI"), text));
    }

    void RegistryWrite(const QString& key, const QString& name, const QString& data) {
        WinReg::WinRegistry registry(WindowsFolder() + QStringLiteral("/registry"));
        ASSERT_EQ(registry.WriteValue(WinReg::HKEY_LOCAL_MACHINE, key,
                                      WinReg::RegistryValue{name, WinReg::REG_SZ, data}),
                  WinReg::Success);
    }

    // A program for the shell to start: a script that notes its start, with its arguments, in
    // the file `noted`.
    void ProgramWrite(const QString& path, const QString& noted) {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        ASSERT_TRUE(
            TestFiles::WriteAll(path, "#!/bin/sh\necho \"$@\" >> \"" + noted.toUtf8() + "\"\n"));
        ASSERT_TRUE(
            QFile(path).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }

    // The shell started as the session starts it: its own home and folders, the bus above in the
    // place of the system's, the mouse in a corner of the screen; `more` in its environment.
    void ShellStart(const QList<QPair<QString, QString>>& more = {}) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const auto& [name, value] : more)
            env.insert(name, value);
        env.insert(QStringLiteral("HOME"), dir.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), Path(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), Path(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), Path(QStringLiteral("cache")));
        env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), address_);
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address_);
        shell_.setProcessEnvironment(env);
        shell_.setWorkingDirectory(dir.path());
        shell_.setProcessChannelMode(QProcess::MergedChannels);
        x.MoveTo(QPoint(0, 0));
        shell_.start(QStringLiteral(QR_QRSHELL_PATH), {});
        ASSERT_TRUE(shell_.waitForStarted(10000));
    }

    // Each box in turn, once the X server shows it, its keys typed at once; the picture of each
    // as it shows. A box that does not come is a failure, and the walk stops there.
    void Walk(const QList<ShellBox>& boxes) {
        std::set<unsigned long> answered;
        int shot = 0;
        QString shotName;
        QElapsedTimer keyed;
        bool screenShot = true;
        for (const ShellBox& box : boxes) {
            unsigned long window = 0;
            QRect place;
            const bool came = QTest::qWaitFor(
                [&] {
                    // The screen a moment after the last box's keys, unless the next box came
                    // first: what those keys did, where a box had not been drawn as it showed.
                    if (!answered.empty() && !screenShot && keyed.elapsed() >= kWalkScreenAfterMs) {
                        screenShot = true;
                        ScreenKeep(QStringLiteral("%1-then").arg(shotName));
                    }
                    for (const XServerInput::Shown& shown : x.ShownWindowsOf(0)) {
                        if (TitledAs(shown.title, box.title) && !answered.contains(shown.id)) {
                            window = shown.id;
                            place = shown.rect;
                        }
                    }
                    return window != 0 || shell_.state() == QProcess::NotRunning;
                },
                kWalkBoxWaitMs);
            if (!came || window == 0) {
                QStringList onScreen;
                for (const XServerInput::Shown& shown : x.ShownWindowsOf(0))
                    onScreen.append(shown.title);
                ADD_FAILURE() << "the box " << box.name << " (\"" << box.title
                              << "\") did not come; on the screen: \""
                              << onScreen.join(QStringLiteral("\", \"")).toStdString()
                              << "\"; the shell said: " << Said().toStdString();
                return;
            }
            answered.insert(window);
            // In the middle of the screen, which no window manager does for it: the middle of
            // the box is the middle of the screen's free area, give or take a pixel of rounding.
            if (const QScreen* screen = QGuiApplication::primaryScreen()) {
                const QPoint off = place.center() - screen->availableGeometry().center();
                EXPECT_LE(off.manhattanLength(), 2)
                    << "the box " << box.name << " stands at " << place.x() << "," << place.y()
                    << " (" << place.width() << "x" << place.height() << ") on a screen "
                    << screen->availableGeometry().width() << "x"
                    << screen->availableGeometry().height();
            }
            // What the reader sees as the box shows, and where the keyboard is then.
            const bool keyboardThere = x.KeyboardWindow() == window;
            shotName = QStringLiteral("%1-%2")
                           .arg(++shot, 2, 10, QChar(u'0'))
                           .arg(QLatin1String(box.name));
            if (QScreen* screen = QGuiApplication::primaryScreen())
                (void)screen->grabWindow(WId(window))
                    .save(QStringLiteral("%1/%2.png").arg(pictures_, shotName), "PNG");
            for (qsizetype i = 0; i < box.keys.size(); ++i) {
                if (i > 0)
                    QTest::qWait(kWalkKeyPaceMs);
                const QStringList held = box.keys.at(i).split(u'+');
                const bool pressed = held.size() == 2
                                         ? x.KeyWith(qPrintable(held[0]), qPrintable(held[1]))
                                         : x.Key(qPrintable(held[0]));
                ASSERT_TRUE(pressed) << "no key " << box.keys.at(i).toStdString();
            }
            keyed.start();
            screenShot = false;
            walked.append(QStringLiteral("%1 (keyboard %2 as it showed)")
                              .arg(QLatin1String(box.name), keyboardThere
                                                                ? QStringLiteral("there")
                                                                : QStringLiteral("elsewhere")));
        }
    }

    // Whether the shell ended by itself once the last box was answered.
    bool Ended() {
        const bool ended = QTest::qWaitFor(
            [this] { return shell_.state() == QProcess::NotRunning; }, kWalkBoxWaitMs);
        if (!ended)
            ScreenKeep(QStringLiteral("still-running"));
        std::cout << "boxes: " << walked.join(QStringLiteral("; ")).toStdString() << std::endl;
        return ended;
    }
    // The whole screen as the reader sees it now.
    void ScreenKeep(const QString& name) {
        if (QScreen* screen = QGuiApplication::primaryScreen())
            (void)screen->grabWindow(0).save(QStringLiteral("%1/%2.png").arg(pictures_, name),
                                             "PNG");
    }
    QString Said() { return QString::fromLocal8Bit(shell_.readAll()); }

    QTemporaryDir dir;
    XServerInput x;
    WalkLogind logind;
    // The boxes answered, for a failure's message.
    QStringList walked;

private:
    QString pictures_;
    QProcess daemon_;
    QString address_;
    std::unique_ptr<QDBusConnection> bus_;
    QProcess shell_;
};

const QString kRunKey = QStringLiteral("Software\\Kolvern\\KXRun");

// The terminal's autorun list: a quick program waited for, one that cannot start, one started
// and left, another waited for; each notes its run in a file of its own.
void AutoRunListWrite(ShellTerminal& terminal) {
    const auto touch = [&terminal](const char* type, const char* name) {
        return QLatin1String(type) + QStringLiteral("=/usr/bin/touch ") +
               terminal.Path(QLatin1String(name));
    };
    terminal.RegistryWrite(kRunKey, QStringLiteral("Aggiornamento"), touch("KXW", "uno"));
    terminal.RegistryWrite(kRunKey, QStringLiteral("Guasto"),
                           QStringLiteral("KXW=") + terminal.Path(QStringLiteral("manca/nulla")));
    terminal.RegistryWrite(kRunKey, QStringLiteral("Orologio"), touch("KXM", "tre"));
    terminal.RegistryWrite(kRunKey, QStringLiteral("Pulizia"), touch("KXW", "quattro"));
}

// In shell mode: Enter on the runner as it shows asks before each program; the first is run
// (Enter: "Sì"), the second, which cannot start, too, and its error box closed by Enter; the
// third refused (Tab to "No", Enter), the run ended at the fourth (Esc: "Annulla"). The main
// program starts and is waited for; then, in the shut-down dialog as it shows, Esc (which leaves
// it up), Down to "Riavvia il sistema" and Enter: the power service is asked to restart.
TEST(ShellWalkGuiTest, TheRunnerItsQuestionsAndTheShutDownTakeTheKeysAsTheyShow) {
    ShellTerminal terminal("runner");
    if (terminal.Unwalkable())
        return;
    ASSERT_TRUE(terminal.dir.isValid());
    ASSERT_NO_FATAL_FAILURE(terminal.BusStart());
    ASSERT_NO_FATAL_FAILURE(terminal.IniWrite("[QROVE]\r\nIsShell=1\r\nShutCount=0\r\n"));
    ASSERT_NO_FATAL_FAILURE(AutoRunListWrite(terminal));
    const QString mainRan = terminal.Path(QStringLiteral("main-ran"));
    ASSERT_NO_FATAL_FAILURE(
        terminal.ProgramWrite(terminal.Path(QStringLiteral("prog/QRove")), mainRan));
    ASSERT_NO_FATAL_FAILURE(
        terminal.RegistryWrite(QString::fromLatin1(qShellMod::kAppPathsKey), QString(),
                               terminal.Path(QStringLiteral("prog/QRove.exe"))));
    ASSERT_NO_FATAL_FAILURE(terminal.ShellStart());

    terminal.Walk({
        {"runner-ask-each", "Esecuzione Automatica", {QStringLiteral("Return")}},
        {"ask-first-yes", "Esecuzione automatica", {QStringLiteral("Return")}},
        {"ask-broken-yes", "Esecuzione automatica", {QStringLiteral("Return")}},
        {"broken-error-ok", "QRSHELL", {QStringLiteral("Return")}},
        {"ask-third-no",
         "Esecuzione automatica",
         {QStringLiteral("Tab"), QStringLiteral("Return")}},
        {"ask-fourth-cancel", "Esecuzione automatica", {QStringLiteral("Escape")}},
        {"shutdown-restart",
         "Shut Down",
         {QStringLiteral("Escape"), QStringLiteral("Down"), QStringLiteral("Return")}},
    });
    const bool ended = terminal.Ended();
    const QString said = terminal.Said();
    const std::string walked = terminal.walked.join(QStringLiteral("; ")).toStdString();
    EXPECT_TRUE(ended) << walked << "; " << said.toStdString();

    EXPECT_TRUE(QFileInfo::exists(terminal.Path(QStringLiteral("uno")))) << walked;
    EXPECT_FALSE(QFileInfo::exists(terminal.Path(QStringLiteral("tre"))))
        << "the refused program ran; " << walked;
    EXPECT_FALSE(QFileInfo::exists(terminal.Path(QStringLiteral("quattro"))))
        << "the program after the cancel ran; " << walked;
    EXPECT_EQ(TestFiles::ReadAll(mainRan).toStdString(), "\n") << walked;
    QTest::qWait(0);
    EXPECT_EQ(terminal.logind.calls.join(u' ').toStdString(), "Reboot") << walked;
}

// In shell mode, the main program not where its path says: Esc on the runner as it shows, and
// Enter in the question that follows, interrupt the list before it runs; the box that says the
// main program could not start is closed by Enter as it shows, and "Sì" chosen by Shift+Tab and
// Enter in the question whether to undo the lock-down: the shell undoes it and starts the desktop
// program. In the shut-down dialog, Down twice to "Annulla" and Enter: nothing is asked of the
// power service, and the shell ends.
TEST(ShellWalkGuiTest, TheFailedStartsBoxesTakeTheKeysAsTheyShow) {
    ShellTerminal terminal("failed-start");
    if (terminal.Unwalkable())
        return;
    ASSERT_TRUE(terminal.dir.isValid());
    ASSERT_NO_FATAL_FAILURE(terminal.BusStart());
    const QString desktopRan = terminal.Path(QStringLiteral("desktop-ran"));
    const QString desktop = terminal.Path(QStringLiteral("desktop/sessione"));
    ASSERT_NO_FATAL_FAILURE(terminal.ProgramWrite(desktop, desktopRan));
    ASSERT_NO_FATAL_FAILURE(terminal.IniWrite(
        "[QROVE]\r\nIsShell=1\r\nShutCount=0\r\nDesktop=" + desktop.toUtf8() + " avvio\r\n"));
    ASSERT_NO_FATAL_FAILURE(AutoRunListWrite(terminal));
    ASSERT_NO_FATAL_FAILURE(
        terminal.RegistryWrite(QString::fromLatin1(qShellMod::kAppPathsKey), QString(),
                               terminal.Path(QStringLiteral("manca/QRove.exe"))));
    ASSERT_NO_FATAL_FAILURE(terminal.ShellStart());

    terminal.Walk({
        {"runner-interrupt", "Esecuzione Automatica", {QStringLiteral("Escape")}},
        {"interrupt-yes", "QRSHELL", {QStringLiteral("Return")}},
        {"start-failed-ok", "QRSHELL", {QStringLiteral("Return")}},
        {"restore-yes", "QRSHELL", {QStringLiteral("Shift_L+Tab"), QStringLiteral("Return")}},
        {"shutdown-cancel",
         "Shut Down",
         {QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Return")}},
    });
    const bool ended = terminal.Ended();
    const QString said = terminal.Said();
    const std::string walked = terminal.walked.join(QStringLiteral("; ")).toStdString();
    EXPECT_TRUE(ended) << walked << "; " << said.toStdString();

    for (const char* ran : {"uno", "tre", "quattro"})
        EXPECT_FALSE(QFileInfo::exists(terminal.Path(QLatin1String(ran))))
            << ran << " ran after the interruption; " << walked;
    const QByteArray system =
        TestFiles::ReadAll(terminal.WindowsFolder() + QStringLiteral("/SYSTEM.INI"));
    EXPECT_TRUE(system.contains("shell=EXPLORER.EXE")) << system.toStdString() << "; " << walked;
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(desktopRan); }));
    EXPECT_EQ(TestFiles::ReadAll(desktopRan), QByteArray("avvio\n")) << walked;
    QTest::qWait(0);
    EXPECT_TRUE(terminal.logind.calls.isEmpty())
        << terminal.logind.calls.join(u' ').toStdString() << "; " << walked;
}

// In shell mode, the demo's main program started and waited for: the reader logs on by the keys
// as its login dialog shows (the program shows its first page, keeps its picture and ends), and
// once the main program, which moved the keyboard to its own windows, has gone, Down to
// "Riavvia il sistema" and Enter in the shut-down dialog as it shows: the power service is asked
// to restart.
TEST(ShellWalkGuiTest, TheShutDownAfterTheMainProgramTakesTheKeysAsItShows) {
    ShellTerminal terminal("main-program");
    if (terminal.Unwalkable())
        return;
    if (!QFile::exists(QStringLiteral(QR_DEMO_CATALOG_DIR "/DEMOREC.DBI")))
        GTEST_SKIP() << "no demo catalogue";
    ASSERT_TRUE(terminal.dir.isValid());
    ASSERT_NO_FATAL_FAILURE(terminal.BusStart());
    ASSERT_NO_FATAL_FAILURE(terminal.IniWrite(
        "[QROVE]\r\nIsShell=1\r\nShutCount=0\r\n[QREGISTRY]\r\nFile=lettore<@>" QR_SOURCE_DIR
        "/demo/registry/registry.json\r\nAskPwd=1\r\nDataDir=" QR_BUILD_DIR "\r\n"));
    ASSERT_NO_FATAL_FAILURE(terminal.RegistryWrite(QString::fromLatin1(qShellMod::kAppPathsKey),
                                                   QString(), QStringLiteral(QR_QROVE_PATH)));
    const QString firstPage = terminal.Pictures() + QStringLiteral("/first-page.png");
    ASSERT_NO_FATAL_FAILURE(terminal.ShellStart(
        {{QStringLiteral("QROVE_SCREENSHOT"), firstPage},
         {QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1")}}));

    QStringList password;
    for (const QChar c : QStringLiteral("lettore"))
        password.append(QString(c));
    terminal.Walk({
        {"main-program-login", "Sorbela Rove", password + QStringList{QStringLiteral("Return")}},
        {"shutdown-restart", "Shut Down", {QStringLiteral("Down"), QStringLiteral("Return")}},
    });
    const bool ended = terminal.Ended();
    const QString said = terminal.Said();
    const std::string walked = terminal.walked.join(QStringLiteral("; ")).toStdString();
    EXPECT_TRUE(ended) << walked << "; " << said.toStdString();
    EXPECT_TRUE(QFileInfo(firstPage).size() > 0) << "the logon by the keys failed; " << walked;
    QTest::qWait(0);
    EXPECT_EQ(terminal.logind.calls.join(u' ').toStdString(), "Reboot") << walked;
}

}  // namespace

#include "ShellWalkGuiTest.moc"
