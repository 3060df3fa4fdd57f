/*
 * Opens the image views through MainFrm's own actions and keywords and checks the stack, the
 * shared view state and the toolbar buttons. A test starts from RecordView, which puts a record of
 * ten images on top of the stack; Run then opens a view one level above it, and ExecuteCmd or the
 * step methods move within it. The list keeps its state in frm->ImageList, while the image view
 * and the zoom use globals.Images. ImageOpeners logs the calls that leave a view, so a test can
 * see where a keyword led. RecordView rebuilds the stack only: the view state lives on between
 * openings, and some tests depend on that.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QUrl>
#include <limits>
#include <memory>

#include "TestFiles.h"
#include "client/database/qlcRecord.h"
#include "client/mainwindow/MainFrm.h"
#include "client/mainwindow/MainFrmOpeners.h"
#include "client/navigation/qcliStack.h"
#include "client/navigation/qlcModuleStack.h"
#include "client/present/qiUnimarc2.h"
#include "client/startup/qlcGlobals.h"
#include "common/DvRtxExtra.h"
#include "mainwindow/MainFrmFakes.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/session/Database.h"
#include "platform/session/Registry.h"
#include "platform/session/TableDef.h"

namespace Utility = KxRtxOle::Utility;

namespace {

// Notes the views the image views go back to and the page commands they hand on.
class ImageOpeners final : public MainFrmOpeners {
public:
    using MainFrmOpeners::MainFrmOpeners;

    // False is the success value of the openers, so a call can be logged and answered in one
    // expression.
    bool Note(const QString& call) {
        calls.append(call);
        return false;
    }
    bool OpenMenu(ActionRecord& r, const QString& page) override {
        // The image views are menus too: those go on to the real opener.
        if (r.ActionArg != u"HOME")
            return MainFrmOpeners::OpenMenu(r, page);
        return Note(QStringLiteral("OpenMenu:HOME"));
    }
    // This opener answers with a number, so the false of Note becomes 0, which is success.
    qint32 OpenRecord(ActionRecord& r) override {
        return Note(QStringLiteral("OpenRecord:") + r.ActionArg) ? -1 : 0;
    }
    bool OpenHelp(ActionRecord& r) override {
        return Note(QStringLiteral("OpenHelp:") + r.ActionArg);
    }
    bool ExportHtml(BrowserPane*) override { return Note(QStringLiteral("ExportHtml")); }
    bool HtmlSearch(bool fresh) override {
        return Note(QStringLiteral("HtmlSearch:%1").arg(fresh));
    }
    bool OtherDisp() override { return Note(QStringLiteral("OtherDisp")); }

    QStringList calls;
};

// The demo's arrangement in small: the record view of a record of ten images "scans/1.jpg" to
// "scans/10.jpg" (the folder holds them but 6), four thumbnails to a page, the zoom list
// 100, *300, 600, and the menus IMGLIST and IMGONE as the views' pages.
class MainFrmImageViewsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Utility::ErrorClear();
        ASSERT_TRUE(dir.isValid());
        ASSERT_FALSE(LogonWithHome(dir, registry, [](QJsonObject& root, QJsonObject&) {
            // The JSON arrays and objects are values, so db and dbs are copies. They must be
            // written back from the inside out, menus into db, db into dbs and dbs into root, or
            // the logon would not see the new menus.
            QJsonArray dbs = root[QStringLiteral("Databases")].toArray();
            QJsonObject db = dbs[0].toObject();
            QJsonArray menus;
            // The three menus share one HTML file, so the address shown cannot tell them apart.
            // Their help names can: "IMGLISTHELP" in a logged call shows that the list's page was
            // the current one.
            for (const char* name : {"HOME", "IMGLIST", "IMGONE"})
                menus.append(QJsonObject{
                    {QStringLiteral("Name"), QLatin1String(name)},
                    {QStringLiteral("HtmlFiles"), QStringLiteral("pages/home.htm")},
                    {QStringLiteral("Help"), QLatin1String(name) + QStringLiteral("HELP")}});
            db[QStringLiteral("Menus")] = menus;
            dbs[0] = db;
            root[QStringLiteral("Databases")] = dbs;
        })) << Utility::LastErrorText().toStdString();
        globals.Registry = &registry;
        // The callback looks up openers when it is called, not when it is stored, so it may be set
        // before the openers exist.
        globals.CloseWin = [this](qint32 mode, const KXRCONNECTION*) {
            openers->calls.append(QStringLiteral("CloseWin:%1").arg(mode));
        };
        frm = std::make_unique<MainFrm>(globals, window);
        // The openers are built on the frame, so the frame has to exist first. The fixture keeps
        // ownership and hands the frame a plain pointer.
        openers = std::make_unique<ImageOpeners>(*frm);
        frm->SetOpeners(openers.get());
        ASSERT_NO_FATAL_FAILURE(TenScansSet(*frm, registry, dir, folder));
        // The tests change settings through this pointer between two openings, for example
        // ImagesPerPage from 4 to 10.
        table = registry.CurrentDatabase()->Tables.Item(QStringLiteral("RECORDS"))->get();
        table->ImageFolder = folder;
        table->ImagesPerPage = 4;
        table->ImageListPage = QStringLiteral("IMGLIST");
        table->ImagePageDefault = QStringLiteral("IMGONE");
        // The star marks the width to start with and is not part of the size: the list is read as
        // 100, 300, 600 with index 1 as the start.
        table->ImageWidths = QStringLiteral("100,*300,600");
        // The value is the count, a TAB and then the names with kNul between them. The count and
        // the TAB take two characters, so mid(2) gives the plain list of names that the view is
        // expected to hold.
        table->UnimarcImages =
            QStringLiteral("3\t") +
            QStringList{QStringLiteral("a.jpg"), QStringLiteral("b.jpg"), QStringLiteral("c.jpg")}
                .join(kNul);
        ASSERT_NO_FATAL_FAILURE(RecordView());
    }
    void TearDown() override { Utility::ErrorClear(); }

    // The base frame, the menu HOME and the record view of the record of ten images.
    void RecordView() {
        // The stack is cleared first, so a test can call this again for a fresh start. A failed
        // ASSERT leaves only this helper, not the test, which is why callers wrap it in
        // ASSERT_NO_FATAL_FAILURE. StackPush makes the new frame and StackTopSet fills it, so they
        // must come in this order, and the record goes into that same top frame.
        qlcModule::NavStack& stack = frm->Stack();
        ASSERT_FALSE(qlcModule::StackClear(stack));
        ASSERT_NO_FATAL_FAILURE(HomeFramesPush(stack));
        ASSERT_FALSE(qlcModule::StackPush(stack));
        ActionRecord view;
        view.Action = ActionNo::Record;
        view.ActionArg = QStringLiteral("RECORDS");
        ASSERT_FALSE(qlcModule::StackTopSet(stack, view));
        qlcRecord& record = qlcModule::StackTop(stack)->Record();
        ASSERT_NO_FATAL_FAILURE(TenScansRecordFill(record));
        recordLevel = qlcModule::StackLevel(stack);
    }
    // Runs the action as a page link of a trusted page would.
    bool Run(qint32 action, const QString& arg, bool replay = false) {
        // The result is the failure flag of Configure: true means that the action failed and the
        // error text is set.
        ActionRecord rec;
        rec.Action = action;
        rec.ActionArg = arg;
        rec.Replay = replay;
        bool stop = false;
        return frm->Configure(rec, false, 0, stop);
    }
    // The buttons set since the last call, each once.
    QStringList Buttons() {
        // The part before the first colon names the toolbar and is cut off, which makes the two
        // entries for one setting equal. Only neighbours are merged, so the order is kept and a
        // button that is set again later appears again. Reading also empties the window's log, so
        // the next call starts from nothing.
        QStringList set;
        for (const QString& b : std::as_const(window.buttons)) {
            const QString key = b.section(u':', 1);
            if (set.isEmpty() || set.constLast() != key)
                set.append(key);
        }
        window.buttons.clear();
        return set;
    }
    qcliStack* Top() { return qlcModule::StackTop(frm->Stack()); }
    QString Page() const { return dir.filePath(QStringLiteral("pages/home.htm")); }

    QTemporaryDir dir;
    KxRegSvr::Registry registry;
    qlcGlobals globals;
    FakeWindow window;
    std::unique_ptr<MainFrm> frm;
    std::unique_ptr<ImageOpeners> openers;
    KxRegSvr::TableDef* table = nullptr;
    QString folder;
    // Set by RecordView. A view that opens lands on this level plus one; a failed opening must
    // leave the level unchanged.
    qint32 recordLevel = 0;
};

QString Names(std::initializer_list<int> numbers) {
    // Every name is closed by kNul, the last one too, as in ImagePath. Names({9, 10}) therefore
    // holds two names and two terminators.
    QString names;
    for (int n : numbers)
        names += QStringLiteral("scans/%1.jpg").arg(n) + kNul;
    return names;
}

}  // namespace

TEST_F(MainFrmImageViewsTest, ImageListOpensTheFirstPageAboveTheRecord) {
    ASSERT_FALSE(Run(ActionNo::ImageList, QStringLiteral("0")))
        << Utility::LastErrorText().toStdString();
    const ImageListView& view = frm->ImageList;
    EXPECT_EQ(qlcModule::StackLevel(frm->Stack()), recordLevel + 1);
    EXPECT_EQ(Top()->Action, ActionNo::ImageList);
    // The link's argument was "0", but the frame stores the name of the page, which is what a
    // later return to this view finds. The record stays one level below.
    EXPECT_EQ(Top()->ActionArg, QStringLiteral("IMGLIST"));
    EXPECT_FALSE(Top()->HasRecord());
    EXPECT_EQ(view.ImagePath, Names({1, 2, 3, 4}));
    EXPECT_EQ(view.ImageCount, 10);
    // Images count from 1, so index 0 stands for a page of thumbnails instead of a single image.
    // Page 1 at four to a page covers images 1 to 4.
    EXPECT_EQ(view.ImageIndex, 0);
    EXPECT_EQ(view.ImagePageNo, 1);
    EXPECT_EQ(view.ImageMode, 0);
    EXPECT_EQ(view.ImageDir, folder);
    // Slot 1 holds the page for the list and slot 0 the one for the image view.
    EXPECT_EQ(view.ImagePages[1], Page());
    EXPECT_EQ(window.pane.Url().toLocalFile(), Page());
    // The zoom starts at the width marked; the list shows no zoom.
    EXPECT_EQ(globals.Images.ZoomSizes, (QStringList{"100", "300", "600"}));
    EXPECT_EQ(globals.Images.ZoomIndex, 1);
    EXPECT_EQ(globals.Images.ZoomMax, 2);
    const QStringList buttons = Buttons();
    // Only the last four settings are compared, so buttons set earlier during the opening do not
    // matter. Page 1 of 3 has a next page but no previous one.
    EXPECT_EQ(buttons.mid(buttons.size() - 4),
              (QStringList{"PREVREC:0", "NEXTREC:1", "ZOOMIN:0", "ZOOMOUT:0"}));
    // The record view's set waits on disk, and the list reads a copy of the record.
    qcliStack* record = qlcModule::StackGet(frm->Stack(), recordLevel);
    EXPECT_TRUE(record->Record().Flushed());
    ASSERT_TRUE(view.ImageRecord);
    EXPECT_NE(view.ImageRecord.get(), &record->Record());
    EXPECT_EQ(view.ImageRecord->Name, QStringLiteral("RECORDS"));

    // A thumbnail's link: that image alone, in the same frame.
    ASSERT_FALSE(Run(ActionNo::ImageList, QStringLiteral("5")));
    EXPECT_EQ(view.ImageIndex, 5);
    EXPECT_EQ(globals.Images.ImageLinks, QStringLiteral("scans/5.jpg") + kNul);
    EXPECT_EQ(qlcModule::StackLevel(frm->Stack()), recordLevel + 1);

    // With ten images to a page there is no next page.
    RecordView();
    // This is the exact fit: ten images fill one page of ten, and no empty second page may be
    // offered.
    table->ImagesPerPage = 10;
    // Settings left from the steps before must go, because the check below only asks whether
    // NEXTREC:0 occurs somewhere.
    window.buttons.clear();
    ASSERT_FALSE(Run(ActionNo::ImageList, QStringLiteral("0")));
    EXPECT_TRUE(Buttons().contains(QStringLiteral("NEXTREC:0")));
}

TEST_F(MainFrmImageViewsTest, ImageListByFileNameShowsThatImageAlone) {
    // The prefix "-2," asks for an image by its file name. Case and the kind of slash do not
    // matter, so SCANS\3.JPG finds scans/3.jpg, and the folder may be left out, so 10.jpg finds
    // image 10. A name that is not in the record falls back to image 1. The buttons follow from
    // the index: 1 has nothing before it, 10 nothing after it, and 3 has both.
    const struct {
        const char* arg;
        qint32 index;
        QStringList buttons;
    } cases[] = {
        {"-2,SCANS\\3.JPG", 3, {"PREVREC:1", "NEXTREC:1", "ZOOMIN:0", "ZOOMOUT:0"}},
        {"-2,10.jpg", 10, {"PREVREC:1", "NEXTREC:0", "ZOOMIN:0", "ZOOMOUT:0"}},
        {"-2,nothing.jpg", 1, {"PREVREC:0", "NEXTREC:1", "ZOOMIN:0", "ZOOMOUT:0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arg);
        ASSERT_NO_FATAL_FAILURE(RecordView());
        window.buttons.clear();
        ASSERT_FALSE(Run(ActionNo::ImageList, QLatin1String(c.arg)))
            << Utility::LastErrorText().toStdString();
        const ImageListView& view = frm->ImageList;
        EXPECT_EQ(view.ImageMode, 2);
        EXPECT_TRUE(view.ImageListDirty);
        // With 0 images to a page the list is not cut up, so ImagePath names all ten at once
        // instead of four.
        EXPECT_EQ(view.ImagesPerPage, 0);
        EXPECT_EQ(view.ImagePath, Names({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
        EXPECT_EQ(view.ImageIndex, c.index);
        const QStringList buttons = Buttons();
        EXPECT_EQ(buttons.mid(buttons.size() - 4), c.buttons);
    }
    // The list stays dirty: the next plain list rebuilds it.
    ASSERT_NO_FATAL_FAILURE(RecordView());
    ASSERT_FALSE(Run(ActionNo::ImageList, QStringLiteral("0")));
    // A clean start gives mode 0, as in the first test. Here it is 1, because RecordView resets
    // the stack but not the dirty mark left in frm->ImageList.
    EXPECT_EQ(frm->ImageList.ImageMode, 1);
}

TEST_F(MainFrmImageViewsTest, ImageUmAndImageTakeTheRecordsReferences) {
    // The image number is the part after the bar, so "x|2" opens image 2. A plain "2" works as
    // well, as the keyword test uses it.
    ASSERT_FALSE(Run(ActionNo::ImageUM, QStringLiteral("x|2")))
        << Utility::LastErrorText().toStdString();
    const qlcModule::ImageState& state = globals.Images;
    EXPECT_EQ(Top()->Action, ActionNo::ImageUM);
    EXPECT_EQ(Top()->ActionArg, QStringLiteral("IMGONE"));
    EXPECT_EQ(state.ImageNo, 2);
    EXPECT_EQ(state.ImageTotal, 3);
    EXPECT_EQ(state.ImageLinks, table->UnimarcImages.mid(2));
    EXPECT_EQ(frm->ImageList.ImagePages[0], Page());
    QStringList buttons = Buttons();
    // Image 2 of 3 at zoom index 1 of 0 to 2 has room in both directions, so all four buttons are
    // on.
    EXPECT_EQ(buttons.mid(buttons.size() - 4),
              (QStringList{"PREVREC:1", "NEXTREC:1", "ZOOMOUT:1", "ZOOMIN:1"}));
    // A table without the count's TAB fails.
    ASSERT_NO_FATAL_FAILURE(RecordView());
    table->UnimarcImages = QStringLiteral("3");
    EXPECT_TRUE(Run(ActionNo::ImageUM, QStringLiteral("1")));
    EXPECT_EQ(Utility::LastErrorSource(), QStringLiteral("MainFrm.OpenImageUM"));
    Utility::ErrorClear();

    // IMAGE reads the link against the record; IMAGETAG's argument is a field reference.
    ASSERT_NO_FATAL_FAILURE(RecordView());
    // ZoomMax is the highest index of the zoom list, not its length. Without widths it becomes -1,
    // and both zoom buttons go off.
    table->ImageWidths.clear();
    window.buttons.clear();
    // The semicolon separates two links, which makes a total of 2, and the view starts at the
    // first.
    ASSERT_FALSE(Run(ActionNo::Image, QStringLiteral("0,0,x.jpg;0,0,y.jpg")))
        << Utility::LastErrorText().toStdString();
    EXPECT_EQ(Top()->Action, ActionNo::Image);
    EXPECT_EQ(state.ImageTotal, 2);
    EXPECT_EQ(state.ImageNo, 1);
    EXPECT_EQ(state.ZoomMax, -1);
    buttons = Buttons();
    EXPECT_EQ(buttons.mid(buttons.size() - 4),
              (QStringList{"PREVREC:0", "NEXTREC:1", "ZOOMOUT:0", "ZOOMIN:0"}));
    ASSERT_NO_FATAL_FAILURE(RecordView());
    ASSERT_FALSE(Run(ActionNo::ImageTag, QStringLiteral("186,2,0")))
        << Utility::LastErrorText().toStdString();
    EXPECT_EQ(Top()->Action, ActionNo::ImageTag);
    EXPECT_EQ(state.ImageTotal, 1);
    // A number past the 32-bit range stops short of its end.
    ASSERT_NO_FATAL_FAILURE(RecordView());
    table->UnimarcImages = QStringLiteral("1\ta.jpg");
    // The number is not cut to the total of 1 but to 2147483646, one below the largest qint32, so
    // adding 1 to it still fits.
    ASSERT_FALSE(Run(ActionNo::ImageUM, QStringLiteral("1e300")));
    EXPECT_EQ(state.ImageNo, std::numeric_limits<qint32>::max() - 1);
    ASSERT_NO_FATAL_FAILURE(RecordView());
    // A bare number is no image link, so the reading fails, and the stack must then still end at
    // the record view.
    EXPECT_TRUE(Run(ActionNo::Image, QStringLiteral("5")));
    EXPECT_EQ(Utility::LastErrorSource(), QStringLiteral("qlcModule.ImageFileGet"));
    EXPECT_EQ(qlcModule::StackLevel(frm->Stack()), recordLevel) << "no view opened";
}

TEST_F(MainFrmImageViewsTest, WithoutARecordViewTheOpenersFail) {
    // This leaves the menu HOME on top, a frame without a record.
    ASSERT_FALSE(qlcModule::StackPop(frm->Stack()));
    for (const qint32 action : {ActionNo::ImageList, ActionNo::ImageUM, ActionNo::Image}) {
        // Cleared in each round, so that error 91 has to come from this action and not from the
        // one before. The level check then shows that the failed opening left no frame behind.
        Utility::ErrorClear();
        EXPECT_TRUE(Run(action, QStringLiteral("0,0,x.jpg"))) << action;
        EXPECT_EQ(Utility::LastErrorNumber(), 91) << action;
        EXPECT_EQ(qlcModule::StackLevel(frm->Stack()), recordLevel - 1) << action;
    }
}

// Back to an image view from a view above it: its frame holds the page's name and no record
// set, and the view shows again from its state.
TEST_F(MainFrmImageViewsTest, AReplayShowsTheViewAgainWithoutReadingARecord) {
    for (const qint32 action : {ActionNo::ImageList, ActionNo::ImageUM, ActionNo::ImageTag}) {
        SCOPED_TRACE(action);
        ASSERT_NO_FATAL_FAILURE(RecordView());
        ASSERT_FALSE(Run(action, action == ActionNo::ImageTag ? QStringLiteral("186,2,0")
                                                              : QStringLiteral("x|2")));
        const QString path = frm->ImageList.ImagePath;
        // The test holds on to the shared record, so its address cannot be given to a new object.
        // Equal pointers after Back() therefore prove that the record copy was not made again.
        const auto copy = frm->ImageList.ImageRecord;
        const QString links = globals.Images.ImageLinks;
        window.pane.navigated.clear();
        // The help frame is placed on the stack directly, without opening its page. Back() then
        // removes it and has to show the image view from the frame below.
        ASSERT_FALSE(qlcModule::StackPush(frm->Stack()));
        ActionRecord help;
        help.Action = ActionNo::Help;
        help.ActionArg = QStringLiteral("HELP");
        ASSERT_FALSE(qlcModule::StackTopSet(frm->Stack(), help));
        ASSERT_FALSE(frm->Back()) << Utility::LastErrorText().toStdString();
        EXPECT_EQ(qlcModule::StackLevel(frm->Stack()), recordLevel + 1);
        EXPECT_EQ(Top()->Action, action);
        EXPECT_FALSE(Top()->HasRecord());
        EXPECT_EQ(window.pane.Url().toLocalFile(), Page());
        EXPECT_EQ(frm->ImageList.ImagePath, path);
        EXPECT_EQ(frm->ImageList.ImageRecord, copy);
        EXPECT_EQ(globals.Images.ImageLinks, links);
        EXPECT_EQ(Utility::LastErrorNumber(), 0) << Utility::LastErrorText().toStdString();
    }
}

// A keyword and the marks it should leave, in the order in which the effects lambda collects them:
// logged calls, page or image, zoom, clean, copy, refresh. An empty list means that the keyword
// succeeds without touching anything watched here.
struct TableCase {
    const char* cmd;
    QStringList effects;
};

// Every keyword of the two tables, from the image list's second page (image view: image 2 of 3),
// zoom at 300: the procedure it reaches, as seen from the state and the openers.
TEST_F(MainFrmImageViewsTest, EveryKeywordOfTheImageTables) {
    const QString back = QStringLiteral("OpenRecord:RECORDS");
    const QString home = QStringLiteral("OpenMenu:HOME");
    const QStringList none;
    // Only differences from the starting state are reported, which is page or image 2, zoom index
    // 1 and a dirty list. Each round has to set up that state again, or the marks of one keyword
    // would show up under the next.
    const auto effects = [this](qint32 action) {
        QStringList all = openers->calls;
        const ImageListView& view = frm->ImageList;
        const qlcModule::ImageState& state = globals.Images;
        if (action == ActionNo::ImageList && view.ImagePageNo != 2)
            all.append(QStringLiteral("Page:%1").arg(view.ImagePageNo));
        if (action != ActionNo::ImageList && state.ImageNo != 2)
            all.append(QStringLiteral("Image:%1").arg(state.ImageNo));
        if (state.ZoomIndex != 1)
            all.append(QStringLiteral("Zoom:%1").arg(state.ZoomIndex));
        if (!view.ImageListDirty)
            all.append(QStringLiteral("Clean"));
        if (window.pane.copies > 0)
            all.append(QStringLiteral("Copy"));
        if (window.pane.refreshes > 0)
            all.append(QStringLiteral("Refresh"));
        return all;
    };
    // BACK returns to the record, while CLOSEALL goes down to the menu HOME. Keywords are matched
    // with their case, so the small "back" does nothing and still returns 0. FIND and FINDNEXT
    // expect no mark, so a call of HtmlSearch would fail them.
    const TableCase cases[] = {
        {"BACK", {back, "Clean"}},
        {"CLOSE", {back, "Clean"}},
        {"CLOSEALL", {home, "Clean"}},
        {"COPY", none},
        {"EXPORT", {"ExportHtml"}},
        {"FIND", none},
        {"FINDNEXT", none},
        {"FONT", {"Refresh"}},
        {"FORWARD", {"Page:3"}},
        {"HELP", {"OpenHelp:IMGLISTHELP"}},
        {"MAIL", none},
        {"INFO", none},
        {"NEXTREC", {"Page:3"}},
        {"OTHER", {"OtherDisp"}},
        {"POPUP", none},
        {"PREVREC", {"Page:1"}},
        {"QUIT", {"CloseWin:1"}},
        {"PASSWORD", none},
        {"ZOOMIN", {"Zoom:2"}},
        {"ZOOMOUT", {"Zoom:0"}},
        {"back", none},
    };
    for (const TableCase& c : cases) {
        SCOPED_TRACE(c.cmd);
        ASSERT_NO_FATAL_FAILURE(RecordView());
        ASSERT_FALSE(Run(ActionNo::ImageList, QStringLiteral("0")));
        // From page 2 of 3 a step either way is visible: PREVREC gives page 1 and NEXTREC page 3.
        // From page 1 a PREVREC would change nothing.
        ASSERT_FALSE(frm->ImageListForward());
        // The mark is set by hand so that a keyword that clears it can be noticed.
        frm->ImageList.ImageListDirty = true;
        openers->calls.clear();
        window.pane.copies = 0;
        window.pane.refreshes = 0;
        EXPECT_EQ(frm->ExecuteCmd(QLatin1String(c.cmd), {}, false), 0);
        EXPECT_EQ(effects(ActionNo::ImageList), c.effects);
        EXPECT_EQ(Utility::LastErrorNumber(), 0) << Utility::LastErrorText().toStdString();
    }
    // The image view: the same keywords, for its image, and it has no list to clean.
    for (TableCase c : cases) {
        SCOPED_TRACE(std::string("image ") + c.cmd);
        c.effects.removeAll(QStringLiteral("Clean"));
        for (QString& e : c.effects) {
            e.replace(QStringLiteral("Page:3"), QStringLiteral("Image:3"));
            e.replace(QStringLiteral("Page:1"), QStringLiteral("Image:1"));
            e.replace(QStringLiteral("IMGLISTHELP"), QStringLiteral("IMGONEHELP"));
        }
        ASSERT_NO_FATAL_FAILURE(RecordView());
        ASSERT_FALSE(Run(ActionNo::ImageUM, QStringLiteral("2")));
        // Set here too, although "Clean" was taken out of the expected effects: leaving the image
        // view must not clear the list's mark.
        frm->ImageList.ImageListDirty = true;
        openers->calls.clear();
        window.pane.copies = 0;
        window.pane.refreshes = 0;
        EXPECT_EQ(frm->ExecuteCmd(QLatin1String(c.cmd), {}, false), 0);
        EXPECT_EQ(effects(ActionNo::ImageUM), c.effects);
        EXPECT_EQ(Utility::LastErrorNumber(), 0) << Utility::LastErrorText().toStdString();
    }
}

TEST_F(MainFrmImageViewsTest, ImageListBackFromOneImageShowsItsPageAgain) {
    ASSERT_FALSE(Run(ActionNo::ImageList, QStringLiteral("0")));
    ASSERT_FALSE(frm->ImageListForward());
    // Image 6 lies on page 2, the page the list had reached, so the way back leads there and not
    // to page 1.
    ASSERT_FALSE(Run(ActionNo::ImageList, QStringLiteral("6")));
    ImageListView& view = frm->ImageList;
    EXPECT_EQ(view.ImageIndex, 6);
    view.ImageListDirty = true;
    EXPECT_EQ(frm->ExecuteCmd(QStringLiteral("BACK"), {}, false), 0);
    EXPECT_EQ(view.ImageIndex, 0);
    EXPECT_EQ(view.ImagePageNo, 2);
    // Page 2 at four to a page starts at image 5, since one full page of four comes before it.
    EXPECT_EQ(view.ImagePath, Names({5, 6, 7, 8}));
    EXPECT_EQ(Top()->Action, ActionNo::ImageList) << "the view stays";
    // The mark is cleared when the view is left, and this first BACK stayed inside it.
    EXPECT_TRUE(view.ImageListDirty);
    EXPECT_TRUE(openers->calls.isEmpty());
    // The second leaves it.
    EXPECT_EQ(frm->ExecuteCmd(QStringLiteral("BACK"), {}, false), 0);
    EXPECT_EQ(openers->calls, QStringList{QStringLiteral("OpenRecord:RECORDS")});
    EXPECT_FALSE(view.ImageListDirty);
}

TEST_F(MainFrmImageViewsTest, AFailedStepFailsTheTable) {
    ASSERT_FALSE(Run(ActionNo::ImageList, QStringLiteral("0")));
    // Only the view's copy of the record is renamed. The step finds no table of that name and
    // fails, and ExecuteCmd passes the failure on as -1, with the step named as the error's
    // source.
    frm->ImageList.ImageRecord->Name = QStringLiteral("NOSUCH");
    EXPECT_EQ(frm->ExecuteCmd(QStringLiteral("NEXTREC"), {}, false), -1);
    EXPECT_EQ(Utility::LastErrorSource(), QStringLiteral("MainFrm.ImageListForward"));
}
