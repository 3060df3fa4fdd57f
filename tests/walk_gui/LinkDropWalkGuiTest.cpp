// A reader at a terminal whose display has no window manager, from the login dialog on, with the
// X server's mouse only, on a record shown beside its copies: links dragged and let go, a quick
// flick of a link, a link of the page dragged onto another frame of the page and onto the tips
// beside it, and links dragged from another program's window (a command link of the program, a
// page of the program's, a file, an outside site). Whatever is let go where, the record stays on
// the screen: no page of the link's, no window, no box, no command run, no request to the site;
// and the program goes on taking the reader's clicks.
#include <gtest/gtest.h>

#include <QDrag>
#include <QHostAddress>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>

#include "KeyboardLogon.h"
#include "KeyboardWalk.h"
#include "PageStops.h"
#include "XServerInput.h"

namespace {

// The program's QApplication is the one DemoWalkGuiTest.cpp sets up for the whole test program.

// The reader's hand over a drag: each step (the pointer moved, the button pressed or let go) after
// the pause before it, from a timer of its own, so that it goes on while the program waits in the
// loop of a drag it started itself.
class DropHand final {
public:
    struct Step {
        enum class Act { Move, Press, Release } act;
        QPoint at;
        int pauseMs;
    };
    DropHand(XServerInput& x, QList<Step> steps) : x_(x), steps_(std::move(steps)) {
        timer_.setSingleShot(true);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Next(); });
        timer_.start(0);
    }
    bool Done() const { return next_ >= steps_.size(); }

private:
    void Next() {
        // Steps without a pause go together: the X server has them at once, as a flick makes
        // them.
        while (next_ < steps_.size()) {
            const Step& step = steps_.at(next_++);
            switch (step.act) {
                case Step::Act::Move:
                    x_.MoveTo(step.at);
                    break;
                case Step::Act::Press:
                    x_.MoveTo(step.at);
                    x_.LeftDown();
                    break;
                case Step::Act::Release:
                    x_.MoveTo(step.at);
                    x_.LeftUp();
                    break;
            }
            if (next_ < steps_.size() && steps_.at(next_).pauseMs > 0) {
                timer_.start(steps_.at(next_).pauseMs);
                return;
            }
        }
    }

    XServerInput& x_;
    QList<Step> steps_;
    qsizetype next_ = 0;
    QTimer timer_;
};

// A press at `from`, the pointer to `to` in `motions` moves `pauseMs` apart, and the button let go
// there after the same pause: a hand's drag, or with no pause a flick.
QList<DropHand::Step> DropPath(QPoint from, QPoint to, int motions, int pauseMs) {
    using Act = DropHand::Step::Act;
    QList<DropHand::Step> steps{{Act::Press, from, 0}};
    for (int m = 1; m <= motions; ++m)
        steps.append({Act::Move, from + (to - from) * m / motions, pauseMs});
    // A hand comes to rest before it lets go: one more move, a pixel on.
    if (pauseMs > 0)
        steps.append({Act::Move, to + QPoint(1, 1), pauseMs});
    steps.append({Act::Release, to + QPoint(1, 1), pauseMs});
    return steps;
}

// An outside site on 127.0.0.1 that counts the requests it is sent.
class DropSite final {
public:
    DropSite() {
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    socket->readAll();
                    ++requests_;
                    const QByteArray body = "<html><body>fuori</body></html>";
                    socket->write("HTTP/1.0 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
                                  QByteArray::number(body.size()) + "\r\n\r\n" + body);
                    socket->disconnectFromHost();
                });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    bool Listen() { return server_.listen(QHostAddress::LocalHost); }
    QString Address() const {
        return QStringLiteral("http://127.0.0.1:%1/fuori.htm").arg(server_.serverPort());
    }
    int Requests() const { return requests_; }

private:
    QTcpServer server_;
    int requests_ = 0;
};

// What changes as the reader drags: the main pane's and the tips' loads, the drops and the mouse
// releases that reach the program.
class DropWatch final : public QObject {
public:
    explicit DropWatch(MainFrmView& main) {
        for (WebEnginePane* pane : {&main.Pane(), &main.Tips()})
            QObject::connect(pane, &QWebEngineView::loadStarted, this, [this] { ++loads; });
        qApp->installEventFilter(this);
    }
    ~DropWatch() override { qApp->removeEventFilter(this); }
    int loads = 0;
    int drops = 0;
    int releases = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Drop)
            ++drops;
        if (event->type() == QEvent::MouseButtonRelease && event->spontaneous())
            ++releases;
        return false;
    }
};

// The windows of the program's own that show a page, but for the main window's panes.
int DropPageWindows() {
    int windows = 0;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (qobject_cast<WebEnginePane*>(window) != nullptr && window->isVisible())
            ++windows;
    }
    return windows;
}

// Where the middle of the frame `name` of the record's page stands on the screen.
QPoint DropFrameMiddle(MainFrmView& main, const char* name) {
    const QVariantList xy =
        PageValue(main, QStringLiteral("(function(){var f=document.querySelector("
                                       "'frame[name=\"%1\"]');if(!f)return null;"
                                       "var r=f.getBoundingClientRect();"
                                       "return [r.left+r.width/2,r.top+r.height/2];})()")
                            .arg(QLatin1String(name)))
            .toList();
    return xy.size() == 2 ? main.Pane().mapToGlobal(QPoint(xy[0].toInt(), xy[1].toInt()))
                          : QPoint();
}

// The record view on top, shown beside its copies.
bool DropRecordWithCopies(MainFrmView& main) {
    qcliStack* top = Top(main);
    return top != nullptr && top->Action == ActionNo::Record && top->Record().LoanVisible &&
           !main.Pane().Busy() && main.Pane().url().toLocalFile() == top->Record().FrameFile &&
           PageValue(main, QStringLiteral("(function(){var f=window.frames['LOAN'];"
                                          "return !!(f&&f.document.readyState==='complete'&&"
                                          "f.document.querySelector('a[href^=\"DVQ:LOAN\"]'));"
                                          "})()"))
               .toBool();
}

// Where a link is dragged from, and where it is let go.
enum class DropFrom { LoanLink, RecordLink, OtherProgram };
enum class DropTo { RecordFrame, LoanFrame, Tips };

struct DropCase {
    const char* name;
    DropFrom from;
    DropTo to;
    // A flick: the press, two moves and the release at once; else a hand's drag.
    bool flick;
    // The other program's link; "%site%" the outside site's page, "%page%" a page of the
    // program's, "%file%" a file of the reader's.
    const char* address;
};

// The walk, with the reader's profile letting the pages open windows of their own or not.
void DropWalk(bool pageWindows) {
    if (!QFile::exists(QStringLiteral(QR_DEMO_CATALOG_DIR "/DEMOREC.DBI")))
        GTEST_SKIP() << "no demo catalogue";
    XServerInput x;
    if (!x.Available())
        GTEST_SKIP() << "no X server to drag through";
    DemoRun run;
    ASSERT_TRUE(run.ready);
    if (pageWindows) {
        ASSERT_TRUE(RegistryEdited(run, [](QJsonObject& root) {
            QJsonArray profiles = root.value(QStringLiteral("Profiles")).toArray();
            for (auto&& entry : profiles) {
                QJsonObject profile = entry.toObject();
                if (profile.value(QStringLiteral("Name")).toString() == u"LETTORE")
                    profile.insert(QStringLiteral("BrowserFlags"), 1);
                entry = profile;
            }
            root.insert(QStringLiteral("Profiles"), profiles);
        }));
    }
    DropSite site;
    ASSERT_TRUE(site.Listen());
    QTemporaryDir scratch;
    const QString readersFile = scratch.filePath(QStringLiteral("lettore.htm"));
    {
        QFile file(readersFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) &&
                    file.write("<html><body>del lettore</body></html>") > 0);
    }
    const QString programPage = run.dir.filePath(QStringLiteral("pages/it/help.htm"));
    ASSERT_TRUE(QFile::exists(programPage));
    WalkLog log(WalkFolder() + (pageWindows ? QStringLiteral("-link-drop-windows")
                                            : QStringLiteral("-link-drop")));
    QStringList boxes;
    KxRtxOle::Utility::SetMessageBoxHandler([&boxes](const QString& text, qint32, const QString&) {
        boxes.append(text);
        return 1;
    });
    QRoveProgram program(run.CommandLine());
    ASSERT_NO_FATAL_FAILURE(LogOnToHome(program));
    MainFrmView& main = *program.MainWindow();
    MDIFrmView& frame = program.Frame();
    ASSERT_NO_FATAL_FAILURE(SearchAuthor(main, QStringLiteral("Calvino")));
    ClickRow(main, RowText(main, 1));
    ASSERT_TRUE(RecordShown(main));
    ASSERT_NO_FATAL_FAILURE(Press(main, "OWNED"));
    ASSERT_TRUE(Until([&] { return DropRecordWithCopies(main); }));
    const QString record = main.Pane().url().toLocalFile();
    const QUrl tips = main.Tips().url();
    const qint32 level = qlcModule::StackLevel(main.Logic().Stack());
    const QString requests = run.dir.filePath(QStringLiteral("loans/demo-requests.txt"));
    log.Shot(frame, "record-with-copies");

    const DropCase cases[] = {
        {"loan-link-flick-onto-the-record", DropFrom::LoanLink, DropTo::RecordFrame, true, ""},
        {"record-link-flick-onto-the-copies", DropFrom::RecordLink, DropTo::LoanFrame, true, ""},
        {"loan-link-onto-the-record", DropFrom::LoanLink, DropTo::RecordFrame, false, ""},
        {"loan-link-onto-its-own-frame", DropFrom::LoanLink, DropTo::LoanFrame, false, ""},
        {"record-link-onto-the-copies", DropFrom::RecordLink, DropTo::LoanFrame, false, ""},
        {"loan-link-onto-the-tips", DropFrom::LoanLink, DropTo::Tips, false, ""},
        {"command-link-from-outside", DropFrom::OtherProgram, DropTo::RecordFrame, false,
         "DVQ:QUERY=SIMPLE"},
        {"language-link-from-outside", DropFrom::OtherProgram, DropTo::LoanFrame, false,
         "DVQ:LANG=EN"},
        {"command-link-from-outside-onto-the-tips", DropFrom::OtherProgram, DropTo::Tips, false,
         "DVQ:QUERY=SIMPLE"},
        {"program-page-from-outside", DropFrom::OtherProgram, DropTo::RecordFrame, false, "%page%"},
        {"readers-file-from-outside", DropFrom::OtherProgram, DropTo::RecordFrame, false, "%file%"},
        {"site-from-outside", DropFrom::OtherProgram, DropTo::RecordFrame, false, "%site%"},
        {"site-from-outside-onto-the-tips", DropFrom::OtherProgram, DropTo::Tips, false, "%site%"},
    };
    for (const DropCase& each : cases) {
        SCOPED_TRACE(each.name);
        ASSERT_TRUE(Until([&] { return DropRecordWithCopies(main); }));
        QPoint to;
        switch (each.to) {
            case DropTo::RecordFrame:
                to = DropFrameMiddle(main, "RECORD");
                break;
            case DropTo::LoanFrame:
                to = DropFrameMiddle(main, "LOAN");
                break;
            case DropTo::Tips:
                to = main.Tips().mapToGlobal(main.Tips().rect().center());
                break;
        }
        ASSERT_FALSE(to.isNull());
        const QByteArray requestsBefore = [&] {
            QFile file(requests);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }();
        const int sitesBefore = site.Requests();
        DropWatch watch(main);
        // A drag that outlives the hand holds the walk inside its loop, from which only a timer
        // gets out: the reader's Esc, a while later, ends it.
        bool stuck = false;
        QTimer watchdog;
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, [&] {
            if (main.Pane().findChild<QDrag*>(QString(), Qt::FindDirectChildrenOnly) != nullptr) {
                stuck = true;
                x.Key("Escape");
            }
        });
        if (each.from != DropFrom::OtherProgram)
            watchdog.start(4000);
        QProcess source;
        if (each.from == DropFrom::OtherProgram) {
            QString address = QLatin1String(each.address);
            address.replace(QStringLiteral("%site%"), site.Address())
                .replace(QStringLiteral("%page%"), QUrl::fromLocalFile(programPage).toString())
                .replace(QStringLiteral("%file%"), QUrl::fromLocalFile(readersFile).toString());
            source.start(QStringLiteral(QR_DRAGSOURCE_PATH), {QStringLiteral("--url"), address});
            ASSERT_TRUE(source.waitForStarted(10000));
            QByteArray said;
            QList<QByteArray> ready;
            ASSERT_TRUE(Until(
                [&] {
                    said += source.readAllStandardOutput();
                    for (const QByteArray& line : said.split('\n')) {
                        if (line.startsWith("ready"))
                            ready = line.split(' ');
                    }
                    return ready.size() == 3;
                },
                30000))
                << said.constData();
            const QPoint from(ready[1].toInt(), ready[2].toInt());
            DropHand hand(x, DropPath(from, to, 10, 80));
            ASSERT_TRUE(Until(
                [&] {
                    said += source.readAllStandardOutput();
                    return hand.Done() && said.contains("dropped");
                },
                30000))
                << said.constData();
            source.closeWriteChannel();
            EXPECT_TRUE(source.waitForFinished(10000));
        } else {
            QPoint inPane;
            ASSERT_NO_FATAL_FAILURE(FramePoint(
                main, each.from == DropFrom::LoanLink ? "LOAN" : "RECORD",
                each.from == DropFrom::LoanLink ? QStringLiteral("a[href^=\"DVQ:LOANIC=\"]")
                                                : QStringLiteral(".record a[href]"),
                inPane));
            const QPoint from = main.Pane().mapToGlobal(inPane);
            DropHand hand(x, each.flick ? DropPath(from, to, 2, 0) : DropPath(from, to, 10, 80));
            ASSERT_TRUE(Until([&] { return hand.Done() && watch.releases > 0; }, 30000))
                << "the button's release never reached the program";
        }
        // No drag outlives the hand; then the program takes the reader's keys.
        (void)Until([&] { return !watchdog.isActive(); });
        EXPECT_FALSE(stuck) << "the drag went on after the button was let go, taking the keys";
        // The program takes the reader's keys after the drop: a Tab moves the keyboard on. What
        // the drop started has begun by then, or begins in the moment after.
        // (After another program's drag its window has the keyboard.)
        if (each.from != DropFrom::OtherProgram) {
            const QString focus = FocusAt(main);
            EXPECT_NE(PressAndWait(main, x, "Tab", false, focus), focus)
                << "the program took no key after the drop; the keyboard stays on "
                << focus.toStdString();
        }
        (void)Until([&] { return watch.loads > 0 || DropPageWindows() > 0 || !boxes.isEmpty(); },
                    2000);
        (void)PageValue(main, QStringLiteral("document.readyState"));
        log.Shot(frame, each.name);
        EXPECT_EQ(watch.loads, 0) << "a page loaded; the main pane shows "
                                  << main.Pane().url().toString().toStdString();
        EXPECT_EQ(main.Pane().url().toLocalFile(), record);
        EXPECT_TRUE(DropRecordWithCopies(main));
        EXPECT_EQ(qlcModule::StackLevel(main.Logic().Stack()), level);
        EXPECT_EQ(main.Tips().url(), tips);
        EXPECT_EQ(DropPageWindows(), 0) << "a window came";
        EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'\n').toStdString();
        EXPECT_EQ(site.Requests(), sitesBefore) << "the outside site was asked";
        QFile after(requests);
        EXPECT_EQ(after.open(QIODevice::ReadOnly) ? after.readAll() : QByteArray(), requestsBefore)
            << "a loan request was made";
        std::printf("%s: %d drops, %d loads while it went\n", each.name, watch.drops, watch.loads);
        boxes.clear();
    }
    KxRtxOle::Utility::SetMessageBoxHandler({});
    log.Print({});
}

}  // namespace

TEST(LinkDropWalkGuiTest, ALinkLetGoOnTheRecordLeavesTheRecordShown) {
    DropWalk(false);
}

// Pages that may open windows of their own open none for a link let go on them.
TEST(LinkDropWalkGuiTest, ALinkLetGoWherePagesOpenWindowsOpensNone) {
    DropWalk(true);
}
