// The walk's harness: the demo configuration in a folder of its own, the reader's hands (clicks,
// keys, the boxes answered in turn) and the pictures and times of each step. Each walk road is a
// test of walk_gui_tests and takes what it needs from here.
#pragma once

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QWebEnginePage>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <utility>
#include "KeyboardLogon.h"
#include "QRoveAppEnvironment.h"
#include "XServerInput.h"
#include "client/app/MainWindowParts.h"
#include "client/app/QRoveProgram.h"
#include "client/browselist/cBrowseKey.h"
#include "client/browselist/views/BrowseListView.h"
#include "client/browselist/views/DvInput.h"
#include "client/browselist/views/RowPicView.h"
#include "client/database/qlcBrowse.h"
#include "client/database/qlcRecord.h"
#include "client/mainwindow/QueryBackFile.h"
#include "client/mainwindow/views/MainFrmView.h"
#include "client/navigation/qcliStack.h"
#include "client/navigation/qlcModuleStack.h"
#include "client/startup/views/MDIFrmView.h"
#include "mainwindow_gui/PaneDriver.h"
#include "mainwindow_gui/TypeKeys.h"
#include "platform/browser/webengine/WebEnginePane.h"
#include "platform/rtx/IniStore.h"
#include "platform/rtx/UtilityCredentials.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/rtx/UtilityText.h"
#include "platform/ui/widgets/MessageDialogWidgets.h"
#include "remote/QrServeProcess.h"

// The reader's idle limit in the walk's registry: longer than any walk, whose pauses (a picture,
// a dialog looked through) must not bring the idle return, which comes at the limit.
constexpr int kWalkReaderIdleLimitMs = 600000;
// The limit while a walk waits it out: short.
constexpr int kWalkIdleLimitMs = 1500;

// Copies the folder `from` with its subfolders to `to`; whether every file was copied.
inline bool CopyFolder(const QString& from, const QString& to) {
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
// the reader's profile given no closing time (the walk must not depend on the hour) and a short
// idle limit, its pages, loan file and record images copied beside it, and an OEM base whose INI
// names the reader and asks for the password, the catalogue taken from the build. With
// `serverPort`, a workstation of a remote site instead: the catalogue is the one that the retrieval
// server on that port of 127.0.0.1 serves, and the pages are not copied: they come from the server.
// `idleLimitMs` is the reader's idle limit.
struct DemoRun {
    explicit DemoRun(quint16 serverPort = 0, int idleLimitMs = kWalkReaderIdleLimitMs) {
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
            profile.insert(QStringLiteral("IdleLimit"), idleLimitMs);
            entry = profile;
        }
        root.insert(QStringLiteral("Profiles"), profiles);
        if (serverPort != 0) {
            root.insert(QStringLiteral("RemoteServer"), QStringLiteral("catalog"));
            QJsonArray databases = root.value(QStringLiteral("Databases")).toArray();
            QJsonObject demo = databases[0].toObject();
            demo.insert(QStringLiteral("Remote"), true);
            demo.insert(QStringLiteral("LocalRoot"), dir.path());
            databases[0] = demo;
            root.insert(QStringLiteral("Databases"), databases);
        }
        QFile out(dir.filePath(QStringLiteral("registry.json")));
        if (!out.open(QIODevice::WriteOnly) || out.write(QJsonDocument(root).toJson()) < 0)
            return;
        out.close();
        // Copies, not links: the program trusts the command links of pages in the registry's
        // own folder only, and a link's target is elsewhere.
        for (const char* folder : {"pages", "loans", "images"}) {
            if (serverPort != 0 && QLatin1String(folder) == u"pages")
                continue;
            if (!CopyFolder(source + QLatin1String(folder), dir.filePath(QLatin1String(folder))))
                return;
        }
        // The base folder of the catalogue's folder ("demo/catalog").
        QDir data(QStringLiteral(QR_DEMO_CATALOG_DIR));
        data.cdUp();
        data.cdUp();
        KxRtxOle::Utility::SetCredentialKeyFile(dir.filePath(QStringLiteral("qrove.key")));
        KxRtxOle::IniStore ini(dir.filePath(QStringLiteral("SORBELA.INI")));
        ready =
            !ini.SetValue(QStringLiteral("QREGISTRY"), QStringLiteral("File"),
                          QStringLiteral("lettore<@>") + out.fileName()) &&
            !ini.SetValue(QStringLiteral("QREGISTRY"), QStringLiteral("AskPwd"),
                          QStringLiteral("1")) &&
            !ini.SetValue(QStringLiteral("QREGISTRY"), QStringLiteral("DataDir"), data.path()) &&
            (serverPort == 0 || !ini.SetValue(QStringLiteral("QRSERVER"), QStringLiteral("Address"),
                                              QStringLiteral("127.0.0.1:%1").arg(serverPort)));
    }
    ~DemoRun() { KxRtxOle::Utility::SetCredentialKeyFile({}); }
    QString CommandLine() const {
        return QStringLiteral("/OEM=%1").arg(dir.filePath(QStringLiteral("DEMO.DAT")));
    }
    QTemporaryDir dir;
    bool ready = false;
};

// The reader's profile in the run's registry: the export folder `exportFolder`, the printers
// `printers` when given (the profile's own list otherwise), and an idle limit that does not end a
// road while its dialogs are read.
inline bool ReaderProfile(const DemoRun& run, const QString& exportFolder,
                          const QString& printers = {}) {
    QFile in(run.dir.filePath(QStringLiteral("registry.json")));
    if (!in.open(QIODevice::ReadOnly))
        return false;
    QJsonObject root = QJsonDocument::fromJson(in.readAll()).object();
    in.close();
    QJsonArray profiles = root.value(QStringLiteral("Profiles")).toArray();
    for (auto&& entry : profiles) {
        QJsonObject profile = entry.toObject();
        if (profile.value(QStringLiteral("Name")).toString() != u"LETTORE")
            continue;
        profile.insert(QStringLiteral("ExportPath"), exportFolder);
        if (!printers.isEmpty())
            profile.insert(QStringLiteral("ExportPrinters"), printers);
        profile.insert(QStringLiteral("IdleLimit"), 600000);
        entry = profile;
    }
    root.insert(QStringLiteral("Profiles"), profiles);
    QFile out(in.fileName());
    return out.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           out.write(QJsonDocument(root).toJson()) > 0;
}

// Waits until `done` holds, looking every 2 ms, so that a time taken up to it is close. The
// events are worked between looks, not in a loop of their own, so `done` may ask the page.
inline bool Until(const std::function<bool()>& done, int ms = 20000) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms)
            return false;
        QTest::qWait(2);
    }
    return true;
}

// Leaves the program alone past the reader's idle limit, short for the moment, the idle check
// ticking every 100 ms, until the idle return has come (it starts the idle clock again); then the
// limit and the minute's tick come back, and whether `back` holds is waited for. Kept short, the
// limit would bring another return every moment nobody types, each starting the first page
// again: on a loaded machine one that took longer to load was never seen whole.
inline bool WaitOutIdleLimit(MainFrmView& main, KxRegSvr::Registry& registry,
                             const std::function<bool()>& back) {
    qint32& limit = registry.Config().IdleLimit;
    const qint32 reader = std::exchange(limit, kWalkIdleLimitMs);
    const qint32 before = main.Logic().Idle().IdleStart;
    main.IdleTimer().setInterval(100);
    const bool returned = Until([&] { return main.Logic().Idle().IdleStart != before; });
    main.IdleTimer().setInterval(MainFrm::kIdleTimerMs);
    limit = reader;
    return returned && Until(back);
}

// The walk's last step with a picture: where an unexpected box came up.
inline QString& LastStep() {
    static QString step;
    return step;
}

inline qint64 Median(QList<qint64> values) {
    if (values.isEmpty())
        return -1;
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

// The walk's pictures and times: each step's picture of the whole frame as NN-step.png (in
// QR_WALK_DIR of the environment when scripts/demo names it, else in the build's demo-run/walk),
// each time taken noted under its measure.
inline QString WalkFolder() {
    return qEnvironmentVariable("QR_WALK_DIR", QStringLiteral(QR_WALK_DIR));
}

class WalkLog {
public:
    explicit WalkLog(const QString& folder) : dir_(folder) {
        if (dir_.exists())
            for (const QString& old : dir_.entryList({QStringLiteral("*.png")}, QDir::Files))
                dir_.remove(old);
        dir_.mkpath(QStringLiteral("."));
    }

    // Writes the picture of `frame` once the pane has had time to paint what it shows.
    void Shot(QWidget& frame, const char* step) {
        LastStep() = QLatin1String(step);
        QTest::qWait(150);
        const QString file = dir_.filePath(QStringLiteral("%1-%2.png")
                                               .arg(++step_, 2, 10, QLatin1Char('0'))
                                               .arg(QLatin1String(step)));
        QPixmap picture = frame.grab();
        // A box or a menu the program shows is a window of its own: it is drawn where it
        // stands.
        for (QWidget* box :
             {QApplication::activeModalWidget(), QApplication::activePopupWidget()}) {
            if (box != nullptr && box != &frame && box->isVisible()) {
                QPainter painter(&picture);
                painter.drawPixmap(box->mapToGlobal(QPoint()) - frame.mapToGlobal(QPoint()),
                                   box->grab());
            }
        }
        EXPECT_TRUE(picture.save(file, "PNG")) << file.toStdString();
        shots_.append(file);
    }

    void Time(const char* measure, qint64 ms) { times_[QLatin1String(measure)].append(ms); }

    // Prints the pictures and the median of each of `measures`. The times are for a reader to
    // look at, not checked (a loaded machine's clock is no measure: bench/ measures speed), so
    // no bound is printed beside them as if one were.
    void Print(const QList<const char*>& measures) const {
        std::printf("Walk pictures in %s:\n", qPrintable(dir_.path()));
        for (const QString& shot : shots_)
            std::printf("  %s\n", qPrintable(QFileInfo(shot).fileName()));
        for (const char* measure : measures) {
            const QList<qint64> taken = times_.value(QLatin1String(measure));
            if (taken.isEmpty())
                continue;
            QStringList each;
            for (const qint64 ms : taken)
                each.append(QString::number(ms));
            std::printf("%s: median %lld ms of %lld: %s\n", measure,
                        static_cast<long long>(Median(taken)), static_cast<long long>(taken.size()),
                        qPrintable(each.join(QLatin1Char(' '))));
        }
    }

private:
    QDir dir_;
    int step_ = 0;
    QStringList shots_;
    QHash<QString, QList<qint64>> times_;
};

// How long a walk waits for the first page after the log-on: the page engine starts with it,
// the slowest step of a start on a loaded machine.
constexpr int kWalkFirstPageMs = 90000;

// The main pane shows the page whose address ends with `end`, its document parsed and the
// program done with it; false when it has not within `ms`. On the screen: a view that hides the
// pane (the web client's, a list) keeps the page it held there, which the reader does not see.
inline bool Shows(MainFrmView& main, const QString& end, int ms = 20000) {
    const auto there = [&] {
        return main.Pane().isVisible() && main.Pane().url().toLocalFile().endsWith(end) &&
               !main.Pane().Busy();
    };
    return Until(
        [&] {
            return there() &&
                   PageValue(main, QStringLiteral("document.readyState")).toString() ==
                       u"complete" &&
                   there();
        },
        ms);
}

// The subject search page is ready for the reader: its field list filled, the subject field's
// buttons drawn.
inline bool SubjectPageReady(MainFrmView& main) {
    return PageValue(main, "document.getElementsByName('FD01')[0].value").toString() ==
               u"SOGGETTO" &&
           PageValue(main, "document.querySelector('.kxcombo-browse').src.slice(0, 15)")
                   .toString() == u"data:image/png;";
}

// What the page's function `body` (script over its argument `a`) gives for the text `arg`,
// handed to it as a string whatever it holds.
inline QVariant PageCall(MainFrmView& main, const QString& body, const QString& arg) {
    const QString literal =
        QString::fromUtf8(QJsonDocument(QJsonArray{arg}).toJson(QJsonDocument::Compact));
    return PageValue(main, QStringLiteral("(function(a){%1})(...%2)").arg(body, literal));
}

// The page's text as written (innerText would give it in the case the stylesheet shows).
inline QString PageText(MainFrmView& main) {
    return PageValue(main, QStringLiteral("document.body ? document.body.textContent : ''"))
        .toString();
}

// A click of the X server's mouse at `global` (screen pixels), with the left button or the right
// one, and the wait for it to reach the program: for the release of the left button in `target`
// or a widget inside it; for the right one, its press there and its release wherever it goes (a
// menu the press opened takes it). A click whose handler opens a window of its own returns once
// that window has gone, as the reader's hand is free again only then. Whether the click came.
inline bool ClickAndWait(XServerInput& x, QWidget& target, QPoint global,
                         Qt::MouseButton button = Qt::LeftButton) {
    class Arrival final : public QObject {
    public:
        Arrival(QWidget& target, Qt::MouseButton button)
            : target_(&target), button_(button), pressed_(button == Qt::LeftButton) {
            qApp->installEventFilter(this);
        }
        ~Arrival() override { qApp->removeEventFilter(this); }
        bool arrived = false;

    protected:
        bool eventFilter(QObject* watched, QEvent* event) override {
            if ((event->type() != QEvent::MouseButtonPress &&
                 event->type() != QEvent::MouseButtonRelease) ||
                !event->spontaneous() || !watched->isWidgetType() ||
                static_cast<QMouseEvent*>(event)->button() != button_)
                return false;
            const bool inTarget =
                target_ != nullptr &&
                (watched == target_ || target_->isAncestorOf(static_cast<QWidget*>(watched)));
            if (event->type() == QEvent::MouseButtonPress)
                pressed_ = pressed_ || inTarget;
            else if (pressed_ && (inTarget || button_ != Qt::LeftButton))
                arrived = true;
            return false;
        }

    private:
        QPointer<QWidget> target_;
        Qt::MouseButton button_;
        bool pressed_;
    };
    if (!x.Available())
        return false;
    Arrival arrival(target, button);
    x.MoveTo(global);
    if (button == Qt::RightButton)
        x.RightClick();
    else
        x.Click();
    return Until([&] { return arrival.arrived; });
}

// A click through the X server in the middle of the page's first element that `selector` (CSS)
// finds, scrolled into view, as the reader's mouse makes it.
inline void ClickInPageThroughX(MainFrmView& main, XServerInput& x, const QString& selector) {
    QPoint inPane;
    ASSERT_NO_FATAL_FAILURE(PagePoint(main, selector, inPane));
    ASSERT_TRUE(x.Available()) << "no X server to click through";
    x.ClickAt(main.Pane().mapToGlobal(inPane));
}
// The same, and the wait for the click to reach the page.
inline void ClickOnPage(MainFrmView& main, const QString& selector) {
    XServerInput x;
    ASSERT_TRUE(x.Available()) << "no X server to click through";
    QPoint inPane;
    ASSERT_NO_FATAL_FAILURE(PagePoint(main, selector, inPane));
    ASSERT_TRUE(ClickAndWait(x, main.Pane(), main.Pane().mapToGlobal(inPane)))
        << "the click on " << selector.toStdString() << " never reached the page";
}

// Types `text` into the page's input field `name`, clicking into it first, with the X server's
// mouse and keyboard. A text the server's keyboard has no keys for (another script) is typed
// into the field that has the keyboard by the toolkit's own key events.
inline void TypeInto(MainFrmView& main, const char* name, const QString& text) {
    ClickOnPage(main, QStringLiteral("input[name=%1]").arg(QLatin1String(name)));
    ASSERT_TRUE(Until([&] {
        return PageValue(main, QStringLiteral("document.activeElement.name")).toString() ==
               QLatin1String(name);
    }));
    const bool keyboardHasIt = std::all_of(text.cbegin(), text.cend(), [](QChar c) {
        return c.unicode() < 0x80 && (c.isLetterOrNumber() || c == u' ');
    });
    XServerInput x;
    if (keyboardHasIt && x.Available()) {
        ASSERT_TRUE(x.Type(text));
    } else {
        QWidget* keys =
            main.Pane().focusProxy() != nullptr ? main.Pane().focusProxy() : &main.Pane();
        TypeKeys(keys, text);
    }
    ASSERT_TRUE(Until([&] {
        return PageValue(main, QStringLiteral("document.getElementsByName('%1')[0].value")
                                   .arg(QLatin1String(name)))
                   .toString() == text;
    }));
}

// Empties the page's input field `name` as the reader does, with the X server's mouse and
// keyboard: a click into it, End, and BackSpace for each letter it holds.
inline void ClearField(MainFrmView& main, const char* name) {
    const QString value =
        QStringLiteral("document.getElementsByName('%1')[0].value").arg(QLatin1String(name));
    const qsizetype held = PageValue(main, value).toString().size();
    if (held == 0)
        return;
    ClickOnPage(main, QStringLiteral("input[name=%1]").arg(QLatin1String(name)));
    ASSERT_TRUE(Until([&] {
        return PageValue(main, QStringLiteral("document.activeElement.name")).toString() ==
               QLatin1String(name);
    }));
    XServerInput x;
    ASSERT_TRUE(x.Key("End"));
    for (qsizetype i = 0; i < held; ++i)
        ASSERT_TRUE(x.Key("BackSpace"));
    ASSERT_TRUE(Until([&] { return PageValue(main, value).toString().isEmpty(); }))
        << name << " holds " << PageValue(main, value).toString().toStdString();
}

// Where the middle of the first element `selector` of the main pane's frame `frameName` stands
// in the pane, scrolled into view once the frame's document is complete.
inline void FramePoint(MainFrmView& main, const char* frameName, const QString& selector,
                       QPoint& inPane) {
    const QString script =
        QStringLiteral(
            "(function(){var f=document.querySelector('frame[name=\"%1\"],iframe[name=\"%1\"]');"
            "var w=window.frames['%1'];if(!f||!w||w.document.readyState!=='complete')return null;"
            "var e=w.document.querySelector(%2);if(!e)return null;"
            "e.scrollIntoView({block:'center',inline:'center'});"
            "var o=f.getBoundingClientRect(),r=e.getBoundingClientRect();"
            "return [o.left+r.left+r.width/2,o.top+r.top+r.height/2];})()")
            .arg(QLatin1String(frameName), QLatin1Char('\'') + selector + QLatin1Char('\''));
    QVariantList xy;
    ASSERT_TRUE(Until([&] {
        xy = PageValue(main, script).toList();
        return xy.size() == 2;
    })) << selector.toStdString();
    // A point off the pane would click whatever lies under it.
    inPane = QPoint(xy[0].toInt(), xy[1].toInt());
    ASSERT_TRUE(main.Pane().rect().contains(inPane))
        << selector.toStdString() << " at " << inPane.x() << "," << inPane.y();
}

// Clicks the middle of the first element `selector` of the main pane's frame `frameName` with the
// X server's mouse, as a reader's mouse does.
inline void ClickInFrame(MainFrmView& main, XServerInput& x, const char* frameName,
                         const QString& selector) {
    QPoint inPane;
    ASSERT_NO_FATAL_FAILURE(FramePoint(main, frameName, selector, inPane));
    x.ClickAt(main.Pane().mapToGlobal(inPane));
}
// The same, and the wait for the click to reach the page.
inline void ClickInFrame(MainFrmView& main, const char* frameName, const QString& selector) {
    XServerInput x;
    ASSERT_TRUE(x.Available()) << "no X server to click through";
    QPoint inPane;
    ASSERT_NO_FATAL_FAILURE(FramePoint(main, frameName, selector, inPane));
    ASSERT_TRUE(ClickAndWait(x, main.Pane(), main.Pane().mapToGlobal(inPane)))
        << "the click on " << selector.toStdString() << " never reached the page";
}

// The toolbar button of the main window with key `key`; null when the toolbar has none.
inline QToolButton* ToolButton(MainFrmView& main, const char* key) {
    for (QAction* action : main.MainToolbar().actions()) {
        if (action->objectName() == QLatin1String(key))
            return qobject_cast<QToolButton*>(main.MainToolbar().widgetForAction(action));
    }
    return nullptr;
}

// The face a toolbar button shows.
inline QImage Face(QToolButton& button) {
    return button.icon().pixmap(button.iconSize()).toImage();
}

// Presses the toolbar button `key` with the X server's mouse, in its middle, as the reader
// presses it.
inline void ClickTool(MainFrmView& main, XServerInput& x, const char* key) {
    QToolButton* button = nullptr;
    ASSERT_TRUE(Until([&] {
        button = ToolButton(main, key);
        return button != nullptr && button->isVisible() && button->isEnabled();
    })) << key;
    x.MoveTo(button->mapToGlobal(button->rect().center()));
    x.Click();
}
// The same, and the wait for the press to reach the button.
inline void Press(MainFrmView& main, const char* key) {
    XServerInput x;
    ASSERT_TRUE(x.Available()) << "no X server to click through";
    QToolButton* button = nullptr;
    ASSERT_TRUE(Until([&] {
        button = ToolButton(main, key);
        return button != nullptr && button->isVisible() && button->isEnabled();
    })) << key;
    ASSERT_TRUE(ClickAndWait(x, *button, button->mapToGlobal(button->rect().center())))
        << "the press of " << key << " never reached its button";
}

// The top view of the main window's stack; what the walk reads of a list or a record.
inline qcliStack* Top(MainFrmView& main) {
    return qlcModule::StackTop(main.Logic().Stack());
}

// Back one view with the toolbar's BACK, once the view below is on top.
inline void Back(MainFrmView& main) {
    const qint32 level = qlcModule::StackLevel(main.Logic().Stack());
    ASSERT_NO_FATAL_FAILURE(Press(main, "BACK"));
    ASSERT_TRUE(Until([&] { return qlcModule::StackLevel(main.Logic().Stack()) < level; }))
        << level << " top " << Top(main)->Action << " "
        << main.Pane().url().toString().toStdString() << " "
        << KxRtxOle::Utility::LastErrorText().toStdString();
}

inline QString Panel(MainFrmView& main, int number) {
    const auto* label = main.findChild<QLabel*>(QStringLiteral("Panel%1").arg(number));
    return label != nullptr ? label->text() : QString();
}

// The browse rows on the screen, their list filled.
inline bool RowsShown(MainFrmView& main) {
    qcliStack* top = Top(main);
    return MainWindowParts::Of(main).BrowseList().Rows().isVisible() && top != nullptr &&
           (top->Action == ActionNo::Browse || top->Action == ActionNo::BrowseInternal) &&
           top->Browse().KeyList.Count() > 0;
}

// Where a reader clicks on row `item` of the list on the screen: its check box or its text.
inline QPoint RowBox(MainFrmView& main, qint32 item) {
    qlcBrowse& list = Top(main)->Browse();
    const cBrowseKey& key = **list.KeyList.Item(item);
    return {list.CheckRectLeft() + 8, key.TopRow * list.CharHeight + 8};
}
inline QPoint RowText(MainFrmView& main, qint32 item) {
    qlcBrowse& list = Top(main)->Browse();
    const cBrowseKey& key = **list.KeyList.Item(item);
    return {list.RowLeftMargin + 10, key.TopRow * list.CharHeight + 4};
}
inline QString RowLine(MainFrmView& main, qint32 item) {
    qlcBrowse& list = Top(main)->Browse();
    return item >= 1 && item <= list.KeyList.Count() ? (*list.KeyList.Item(item))->TextAt(1)
                                                     : QString();
}
// Clicks the list's rows at `at` (in the rows' pixels) with the X server's mouse.
inline void ClickRow(MainFrmView& main, const QPoint& at) {
    RowPicView& rows = MainWindowParts::Of(main).BrowseList().Rows();
    XServerInput x;
    ASSERT_TRUE(x.Available()) << "no X server to click through";
    // The list reads what a click does there (open, tick) from where the pointer moves: a hand
    // never lands twice on the very same pixel, so that the pointer moves to each click.
    static int landing = 0;
    const QPoint on = rows.mapToGlobal(at) + QPoint(++landing % 2 == 0 ? 2 : 0, 0);
    ASSERT_TRUE(ClickAndWait(x, rows, on)) << "the click never reached the list";
}

// A part of the scroll bar `bar` on the screen, as its style draws it; `nearEnd`: near the part's
// far end instead of its middle.
inline QPoint BarPart(QScrollBar& bar, QStyle::SubControl part, bool nearEnd = false) {
    QStyleOptionSlider option;
    option.initFrom(&bar);
    option.subControls = QStyle::SC_All;
    option.orientation = bar.orientation();
    option.minimum = bar.minimum();
    option.maximum = bar.maximum();
    option.sliderPosition = bar.sliderPosition();
    option.sliderValue = bar.value();
    option.singleStep = bar.singleStep();
    option.pageStep = bar.pageStep();
    const QRect rect = bar.style()->subControlRect(QStyle::CC_ScrollBar, &option, part, &bar);
    const QPoint at = nearEnd ? QPoint(rect.center().x(), rect.bottom() - 2) : rect.center();
    return bar.mapToGlobal(at);
}

// Counts the mouse buttons let go over a widget, as they reach it.
class ButtonReleases final : public QObject {
public:
    explicit ButtonReleases(QWidget& widget) : widget_(widget) { widget_.installEventFilter(this); }
    ~ButtonReleases() override { widget_.removeEventFilter(this); }
    ButtonReleases(const ButtonReleases&) = delete;
    ButtonReleases& operator=(const ButtonReleases&) = delete;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonRelease)
            ++released;
        return false;
    }
    int released = 0;

private:
    QWidget& widget_;
};

// The record view shows its page: the pane holds the record set's page, parsed.
inline bool RecordShown(MainFrmView& main) {
    return Until([&] {
               qcliStack* top = Top(main);
               return top != nullptr && top->Action == ActionNo::Record && !main.Pane().Busy() &&
                      !top->Record().RecordFile.isEmpty() &&
                      main.Pane().url().toLocalFile() == top->Record().RecordFile;
           }) &&
           Until([&] {
               return PageValue(main, QStringLiteral("document.readyState")).toString() ==
                      u"complete";
           });
}

// The tips pane shows its page: at a window's start it comes after the first page, and a reader
// goes on once both are there (its arrival takes the focus back to the main pane).
inline bool TipsArrived(MainFrmView& main) {
    return Until(
        [&] {
            return main.Tips().isVisible() && !main.Tips().Busy() && !main.Tips().url().isEmpty();
        },
        kWalkFirstPageMs);
}

// Starts `program` and logs on as a reader at a terminal with no window manager does: the
// password typed on the X server's keyboard once the program gave the login dialog the
// keyboard, and Enter. The dialog gone, a window of the program has the keyboard: nobody but
// the program gives it. `userShown` gets the name the dialog showed.
inline void LogOnByKeyboard(QRoveProgram& program, QString* userShown = nullptr) {
    XServerInput x;
    ASSERT_TRUE(x.Available()) << "no X server to type through";
    {
        KeyboardLogon logon(x);
        ASSERT_TRUE(program.Start());
        ASSERT_TRUE(logon.typed);
        if (userShown != nullptr)
            *userShown = logon.userShown;
    }
    ASSERT_NE(program.MainWindow(), nullptr);
    ASSERT_TRUE(
        Until([] { return QApplication::activeWindow() != nullptr; }, KeyboardLogon::kWaitMs))
        << "no window of the program has the keyboard after the log-on";
}

// The program started as the reader starts it (the log-on typed, no message box expected), on
// its first page.
inline void StartAtHome(QRoveProgram& program) {
    KxRtxOle::Utility::SetMessageBoxHandler([](const QString& text, qint32, const QString&) {
        ADD_FAILURE() << "message box: " << text.toStdString();
        return 1;
    });
    ASSERT_NO_FATAL_FAILURE(LogOnByKeyboard(program));
    ASSERT_TRUE(
        Shows(*program.MainWindow(), QStringLiteral("pages/it/home.htm"), kWalkFirstPageMs));
    ASSERT_TRUE(TipsArrived(*program.MainWindow()));
}

// The log-on by the keyboard up to the first page with its tips, the frame holding the keyboard,
// which nothing but the program gives it once the login dialog has gone.
inline void LogOnToHome(QRoveProgram& program) {
    ASSERT_NO_FATAL_FAILURE(LogOnByKeyboard(program));
    ASSERT_TRUE(
        Shows(*program.MainWindow(), QStringLiteral("pages/it/home.htm"), kWalkFirstPageMs));
    ASSERT_TRUE(TipsArrived(*program.MainWindow()));
    ASSERT_TRUE(Until([&] { return QApplication::activeWindow() == &program.Frame(); },
                      KeyboardLogon::kWaitMs))
        << "the frame has not the keyboard after the log-on";
}

// From the first page, the simple search for the records of `author`, up to their list; the
// pages in the language of `folder`.
inline void SearchAuthor(MainFrmView& main, const QString& author,
                         const QString& folder = QStringLiteral("pages/it/")) {
    ClickOnPage(main, QStringLiteral("a[href=\"DVQ:QUERY=SIMPLE\"]"));
    ASSERT_TRUE(Shows(main, folder + QStringLiteral("query.htm")));
    ASSERT_TRUE(Until([&] {
        return PageValue(main, "document.getElementsByName('FD02')[0].options.length").toInt() == 7;
    }));
    ASSERT_NO_FATAL_FAILURE(TypeInto(main, "FV02", author));
    ASSERT_NO_FATAL_FAILURE(Press(main, "QUERY"));
    ASSERT_TRUE(Until([&] { return RowsShown(main); }))
        << KxRtxOle::Utility::LastErrorText().toStdString();
}

// Times from the reader's action to the first picture of `widget` after it; with a pane, to the
// first picture after the pane has loaded a page other than a blank one.
class PaintClock final : public QObject {
public:
    void Start(QWidget& widget, WebEnginePane* pane = nullptr) {
        Stop();
        watched_ = &widget;
        painted_ = -1;
        loaded_ = pane == nullptr ? 0 : -1;
        if (pane != nullptr) {
            loading_ = QObject::connect(
                pane->page(), &QWebEnginePage::loadFinished, this, [this, pane](bool ok) {
                    if (ok && loaded_ < 0 && pane->url().scheme() != u"about") {
                        loaded_ = clock_.elapsed();
                        // The page may have been drawn before the engine said it was loaded:
                        // ask for the picture that follows.
                        if (watched_ != nullptr)
                            watched_->update();
                    }
                });
        }
        widget.installEventFilter(this);
        clock_.start();
    }
    // The time taken, once painted; -1 before.
    qint64 Painted() const { return painted_; }
    // With a pane, the time to its page loaded; -1 before.
    qint64 Loaded() const { return loaded_; }
    void Stop() {
        if (watched_ != nullptr)
            watched_->removeEventFilter(this);
        QObject::disconnect(loading_);
        watched_ = nullptr;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == watched_ && painted_ < 0 && loaded_ >= 0 &&
            (event->type() == QEvent::Paint || event->type() == QEvent::UpdateRequest))
            painted_ = clock_.elapsed();
        return false;
    }

private:
    QPointer<QWidget> watched_;
    QMetaObject::Connection loading_;
    QElapsedTimer clock_;
    qint64 painted_ = -1;
    qint64 loaded_ = -1;
};

// The widget that paints the main pane's page.
inline QWidget& PagePicture(MainFrmView& main) {
    return main.Pane().focusProxy() != nullptr ? *main.Pane().focusProxy() : main.Pane();
}

// The box's words as the reader reads them: the places a long word may break are not read.
inline QString BoxText(QWidget& box) {
    QString text;
    if (auto* message = qobject_cast<QMessageBox*>(&box)) {
        text = message->text();
    } else if (const auto* label = box.findChild<QLabel*>()) {
        text = label->text();
    }
    return text.remove(QChar(0x200B));
}

// Answers the boxes the program shows while the walk waits: each in turn is handed to the next
// answer given, which reads it and presses its keys and buttons. A box no answer waits for is
// a failure.
class BoxAnswers final {
public:
    using Answer = std::function<void(QWidget& box)>;
    BoxAnswers() {
        timer_.setInterval(20);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            QWidget* box = QApplication::activeModalWidget();
            if (busy_ || box == nullptr || !box->isVisible() || box == last_)
                return;
            busy_ = true;
            last_ = box;
            if (answers_.isEmpty()) {
                ADD_FAILURE() << "unexpected box: " << BoxText(*box).toStdString()
                              << " (after the step " << LastStep().toStdString() << ")";
                if (auto* dialog = qobject_cast<QDialog*>(box))
                    dialog->reject();
            } else {
                answers_.takeFirst()(*box);
            }
            busy_ = false;
        });
        timer_.start();
    }
    void Then(Answer answer) { answers_.append(std::move(answer)); }
    bool Done() const { return answers_.isEmpty() && !busy_; }

private:
    QTimer timer_;
    QList<Answer> answers_;
    QPointer<QWidget> last_;
    bool busy_ = false;
};

// The program's message boxes as the reader meets them: the program shows each, its words kept
// in `texts` in turn. With `answering`, Enter goes on the X server's keyboard as soon as the
// server shows the box, which gives its default answer (its only one, for a box that tells);
// else the walk answers it itself.
class ShownBoxes final {
public:
    explicit ShownBoxes(bool answering = true) {
        KxRtxOle::Utility::SetMessageBoxHandler(
            [this](const QString& text, qint32 buttons, const QString& caption) {
                texts.append(text);
                return ShowMessageBox(text, buttons, caption);
            });
        QObject::connect(&timer_, &QTimer::timeout, [this] { Answer(); });
        if (answering)
            timer_.start(20);
    }
    ~ShownBoxes() { KxRtxOle::Utility::SetMessageBoxHandler({}); }
    ShownBoxes(const ShownBoxes&) = delete;
    ShownBoxes& operator=(const ShownBoxes&) = delete;

    // Whether the boxes shown have been answered and have gone.
    static bool Answered() { return QApplication::activeModalWidget() == nullptr; }

    QStringList texts;

private:
    void Answer() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || box == answered_ || !box->isVisible() || box->internalWinId() == 0 ||
            !x_.OnScreen(box->internalWinId()))
            return;
        answered_ = box;
        EXPECT_TRUE(x_.Key("Return"));
    }

    XServerInput x_;
    QTimer timer_;
    QPointer<QWidget> answered_;
};

// A click of the X server's mouse in the middle of `widget`, once the server shows its window, as
// the reader clicks what they see.
inline void ClickWhenShown(QWidget& widget) {
    XServerInput x;
    ASSERT_TRUE(x.Available()) << "no X server to click through";
    const QPointer<QWidget> target(&widget);
    ASSERT_TRUE(Until([&] {
        return target != nullptr && target->window()->internalWinId() != 0 &&
               x.OnScreen(target->window()->internalWinId());
    })) << "the window never came on the screen";
    ASSERT_TRUE(ClickAndWait(x, *target, target->mapToGlobal(target->rect().center())))
        << "the click never reached " << target->metaObject()->className();
}

// Presses the box's button of role `role` (or its only one) with the X server's mouse, once the
// server shows the box.
inline void PressBoxButton(QWidget& box, QDialogButtonBox::ButtonRole role) {
    auto* buttons = box.findChild<QDialogButtonBox*>();
    ASSERT_NE(buttons, nullptr);
    for (QAbstractButton* button : buttons->buttons()) {
        if (buttons->buttonRole(button) == role || buttons->buttons().size() == 1) {
            ClickWhenShown(*button);
            return;
        }
    }
    ADD_FAILURE() << "no button of role " << role;
}

// Answers the box `asked`, which asks for a password, as the reader does: once the program gave
// its field the keyboard, types `password` on the X server's keyboard and, the field showing a
// dot for each letter, presses Enter. `filled` is called before Enter (the box's picture). A box
// whose field never gets the keyboard is cancelled, and the walk fails.
inline void TypePasswordAndEnter(QWidget& asked, const QString& password,
                                 const std::function<void()>& filled = {}) {
    const auto cancel = [&asked] {
        if (auto* dialog = qobject_cast<QDialog*>(&asked))
            dialog->reject();
    };
    XServerInput x;
    QLineEdit* entry = asked.findChild<QLineEdit*>();
    if (!x.Available() || entry == nullptr) {
        cancel();
        FAIL() << (entry == nullptr ? "the box has no field" : "no X server to type through");
    }
    if (!Until([&] { return QApplication::focusWidget() == entry; }, KeyboardLogon::kWaitMs)) {
        cancel();
        FAIL() << "the password field never got the keyboard; "
               << (QApplication::focusWidget() != nullptr
                       ? QApplication::focusWidget()->metaObject()->className()
                       : "nothing")
               << " has it";
    }
    if (!x.Type(password)) {
        cancel();
        FAIL() << "the X server's keyboard has no key for the password";
    }
    if (!Until([&] { return entry->displayText().size() == password.size(); })) {
        cancel();
        FAIL() << "the field shows " << entry->displayText().size() << " letters of "
               << password.size();
    }
    EXPECT_EQ(entry->text(), password);
    if (filled)
        filled();
    ASSERT_TRUE(x.Key("Return"));
}

// A walk of the demo configuration (`run`) at an X server (`x`), in a folder of its own: skipped
// with the reason where there is no demo catalogue or no X server to type through; a run not
// made is a failure.
class DemoAtXServer : public ::testing::Test {
protected:
    void SetUp() override {
        if (!QFile::exists(QStringLiteral(QR_DEMO_CATALOG_DIR "/DEMOREC.DBI")))
            GTEST_SKIP() << "no demo catalogue";
        if (!x.Available())
            GTEST_SKIP() << "no X server to type through";
        ASSERT_TRUE(run.ready);
    }

    XServerInput x;
    DemoRun run;
};
