#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>
#include <algorithm>
#include <cstdio>
#include <memory>

#include "QRoveAppEnvironment.h"
#include "client/app/QRoveProgram.h"
#include "client/mainwindow/views/MainFrmView.h"
#include "client/startup/views/MDIFrmView.h"
#include "mainwindow_gui/PaneDriver.h"
#include "platform/browser/webengine/WebEnginePane.h"
#include "platform/rtx/IniStore.h"
#include "platform/rtx/UtilityCredentials.h"
#include "platform/rtx/UtilityErrors.h"

namespace {

char kProgramName[] = "walk_gui_tests";
const auto* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new QRoveAppEnvironment(kProgramName));

// Copies the folder `from` with its subfolders to `to`; whether every file was copied.
bool CopyFolder(const QString& from, const QString& to) {
    const QDir source(from);
    if (!QDir().mkpath(to))
        return false;
    for (const QFileInfo& entry :
         source.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString target = QDir(to).filePath(entry.fileName());
        if (entry.isDir() ? !CopyFolder(entry.filePath(), target)
                          : !QFile::copy(entry.filePath(), target))
            return false;
    }
    return true;
}

// The demo configuration as scripts/demo starts it, in a folder of its own: the registry with
// the reader's profile given no closing time (the walk must not depend on the hour), its
// pages and loan file copied beside it, and an OEM base whose INI names the reader and asks
// for the password, the catalogue taken from the build.
struct DemoRun {
    DemoRun() {
        const QString source = QStringLiteral(QR_SOURCE_DIR "/demo/registry/");
        QFile in(source + QStringLiteral("registry.json"));
        if (!in.open(QIODevice::ReadOnly))
            return;
        QJsonObject root = QJsonDocument::fromJson(in.readAll()).object();
        QJsonArray profiles = root.value(QStringLiteral("Profiles")).toArray();
        for (auto&& entry : profiles) {
            QJsonObject profile = entry.toObject();
            if (profile.value(QStringLiteral("Name")).toString() != u"LETTORE")
                continue;
            profile.remove(QStringLiteral("ClosingTime"));
            entry = profile;
        }
        root.insert(QStringLiteral("Profiles"), profiles);
        QFile out(dir.filePath(QStringLiteral("registry.json")));
        if (!out.open(QIODevice::WriteOnly) || out.write(QJsonDocument(root).toJson()) < 0)
            return;
        out.close();
        // Copies, not links: the program trusts the command links of pages in the registry's
        // own folder only, and a link's target is elsewhere.
        for (const char* folder : {"pages", "loans"}) {
            if (!CopyFolder(source + QLatin1String(folder), dir.filePath(QLatin1String(folder))))
                return;
        }
        // The base folder of the catalogue's folder ("demo/catalog").
        QDir data(QStringLiteral(QR_DEMO_CATALOG_DIR));
        data.cdUp();
        data.cdUp();
        KxRtxOle::Utility::SetCredentialKeyFile(dir.filePath(QStringLiteral("qrove.key")));
        KxRtxOle::IniStore ini(dir.filePath(QStringLiteral("SORBELA.INI")));
        ready = !ini.SetValue(QStringLiteral("QREGISTRY"), QStringLiteral("File"),
                              QStringLiteral("lettore<@>") + out.fileName()) &&
                !ini.SetValue(QStringLiteral("QREGISTRY"), QStringLiteral("AskPwd"),
                              QStringLiteral("1")) &&
                !ini.SetValue(QStringLiteral("QREGISTRY"), QStringLiteral("DataDir"), data.path());
    }
    ~DemoRun() { KxRtxOle::Utility::SetCredentialKeyFile({}); }
    QString CommandLine() const {
        return QStringLiteral("/OEM=%1").arg(dir.filePath(QStringLiteral("DEMO.DAT")));
    }
    QTemporaryDir dir;
    bool ready = false;
};

// Waits until `done` holds, looking every 2 ms, so that a time taken up to it is close. The
// events are worked between looks, not in a loop of their own, so `done` may ask the page.
bool Until(const std::function<bool()>& done, int ms = 20000) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms)
            return false;
        QTest::qWait(2);
    }
    return true;
}

qint64 Median(QList<qint64> values) {
    if (values.isEmpty())
        return -1;
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

// The walk's pictures and times: each step's picture of the whole frame as NN-step.png, each
// time taken noted under its measure.
class WalkLog {
public:
    WalkLog() : dir_(QStringLiteral(QR_WALK_DIR)) {
        if (dir_.exists())
            for (const QString& old : dir_.entryList({QStringLiteral("*.png")}, QDir::Files))
                dir_.remove(old);
        dir_.mkpath(QStringLiteral("."));
    }

    // Writes the picture of `frame` once the pane has had time to paint what it shows.
    void Shot(QWidget& frame, const char* step) {
        QTest::qWait(150);
        const QString file = dir_.filePath(QStringLiteral("%1-%2.png")
                                               .arg(++step_, 2, 10, QLatin1Char('0'))
                                               .arg(QLatin1String(step)));
        EXPECT_TRUE(frame.grab().save(file, "PNG")) << file.toStdString();
        shots_.append(file);
    }

    void Time(const char* measure, qint64 ms) { times_[QLatin1String(measure)].append(ms); }

    // Prints the pictures and the median of each measure with its bound.
    void Print(const QList<std::pair<const char*, int>>& bounds) const {
        std::printf("Walk pictures in %s:\n", qPrintable(dir_.path()));
        for (const QString& shot : shots_)
            std::printf("  %s\n", qPrintable(QFileInfo(shot).fileName()));
        for (const auto& [measure, bound] : bounds) {
            const QList<qint64> taken = times_.value(QLatin1String(measure));
            if (taken.isEmpty())
                continue;
            std::printf("%s: median %lld ms of %lld (bound %d ms)\n", measure,
                        static_cast<long long>(Median(taken)), static_cast<long long>(taken.size()),
                        bound);
        }
    }

private:
    QDir dir_;
    int step_ = 0;
    QStringList shots_;
    QHash<QString, QList<qint64>> times_;
};

// Logs on through the login dialog as a reader at the keyboard would: types the password into
// its field and presses OK with the mouse.
class LoginTypist {
public:
    LoginTypist() {
        timer_.setInterval(50);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            QWidget* dialog = QApplication::activeModalWidget();
            if (dialog == nullptr || typed)
                return;
            const QList<QLineEdit*> boxes = dialog->findChildren<QLineEdit*>();
            if (boxes.size() != 3 || !boxes[1]->isVisible())
                return;
            userShown = boxes[0]->text();
            for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
                if (button->text() != QStringLiteral("&OK"))
                    continue;
                typed = true;
                boxes[1]->setFocus();
                QTest::keyClicks(boxes[1], QStringLiteral("lettore"));
                QTest::mouseClick(button, Qt::LeftButton);
                return;
            }
        });
        timer_.start();
    }
    QString userShown;
    bool typed = false;

private:
    QTimer timer_;
};

// The main pane shows the page whose address ends with `end`, its document parsed and the
// program done with it.
bool Shows(MainFrmView& main, const QString& end) {
    const auto there = [&] {
        return main.Pane().url().toLocalFile().endsWith(end) && !main.Pane().Busy();
    };
    return Until([&] {
        return there() &&
               PageValue(main, QStringLiteral("document.readyState")).toString() == u"complete" &&
               there();
    });
}

// The page's text as written (innerText would give it in the case the stylesheet shows).
QString PageText(MainFrmView& main) {
    return PageValue(main, QStringLiteral("document.body ? document.body.textContent : ''"))
        .toString();
}

// Types `text` into the page's input field `name`, clicking into it first.
void TypeInto(MainFrmView& main, const char* name, const QString& text) {
    ClickInPage(main, QStringLiteral("input[name=%1]").arg(QLatin1String(name)));
    ASSERT_TRUE(Until([&] {
        return PageValue(main, QStringLiteral("document.activeElement.name")).toString() ==
               QLatin1String(name);
    }));
    QWidget* keys = main.Pane().focusProxy() != nullptr ? main.Pane().focusProxy() : &main.Pane();
    QTest::keyClicks(keys, text);
    ASSERT_TRUE(Until([&] {
        return PageValue(main, QStringLiteral("document.getElementsByName('%1')[0].value")
                                   .arg(QLatin1String(name)))
                   .toString() == text;
    }));
}

}  // namespace

// A reader at the demo, from the login to the exit, by clicks and keys only; each step checks
// what the reader sees and leaves its picture in <build>/demo-run/walk.
TEST(DemoWalkGuiTest, AReaderWalksThroughTheDemo) {
    if (!QFile::exists(QStringLiteral(QR_DEMO_CATALOG_DIR "/DEMOREC.DBI")))
        GTEST_SKIP() << "no demo catalogue";
    DemoRun run;
    ASSERT_TRUE(run.ready);
    WalkLog log;
    QElapsedTimer clock;
    clock.start();
    QRoveProgram program(run.CommandLine());
    // The program shows its own boxes; one the walk did not ask for is a failure.
    KxRtxOle::Utility::SetMessageBoxHandler([](const QString& text, qint32, const QString&) {
        ADD_FAILURE() << "message box: " << text.toStdString();
        return 1;
    });

    // Log on as lettore: the dialog names the reader, who types the password.
    {
        LoginTypist typist;
        ASSERT_TRUE(program.Start());
        EXPECT_TRUE(typist.typed);
        EXPECT_EQ(typist.userShown, QStringLiteral("lettore"));
    }
    MDIFrmView& frame = program.Frame();
    MainFrmView* mainWindow = program.MainWindow();
    ASSERT_NE(mainWindow, nullptr);
    MainFrmView& main = *mainWindow;
    ASSERT_TRUE(Shows(main, QStringLiteral("pages/it/home.htm")));
    EXPECT_EQ(main.Pane().Title(), QStringLiteral("Catalogo dimostrativo"));
    EXPECT_TRUE(PageText(main).contains(QStringLiteral("Biblioteca dimostrativa")));
    log.Shot(frame, "home");

    // The search page from the first page's link; the program fills its field lists.
    ClickInPage(main, QStringLiteral("a[href=\"DVQ:QUERY=SIMPLE\"]"));
    ASSERT_TRUE(Shows(main, QStringLiteral("pages/it/query.htm")))
        << main.Pane().url().toString().toStdString() << " busy " << main.Pane().Busy();
    ASSERT_TRUE(Until([&] {
        return PageValue(main, "document.getElementsByName('FD02')[0].options.length").toInt() == 6;
    }));
    EXPECT_EQ(PageValue(main, "document.getElementsByName('FD01')[0].value").toString(), "TITOLO");
    EXPECT_EQ(PageValue(main, "document.getElementsByName('FD02')[0].value").toString(), "AUTORE");
    log.Shot(frame, "query");

    // A title word and an author, typed into their fields.
    ASSERT_NO_FATAL_FAILURE(TypeInto(main, "FV01", QStringLiteral("barone")));
    ASSERT_NO_FATAL_FAILURE(TypeInto(main, "FV02", QStringLiteral("Calvino")));
    log.Shot(frame, "query-filled");

    log.Print({{"query", 300}, {"record", 150}, {"browse page", 16}});
    program.Frame().Unload();
    EXPECT_FALSE(program.Registry().LoggedOn());
    std::printf("Walk: %lld ms\n", static_cast<long long>(clock.elapsed()));
    KxRtxOle::Utility::SetMessageBoxHandler({});
}
