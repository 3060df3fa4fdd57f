// Reader after reader at a public terminal whose display has no window manager, with the X
// server's keys and mouse only: however one reader's session ends (the idle limit that ends it,
// the exit by QUIT or by a step back from the first page, the first page at the idle limit, even
// while the reader's export still prints), the next reader logs on or arrives to find nothing of
// the last one, not even the word the page find looked for; the screen lock covers the whole
// screen; and one program serves reader after reader, with their clicks and drags, its memory,
// its open files and its windows bounded.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QDirIterator>
#include <QGuiApplication>
#include <QPainter>
#include <QPointer>
#include <QScopedValueRollback>
#include <QScreen>

#include "KeyboardLogon.h"
#include "KeyboardWalk.h"
#include "ReaderKeys.h"
#include "client/output/views/ExportPortView.h"
#include "client/startup/qlcGlobals.h"
#include "client/startup/views/LoginFormView.h"

namespace {

// The reader's profile of the run's registry as `edit` leaves it.
bool ReaderProfileEdited(const DemoRun& run, const std::function<void(QJsonObject&)>& edit) {
    return RegistryEdited(run, [&edit](QJsonObject& root) {
        QJsonArray profiles = root.value(QStringLiteral("Profiles")).toArray();
        for (auto&& entry : profiles) {
            QJsonObject profile = entry.toObject();
            if (profile.value(QStringLiteral("Name")).toString() != u"LETTORE")
                continue;
            edit(profile);
            entry = profile;
        }
        root.insert(QStringLiteral("Profiles"), profiles);
    });
}

// From the first page, the simple search for `author` as the reader makes it: the link, the
// author's field clicked and typed into, the toolbar's search button; up to the list.
void TurnSearch(MainFrmView& main, XServerInput& x, const QString& author) {
    ASSERT_NO_FATAL_FAILURE(
        ClickInPageThroughX(main, x, QStringLiteral("a[href=\"DVQ:QUERY=SIMPLE\"]")));
    ASSERT_TRUE(Shows(main, QStringLiteral("pages/it/query.htm")));
    ASSERT_TRUE(Until([&] {
        return PageValue(main, "document.getElementsByName('FD02')[0].options.length").toInt() == 7;
    }));
    ASSERT_NO_FATAL_FAILURE(ClickInPageThroughX(main, x, QStringLiteral("input[name=FV02]")));
    ASSERT_TRUE(Until([&] {
        return PageValue(main, QStringLiteral("document.activeElement.name")).toString() == u"FV02";
    })) << KeyboardAt(main);
    ASSERT_TRUE(x.Type(author));
    ASSERT_TRUE(Until([&] { return PageField(main, "FV02") == author; }))
        << PageField(main, "FV02").toStdString();
    ASSERT_NO_FATAL_FAILURE(ClickTool(main, x, "QUERY"));
    ASSERT_TRUE(Until([&] { return RowsShown(main); }))
        << KxRtxOle::Utility::LastErrorText().toStdString();
}

// Every text field's value of the page the main pane shows, joined.
QString TurnFieldsShown(MainFrmView& main) {
    return PageValue(main, QStringLiteral("Array.prototype.map.call(document.querySelectorAll("
                                          "'input[type=text],input:not([type]),textarea'),"
                                          "function(e){return e.value;}).join('|')"))
        .toString();
}

// The program's temporary files ("#QTF") in `folder`.
QStringList TurnTempFiles(const QString& folder) {
    if (folder.isEmpty())
        return {};
    QStringList found;
    QDirIterator files(folder, {QStringLiteral("#QTF*")}, QDir::Files);
    while (files.hasNext())
        found.append(files.next());
    return found;
}

// The next reader on the first page, as the program gives it: no view of the last one below
// it, nothing of `typed` in the page, and the search page's fields empty.
void TurnNothingOfTheLast(MainFrmView& main, XServerInput& x, const QString& typed) {
    ASSERT_TRUE(Shows(main, QStringLiteral("pages/it/home.htm")));
    const qint32 home = qlcModule::StackLevel(main.Logic().Stack());
    EXPECT_FALSE(PageText(main).contains(typed, Qt::CaseInsensitive));
    ASSERT_NO_FATAL_FAILURE(
        ClickInPageThroughX(main, x, QStringLiteral("a[href=\"DVQ:QUERY=SIMPLE\"]")));
    ASSERT_TRUE(Shows(main, QStringLiteral("pages/it/query.htm")));
    ASSERT_TRUE(Until([&] {
        return PageValue(main, "document.getElementsByName('FD02')[0].options.length").toInt() == 7;
    }));
    QString fields = TurnFieldsShown(main);
    EXPECT_FALSE(fields.contains(typed, Qt::CaseInsensitive)) << fields.toStdString();
    EXPECT_TRUE(fields.remove(u'|').isEmpty()) << fields.toStdString();
    EXPECT_EQ(qlcModule::StackLevel(main.Logic().Stack()), home + 1);
}

// On the first page, the page find as the reader opens it: the toolbar's OTHER, the tools
// window's page find, then in the find dialog `word` typed and Enter, up to the word selected in
// the page. `shown` gets what the dialog's field held as the dialog came.
void TurnPageFind(MainFrmView& main, MDIFrmView& frame, XServerInput& x, WalkLog& log,
                  const QString& word, QString& shown) {
    BoxAnswers boxes;
    boxes.Then([&](QWidget& tools) {
        auto* toolbar = tools.findChild<QToolBar*>(QStringLiteral("tlbrOther"));
        QToolButton* find = nullptr;
        for (QAction* action : toolbar != nullptr ? toolbar->actions() : QList<QAction*>()) {
            if (action->objectName() == u"FIND")
                find = qobject_cast<QToolButton*>(toolbar->widgetForAction(action));
        }
        if (find == nullptr ||
            !Until([&] { return x.OnScreen(tools.winId()) && find->isVisible(); })) {
            if (auto* dialog = qobject_cast<QDialog*>(&tools))
                dialog->reject();
            FAIL() << "the tools window shows no page find";
        }
        x.ClickAt(find->mapToGlobal(find->rect().center()));
    });
    boxes.Then([&](QWidget& dialog) {
        auto* field = dialog.findChild<QLineEdit*>(QStringLiteral("Text1"));
        if (field == nullptr || !Until([&] { return QApplication::focusWidget() == field; })) {
            if (auto* box = qobject_cast<QDialog*>(&dialog))
                box->reject();
            FAIL() << "the find dialog's field never got the keyboard; " << KeyboardHolder();
        }
        shown = field->text();
        log.Shot(frame, "page-find");
        // Typed over whatever the field shows: it comes with its text selected.
        ASSERT_TRUE(x.Type(word));
        EXPECT_TRUE(Until([&] { return field->text() == word; })) << field->text().toStdString();
        ASSERT_TRUE(x.Key("Return"));
    });
    ASSERT_NO_FATAL_FAILURE(ClickTool(main, x, "OTHER"));
    ASSERT_TRUE(Until([&] { return boxes.Done(); }, 60000)) << "the page find never came";
    QString selected;
    EXPECT_TRUE(Until([&] {
        selected = PageValue(main, QStringLiteral("getSelection().toString()")).toString();
        return selected.compare(word, Qt::CaseInsensitive) == 0;
    })) << "the page shows \""
        << selected.toStdString() << "\" selected";
}

// The hidden pane the program prints from, while it has one.
WebEnginePane* TurnPrintPane(MainFrmView& main) {
    for (WebEnginePane* pane : main.findChildren<WebEnginePane*>()) {
        if (pane != &main.Pane() && pane->isVisible() && pane->pos().x() < 0)
            return pane;
    }
    return nullptr;
}

// On a list, the scroll bar's thumb dragged down to the bar's end as a reader tries it: the bar
// stays where the list is, and the list where it was. (A list too short for its bar, none.)
// `dragged` counts the drags.
void TurnDragTheBar(MainFrmView& main, XServerInput& x, int& dragged) {
    QScrollBar& bar = main.ScrollBar();
    if (!bar.isVisible() || !bar.isEnabled() || bar.maximum() <= bar.minimum())
        return;
    const qint32 place = bar.value();
    const qint32 firstKey = (*Top(main)->Browse().KeyList.Item(1))->KeyNo;
    ButtonReleases released(bar);
    x.Drag(BarPart(bar, QStyle::SC_ScrollBarSlider),
           BarPart(bar, QStyle::SC_ScrollBarAddPage, true));
    ASSERT_TRUE(Until([&] { return released.released == 1; })) << released.released;
    EXPECT_EQ(bar.value(), place);
    EXPECT_EQ((*Top(main)->Browse().KeyList.Item(1))->KeyNo, firstKey);
    ++dragged;
}

// On a record, the first line of the record's own text (no caption, no link) marked with a drag
// across it, as a reader marks a title to read it or copy it; `marked` gets what the page shows
// selected.
void TurnMarkByDrag(MainFrmView& main, XServerInput& x, QString& marked) {
    const QVariantList line =
        PageValue(main, QStringLiteral(
                            "(function(){var r=document.querySelector('.record');if(!r)return null;"
                            "var w=document.createTreeWalker(r,NodeFilter.SHOW_TEXT);"
                            "for(var n=w.nextNode();n;n=w.nextNode()){"
                            "if(!n.data.trim()||n.parentElement.closest('a,td[nowrap]'))continue;"
                            "var g=document.createRange();g.selectNodeContents(n);"
                            "var b=g.getClientRects()[0];if(!b||b.width<40)continue;"
                            "return [b.left+2,b.top+b.height/2,b.right-2];}return null;})()"))
            .toList();
    ASSERT_EQ(line.size(), 3) << "no text of the record to mark";
    const QPoint from(line[0].toInt(), line[1].toInt());
    const QPoint to(line[2].toInt(), line[1].toInt());
    ASSERT_TRUE(main.Pane().rect().contains(from) && main.Pane().rect().contains(to));
    x.Drag(main.Pane().mapToGlobal(from), main.Pane().mapToGlobal(to));
    ASSERT_TRUE(Until([&] {
        marked = PageValue(main, QStringLiteral("getSelection().toString()")).toString();
        return marked.trimmed().size() >= 3;
    })) << "the drag marked \""
        << marked.toStdString() << "\"";
}

// What the process holds: its resident memory (kB), its open files and its top-level windows.
struct TurnHoldings {
    qint64 MemoryKb = -1;
    qint64 OpenFiles = -1;
    qint64 Windows = -1;
};

TurnHoldings TurnHeld() {
    TurnHoldings held;
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("VmRSS:"))
                held.MemoryKb = line.mid(6).trimmed().split(' ').first().toLongLong();
        }
    }
    held.OpenFiles = QDir(QStringLiteral("/proc/self/fd"))
                         .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System)
                         .size();
    held.Windows = QApplication::topLevelWidgets().size();
    return held;
}

// Each road: the demo catalogue and the X server to type through.
class ReaderAfterReaderWalkGuiTest : public DemoAtXServer {
protected:
    void TearDown() override {
        KxRtxOle::Utility::SetMessageBoxHandler({});
        ExportPortView::SetPrinterSource({});
    }
};

}  // namespace

// A reader searches and goes; the session ends by the idle limit (a profile that ends the
// session there, with an exit password), or the reader leaves with the exit password by QUIT or
// by a step back (CLOSE) from the first page.
// Either way the program ends with nobody asked anything more, leaves none of its temporary
// files, and the next reader logs on to a first page and a search page with nothing of the last.
TEST_F(ReaderAfterReaderWalkGuiTest, EverySessionEndLeavesNothingForTheNextLogon) {
    enum class Leaving { IdleLimit, Quit, CloseOnTheFirstPage };
    const struct {
        const char* name;
        Leaving leaving;
    } roads[] = {{"idle-end", Leaving::IdleLimit},
                 {"quit", Leaving::Quit},
                 {"close-on-first-page", Leaving::CloseOnTheFirstPage}};
    ASSERT_TRUE(ReaderProfileEdited(run, [](QJsonObject& profile) {
        profile.insert(QStringLiteral("IdleActions"), 1);
        // The demo's exit password ("esci") stays: the idle end must not ask for it.
        ASSERT_FALSE(profile.value(QStringLiteral("ExitPassword")).toString().isEmpty());
    }));
    const QString typed = QStringLiteral("calvino");
    for (const auto& road : roads) {
        SCOPED_TRACE(road.name);
        WalkLog log(WalkFolder() + QStringLiteral("-session-end-") + QLatin1String(road.name));
        QString tempFolder;
        {
            QRoveProgram program(run.CommandLine());
            ASSERT_NO_FATAL_FAILURE(LogOnToHome(program));
            MDIFrmView& frame = program.Frame();
            QPointer<MainFrmView> main = program.MainWindow();
            tempFolder = program.Globals().Settings->TempDir();
            ASSERT_NO_FATAL_FAILURE(TurnSearch(*main, x, typed));
            log.Shot(frame, "reader-a-list");
            BoxAnswers boxes;
            if (road.leaving == Leaving::IdleLimit) {
                // The reader walks away: at the idle limit the session ends, no box shown.
                program.Registry().Config().IdleLimit = kWalkIdleLimitMs;
                main->IdleTimer().setInterval(100);
                EXPECT_TRUE(Until([&] { return !frame.isVisible(); }, 30000))
                    << "the session outlives its reader";
            } else {
                ASSERT_NO_FATAL_FAILURE(ClickTool(*main, x, "BACK"));
                ASSERT_TRUE(Shows(*main, QStringLiteral("pages/it/query.htm")));
                const char* leave = "QUIT";
                if (road.leaving == Leaving::CloseOnTheFirstPage) {
                    // Home to the first page, and a step back from there: that step leaves.
                    ASSERT_NO_FATAL_FAILURE(ClickTool(*main, x, "CLOSEALL"));
                    ASSERT_TRUE(Shows(*main, QStringLiteral("pages/it/home.htm")));
                    ASSERT_EQ(qlcModule::StackLevel(main->Logic().Stack()), 2);
                    log.Shot(frame, "reader-a-first-page");
                    leave = "CLOSE";
                }
                boxes.Then([&](QWidget& asked) {
                    TypePasswordAndEnter(asked, QStringLiteral("esci"),
                                         [&] { log.Shot(frame, "exit-password"); });
                });
                ASSERT_NO_FATAL_FAILURE(ClickTool(*main, x, leave));
                EXPECT_TRUE(Until([&] { return boxes.Done() && !frame.isVisible(); }, 30000));
            }
            ASSERT_FALSE(frame.isVisible());
            EXPECT_FALSE(program.Registry().LoggedOn());
            EXPECT_TRUE(program.Globals().CaptureValue.isEmpty());
        }
        EXPECT_EQ(TurnTempFiles(tempFolder), QStringList());

        // The next reader.
        QRoveProgram program(run.CommandLine());
        ASSERT_NO_FATAL_FAILURE(LogOnToHome(program));
        MainFrmView& main = *program.MainWindow();
        log.Shot(program.Frame(), "reader-b-home");
        ASSERT_NO_FATAL_FAILURE(TurnNothingOfTheLast(main, x, typed));
        log.Shot(program.Frame(), "reader-b-search-page");
        log.Print({});
        program.Frame().Unload();
    }
}

// The idle screen lock covers the screen, as the main window does on a display without a window
// manager, and its login form stays on it; the exit password typed as the user name unlocks.
TEST_F(ReaderAfterReaderWalkGuiTest, TheScreenLockCoversTheScreen) {
    ASSERT_TRUE(ReaderProfileEdited(
        run, [](QJsonObject& profile) { profile.insert(QStringLiteral("IdleActions"), 4 | 8); }));
    WalkLog log(WalkFolder() + QStringLiteral("-screen-lock"));
    QRoveProgram program(run.CommandLine());
    ASSERT_NO_FATAL_FAILURE(LogOnToHome(program));
    MainFrmView& main = *program.MainWindow();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    KxRegSvr::Registry& registry = program.Registry();

    // The lock's loop runs inside the idle check, below which the walk waits: what the lock
    // shows is looked at, and the reader's keys are typed, from a timer of the walk's own.
    QPointer<QWidget> lock;
    QRect lockPlace;
    QList<QRect> formPlaces;
    QImage locked;
    bool typed = false;
    bool busy = false;
    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (busy || typed)
            return;
        const QScopedValueRollback<bool> inside(busy, true);
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->objectName() == u"SaveScreenFrm" && window->isVisible())
                lock = window;
        if (lock == nullptr)
            return;
        lockPlace = lock->frameGeometry();
        auto* form = qobject_cast<LoginFormView*>(QApplication::activeModalWidget());
        if (form == nullptr || !form->isVisible())
            return;
        if (formPlaces.isEmpty() || formPlaces.last() != form->frameGeometry())
            formPlaces.append(form->frameGeometry());
        // The form has come at two places at least: it wanders over the lock.
        if (formPlaces.size() < 2 || QApplication::focusWidget() != &form->UsrTxt())
            return;
        locked = lock->grab().toImage();
        QPainter(&locked).drawPixmap(form->frameGeometry().topLeft() - lockPlace.topLeft(),
                                     form->grab());
        // The reader is back: the idle limit is the reader's again before the lock goes.
        main.IdleTimer().setInterval(MainFrm::kIdleTimerMs);
        registry.Config().IdleLimit = kWalkReaderIdleLimitMs;
        typed = x.Type(QStringLiteral("esci")) && x.Key("Return");
    });
    watch.start();
    // The form closes by its own timer now and then and comes back elsewhere: soon, here.
    auto* lockForm = dynamic_cast<LoginFormView*>(registry.LoginForm());
    ASSERT_NE(lockForm, nullptr);
    lockForm->Timer1().setInterval(1000);
    registry.Config().IdleLimit = kWalkIdleLimitMs;
    main.IdleTimer().setInterval(100);
    EXPECT_TRUE(Until([&] { return typed && (lock == nullptr || !lock->isVisible()); }, 120000))
        << "the lock's form never took the keyboard; " << KeyboardHolder();
    watch.stop();
    main.IdleTimer().setInterval(MainFrm::kIdleTimerMs);
    registry.Config().IdleLimit = kWalkReaderIdleLimitMs;
    ASSERT_FALSE(lockPlace.isNull()) << "no lock";
    EXPECT_EQ(lockPlace, screen) << lockPlace.width() << "x" << lockPlace.height() << " on "
                                 << screen.width() << "x" << screen.height();
    if (!locked.isNull()) {
        EXPECT_TRUE(locked.save(WalkFolder() + QStringLiteral("-screen-lock/01-locked.png")));
    }
    ASSERT_FALSE(formPlaces.isEmpty());
    for (const QRect& place : formPlaces)
        EXPECT_TRUE(lockPlace.contains(place)) << place.x() << "," << place.y();
    EXPECT_TRUE(registry.LoggedOn());
    log.Print({});
    program.Frame().Unload();
}

// Reader A types a subject and opens the subjects' list from the field to pick one, and walks
// away; at the idle return the first page comes back. Reader B searches a subject of their own
// on the same page and goes back to it: the field holds B's subject, nothing of A's.
TEST_F(ReaderAfterReaderWalkGuiTest, TheTextReaderACapturedIsGoneForReaderB) {
    WalkLog log(WalkFolder() + QStringLiteral("-captured-text"));
    QRoveProgram program(run.CommandLine());
    ASSERT_NO_FATAL_FAILURE(LogOnToHome(program));
    MainFrmView& main = *program.MainWindow();
    MDIFrmView& frame = program.Frame();
    const qint32 home = qlcModule::StackLevel(main.Logic().Stack());
    const auto subjectPage = [&] {
        ASSERT_NO_FATAL_FAILURE(
            ClickInPageThroughX(main, x, QStringLiteral("a[href=\"DVQ:QUERY=SUBJECT\"]")));
        ASSERT_TRUE(Shows(main, QStringLiteral("pages/it/subject.htm")));
        ASSERT_TRUE(Until([&] { return SubjectPageReady(main); }));
        ASSERT_NO_FATAL_FAILURE(ClickInPageThroughX(main, x, QStringLiteral(".kxcombo-field")));
        ASSERT_TRUE(Until([&] {
            return PageValue(main, "document.activeElement.className").toString() ==
                   u"kxcombo-field";
        })) << KeyboardAt(main);
    };
    const QString fieldText = QStringLiteral("document.querySelector('.kxcombo-field').value");

    // Reader A: a subject typed, then the field's browse button.
    ASSERT_NO_FATAL_FAILURE(subjectPage());
    ASSERT_TRUE(x.Type(QStringLiteral("segretoa")));
    ASSERT_TRUE(Until([&] { return PageValue(main, fieldText).toString() == u"segretoa"; }));
    ASSERT_NO_FATAL_FAILURE(ClickInPageThroughX(main, x, QStringLiteral(".kxcombo-browse")));
    ASSERT_TRUE(Until([&] { return Top(main)->Action == ActionNo::Browse && RowsShown(main); }))
        << KxRtxOle::Utility::LastErrorText().toStdString();
    // A starts typing the subject sought into the list's box too.
    BrowseListView& list = MainWindowParts::Of(main).BrowseList();
    ASSERT_TRUE(KeyboardComes(frame));
    ASSERT_TRUE(x.Type(QStringLiteral("segr")));
    ASSERT_TRUE(Until([&] {
        return list.InputBoxText().compare(QStringLiteral("segr"), Qt::CaseInsensitive) == 0;
    })) << "the list's box shows \""
        << list.InputBoxText().toStdString() << "\"; " << KeyboardAt(main);
    log.Shot(frame, "reader-a-subjects");

    // A walks away.
    ASSERT_TRUE(WaitOutIdleLimit(main, program.Registry(), [&] {
        return qlcModule::StackLevel(main.Logic().Stack()) == home &&
               Shows(main, QStringLiteral("pages/it/home.htm"), 0);
    }));
    log.Shot(frame, "idle-return");

    // Reader B: the subjects' list from the first page shows an empty box.
    ASSERT_NO_FATAL_FAILURE(
        ClickInPageThroughX(main, x, QStringLiteral("a[href=\"DVQ:BROWSE=SUBJECTS\"]")));
    ASSERT_TRUE(Until([&] { return Top(main)->Action == ActionNo::Browse && RowsShown(main); }))
        << KxRtxOle::Utility::LastErrorText().toStdString();
    EXPECT_EQ(list.InputBoxText().toStdString(), "");
    log.Shot(frame, "reader-b-subjects");
    ASSERT_NO_FATAL_FAILURE(ClickTool(main, x, "BACK"));
    ASSERT_TRUE(Shows(main, QStringLiteral("pages/it/home.htm")));

    // A subject of B's own on the subject search page, searched, and back to the page.
    ASSERT_NO_FATAL_FAILURE(subjectPage());
    EXPECT_EQ(PageValue(main, fieldText).toString().toStdString(), "");
    ASSERT_TRUE(x.Type(QStringLiteral("poesia")));
    ASSERT_TRUE(Until([&] { return PageValue(main, fieldText).toString() == u"poesia"; }));
    ASSERT_NO_FATAL_FAILURE(ClickInPageThroughX(main, x, QStringLiteral(".search-button")));
    ASSERT_TRUE(Until([&] { return RowsShown(main); }))
        << KxRtxOle::Utility::LastErrorText().toStdString();
    log.Shot(frame, "reader-b-list");
    ASSERT_NO_FATAL_FAILURE(ClickTool(main, x, "BACK"));
    ASSERT_TRUE(Shows(main, QStringLiteral("pages/it/subject.htm")));
    QString shown;
    EXPECT_TRUE(Until([&] {
        shown = PageValue(main, fieldText).toString();
        return !main.Logic().QueryRestorePending &&
               shown.compare(QStringLiteral("poesia"), Qt::CaseInsensitive) == 0;
    })) << "the field shows \""
        << shown.toStdString() << "\"";
    EXPECT_FALSE(shown.contains(QStringLiteral("segretoa"), Qt::CaseInsensitive));
    log.Shot(frame, "reader-b-back");
    log.Print({});
    program.Frame().Unload();
}

// Reader A looks for a word of the first page with the page find, goes on to search and walks
// away; at the idle return reader B opens the page find on the first page: its field is empty,
// and B's own word is the one found.
TEST_F(ReaderAfterReaderWalkGuiTest, ThePageFindHoldsNothingOfReaderA) {
    WalkLog log(WalkFolder() + QStringLiteral("-page-find"));
    QRoveProgram program(run.CommandLine());
    ASSERT_NO_FATAL_FAILURE(LogOnToHome(program));
    MainFrmView& main = *program.MainWindow();
    MDIFrmView& frame = program.Frame();
    const qint32 home = qlcModule::StackLevel(main.Logic().Stack());

    // Reader A: an empty field at first; A's word found.
    QString shown;
    ASSERT_NO_FATAL_FAILURE(TurnPageFind(main, frame, x, log, QStringLiteral("benvenuti"), shown));
    EXPECT_EQ(shown.toStdString(), "");
    log.Shot(frame, "reader-a-found");

    // A goes on to the search page, and walks away.
    ASSERT_NO_FATAL_FAILURE(
        ClickInPageThroughX(main, x, QStringLiteral("a[href=\"DVQ:QUERY=SIMPLE\"]")));
    ASSERT_TRUE(Shows(main, QStringLiteral("pages/it/query.htm")));
    ASSERT_TRUE(WaitOutIdleLimit(main, program.Registry(), [&] {
        return qlcModule::StackLevel(main.Logic().Stack()) == home &&
               Shows(main, QStringLiteral("pages/it/home.htm"), 0);
    }));
    log.Shot(frame, "idle-return");

    // Reader B: the dialog comes empty, and B's word is found.
    ASSERT_NO_FATAL_FAILURE(TurnPageFind(main, frame, x, log, QStringLiteral("indice"), shown));
    EXPECT_EQ(shown.toStdString(), "") << "reader B's page find shows reader A's word";
    log.Shot(frame, "reader-b-found");
    log.Print({});
    program.Frame().Unload();
}

// Reader A prints the records found and walks away while they print: the idle limit comes while
// the hidden pane holds A's page; the first page comes back once the print has stopped, with no
// box, window or page of A's, and reader B's search shows B's own records.
TEST_F(ReaderAfterReaderWalkGuiTest, AnIdleReturnWhileAPrintRunsLeavesNothingForReaderB) {
    const QString exportFolder = run.dir.filePath(QStringLiteral("export"));
    ASSERT_TRUE(QDir().mkpath(exportFolder));
    const QString printed = run.dir.filePath(QStringLiteral("stampa.pdf"));
    const QString port = QStringLiteral("FILE:") + printed;
    ASSERT_TRUE(ReaderProfile(run, exportFolder, QStringLiteral("PDF|") + port + u'|'));
    ASSERT_TRUE(ReaderProfileEdited(
        run, [](QJsonObject& profile) { profile.insert(QStringLiteral("IdleActions"), 2); }));
    ExportPortView::SetPrinterSource([port] {
        return QList<ExportPort::Printer>{{QStringLiteral("PDF"), QStringLiteral("pdf"), port}};
    });
    WalkLog log(WalkFolder() + QStringLiteral("-idle-while-printing"));
    QRoveProgram program(run.CommandLine());
    ASSERT_NO_FATAL_FAILURE(LogOnToHome(program));
    MainFrmView& main = *program.MainWindow();
    MDIFrmView& frame = program.Frame();
    KxRegSvr::Registry& registry = program.Registry();
    const qint32 home = qlcModule::StackLevel(main.Logic().Stack());

    // Reader A: the records of an author, all checked, to the printer; A leaves as they print.
    const QString authorA = QStringLiteral("calvino");
    ASSERT_NO_FATAL_FAILURE(TurnSearch(main, x, authorA));
    const qint32 found = Top(main)->Browse().KeyList.Count();
    ASSERT_GT(found, 1);
    for (qint32 item = 1; item <= found; ++item) {
        RowPicView& rows = MainWindowParts::Of(main).BrowseList().Rows();
        x.ClickAt(rows.mapToGlobal(RowBox(main, item)));
        ASSERT_TRUE(Until([&] { return Top(main)->Browse().SelectedItems == item; }))
            << "row " << item;
    }
    log.Shot(frame, "reader-a-checked");
    bool printing = false;
    bool paneAtIdle = false;
    QStringList boxesAfterIdle;
    {
        BoxAnswers boxes;
        boxes.Then([&](QWidget& wizard) {
            // The wizard's steps: the checked records, the printer, "Fine"; each pressed with the
            // mouse as it shows.
            // A press through the X server reaches the step later: the next waits until the
            // step's words have changed.
            auto* steps = new QTimer(&wizard);
            auto pressedAt = std::make_shared<QString>();
            QObject::connect(steps, &QTimer::timeout, [&, steps, pressedAt] {
                auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
                if (d == nullptr || d->objectName() != u"PrintFrm")
                    return;
                const auto* words = d->findChild<QLabel*>(QStringLiteral("MsgLab"));
                const QString step = words != nullptr ? words->text() : QString();
                if (step == *pressedAt)
                    return;
                QPushButton* first = d->findChild<QPushButton*>(QStringLiteral("Command1_0"));
                QPushButton* next = d->findChild<QPushButton*>(QStringLiteral("Command1_1"));
                if (next == nullptr || !next->isVisible() || !next->isEnabled())
                    return;
                *pressedAt = step;
                if (first != nullptr && first->isVisible() && first->text() == u"Stampante") {
                    x.ClickAt(first->mapToGlobal(first->rect().center()));
                } else if (next->text() == u"Fine") {
                    steps->stop();
                    log.Shot(frame, "reader-a-prints");
                    printing = true;
                    x.ClickAt(next->mapToGlobal(next->rect().center()));
                } else {
                    x.ClickAt(next->mapToGlobal(next->rect().center()));
                }
            });
            steps->start(150);
        });
        // The reader goes as the print starts: once the hidden pane holds A's page, the idle
        // limit is reached at the idle check's next tick.
        // The walk waits below the print, which runs the event loop: the timer looks on.
        bool printEnded = false;
        QTimer arm;
        QObject::connect(&arm, &QTimer::timeout, [&] {
            if (paneAtIdle && !printEnded && TurnPrintPane(main) == nullptr) {
                // The idle action waits for the print; the limit is the reader's again.
                printEnded = true;
                main.IdleTimer().setInterval(MainFrm::kIdleTimerMs);
                registry.Config().IdleLimit = kWalkReaderIdleLimitMs;
            }
            if (paneAtIdle || TurnPrintPane(main) == nullptr)
                return;
            paneAtIdle = true;
            // From here every box the program shows is one the next reader would find.
            KxRtxOle::Utility::SetMessageBoxHandler(
                [&](const QString& text, qint32, const QString&) {
                    boxesAfterIdle.append(text);
                    return 1;
                });
            registry.Config().IdleLimit = 1;
            main.IdleTimer().setInterval(20);
        });
        arm.start(5);
        ASSERT_NO_FATAL_FAILURE(ClickTool(main, x, "EXPORT"));
        ASSERT_TRUE(Until([&] { return printing; }, 60000)) << "the wizard never got to Fine";
        const bool back = Until(
            [&] {
                return paneAtIdle && qlcModule::StackLevel(main.Logic().Stack()) == home &&
                       Shows(main, QStringLiteral("pages/it/home.htm"), 0);
            },
            60000);
        arm.stop();
        main.IdleTimer().setInterval(MainFrm::kIdleTimerMs);
        registry.Config().IdleLimit = kWalkReaderIdleLimitMs;
        ASSERT_TRUE(paneAtIdle) << "the print never had its pane";
        ASSERT_TRUE(back) << "no idle return";
        log.Shot(frame, "idle-return");
        // Until the print has ended and a moment after: no box of A's comes to B.
        EXPECT_TRUE(Until([&] { return TurnPrintPane(main) == nullptr; }, 120000))
            << "the print pane outlives the print";
        QTest::qWait(1000);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr)
            << BoxText(*QApplication::activeModalWidget()).toStdString();
    }
    EXPECT_TRUE(boxesAfterIdle.isEmpty()) << boxesAfterIdle.join(u'|').toStdString();
    log.Shot(frame, "print-ended");

    // Reader B: the first page and a search of B's own, nothing of A's.
    EXPECT_EQ(qlcModule::StackLevel(main.Logic().Stack()), home);
    EXPECT_FALSE(PageText(main).contains(authorA, Qt::CaseInsensitive));
    ASSERT_NO_FATAL_FAILURE(TurnSearch(main, x, QStringLiteral("pasolini")));
    EXPECT_EQ(Top(main)->Browse().SelectedItems, 0);
    for (qint32 item = 1; item <= Top(main)->Browse().KeyList.Count(); ++item)
        EXPECT_FALSE(RowLine(main, item).contains(QStringLiteral("Calvino"), Qt::CaseInsensitive))
            << RowLine(main, item).toStdString();
    log.Shot(frame, "reader-b-list");
    log.Print({});
    program.Frame().Unload();
}

// Fifty readers in a row at one program: each searches, drags the list's scroll bar, opens a
// record, marks a line of it with a drag and walks away, and the first page comes back at the
// idle limit (made short: a reader's minutes are not the walk's).
// The program lives through all of them, and what it holds stays bounded: its open files and
// windows are as they were after the first reader, and its memory grows no more over the last
// forty readers than a few megabytes a reader would.
TEST_F(ReaderAfterReaderWalkGuiTest, FiftyReadersInOneProgram) {
    constexpr int kReaders = 50;
    const QStringList authors{QStringLiteral("calvino"), QStringLiteral("pasolini"),
                              QStringLiteral("moravia")};
    QRoveProgram program(run.CommandLine());
    ASSERT_NO_FATAL_FAILURE(LogOnToHome(program));
    MainFrmView& main = *program.MainWindow();
    const qint32 home = qlcModule::StackLevel(main.Logic().Stack());
    BoxAnswers boxes;
    TurnHoldings first;
    TurnHoldings tenth;
    TurnHoldings last;
    int barDrags = 0;
    qint64 dragMs = 0;
    QElapsedTimer walk;
    walk.start();
    for (int reader = 1; reader <= kReaders; ++reader) {
        SCOPED_TRACE(reader);
        ASSERT_NO_FATAL_FAILURE(TurnSearch(main, x, authors.at(reader % authors.size())));
        QElapsedTimer dragging;
        dragging.start();
        ASSERT_NO_FATAL_FAILURE(TurnDragTheBar(main, x, barDrags));
        dragMs += dragging.elapsed();
        RowPicView& rows = MainWindowParts::Of(main).BrowseList().Rows();
        x.ClickAt(rows.mapToGlobal(RowText(main, 1 + reader % 2)));
        ASSERT_TRUE(RecordShown(main)) << KxRtxOle::Utility::LastErrorText().toStdString();
        QString marked;
        dragging.restart();
        ASSERT_NO_FATAL_FAILURE(TurnMarkByDrag(main, x, marked));
        dragMs += dragging.elapsed();
        ASSERT_TRUE(WaitOutIdleLimit(main, program.Registry(), [&] {
            return qlcModule::StackLevel(main.Logic().Stack()) == home &&
                   Shows(main, QStringLiteral("pages/it/home.htm"), 0);
        }));
        ASSERT_TRUE(program.Frame().isVisible());
        // What the reader marked is no longer the screen's selection.
        EXPECT_FALSE(
            QGuiApplication::clipboard()->text(QClipboard::Selection).contains(marked.trimmed()))
            << marked.toStdString();
        // The page engine lets go of what the last reader's pages held as it gets to it.
        QTest::qWait(200);
        if (reader == 1)
            first = TurnHeld();
        else if (reader == 10)
            tenth = TurnHeld();
        else if (reader == kReaders)
            last = TurnHeld();
    }
    std::printf(
        "%d readers in %lld s, their drags %lld s of it; %d dragged the list's bar, each "
        "marked a line\n",
        kReaders, static_cast<long long>(walk.elapsed() / 1000),
        static_cast<long long>(dragMs / 1000), barDrags);
    std::printf("Reader 1: %lld kB, %lld open files, %lld windows\n",
                static_cast<long long>(first.MemoryKb), static_cast<long long>(first.OpenFiles),
                static_cast<long long>(first.Windows));
    std::printf("Reader 10: %lld kB, %lld open files, %lld windows\n",
                static_cast<long long>(tenth.MemoryKb), static_cast<long long>(tenth.OpenFiles),
                static_cast<long long>(tenth.Windows));
    std::printf("Reader %d: %lld kB, %lld open files, %lld windows\n", kReaders,
                static_cast<long long>(last.MemoryKb), static_cast<long long>(last.OpenFiles),
                static_cast<long long>(last.Windows));
    ASSERT_GT(first.MemoryKb, 0);
    ASSERT_GT(first.OpenFiles, 0);
    EXPECT_LE(last.OpenFiles, first.OpenFiles + 4);
    EXPECT_LE(last.Windows, first.Windows);
    EXPECT_LT(last.MemoryKb - tenth.MemoryKb, 4 * 1024 * (kReaders - 10));
    EXPECT_TRUE(program.Registry().LoggedOn());
    program.Frame().Unload();
}
