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
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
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

#include "QRoveAppEnvironment.h"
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
#include "remote/QrServeProcess.h"

namespace {

char kProgramName[] = "walk_gui_tests";
// The reader's idle limit in the walk's registry: short, so that the walk can wait it out.
constexpr int kWalkIdleLimitMs = 1500;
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
// the reader's profile given no closing time (the walk must not depend on the hour) and a short
// idle limit, its pages, loan file and record images copied beside it, and an OEM base whose INI
// names the reader and asks for the password, the catalogue taken from the build. With
// `serverPort`, a workstation of a remote site instead: the catalogue is the one that the retrieval
// server on that port of 127.0.0.1 serves, and the pages are not copied: they come from the server.
struct DemoRun {
    explicit DemoRun(quint16 serverPort = 0) {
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
            profile.insert(QStringLiteral("IdleLimit"), kWalkIdleLimitMs);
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

// The walk's last step with a picture: where an unexpected box came up.
QString& LastStep() {
    static QString step;
    return step;
}

qint64 Median(QList<qint64> values) {
    if (values.isEmpty())
        return -1;
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

// The walk's pictures and times: each step's picture of the whole frame as NN-step.png (in
// QR_WALK_DIR of the environment when scripts/demo names it, else in the build's demo-run/walk),
// each time taken noted under its measure.
QString WalkFolder() {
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
        // A box the program shows is a window of its own: it is drawn where it stands.
        QWidget* box = QApplication::activeModalWidget();
        if (box != nullptr && box != &frame && box->isVisible()) {
            QPainter painter(&picture);
            painter.drawPixmap(box->mapToGlobal(QPoint()) - frame.mapToGlobal(QPoint()),
                               box->grab());
        }
        EXPECT_TRUE(picture.save(file, "PNG")) << file.toStdString();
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
            QStringList each;
            for (const qint64 ms : taken)
                each.append(QString::number(ms));
            std::printf("%s: median %lld ms of %lld (bound %d ms): %s\n", measure,
                        static_cast<long long>(Median(taken)), static_cast<long long>(taken.size()),
                        bound, qPrintable(each.join(QLatin1Char(' '))));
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
    TypeKeys(keys, text);
    ASSERT_TRUE(Until([&] {
        return PageValue(main, QStringLiteral("document.getElementsByName('%1')[0].value")
                                   .arg(QLatin1String(name)))
                   .toString() == text;
    }));
}

// Clicks the middle of the first element `selector` of the main pane's frame `frameName`, as a
// reader's mouse does.
void ClickInFrame(MainFrmView& main, const char* frameName, const QString& selector) {
    const QString script =
        QStringLiteral(
            "(function(){var f=document.querySelector('frame[name=\"%1\"],iframe[name=\"%1\"]');"
            "var w=window.frames['%1'];if(!f||!w||w.document.readyState!=='complete')return null;"
            "var e=w.document.querySelector(%2);if(!e)return null;"
            "var o=f.getBoundingClientRect(),r=e.getBoundingClientRect();"
            "return [o.left+r.left+r.width/2,o.top+r.top+r.height/2];})()")
            .arg(QLatin1String(frameName), QLatin1Char('\'') + selector + QLatin1Char('\''));
    QVariantList xy;
    ASSERT_TRUE(Until([&] {
        xy = PageValue(main, script).toList();
        return xy.size() == 2;
    })) << selector.toStdString();
    QWidget* top = main.window();
    const QPoint at = main.Pane().mapTo(top, QPoint(xy[0].toInt(), xy[1].toInt()));
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
}

// The toolbar button of the main window with key `key`; null when the toolbar has none.
QToolButton* ToolButton(MainFrmView& main, const char* key) {
    for (QAction* action : main.MainToolbar().actions()) {
        if (action->objectName() == QLatin1String(key))
            return qobject_cast<QToolButton*>(main.MainToolbar().widgetForAction(action));
    }
    return nullptr;
}

// The face a toolbar button shows.
QImage Face(QToolButton& button) {
    return button.icon().pixmap(button.iconSize()).toImage();
}

// Presses the toolbar button `key` with the mouse, in its middle.
void Press(MainFrmView& main, const char* key) {
    QToolButton* button = nullptr;
    ASSERT_TRUE(Until([&] {
        button = ToolButton(main, key);
        return button != nullptr && button->isVisible() && button->isEnabled();
    })) << key;
    QTest::mouseClick(button, Qt::LeftButton);
}

// The top view of the main window's stack; what the walk reads of a list or a record.
qcliStack* Top(MainFrmView& main) {
    return qlcModule::StackTop(main.Logic().Stack());
}

// Back one view with the toolbar's BACK, once the view below is on top.
void Back(MainFrmView& main) {
    const qint32 level = qlcModule::StackLevel(main.Logic().Stack());
    ASSERT_NO_FATAL_FAILURE(Press(main, "BACK"));
    ASSERT_TRUE(Until([&] { return qlcModule::StackLevel(main.Logic().Stack()) < level; }))
        << level << " top " << Top(main)->Action << " "
        << main.Pane().url().toString().toStdString() << " "
        << KxRtxOle::Utility::LastErrorText().toStdString();
}

QString Panel(MainFrmView& main, int number) {
    const auto* label = main.findChild<QLabel*>(QStringLiteral("Panel%1").arg(number));
    return label != nullptr ? label->text() : QString();
}

// The browse rows on the screen, their list filled.
bool RowsShown(MainFrmView& main) {
    qcliStack* top = Top(main);
    return MainWindowParts::Of(main).BrowseList().Rows().isVisible() && top != nullptr &&
           (top->Action == ActionNo::Browse || top->Action == ActionNo::BrowseInternal) &&
           top->Browse().KeyList.Count() > 0;
}

// Where a reader clicks on row `item` of the list on the screen: its check box or its text.
QPoint RowBox(MainFrmView& main, qint32 item) {
    qlcBrowse& list = Top(main)->Browse();
    const cBrowseKey& key = **list.KeyList.Item(item);
    return {list.CheckRectLeft() + 8, key.TopRow * list.CharHeight + 8};
}
QPoint RowText(MainFrmView& main, qint32 item) {
    qlcBrowse& list = Top(main)->Browse();
    const cBrowseKey& key = **list.KeyList.Item(item);
    return {list.RowLeftMargin + 10, key.TopRow * list.CharHeight + 4};
}
QString RowLine(MainFrmView& main, qint32 item) {
    qlcBrowse& list = Top(main)->Browse();
    return item >= 1 && item <= list.KeyList.Count() ? (*list.KeyList.Item(item))->TextAt(1)
                                                     : QString();
}
void ClickRow(MainFrmView& main, const QPoint& at) {
    RowPicView& rows = MainWindowParts::Of(main).BrowseList().Rows();
    MoveMouse(&rows, at);
    QTest::mouseClick(&rows, Qt::LeftButton, Qt::NoModifier, at);
}

// The record view shows its page: the pane holds the record set's page, parsed.
bool RecordShown(MainFrmView& main) {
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
QWidget& PagePicture(MainFrmView& main) {
    return main.Pane().focusProxy() != nullptr ? *main.Pane().focusProxy() : main.Pane();
}

QString BoxText(QWidget& box) {
    if (auto* message = qobject_cast<QMessageBox*>(&box))
        return message->text();
    const auto* label = box.findChild<QLabel*>();
    return label != nullptr ? label->text() : QString();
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

// Presses the box's button of role `role` (or its only one) with the mouse.
void PressBoxButton(QWidget& box, QDialogButtonBox::ButtonRole role) {
    auto* buttons = box.findChild<QDialogButtonBox*>();
    ASSERT_NE(buttons, nullptr);
    for (QAbstractButton* button : buttons->buttons()) {
        if (buttons->buttonRole(button) == role || buttons->buttons().size() == 1) {
            QTest::mouseClick(button, Qt::LeftButton);
            return;
        }
    }
    ADD_FAILURE() << "no button of role " << role;
}

// A reader at the demo of `run`, from the login to the exit, by clicks and keys only; each step
// checks what the reader sees and leaves its picture with `log`.
void Walk(const DemoRun& run, WalkLog& log) {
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
    ASSERT_NE(ToolButton(main, "QUERY"), nullptr);
    const QImage italianSearch = Face(*ToolButton(main, "QUERY"));
    EXPECT_FALSE(italianSearch.isNull());
    log.Shot(frame, "home");

    // The search page from the first page's link; the program fills its field lists.
    ClickInPage(main, QStringLiteral("a[href=\"DVQ:QUERY=SIMPLE\"]"));
    ASSERT_TRUE(Shows(main, QStringLiteral("pages/it/query.htm")))
        << main.Pane().url().toString().toStdString() << " busy " << main.Pane().Busy();
    ASSERT_TRUE(Until([&] {
        return PageValue(main, "document.getElementsByName('FD02')[0].options.length").toInt() == 7;
    }));
    EXPECT_EQ(PageValue(main, "document.getElementsByName('FD01')[0].value").toString(), "TITOLO");
    EXPECT_EQ(PageValue(main, "document.getElementsByName('FD02')[0].value").toString(), "AUTORE");
    log.Shot(frame, "query");

    // A title word and an author, typed into their fields.
    ASSERT_NO_FATAL_FAILURE(TypeInto(main, "FV01", QStringLiteral("in")));
    ASSERT_NO_FATAL_FAILURE(TypeInto(main, "FV02", QStringLiteral("Calvino")));
    log.Shot(frame, "query-filled");

    // The search: the toolbar's Cerca runs it, and the list of its hits comes up.
    PaintClock paint;
    paint.Start(MainWindowParts::Of(main).BrowseList().Rows());
    ASSERT_NO_FATAL_FAILURE(Press(main, "QUERY"));
    ASSERT_TRUE(Until([&] { return RowsShown(main) && paint.Painted() >= 0; }))
        << KxRtxOle::Utility::LastErrorText().toStdString();
    log.Time("query", paint.Painted());
    const qint32 hits = Top(main)->Browse().Keys;
    EXPECT_GE(hits, 2);
    EXPECT_EQ(Panel(main, 2), QStringLiteral("Voci: %1 - Selezionate: 0").arg(hits));
    // The list shows the title keys of the list's numbers, which are the hits' record numbers:
    // the rows are not the hits' titles, their records are.
    log.Shot(frame, "hits");

    // Back to the search page, which comes back filled, and the same search twice more: the
    // search's time is the median of three.
    for (int again = 0; again < 2; ++again) {
        ASSERT_NO_FATAL_FAILURE(Back(main));
        ASSERT_TRUE(Shows(main, QStringLiteral("pages/it/query.htm")));
        ASSERT_TRUE(Until([&] {
            return PageValue(main, "document.getElementsByName('FV02')[0].value").toString() ==
                   u"Calvino";
        }));
        paint.Start(MainWindowParts::Of(main).BrowseList().Rows());
        ASSERT_NO_FATAL_FAILURE(Press(main, "QUERY"));
        ASSERT_TRUE(Until([&] { return RowsShown(main) && paint.Painted() >= 0; }));
        log.Time("query", paint.Painted());
        EXPECT_EQ(Top(main)->Browse().Keys, hits);
    }

    // The first hit's record, from a click on its row.
    paint.Start(PagePicture(main), &main.Pane());
    ClickRow(main, RowText(main, 1));
    ASSERT_TRUE(RecordShown(main)) << KxRtxOle::Utility::LastErrorText().toStdString();
    ASSERT_TRUE(Until([&] { return paint.Painted() >= 0; }));
    log.Time("record", paint.Painted());
    log.Time("record loaded", paint.Loaded());
    qlcRecord* record = &Top(main)->Record();
    EXPECT_EQ(Panel(main, 2), QStringLiteral("Notizia 1 di %1").arg(record->Records));
    const QString firstPage = PageText(main);
    EXPECT_TRUE(firstPage.contains(QStringLiteral("Calvino"))) << firstPage.toStdString();
    // The reader's format: the areas as labelled rows, no coded data.
    EXPECT_TRUE(firstPage.contains(QStringLiteral("Titolo e responsabilità")))
        << firstPage.toStdString();
    EXPECT_TRUE(firstPage.contains(QStringLiteral("Pubblicazione"))) << firstPage.toStdString();
    for (const char* coded :
         {"Livello bibliografico", "Livello gerarchico", "Dati generali di elaborazione",
          "Codice di responsabilità", "Fonte della notizia"})
        EXPECT_FALSE(firstPage.contains(QString::fromUtf8(coded))) << coded;
    // A record without images offers no link to them.
    const QString imagesLink =
        QStringLiteral("document.querySelector('a[href=\"DVQ:IMAGELIST=0\"]') !== null");
    EXPECT_FALSE(PageValue(main, imagesLink).toBool());
    EXPECT_FALSE(firstPage.contains(QStringLiteral("Immagini"))) << firstPage.toStdString();
    log.Shot(frame, "record");

    // The next record, from the toolbar.
    const qint32 firstRecord = record->RecordNum;
    paint.Start(PagePicture(main), &main.Pane());
    ASSERT_NO_FATAL_FAILURE(Press(main, "NEXTREC"));
    ASSERT_TRUE(Until([&] { return record->RecordNum != firstRecord; }));
    ASSERT_TRUE(RecordShown(main));
    if (Until([&] { return paint.Painted() >= 0; }, 5000)) {
        log.Time("record", paint.Painted());
        log.Time("record loaded", paint.Loaded());
    }
    EXPECT_EQ(Panel(main, 2), QStringLiteral("Notizia 2 di %1").arg(record->Records));
    EXPECT_NE(PageText(main), firstPage);
    log.Shot(frame, "next-record");
    // Back and forth once more, for the record's time.
    for (const char* key : {"PREVREC", "NEXTREC"}) {
        const qint32 was = record->RecordNum;
        paint.Start(PagePicture(main), &main.Pane());
        ASSERT_NO_FATAL_FAILURE(Press(main, key));
        ASSERT_TRUE(Until([&] { return record->RecordNum != was; }));
        ASSERT_TRUE(RecordShown(main));
        if (Until([&] { return paint.Painted() >= 0; }, 5000)) {
            log.Time("record", paint.Painted());
            log.Time("record loaded", paint.Loaded());
        }
    }
    EXPECT_EQ(Panel(main, 2), QStringLiteral("Notizia 2 di %1").arg(record->Records));

    // The author's link: the list of the author's records, in a view above this one; its first
    // record opens from the list; and back twice.
    const qint32 level = qlcModule::StackLevel(main.Logic().Stack());
    const QString recordPage = record->RecordFile;
    const QString author =
        PageValue(main, QStringLiteral("(function(){for(const a of document.links)"
                                       "if(a.textContent.indexOf('Calvino')>=0)"
                                       "return a.getAttribute('href');return '';})()"))
            .toString();
    ASSERT_TRUE(author.startsWith(QStringLiteral("DVQ:LINK="))) << author.toStdString();
    ClickInPage(main, QStringLiteral("a[href=\"%1\"]").arg(author));
    ASSERT_TRUE(Until([&] { return qlcModule::StackLevel(main.Logic().Stack()) > level; }))
        << KxRtxOle::Utility::LastErrorText().toStdString();
    ASSERT_TRUE(Until([&] { return RowsShown(main); }));
    EXPECT_GE(Top(main)->Browse().Keys, 2);
    log.Shot(frame, "author-records");
    ClickRow(main, RowText(main, 1));
    ASSERT_TRUE(RecordShown(main));
    EXPECT_NE(Top(main)->Record().RecordFile, recordPage);
    EXPECT_TRUE(Until([&] { return PageText(main).contains(QStringLiteral("Calvino")); }));
    log.Shot(frame, "linked-record");
    ASSERT_NO_FATAL_FAILURE(Back(main));
    ASSERT_TRUE(Until([&] { return RowsShown(main); }));
    ASSERT_NO_FATAL_FAILURE(Back(main));
    ASSERT_TRUE(RecordShown(main));
    record = &Top(main)->Record();
    EXPECT_EQ(Panel(main, 2), QStringLiteral("Notizia 2 di %1").arg(record->Records));
    log.Shot(frame, "back-to-record");

    // The complete format, for librarians, one FORMAT press away: chosen in the format chooser
    // with its digit, it shows every field, the coded ones too.
    BoxAnswers boxes;
    QString chooserTitle;
    boxes.Then([&](QWidget& chooser) {
        chooserTitle = chooser.objectName();
        log.Shot(frame, "format-chooser");
        QTest::keyClick(&chooser, Qt::Key_2);
    });
    ASSERT_NO_FATAL_FAILURE(Press(main, "FORMAT"));
    ASSERT_TRUE(Until([&] { return boxes.Done() && record->Format == 2; }));
    EXPECT_EQ(chooserTitle, QStringLiteral("FormatFrm"));
    ASSERT_TRUE(RecordShown(main));
    ASSERT_TRUE(Until([&] {
        return PageText(main).contains(QStringLiteral("Livello gerarchico"));
    })) << PageText(main).toStdString();
    log.Shot(frame, "complete-format");

    // Selected: a click on the status bar's box.
    auto* box = main.findChild<QLabel*>(QStringLiteral("Panel3"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->property("picture").toInt(), MainFrmPort::kPictureUnchecked);
    QTest::mouseClick(box, Qt::LeftButton);
    ASSERT_TRUE(Until([&] { return record->Checked(); }));
    EXPECT_EQ(box->property("picture").toInt(), MainFrmPort::kPictureChecked);
    log.Shot(frame, "selected");

    // The availability of the record's copies beside it.
    ASSERT_NO_FATAL_FAILURE(Press(main, "OWNED"));
    const QString copies = QStringLiteral(
        "(function(){var f=window.frames['LOAN'];"
        "return f&&f.document&&f.document.body?f.document.body.innerText:'';})()");
    ASSERT_TRUE(Until([&] {
        return record->LoanVisible &&
               PageValue(main, copies).toString().contains(QStringLiteral("Inv."));
    })) << PageValue(main, copies).toString().toStdString();
    const QString availability = PageValue(main, copies).toString();
    EXPECT_TRUE(availability.contains(QStringLiteral("Disponibile")) ||
                availability.contains(QStringLiteral("In prestito")) ||
                availability.contains(QStringLiteral("Solo consultazione")))
        << availability.toStdString();
    log.Shot(frame, "availability");
    // A loan request on the first copy that can be lent, from its link: the server's answer in
    // a box, then the availability again.
    QString loanAnswer;
    boxes.Then([&](QWidget& shown) {
        loanAnswer = BoxText(shown);
        log.Shot(frame, "loan-answer");
        PressBoxButton(shown, QDialogButtonBox::AcceptRole);
    });
    ASSERT_NO_FATAL_FAILURE(ClickInFrame(main, "LOAN", QStringLiteral("a[href^=\"DVQ:LOANIC=\"]")));
    ASSERT_TRUE(Until([&] { return boxes.Done() && !loanAnswer.isEmpty(); }))
        << KxRtxOle::Utility::LastErrorText().toStdString();
    EXPECT_TRUE(
        loanAnswer.startsWith(QStringLiteral("Richiesta di prestito registrata per la copia")))
        << loanAnswer.toStdString();
    ASSERT_TRUE(Until([&] {
        return record->LoanVisible &&
               PageValue(main, copies).toString().contains(QStringLiteral("Inv."));
    }));
    // Hidden again.
    ASSERT_NO_FATAL_FAILURE(Press(main, "OWNED"));
    ASSERT_TRUE(Until([&] { return !record->LoanVisible; }));

    // The first page again, from the record's HOME.
    ASSERT_NO_FATAL_FAILURE(Press(main, "CLOSEALL"));
    ASSERT_TRUE(Shows(main, QStringLiteral("pages/it/home.htm")))
        << main.Pane().url().toString().toStdString();

    // A search in another script: typed, run from the page's search button, then again after
    // BACK with Enter in the field. The field gives back what was typed, and the search finds
    // the same.
    // A search of one hit shows its record at once.
    const auto searchEnded = [&] {
        return Until([&] {
            if (Top(main)->Action == ActionNo::Record)
                return RecordShown(main);
            if (Top(main)->Action == ActionNo::BrowseInternal)
                return RowsShown(main);
            return main.Pane().url().toLocalFile().endsWith(
                       QStringLiteral("pages/it/qryres.htm")) &&
                   !main.Pane().Busy() &&
                   PageText(main).contains(QStringLiteral("Notizie trovate"));
        });
    };
    const auto searchHits = [&] {
        if (Top(main)->Action == ActionNo::Record)
            return 1;
        return Top(main)->Action == ActionNo::BrowseInternal ? Top(main)->Browse().Keys : 0;
    };
    ClickInPage(main, QStringLiteral("a[href=\"DVQ:QUERY=SIMPLE\"]"));
    ASSERT_TRUE(Shows(main, QStringLiteral("pages/it/query.htm")));
    ASSERT_TRUE(Until([&] {
        return PageValue(main, "document.getElementsByName('FD02')[0].options.length").toInt() == 7;
    }));
    const qint32 searchLevel = qlcModule::StackLevel(main.Logic().Stack());
    const QString russian = QStringLiteral("Достоевский");
    ASSERT_NO_FATAL_FAILURE(TypeInto(main, "FV02", russian));
    log.Shot(frame, "nonlatin-typed");
    ClickInPage(main, QStringLiteral(".search-button"));
    ASSERT_TRUE(searchEnded()) << KxRtxOle::Utility::LastErrorText().toStdString();
    const qint32 russianHits = searchHits();
    if (russianHits == 0) {
        EXPECT_TRUE(Until([&] { return PageText(main).contains(russian); }))
            << PageText(main).toStdString();
    }
    log.Shot(frame, "nonlatin-searched");
    // BACK, down to the search page (a hit's record may lie over its list).
    while (qlcModule::StackLevel(main.Logic().Stack()) > searchLevel) {
        ASSERT_NO_FATAL_FAILURE(Back(main));
    }
    ASSERT_TRUE(Shows(main, QStringLiteral("pages/it/query.htm")));
    ASSERT_TRUE(Until([&] {
        return PageValue(main, "document.getElementsByName('FV02')[0].value").toString() == russian;
    })) << PageValue(main, "document.getElementsByName('FV02')[0].value").toString().toStdString();
    EXPECT_EQ(qlcModule::StackLevel(main.Logic().Stack()), searchLevel);
    ClickInPage(main, QStringLiteral("input[name=FV02]"));
    ASSERT_TRUE(Until([&] {
        return PageValue(main, QStringLiteral("document.activeElement.name")).toString() == u"FV02";
    }));
    QTest::keyClick(main.Pane().focusProxy() != nullptr ? main.Pane().focusProxy() : &main.Pane(),
                    Qt::Key_Return);
    ASSERT_TRUE(searchEnded()) << KxRtxOle::Utility::LastErrorText().toStdString();
    EXPECT_EQ(searchHits(), russianHits);
    if (russianHits == 0) {
        EXPECT_TRUE(Until([&] { return PageText(main).contains(russian); }));
    }
    log.Shot(frame, "nonlatin-searched-again");

    // The subject search: the field's browse button opens the subjects, two keys checked come
    // back into the field by CAPTURE, and the search finds their records.
    while (qlcModule::StackLevel(main.Logic().Stack()) > searchLevel) {
        ASSERT_NO_FATAL_FAILURE(Back(main));
    }
    ASSERT_NO_FATAL_FAILURE(Press(main, "CLOSEALL"));
    ASSERT_TRUE(Shows(main, QStringLiteral("pages/it/home.htm")));
    ClickInPage(main, QStringLiteral("a[href=\"DVQ:QUERY=SUBJECT\"]"));
    ASSERT_TRUE(Shows(main, QStringLiteral("pages/it/subject.htm")));
    ASSERT_TRUE(Until([&] {
        return PageValue(main, "document.getElementsByName('FD01')[0].value").toString() ==
                   u"SOGGETTO" &&
               PageValue(main, "document.querySelector('.kxcombo-browse').src.slice(0, 15)")
                       .toString() == u"data:image/png;";
    }));
    const qint32 subjectLevel = qlcModule::StackLevel(main.Logic().Stack());
    ClickInPage(main, QStringLiteral(".kxcombo-browse"));
    ASSERT_TRUE(Until([&] {
        return Top(main)->Action == ActionNo::Browse && RowsShown(main) &&
               Top(main)->Browse().KeyList.Count() > 5;
    })) << KxRtxOle::Utility::LastErrorText().toStdString();
    ClickRow(main, RowBox(main, 2));
    ClickRow(main, RowBox(main, 3));
    ASSERT_EQ(Top(main)->Browse().SelectedItems, 2);
    log.Shot(frame, "subjects-checked");
    ASSERT_NO_FATAL_FAILURE(Press(main, "CAPTURE"));
    ASSERT_TRUE(Shows(main, QStringLiteral("pages/it/subject.htm")));
    QString captured;
    ASSERT_TRUE(Until([&] {
        captured = PageValue(main, "document.getElementById('KXCB01').Text").toString();
        return captured.contains(QStringLiteral(" || "));
    }));
    log.Shot(frame, "subjects-captured");
    ClickInPage(main, QStringLiteral(".search-button"));
    ASSERT_TRUE(Until([&] { return RowsShown(main); }))
        << KxRtxOle::Utility::LastErrorText().toStdString();
    {
        qint32 at = subjectLevel;
        const qcliStack* search = qlcModule::StackGet(main.Logic().Stack(), at);
        ASSERT_NE(search, nullptr);
        QFile kept(search->QueryBackFile);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        QueryBackFileData ran;
        ASSERT_FALSE(QueryBackFile::Parse(kept.readAll(), ran));
        ASSERT_GE(ran.Records.size(), 3u);
        EXPECT_EQ(KxRtxOle::Utility::TextToNul(ran.Records[1].Value) + QStringLiteral(" || ") +
                      KxRtxOle::Utility::TextToNul(ran.Records[2].Value),
                  captured);
        EXPECT_EQ(ran.HitCount, Top(main)->Browse().Keys);
    }
    log.Shot(frame, "subjects-searched");

    // BACK to the search page: the captured keys come back into the field.
    ASSERT_NO_FATAL_FAILURE(Back(main));
    ASSERT_TRUE(Shows(main, QStringLiteral("pages/it/subject.htm")));
    ASSERT_TRUE(Until([&] {
        return !main.Logic().QueryRestorePending &&
               PageValue(main, "document.getElementById('KXCB01').Text").toString() == captured;
    })) << PageValue(main, "document.getElementById('KXCB01').Text").toString().toStdString();
    log.Shot(frame, "subjects-back");

    // A subject from the field's menu is the whole subject: "Roma" finds the records on Rome
    // (its subdivisions too), not every "Romanzo".
    ClickInPage(main, QStringLiteral(".kxcombo-drop"));
    ASSERT_TRUE(Until(
        [&] { return PageValue(main, "!!document.querySelector('.kxcombo-menu')").toBool(); }));
    ClickInPage(main, QStringLiteral(".kxcombo-item[data-index=\"3\"]"));
    ASSERT_TRUE(Until([&] {
        return PageValue(main, "document.getElementById('KXCB01').Text").toString() == u"Roma";
    }));
    ClickInPage(main, QStringLiteral(".search-button"));
    ASSERT_TRUE(Until([&] { return RowsShown(main); }))
        << KxRtxOle::Utility::LastErrorText().toStdString();
    EXPECT_EQ(Top(main)->Browse().Keys, 3);
    log.Shot(frame, "subject-chosen-whole");

    // The first page's tips pane, and its toolbar's HELP: the help page. (The first page from
    // a hit's record and its HOME.)
    ClickRow(main, RowText(main, 1));
    ASSERT_TRUE(RecordShown(main)) << KxRtxOle::Utility::LastErrorText().toStdString();
    ASSERT_NO_FATAL_FAILURE(Press(main, "CLOSEALL"));
    ASSERT_TRUE(Shows(main, QStringLiteral("pages/it/home.htm")));
    ASSERT_TRUE(Until([&] {
        return main.Tips().isVisible() && main.Tips().width() >= main.width() / 5 &&
               main.Tips().url().toLocalFile().endsWith(QStringLiteral("pages/it/tips.htm"));
    }));
    QToolButton* tipsHelp = nullptr;
    for (QAction* action : main.TipsToolbar().actions()) {
        if (action->objectName() == u"HELP")
            tipsHelp = qobject_cast<QToolButton*>(main.TipsToolbar().widgetForAction(action));
    }
    ASSERT_NE(tipsHelp, nullptr);
    log.Shot(frame, "tips");
    QTest::mouseClick(tipsHelp, Qt::LeftButton);
    ASSERT_TRUE(Shows(main, QStringLiteral("pages/it/help.htm")))
        << KxRtxOle::Utility::LastErrorText().toStdString();
    log.Shot(frame, "tips-help");
    ASSERT_NO_FATAL_FAILURE(Press(main, "CLOSEALL"));
    ASSERT_TRUE(Shows(main, QStringLiteral("pages/it/home.htm")));

    // The titles, whole, from a key typed into the list's box: the leading article does not
    // file, so "I promessi sposi" stands under P. A few pages down and up again.
    ClickInPage(main, QStringLiteral("a[href=\"DVQ:BROWSE=WHOLETITLES\"]"));
    ASSERT_TRUE(Until([&] { return RowsShown(main); }));
    QLineEdit* keyBox = &MainWindowParts::Of(main).BrowseList().InputBox().Edit();
    ASSERT_TRUE(Until([&] { return keyBox->isVisible(); }));
    // The keys go to the window, through the program's input filter, as a keyboard's do.
    QWindow* window = main.window()->windowHandle();
    QTest::mouseClick(keyBox, Qt::LeftButton);
    // The window's own focus: a display without a window manager never makes it the active one.
    ASSERT_TRUE(Until([&] { return main.window()->focusWidget() == keyBox; }))
        << (main.window()->focusWidget() != nullptr
                ? main.window()->focusWidget()->metaObject()->className()
                : "no focus");
    for (const char key : {'p', 'r', 'x'})
        QTest::keyClick(window, key);
    EXPECT_EQ(keyBox->text(), QStringLiteral("prx"));
    QTest::keyClick(window, Qt::Key_Backspace);
    for (const char key : {'o', 'm', 'e', 's', 's', 'i'})
        QTest::keyClick(window, key);
    EXPECT_EQ(keyBox->text(), QStringLiteral("promessi"));
    QTest::keyClick(window, Qt::Key_Return);
    ASSERT_TRUE(Until([&] {
        qlcBrowse& list = Top(main)->Browse();
        return list.CurrRow > 0 &&
               RowLine(main, list.CurrRow).startsWith(QStringLiteral("I promessi sposi"));
    })) << RowLine(main, Top(main)->Browse().CurrRow).toStdString();
    log.Shot(frame, "titles-from-key");
    // The title's one record, which has images: its page links to them. Back to the titles.
    ClickRow(main, RowText(main, Top(main)->Browse().CurrRow));
    ASSERT_TRUE(RecordShown(main)) << KxRtxOle::Utility::LastErrorText().toStdString();
    ASSERT_TRUE(Until([&] { return PageValue(main, imagesLink).toBool(); }))
        << PageText(main).toStdString();
    EXPECT_TRUE(PageText(main).contains(QStringLiteral("Immagini")));
    log.Shot(frame, "record-with-images");
    ASSERT_NO_FATAL_FAILURE(Back(main));
    ASSERT_TRUE(Until([&] {
        qlcBrowse& list = Top(main)->Browse();
        return RowsShown(main) && list.CurrRow > 0 &&
               RowLine(main, list.CurrRow).startsWith(QStringLiteral("I promessi sposi"));
    }));
    RowPicView& rows = MainWindowParts::Of(main).BrowseList().Rows();
    rows.setFocus();
    const auto keyAt = [&](qint32 item) {
        const qlcBrowse& list = Top(main)->Browse();
        return item >= 1 && item <= list.KeyList.Count() ? (*list.KeyList.Item(item))->KeyNo : 0;
    };
    for (const Qt::Key key : {Qt::Key_PageDown, Qt::Key_PageDown, Qt::Key_PageDown, Qt::Key_PageUp,
                              Qt::Key_PageUp, Qt::Key_PageUp}) {
        const QString top = RowLine(main, 1);
        const qint32 last = keyAt(Top(main)->Browse().KeyList.Count());
        // Titles under P lie near the list's end: a page down there moves no further.
        const bool edge =
            key == Qt::Key_PageDown ? Top(main)->Browse().IsBottom : Top(main)->Browse().IsTop;
        paint.Start(rows);
        QTest::keyClick(window, key);
        if (Until([&] { return paint.Painted() >= 0; }, 2000))
            log.Time("browse page", paint.Painted());
        if (!edge) {
            EXPECT_NE(RowLine(main, 1), top);
            // One page a key: the last key of the page before is the first of the new one.
            if (key == Qt::Key_PageDown) {
                EXPECT_EQ(keyAt(1), last);
            }
        }
    }

    // Two keys checked.
    ClickRow(main, RowBox(main, 2));
    ClickRow(main, RowBox(main, 3));
    const qint32 titles = Top(main)->Browse().Keys;
    EXPECT_EQ(Panel(main, 2), QStringLiteral("Voci: %1 - Selezionate: 2").arg(titles));
    log.Shot(frame, "titles-checked");
    // Their records together, from the toolbar's OR: the list of both titles' records comes up
    // above the titles, and BACK returns to them.
    const qint32 titlesLevel = qlcModule::StackLevel(main.Logic().Stack());
    ASSERT_NO_FATAL_FAILURE(Press(main, "OR"));
    ASSERT_TRUE(Until([&] {
        return qlcModule::StackLevel(main.Logic().Stack()) > titlesLevel && RowsShown(main);
    })) << KxRtxOle::Utility::LastErrorText().toStdString();
    const qint32 together = Top(main)->Browse().Keys;
    EXPECT_GE(together, 2);
    EXPECT_EQ(Panel(main, 2), QStringLiteral("Voci: %1 - Selezionate: 0").arg(together));
    log.Shot(frame, "titles-records");
    ASSERT_NO_FATAL_FAILURE(Back(main));
    ASSERT_TRUE(Until([&] {
        return qlcModule::StackLevel(main.Logic().Stack()) == titlesLevel && RowsShown(main);
    }));
    EXPECT_EQ(Top(main)->Browse().Keys, titles);
    // English, from the first page: the confirmation, then pages and buttons in English.
    ASSERT_NO_FATAL_FAILURE(Back(main));
    ASSERT_TRUE(Shows(main, QStringLiteral("pages/it/home.htm")))
        << main.Pane().url().toString().toStdString();
    QString confirmation;
    boxes.Then([&](QWidget& shown) {
        confirmation = BoxText(shown);
        log.Shot(frame, "language-set");
        PressBoxButton(shown, QDialogButtonBox::AcceptRole);
    });
    ClickInPage(main, QStringLiteral("a[href=\"DVQ:LANG=EN\"]"));
    ASSERT_TRUE(Until([&] { return boxes.Done() && !confirmation.isEmpty(); }));
    EXPECT_EQ(confirmation, QStringLiteral("Language set: EN"));
    // The first page again, in English.
    ASSERT_TRUE(Shows(main, QStringLiteral("pages/en/home.htm")));
    ClickInPage(main, QStringLiteral("a[href=\"DVQ:QUERY=SIMPLE\"]"));
    ASSERT_TRUE(Shows(main, QStringLiteral("pages/en/query.htm")));
    EXPECT_EQ(main.Pane().Title(), QStringLiteral("Search"));
    ASSERT_TRUE(Until([&] {
        return PageValue(main, "document.getElementsByName('FD02')[0].options.length").toInt() == 7;
    }));
    EXPECT_EQ(PageValue(main, "document.getElementsByName('FD02')[0].options[1].text").toString(),
              "Author");
    log.Shot(frame, "english-search");

    // Left alone past the reader's idle limit: the first page again, for the next reader in the
    // session's own language. The idle check ticks every minute; here every 100 ms.
    main.IdleTimer().setInterval(100);
    ASSERT_TRUE(Until([&] {
        return main.Pane().url().toLocalFile().endsWith(QStringLiteral("pages/it/home.htm"));
    }));
    main.IdleTimer().setInterval(MainFrm::kIdleTimerMs);
    ASSERT_TRUE(Shows(main, QStringLiteral("pages/it/home.htm")));
    EXPECT_EQ(program.Registry().User().LanguageCode, QStringLiteral("IT"));
    // The menu's large buttons carry their captions: "Cerca" again.
    ASSERT_NE(ToolButton(main, "QUERY"), nullptr);
    EXPECT_EQ(Face(*ToolButton(main, "QUERY")), italianSearch);
    log.Shot(frame, "idle-home");

    // Leaving: Quit asks for the exit password; a wrong one is refused with a message, the right
    // one ends the program.
    ClickInPage(main, QStringLiteral("a[href=\"DVQ:QUERY=SIMPLE\"]"));
    ASSERT_TRUE(Shows(main, QStringLiteral("pages/it/query.htm")));
    QString refusal;
    const auto typePassword = [&](const QString& password, const char* step) {
        return [&, password, step](QWidget& asked) {
            QLineEdit* entry = asked.findChild<QLineEdit*>();
            ASSERT_NE(entry, nullptr);
            entry->setFocus();
            QTest::keyClicks(entry, password);
            log.Shot(frame, step);
            PressBoxButton(asked, QDialogButtonBox::AcceptRole);
        };
    };
    boxes.Then(typePassword(QStringLiteral("sbagliata"), "exit-wrong-password"));
    boxes.Then([&](QWidget& shown) {
        refusal = BoxText(shown);
        log.Shot(frame, "exit-refused");
        PressBoxButton(shown, QDialogButtonBox::AcceptRole);
    });
    ASSERT_NO_FATAL_FAILURE(Press(main, "QUIT"));
    ASSERT_TRUE(Until([&] { return boxes.Done() && !refusal.isEmpty(); }));
    EXPECT_FALSE(refusal.isEmpty());
    EXPECT_TRUE(program.Registry().LoggedOn());
    EXPECT_TRUE(frame.isVisible());
    boxes.Then(typePassword(QStringLiteral("esci"), "exit-right-password"));
    ASSERT_NO_FATAL_FAILURE(Press(main, "QUIT"));
    ASSERT_TRUE(Until([&] { return boxes.Done() && !program.Registry().LoggedOn(); }));
    EXPECT_FALSE(frame.isVisible());

    log.Print({{"query", 300}, {"record", 150}, {"record loaded", 150}, {"browse page", 16}});
    std::printf("Walk: %lld ms\n", static_cast<long long>(clock.elapsed()));
    KxRtxOle::Utility::SetMessageBoxHandler({});
}

}  // namespace

// The walk over the demo's own files.
TEST(DemoWalkGuiTest, AReaderWalksThroughTheDemo) {
    if (!QFile::exists(QStringLiteral(QR_DEMO_CATALOG_DIR "/DEMOREC.DBI")))
        GTEST_SKIP() << "no demo catalogue";
    DemoRun run;
    ASSERT_TRUE(run.ready);
    WalkLog log(WalkFolder());
    Walk(run, log);
}

// The same walk at a workstation of a remote site: the catalogue, the searches, the pages and
// the record templates all come from the retrieval server, started here over the demo's files.
TEST(DemoWalkGuiTest, AReaderWalksThroughARemoteCatalogue) {
    if (!QFile::exists(QStringLiteral(QR_DEMO_CATALOG_DIR "/DEMOREC.DBI")))
        GTEST_SKIP() << "no demo catalogue";
    QTemporaryDir serverDir;
    QDir data(QStringLiteral(QR_DEMO_CATALOG_DIR));
    data.cdUp();
    data.cdUp();
    KxRtxOle::IniStore serverIni(serverDir.filePath(QStringLiteral("server.ini")));
    ASSERT_FALSE(serverIni.SetValue(
        QStringLiteral("QREGISTRY"), QStringLiteral("File"),
        QStringLiteral("lettore,lettore<@>" QR_SOURCE_DIR "/demo/registry/registry.json")));
    ASSERT_FALSE(
        serverIni.SetValue(QStringLiteral("QREGISTRY"), QStringLiteral("DataDir"), data.path()));
    QrServeProcess server;
    QString error;
    ASSERT_TRUE(
        server.Start({QStringLiteral("--ini"), serverDir.filePath(QStringLiteral("server.ini")),
                      QStringLiteral("--files"), QStringLiteral(QR_SOURCE_DIR "/demo/registry")},
                     error))
        << error.toStdString();
    DemoRun run(server.Port());
    ASSERT_TRUE(run.ready);
    WalkLog log(WalkFolder() + QStringLiteral("-remote"));
    Walk(run, log);
    // Every request the walk made was answered.
    const QString serverLog = QString::fromUtf8(server.ErrorOutput());
    EXPECT_FALSE(serverLog.contains(QStringLiteral("failed"))) << serverLog.toStdString();
    EXPECT_TRUE(serverLog.contains(QStringLiteral("connected"))) << serverLog.toStdString();
}
