/*
 * Starts the whole program in-process against a temporary OEM folder and the demo registry, then
 * checks what a reader would see. DemoBase supplies the folder and its INI, and
 * QRoveProgram::Start runs the logon. Where Start opens a modal dialog, a QTimer set up beforehand
 * acts as the reader from inside the dialog's own event loop. The message box handler and the
 * credential key file are process-wide settings, so tests put them back at their end. Two tests
 * feed files straight to the AVI decoder, and the last one runs the real binary as a child
 * process.
 */
#include <gtest/gtest.h>

#include <limits>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTime>
#include <QTimer>
#include <QtEndian>
#include <cstdio>
#include <functional>

#include "QRoveAppEnvironment.h"
#include "client/app/QRoveProgram.h"
#include "client/mainwindow/MainFrm.h"
#include "client/mainwindow/views/MainFrmView.h"
#include "client/startup/MDIFrm.h"
#include "client/startup/qlcModuleIdle.h"
#include "client/startup/views/AviPlayer.h"
#include "client/startup/views/MDIFrmView.h"
#include "client/startup/views/ProgressDialogView.h"
#include "platform/browser/webengine/WebEnginePane.h"
#include "platform/rtx/IniStore.h"
#include "platform/rtx/UtilityCredentials.h"
#include "platform/rtx/UtilityErrors.h"

namespace {

char kProgramName[] = "gui_tests";
// Runs during static initialisation, so the environment is registered before the tests start;
// googletest takes ownership of the object.
const auto* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new QRoveAppEnvironment(kProgramName));

// An OEM base folder for the demo: its INI names the demo registry.
struct DemoBase {
    // The body can already use dir although it is declared further down, because members are
    // initialised before the constructor body runs. DataDir points at the same folder, so what the
    // program writes stays in it.
    DemoBase() {
        KxRtxOle::IniStore ini(dir.filePath(QStringLiteral("SORBELA.INI")));
        (void)ini.SetValue(QStringLiteral("QREGISTRY"), QStringLiteral("File"),
                           QStringLiteral(QR_SOURCE_DIR "/demo/registry/registry.json"));
        (void)ini.SetValue(QStringLiteral("QREGISTRY"), QStringLiteral("DataDir"), dir.path());
    }
    // The tests do not create DEMO.DAT; its path serves to name the folder that holds SORBELA.INI.
    QString CommandLine() const {
        return QStringLiteral("/OEM=%1 /LOG=lettore /PWD=lettore")
            .arg(dir.filePath(QStringLiteral("DEMO.DAT")));
    }
    // Deleted with its contents on destruction. Tests declare the DemoBase before the
    // QRoveProgram, so the folder outlives the program that uses it.
    QTemporaryDir dir;
};

// Runs the event loop until `done` holds or `ms` have passed; whether it holds.
bool WaitUntil(const std::function<bool()>& done, int ms) {
    // Polls every 20 ms rather than waiting for a signal, so the condition may be anything.
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    // The loop is the timer's context object, so a timeout still pending when WaitUntil returns is
    // dropped with the loop.
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    poll.start(20);
    // Tested before exec(), so a condition that already holds costs no wait. The final call to
    // done() decides the answer, whichever of the two timers ended the loop.
    if (!done())
        loop.exec();
    return done();
}

}  // namespace

TEST(StartupGuiTest, DemoReaderSeesTheFirstPage) {
    DemoBase base;
    QElapsedTimer clock;
    clock.start();
    QRoveProgram program(base.CommandLine());
    // The program installs its own boxes; a box here would wait for a reader.
    KxRtxOle::Utility::SetMessageBoxHandler([](const QString& text, qint32, const QString&) {
        ADD_FAILURE() << "message box: " << text.toStdString();
        return 1;
    });
    ASSERT_TRUE(program.Start());
    MainFrmView* main = program.MainWindow();
    ASSERT_NE(main, nullptr);
    // The window exists only after Start, so the spy is attached here and relies on the page
    // finishing later, while wait() runs the event loop.
    QSignalSpy loaded(&main->Pane(), &WebEnginePane::PageLoaded);
    ASSERT_TRUE(loaded.wait(60000));
    const qint64 ms = clock.elapsed();
    std::printf("Start-up to the first page: %lld ms\n", static_cast<long long>(ms));
    ::testing::Test::RecordProperty("first_page_ms", static_cast<int>(ms));

    // PageLoaded carries the address first and the success flag second; the count is asserted
    // because both are read by index below.
    ASSERT_EQ(loaded.size(), 1);
    EXPECT_TRUE(loaded[0][1].toBool());
    const QUrl url = loaded[0][0].toUrl();
    EXPECT_TRUE(url.toLocalFile().endsWith(QStringLiteral("demo/registry/pages/it/home.htm")))
        << url.toString().toStdString();
    EXPECT_EQ(main->Pane().Title(), QStringLiteral("Catalogo dimostrativo"));

    EXPECT_EQ(program.Registry().User().UserName, QStringLiteral("lettore"));
    EXPECT_TRUE(program.Frame().isVisible());
    EXPECT_TRUE(program.Frame().isEnabled());
    EXPECT_TRUE(program.Frame().windowTitle().startsWith(QStringLiteral("Sorbela Rove")));
    EXPECT_EQ(main->windowTitle(), QStringLiteral("Catalogo dimostrativo"));
    EXPECT_EQ(program.Frame().Area().subWindowList().size(), 1);

    // The progress dialog plays the animation the start wrote into the temp folder.
    const QString search = base.dir.filePath(QStringLiteral("TEMP/Search.Avi"));
    ASSERT_TRUE(QFileInfo::exists(search));
    ProgressDialogView progress;
    progress.Prepare(QStringLiteral("Ricerca"), QStringLiteral("Ricerca in corso."),
                     QStringLiteral("Interrompi"), search);
    EXPECT_EQ(progress.Animation().FrameCount(), 8);
    QSignalSpy frames(&progress.Animation(), &AviPlayer::FrameShown);
    progress.Start();
    ASSERT_TRUE(frames.wait(5000));
    EXPECT_EQ(frames[0][0].toInt(), 1);
    progress.close();

    // Unloading the frame also ends the session, which the LoggedOn check right after it relies
    // on.
    program.Frame().Unload();
    EXPECT_FALSE(program.Registry().LoggedOn());
    KxRtxOle::Utility::SetMessageBoxHandler({});
}

TEST(StartupGuiTest, EveryAnimationIsAPlayableAvi) {
    QDir dir(QStringLiteral(QR_SOURCE_DIR "/client/app/animations"));
    for (const QString& name : MDIFrm::AnimationFiles()) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        QList<QImage> frames;
        qint32 frameMs = 0;
        QString error;
        // Decode answers true for a failure and fills error. The assertion stops the test before
        // frames is indexed.
        ASSERT_FALSE(AviPlayer::Decode(file.readAll(), frames, frameMs, error))
            << name.toStdString() << ": " << error.toStdString();
        EXPECT_EQ(frames.size(), 8);
        // Eight frames of 125 ms make a loop of exactly one second.
        EXPECT_EQ(frameMs, 125);
        EXPECT_EQ(frames[0].size(), QSize(32, 32));
        // Two equal neighbours would mean a picture that stands still, or a decoder that repeats
        // its first frame.
        EXPECT_NE(frames[0], frames[1]) << name.toStdString();
    }
}

TEST(StartupGuiTest, DamagedAnimationsAreRefused) {
    QFile file(QStringLiteral(QR_SOURCE_DIR "/client/app/animations/Run.Avi"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray good = file.readAll();
    // Lists nested two hundred thousand deep, each holding the next and nothing else.
    constexpr qint32 kLevels = 200000;
    // The length is passed because the literal holds zero bytes; without it the array would end
    // after "RIFF".
    QByteArray nested("RIFF\0\0\0\0AVI ", 12);
    // The RIFF size counts what follows the size field: 4 bytes for "AVI " and 12 for each list,
    // here 2400004.
    qToLittleEndian<quint32>(4 + 12 * kLevels, nested.data() + 4);
    for (qint32 level = 0; level < kLevels; ++level) {
        char list[12] = {'L', 'I', 'S', 'T', 0, 0, 0, 0, 'm', 'o', 'v', 'i'};
        // Each size covers the list's own 4-byte type and the lists inside it: 2399992 for the
        // outermost, 4 for the innermost. The sizes therefore agree with the data, and the depth
        // is what the decoder has to cope with; one call per level could exhaust the stack.
        qToLittleEndian<quint32>(4 + 12 * (kLevels - 1 - level), list + 4);
        nested.append(list, 12);
    }
    // Frame heights whose size no frame has, the most negative one's too.
    const qsizetype format = good.indexOf("strf");
    // indexOf answers -1 when the chunk is missing, and the writes below would then land at a
    // wrong offset.
    ASSERT_GT(format, 0);
    QByteArray tallest = good;
    // The height sits 16 bytes after the chunk name: 4 for the chunk size, then 4 each for the
    // header's size and width. A negative height means rows stored top down, and the smallest
    // qint32 has no positive counterpart, so simply negating it overflows.
    qToLittleEndian<qint32>(std::numeric_limits<qint32>::min(), tallest.data() + format + 16);
    QByteArray tallestUp = good;
    qToLittleEndian<qint32>(std::numeric_limits<qint32>::max(), tallestUp.data() + format + 16);
    // In order: no data, a RIFF file of another kind, two files cut short, the deep nesting and
    // the two impossible heights.
    for (const QByteArray& bad :
         {QByteArray(), QByteArray("RIFF\0\0\0\0WAVE", 12), good.left(good.size() / 2),
          good.left(200), nested, tallest, tallestUp}) {
        QList<QImage> frames;
        qint32 frameMs = 0;
        QString error;
        EXPECT_TRUE(AviPlayer::Decode(bad, frames, frameMs, error)) << bad.size();
        EXPECT_FALSE(error.isEmpty());
    }
}

TEST(StartupGuiTest, WrongPasswordEndsTheProgramWithItsMessage) {
    DemoBase base;
    QStringList boxes;
    QRoveProgram program(QStringLiteral("/OEM=%1 /LOG=lettore /PWD=sbagliata")
                             .arg(base.dir.filePath(QStringLiteral("DEMO.DAT"))));
    // The handler answers 1 at once instead of showing a box, so Start can run to its end with
    // nobody at the screen.
    KxRtxOle::Utility::SetMessageBoxHandler([&boxes](const QString& text, qint32, const QString&) {
        boxes.append(text);
        return 1;
    });
    EXPECT_FALSE(program.Start());
    EXPECT_FALSE(program.Frame().isVisible());
    // One box exactly: the refusal is reported once, and the text checks below need an element to
    // read.
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].startsWith(QStringLiteral("La procedura verrà terminata.")));
    // The message may be read by anyone at the terminal, so it must not repeat the password.
    EXPECT_FALSE(boxes[0].contains(QStringLiteral("sbagliata")));
    // The handler refers to the local boxes, so it is taken out before that list goes out of
    // scope.
    KxRtxOle::Utility::SetMessageBoxHandler({});
}

// A reader at the keyboard: the INI names the demo reader and asks for the password at every
// start, the way scripts/demo starts the program on a display.
TEST(StartupGuiTest, DemoReaderLogsOnThroughTheLoginDialog) {
    DemoBase base;
    // Keeps the key made for this logon inside the temporary folder, away from the account running
    // the tests.
    KxRtxOle::Utility::SetCredentialKeyFile(base.dir.filePath(QStringLiteral("qrove.key")));
    const QString ini = base.dir.filePath(QStringLiteral("SORBELA.INI"));
    {
        KxRtxOle::IniStore store(ini);
        // Replaces the plain path DemoBase wrote with the form user<@>address. SetValue answers
        // false when the value was written, hence ASSERT_FALSE.
        ASSERT_FALSE(store.SetValue(
            QStringLiteral("QREGISTRY"), QStringLiteral("File"),
            QStringLiteral("lettore<@>" QR_SOURCE_DIR "/demo/registry/registry.json")));
        ASSERT_FALSE(store.SetValue(QStringLiteral("QREGISTRY"), QStringLiteral("AskPwd"),
                                    QStringLiteral("1")));
    }
    QRoveProgram program(
        QStringLiteral("/OEM=%1").arg(base.dir.filePath(QStringLiteral("DEMO.DAT"))));
    KxRtxOle::Utility::SetMessageBoxHandler([](const QString& text, qint32, const QString&) {
        ADD_FAILURE() << "message box: " << text.toStdString();
        return 1;
    });

    // Types the password into the dialog once it is up.
    QString userShown;
    bool typed = false;
    // Start does not return while the dialog is open, so the typing has to come from a timer that
    // the dialog's event loop serves.
    QTimer typist;
    typist.setInterval(50);
    QObject::connect(&typist, &QTimer::timeout, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (dialog == nullptr || typed)
            return;
        const QList<QLineEdit*> boxes = dialog->findChildren<QLineEdit*>();
        // The dialog is recognised by its three fields, used here in the order user, password,
        // registry address. Any other modal window is left alone until the next tick.
        if (boxes.size() != 3)
            return;
        userShown = boxes[0]->text();
        boxes[1]->setText(QStringLiteral("lettore"));
        for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
            if (button->text() == QStringLiteral("&OK")) {
                // Set before the click, because the click may run a nested event loop in which the
                // timer fires again.
                typed = true;
                button->click();
            }
        }
    });
    typist.start();
    ASSERT_TRUE(program.Start());
    typist.stop();
    EXPECT_TRUE(typed);
    EXPECT_EQ(userShown, QStringLiteral("lettore"));
    EXPECT_EQ(program.Registry().User().UserName, QStringLiteral("lettore"));

    MainFrmView* main = program.MainWindow();
    ASSERT_NE(main, nullptr);
    QSignalSpy loaded(&main->Pane(), &WebEnginePane::PageLoaded);
    ASSERT_TRUE(loaded.wait(60000));
    EXPECT_EQ(main->Pane().Title(), QStringLiteral("Catalogo dimostrativo"));

    // The INI keeps the credentials enciphered only.
    const QString stored = KxRtxOle::IniStore(ini)
                               .Value(QStringLiteral("QREGISTRY"), QStringLiteral("File"))
                               .value_or(QString());
    EXPECT_TRUE(stored.startsWith(QStringLiteral("<*>")));
    // The user name and the password are both "lettore", so this one check covers both.
    EXPECT_FALSE(stored.contains(QStringLiteral("lettore")));

    program.Frame().Unload();
    KxRtxOle::Utility::SetMessageBoxHandler({});
    KxRtxOle::Utility::SetCredentialKeyFile({});
}

// The demo reader's profile asks the exit password to leave and closes at 19:30: left idle past
// its closing time, the kiosk ends by itself, no password and no question asked.
TEST(StartupGuiTest, ClosingTimeEndsTheDemoReadersKiosk) {
    DemoBase base;
    QRoveProgram program(base.CommandLine());
    KxRtxOle::Utility::SetMessageBoxHandler([](const QString& text, qint32, const QString&) {
        ADD_FAILURE() << "message box: " << text.toStdString();
        return 1;
    });
    ASSERT_TRUE(program.Start());
    MainFrmView* main = program.MainWindow();
    ASSERT_NE(main, nullptr);
    QSignalSpy loaded(&main->Pane(), &WebEnginePane::PageLoaded);
    ASSERT_TRUE(loaded.wait(60000));
    // The case depends on this: with a profile that lets readers leave without a password, an
    // unprompted end would prove little.
    ASSERT_FALSE(program.Registry().Config().ExitWithoutPassword);

    // Any box that comes is noted and closed: nobody is there to answer it.
    QStringList asked;
    // A modal box would hold up the code that opened it. The watcher runs in the box's event loop
    // and closes it, so the test reaches its checks and fails there instead of hanging.
    QTimer watcher;
    watcher.setInterval(50);
    QObject::connect(&watcher, &QTimer::timeout, [&asked] {
        if (QWidget* box = QApplication::activeModalWidget()) {
            asked.append(box->windowTitle());
            box->close();
        }
    });
    watcher.start();
    MainFrm& frm = main->Logic();
    qint32 now = 1000;
    // Both clocks are replaced: the tick reads the local now, and the time of day is fixed at one
    // minute past closing.
    frm.Idle().Tick = [&now] { return now; };
    frm.Idle().Time = [] { return QTime(19, 31); };
    // Reset after the tick is replaced, so the idle period starts at 1000 on the test's own scale.
    // Adding IdleLimit + 1 then puts it just past the limit.
    qlcModule::IdleTimerReset(frm.Idle());
    now += program.Registry().Config().IdleLimit + 1;
    // Called directly, so the test need not wait for the real timer. The closing may finish later,
    // which is why the frame is watched for up to ten seconds.
    frm.IdleTimerTick();
    const bool ended = WaitUntil([&] { return !program.Frame().isVisible(); }, 10000);
    watcher.stop();
    EXPECT_TRUE(ended);
    EXPECT_TRUE(asked.isEmpty()) << asked.join(u'|').toStdString();
    KxRtxOle::Utility::SetMessageBoxHandler({});
}

// A wrong password typed into the login dialog is no reason to end the kiosk: the dialog says it
// was refused and asks again, and the right one opens the session.
TEST(StartupGuiTest, WrongPasswordInTheLoginDialogAsksAgain) {
    DemoBase base;
    KxRtxOle::Utility::SetCredentialKeyFile(base.dir.filePath(QStringLiteral("qrove.key")));
    {
        KxRtxOle::IniStore store(base.dir.filePath(QStringLiteral("SORBELA.INI")));
        ASSERT_FALSE(store.SetValue(
            QStringLiteral("QREGISTRY"), QStringLiteral("File"),
            QStringLiteral("lettore<@>" QR_SOURCE_DIR "/demo/registry/registry.json")));
        ASSERT_FALSE(store.SetValue(QStringLiteral("QREGISTRY"), QStringLiteral("AskPwd"),
                                    QStringLiteral("1")));
    }
    QRoveProgram program(
        QStringLiteral("/OEM=%1").arg(base.dir.filePath(QStringLiteral("DEMO.DAT"))));
    QStringList boxes;
    KxRtxOle::Utility::SetMessageBoxHandler([&boxes](const QString& text, qint32, const QString&) {
        boxes.append(text);
        return 1;
    });

    // The reader types a wrong password, then the right one.
    const QStringList passwords = {QStringLiteral("sbagliata"), QStringLiteral("lettore")};
    // Holds the text of each request answered so far; its size also tells which password comes
    // next.
    QStringList requests;
    QTimer typist;
    typist.setInterval(50);
    QObject::connect(&typist, &QTimer::timeout, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (dialog == nullptr || requests.size() >= passwords.size())
            return;
        const QList<QLineEdit*> edits = dialog->findChildren<QLineEdit*>();
        auto* label = dialog->findChild<QLabel*>(QStringLiteral("Label2"));
        if (edits.size() != 3 || label == nullptr || !dialog->isVisible())
            return;
        // Zero-width spaces are removed so that only visible text is compared. The request is
        // recorded before the keys are sent, since Return may bring up the next one.
        requests.append(label->text().remove(QChar(0x200B)));
        // After the first append the size is 1, giving passwords[0], the wrong one; after the
        // second it is 2, giving the right one.
        QTest::keyClicks(edits[1], passwords[requests.size() - 1]);
        QTest::keyClick(edits[1], Qt::Key_Return);
    });
    typist.start();
    const bool started = program.Start();
    typist.stop();
    ASSERT_TRUE(started) << boxes.join(u'|').toStdString();
    // The refusal has to appear in the dialog's own label, not in a separate message box.
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'|').toStdString();
    ASSERT_EQ(requests.size(), 2);
    EXPECT_TRUE(requests[0].startsWith(QStringLiteral("Per accedere al server")));
    EXPECT_NE(requests[1], requests[0]);
    EXPECT_FALSE(requests[1].isEmpty());
    EXPECT_FALSE(requests[1].contains(QStringLiteral("sbagliata")));
    EXPECT_EQ(program.Registry().User().UserName, QStringLiteral("lettore"));

    program.Frame().Unload();
    KxRtxOle::Utility::SetMessageBoxHandler({});
    KxRtxOle::Utility::SetCredentialKeyFile({});
}

// A mistyped registry address in the login dialog is refused with its reason and asked again,
// and the INI file keeps the address it had until a logon has worked: a typing slip never
// becomes the terminal's next start. A reader who then gives up leaves the INI file untouched.
TEST(StartupGuiTest, AMistypedRegistryAddressIsAskedAgainAndNotKept) {
    const QString registry = QStringLiteral(QR_SOURCE_DIR "/demo/registry/registry.json");
    const QString stored = QStringLiteral("lettore<@>") + registry;
    for (const bool giveUp : {false, true}) {
        SCOPED_TRACE(giveUp ? "the reader gives up" : "the reader types it right");
        DemoBase base;
        KxRtxOle::Utility::SetCredentialKeyFile(base.dir.filePath(QStringLiteral("qrove.key")));
        const QString ini = base.dir.filePath(QStringLiteral("SORBELA.INI"));
        // Opens a new store on each call, so the answer comes from the INI file as it stands at
        // that moment.
        const auto storedNow = [&ini] {
            return KxRtxOle::IniStore(ini)
                .Value(QStringLiteral("QREGISTRY"), QStringLiteral("File"))
                .value_or(QString());
        };
        {
            KxRtxOle::IniStore store(ini);
            ASSERT_FALSE(
                store.SetValue(QStringLiteral("QREGISTRY"), QStringLiteral("File"), stored));
            ASSERT_FALSE(store.SetValue(QStringLiteral("QREGISTRY"), QStringLiteral("AskPwd"),
                                        QStringLiteral("1")));
        }
        QRoveProgram program(
            QStringLiteral("/OEM=%1").arg(base.dir.filePath(QStringLiteral("DEMO.DAT"))));
        QStringList boxes;
        KxRtxOle::Utility::SetMessageBoxHandler(
            [&boxes](const QString& text, qint32, const QString&) {
                boxes.append(text);
                return 1;
            });
        // Nothing creates this file in the temporary folder, so the address cannot be read.
        const QString typo = base.dir.filePath(QStringLiteral("registri.json"));
        QStringList requests;
        QStringList storedWhileAsked;
        QTimer typist;
        typist.setInterval(50);
        QObject::connect(&typist, &QTimer::timeout, [&] {
            QWidget* dialog = QApplication::activeModalWidget();
            if (dialog == nullptr || requests.size() >= 2 || !dialog->isVisible())
                return;
            const QList<QLineEdit*> edits = dialog->findChildren<QLineEdit*>();
            auto* label = dialog->findChild<QLabel*>(QStringLiteral("Label2"));
            if (edits.size() != 3 || label == nullptr)
                return;
            requests.append(label->text().remove(QChar(0x200B)));
            // Taken before this round's typing: the first entry shows the INI at the start, the
            // second shows it after the mistyped address was refused.
            storedWhileAsked.append(storedNow());
            // On giving up, Escape answers the second request, and Start is then expected to
            // return false.
            if (requests.size() == 2 && giveUp) {
                QTest::keyClick(edits[1], Qt::Key_Escape);
                return;
            }
            // The address field as a reader edits it: everything selected, the new text typed.
            edits[2]->setFocus();
            QTest::keyClick(edits[2], Qt::Key_A, Qt::ControlModifier);
            // The first request gets the mistyped address, the second the right one.
            QTest::keyClicks(edits[2], requests.size() == 1 ? typo : registry);
            edits[1]->setFocus();
            QTest::keyClicks(edits[1], QStringLiteral("lettore"));
            QTest::keyClick(edits[1], Qt::Key_Return);
        });
        typist.start();
        const bool started = program.Start();
        typist.stop();
        ASSERT_EQ(requests.size(), 2) << boxes.join(u'|').toStdString();
        // The second request says why the first was refused: the address it could not read.
        EXPECT_NE(requests[1], requests[0]);
        EXPECT_TRUE(requests[1].contains(QStringLiteral("registri.json")))
            << requests[1].toStdString();
        EXPECT_EQ(storedWhileAsked, QStringList({stored, stored}));
        if (giveUp) {
            EXPECT_FALSE(started);
            EXPECT_EQ(storedNow(), stored);
        } else {
            ASSERT_TRUE(started) << boxes.join(u'|').toStdString();
            EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'|').toStdString();
            EXPECT_EQ(program.Registry().User().UserName, QStringLiteral("lettore"));
            const QString kept = storedNow();
            EXPECT_TRUE(kept.startsWith(QStringLiteral("<*>"))) << kept.toStdString();
            // Only the part before <@> is enciphered; the address after it stays readable.
            EXPECT_TRUE(kept.endsWith(QStringLiteral("<@>") + registry)) << kept.toStdString();
            program.Frame().Unload();
        }
        KxRtxOle::Utility::SetMessageBoxHandler({});
        KxRtxOle::Utility::SetCredentialKeyFile({});
    }
}

// The program itself, as scripts/demo starts it without a display.
TEST(StartupGuiTest, ProgramWritesAScreenshotOfTheDemo) {
    DemoBase base;
    const QString png = base.dir.filePath(QStringLiteral("shot.png"));
    QProcess qrove;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // With this variable set the program writes the picture and ends by itself, which
    // waitForFinished depends on.
    env.insert(QStringLiteral("QROVE_SCREENSHOT"), png);
    // The child would otherwise use the data and settings folders of the account running the
    // tests.
    env.insert(QStringLiteral("XDG_DATA_HOME"), base.dir.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), base.dir.filePath(QStringLiteral("config")));
    qrove.setProcessEnvironment(env);
    qrove.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    qrove.start(QStringLiteral(QR_QROVE_BINARY),
                {QStringLiteral("/OEM=") + base.dir.filePath(QStringLiteral("DEMO.DAT")),
                 QStringLiteral("/LOG=lettore"), QStringLiteral("/PWD=lettore")});
    ASSERT_TRUE(qrove.waitForFinished(120000));
    // Checked besides the exit code, which means nothing after a crash.
    EXPECT_EQ(qrove.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(qrove.exitCode(), 0);
    const QImage shot(png);
    // QImage is null for a missing file and for one it cannot decode, so this covers both.
    ASSERT_FALSE(shot.isNull());
    EXPECT_GT(shot.width(), 100);
}
