#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <memory>

#include "TestFiles.h"
#include "browselist/BrowseListFixture.h"
#include "client/browselist/BrowseOpeners.h"
#include "client/browselist/MainFrmBrowse.h"
#include "client/browselist/MainFrmRecord.h"
#include "client/database/qlcRecord.h"
#include "client/mainwindow/MainFrm.h"
#include "client/mainwindow/ToolbarModel.h"
#include "client/navigation/qcliStack.h"
#include "client/navigation/qlcModuleStack.h"
#include "client/startup/qlcGlobals.h"
#include "client/startup/qlcModuleLogon.h"
#include "mainwindow/MainFrmFakes.h"
#include "platform/rtx/IniStore.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/session/FieldDef.h"
#include "platform/session/Registry.h"
#include "platform/session/TableDef.h"

namespace Utility = KxRtxOle::Utility;

namespace {

const QString kRecordCatalog = QStringLiteral(QR_DEMO_CATALOG_DIR);

// The demo catalogue behind a main window with the browse and record views on fake widgets; the
// stack holds the demo's home menu as its first view.
class RecordViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!QFile::exists(kRecordCatalog + QStringLiteral("/DEMOREC.DBI")))
            GTEST_SKIP() << "no demo catalogue";
        ASSERT_NO_FATAL_FAILURE(DemoReaderLogon(registry, kRecordCatalog, globals, settings, temp));
        globals.NewMessageDialog = [this] { return std::make_unique<NotingDialog>(shown); };
        qlcModule::SessionContextSet(globals);
        frm = std::make_unique<MainFrm>(globals, window);
        frm->Stack().Context = globals.Catalog;
        browse = std::make_unique<MainFrmBrowse>(*frm, view);
        openers = std::make_unique<BrowseOpeners>(*frm, *browse);
        frm->SetOpeners(openers.get());
        // The base frame, then the home page.
        ASSERT_NO_FATAL_FAILURE(HomeFramesPush(frm->Stack()));
    }
    void TearDown() override {
        if (frm)
            frm->SetOpeners(nullptr);
        Utility::ErrorClear();
    }

    bool Open(qint32 recordNo, const QString& table = QStringLiteral("RECORDS"),
              const QString& desc = {}) {
        ActionRecord rec;
        rec.Action = ActionNo::Record;
        rec.ActionArg = table;
        rec.KeyNo = recordNo;
        rec.Desc = desc;
        bool stop = false;
        return frm->Configure(rec, false, 0, stop);
    }
    bool Link(const QString& arg) {
        ActionRecord rec;
        rec.Action = ActionNo::Link;
        rec.ActionArg = arg;
        bool stop = false;
        return frm->Configure(rec, false, 0, stop);
    }
    // The home menu over the view, as its link opens it.
    bool OpenHome() {
        ActionRecord menu;
        menu.Action = ActionNo::Menu;
        menu.ActionArg = QStringLiteral("HOME");
        bool stop = false;
        return frm->Configure(menu, false, 0, stop);
    }
    qcliStack& Top() { return *qlcModule::StackTop(frm->Stack()); }
    qlcRecord& Record() { return Top().Record(); }
    qint32 Level() { return qlcModule::StackLevel(frm->Stack()); }
    MainFrmRecord& View() { return openers->Record(); }
    // The position of the first field with internal code `code` in the record shown.
    qint32 FieldOf(qint32 code) {
        for (qint32 i = 1; i <= Record().FieldsCount(); ++i) {
            if (Record().FieldTag(i) == code)
                return i;
        }
        return 0;
    }
    QString Err() { return Utility::LastErrorText(); }

    QTemporaryDir temp;
    KxRegSvr::Registry registry;
    KxRtxOle::IniStore settings;
    qlcGlobals globals;
    FakeWindow window;
    FakeBrowseView view;
    QStringList shown;
    std::unique_ptr<MainFrm> frm;
    std::unique_ptr<MainFrmBrowse> browse;
    std::unique_ptr<BrowseOpeners> openers;
};

}  // namespace

TEST_F(RecordViewTest, ANewRecordViewShowsItsPagePositionAndButtons) {
    ASSERT_FALSE(Open(1)) << Err().toStdString();
    EXPECT_EQ(Level(), 3);
    EXPECT_EQ(Top().Action, ActionNo::Record);
    EXPECT_EQ(Top().Desc, QStringLiteral("Notizia"));
    qlcRecord& record = Record();
    EXPECT_EQ(record.RecordNum, 1);
    ASSERT_TRUE(QFile::exists(record.RecordFile));
    EXPECT_TRUE(TestFiles::ReadAll(record.RecordFile).contains("I promessi sposi"));
    // A new view starts from a blank pane, then shows the page.
    ASSERT_GE(window.pane.navigated.size(), 2);
    EXPECT_EQ(window.pane.navigated.at(window.pane.navigated.size() - 2),
              QUrl(QStringLiteral("about:blank")));
    EXPECT_EQ(window.pane.navigated.back(), QUrl::fromLocalFile(record.RecordFile));
    EXPECT_EQ(window.panels.value(2), QStringLiteral("Notizia 1 di %1").arg(record.Records));
    EXPECT_EQ(window.pictures.value(3), MainFrmPort::kPictureUnchecked);
    EXPECT_TRUE(window.panelsVisible.value(3));
    EXPECT_TRUE(window.buttons.contains(QStringLiteral("0:NEXTREC:1")));
    EXPECT_TRUE(window.buttons.contains(QStringLiteral("0:PREVREC:0")));
    EXPECT_TRUE(window.buttons.contains(QStringLiteral("0:OWNED:0"))) << "no loan server";
    ASSERT_NE(frm->ExportSettings.Item(QStringLiteral("RECORDS")), nullptr);
    EXPECT_EQ(*frm->ExportSettings.Item(QStringLiteral("RECORDS")), 1);
}

TEST_F(RecordViewTest, ADescriptionIsKeptAndBadOpensFailAfterThePush) {
    ASSERT_FALSE(Open(2, QStringLiteral("RECORDS"), QStringLiteral("Apre notizia: x")));
    EXPECT_EQ(Top().Desc, QStringLiteral("Apre notizia: x"));

    EXPECT_TRUE(Open(1, QStringLiteral("NOTABLE")));
    EXPECT_EQ(Level(), 4) << "the frame stays";
    EXPECT_EQ(Utility::LastErrorNumber(), 20016);

    Utility::ErrorClear();
    EXPECT_TRUE(Open(0));
    EXPECT_EQ(Level(), 5);
    EXPECT_EQ(Utility::LastErrorNumber(), 20008);
}

TEST_F(RecordViewTest, PagingStopsAtTheEndsWithoutWritingAgain) {
    ASSERT_FALSE(Open(1)) << Err().toStdString();
    const QString first = Record().RecordFile;
    const qsizetype shownBefore = window.pane.navigated.size();
    // The first record: PREVREC changes nothing.
    EXPECT_EQ(frm->ExecuteCmd(QStringLiteral("PREVREC"), {}, false), 0);
    EXPECT_EQ(Record().RecordFile, first);
    EXPECT_EQ(window.pane.navigated.size(), shownBefore);

    EXPECT_EQ(frm->ExecuteCmd(QStringLiteral("NEXTREC"), {}, false), 0) << Err().toStdString();
    EXPECT_EQ(Record().RecordNum, 2);
    EXPECT_EQ(Record().RecordCount, 2);
    EXPECT_NE(Record().RecordFile, first);
    EXPECT_FALSE(QFile::exists(first)) << "the page it replaces goes";
    EXPECT_EQ(window.pane.navigated.back(), QUrl::fromLocalFile(Record().RecordFile));
    EXPECT_EQ(window.panels.value(2), QStringLiteral("Notizia 2 di %1").arg(Record().Records));
    EXPECT_TRUE(window.buttons.contains(QStringLiteral("0:PREVREC:1")));
    window.buttons.clear();

    EXPECT_EQ(frm->ExecuteCmd(QStringLiteral("PREVREC"), {}, false), 0);
    EXPECT_EQ(Record().RecordNum, 1);
    EXPECT_TRUE(window.buttons.contains(QStringLiteral("0:PREVREC:0")));
}

TEST_F(RecordViewTest, SelectUnselectAndTheStatusPanelToggle) {
    ASSERT_FALSE(Open(1)) << Err().toStdString();
    const struct {
        const char* how;
        bool checked;
    } steps[] = {{"SELECT", true},
                 {"SELECT", true},
                 {"UNSELECT", false},
                 {"RECSEL", true},
                 {"RECSEL", false}};
    for (const auto& step : steps) {
        if (QLatin1String(step.how) == QLatin1String("RECSEL"))
            frm->StatusBar_PanelClick(QStringLiteral("RECSEL"));
        else
            ASSERT_EQ(frm->ExecuteCmd(QString::fromLatin1(step.how), {}, false), 0);
        EXPECT_EQ(Record().Checked(), step.checked) << step.how;
        EXPECT_EQ(window.pictures.value(3),
                  step.checked ? MainFrmPort::kPictureChecked : MainFrmPort::kPictureUnchecked)
            << step.how;
    }
}

TEST_F(RecordViewTest, TheFormatChooserListsTheFormatsAndTheRecordIsShownAgain) {
    ASSERT_FALSE(Open(1)) << Err().toStdString();
    const QString first = Record().RecordFile;
    // Cancelled: nothing changes.
    EXPECT_EQ(frm->ExecuteCmd(QStringLiteral("FORMAT"), {}, false), 0);
    ASSERT_EQ(window.formatLists.size(), 1);
    EXPECT_EQ(window.formatLists.front(),
              QStringLiteral("1.  Scheda\t1\t-1\t2.  Scheda completa per bibliotecari\t2\t0\t3.  "
                             "Scheda breve\t3\t0\t"
                             "4.  Citazione\t4\t0\t5.  Scheda e copie\t5\t0\t"));
    EXPECT_EQ(Record().RecordFile, first);

    window.formatChoice = 2;
    EXPECT_EQ(frm->ExecuteCmd(QStringLiteral("FORMAT"), {}, false), 0) << Err().toStdString();
    EXPECT_EQ(Record().Format, 2);
    EXPECT_EQ(*frm->ExportSettings.Item(QStringLiteral("RECORDS")), 2);
    EXPECT_NE(Record().RecordFile, first);
    EXPECT_EQ(window.pane.navigated.back(), QUrl::fromLocalFile(Record().RecordFile));

    // The format in use again, and a format given (the export's way): not shown again.
    const QString second = Record().RecordFile;
    EXPECT_EQ(frm->ExecuteCmd(QStringLiteral("FORMAT"), {}, false), 0);
    EXPECT_EQ(window.formatLists.back(),
              QStringLiteral("1.  Scheda\t1\t0\t2.  Scheda completa per bibliotecari\t2\t-1\t3.  "
                             "Scheda breve\t3\t0\t"
                             "4.  Citazione\t4\t0\t5.  Scheda e copie\t5\t0\t"));
    EXPECT_EQ(Record().RecordFile, second);
    EXPECT_FALSE(View().RecordFormat(1, nullptr));
    EXPECT_EQ(Record().Format, 1);
    EXPECT_EQ(Record().RecordFile, second);
}

TEST_F(RecordViewTest, TheFormatChoiceSkipsFormatsNotShownAndKeepsTheirNumbers) {
    KxRegSvr::TableDef& table =
        **registry.CurrentDatabase()->Tables.Item(QStringLiteral("RECORDS"));
    (*table.Formats.Item(1))->OutputType = 2;  // printer only
    (*table.Formats.Item(2))->OutputType = 2;
    QList<qint32> formats;
    EXPECT_EQ(MainFrmRecord::FormatChoiceList(registry, table, QStringLiteral("EN"), 3, formats),
              QStringLiteral("1.  Short record\t3\t-1\t2.  Citation\t4\t0\t"
                             "3.  Record and copies\t5\t0\t"));
    EXPECT_EQ(formats, (QList<qint32>{3, 4, 5}));
}

TEST_F(RecordViewTest, BackToTheRecordViewShowsItsStoredPage) {
    ASSERT_FALSE(Open(1)) << Err().toStdString();
    const QString page = Record().RecordFile;
    ASSERT_FALSE(OpenHome()) << Err().toStdString();
    ASSERT_EQ(Level(), 4);
    ASSERT_FALSE(frm->Back(1)) << Err().toStdString();
    EXPECT_EQ(Level(), 3);
    EXPECT_EQ(Record().RecordFile, page);
    EXPECT_EQ(window.pane.navigated.back(), QUrl::fromLocalFile(page));
    EXPECT_EQ(Record().RecordNum, 1);
}

// A new record view empties the pane before its page; one shown again by Back keeps the page it
// was on, the record the reader had paged to, with no blank between. Without a loan server the
// view's OWNED button is off, shown again too.
TEST_F(RecordViewTest, ARecordViewShownAgainKeepsItsPageAndOwnedNeedsALoanServer) {
    const QUrl blank(QStringLiteral("about:blank"));
    window.pane.Show(QUrl::fromLocalFile(temp.filePath(QStringLiteral("before.htm"))));
    ASSERT_FALSE(Open(1)) << Err().toStdString();
    EXPECT_TRUE(window.pane.navigated.contains(blank));
    const ToolbarModel::Button* owned = frm->tlbrMain.Find(QStringLiteral("OWNED"));
    ASSERT_NE(owned, nullptr);
    EXPECT_FALSE(owned->Enabled);
    ASSERT_EQ(frm->ExecuteCmd(QStringLiteral("NEXTREC"), {}, false), 0) << Err().toStdString();
    const qint32 second = Record().RecordNum;
    EXPECT_NE(second, 1);
    const QString page = Record().RecordFile;
    ASSERT_FALSE(OpenHome()) << Err().toStdString();
    window.pane.navigated.clear();
    ASSERT_FALSE(frm->Back(1)) << Err().toStdString();
    EXPECT_EQ(Record().RecordNum, second);
    EXPECT_EQ(Record().RecordFile, page);
    EXPECT_FALSE(window.pane.navigated.contains(blank));
    EXPECT_EQ(window.pane.navigated.back(), QUrl::fromLocalFile(page));
    owned = frm->tlbrMain.Find(QStringLiteral("OWNED"));
    ASSERT_NE(owned, nullptr);
    EXPECT_FALSE(owned->Enabled);
}

TEST_F(RecordViewTest, ACloseSavesTheSelectionAndGoesBack) {
    ASSERT_FALSE(Open(1)) << Err().toStdString();
    ASSERT_EQ(frm->ExecuteCmd(QStringLiteral("SELECT"), {}, false), 0);
    EXPECT_EQ(frm->ExecuteCmd(QStringLiteral("CLOSE"), {}, false), 0) << Err().toStdString();
    EXPECT_EQ(Level(), 2);
}

// A set whose selection cannot be kept is not closed: BACK and CLOSE fail, and the reader stays
// on the record with the set and its selection as they were.
TEST_F(RecordViewTest, ABackWhoseSelectionCannotBeKeptStaysOnTheRecord) {
    ASSERT_FALSE(Open(1)) << Err().toStdString();
    ASSERT_EQ(frm->ExecuteCmd(QStringLiteral("SELECT"), {}, false), 0);
    Record().TidFile = temp.filePath(QStringLiteral("gone/set.tid"));
    for (const char* command : {"BACK", "CLOSE"}) {
        Utility::ErrorClear();
        EXPECT_NE(frm->ExecuteCmd(QLatin1String(command), {}, false), 0) << command;
        EXPECT_EQ(Level(), 3) << command;
        EXPECT_EQ(Top().Action, ActionNo::Record) << command;
        EXPECT_TRUE(Record().Checked()) << command;
    }
    Record().TidFile.clear();
    Utility::ErrorClear();
}

// Record 14 is the demo's only record of the series "I coralli".
TEST_F(RecordViewTest, ALinkThatLeadsNowhereElseIsReportedAndTakenOffThePage) {
    ASSERT_FALSE(Open(14)) << Err().toStdString();
    // The complete format shows the series as a field of its own, with its link.
    window.formatChoice = 2;
    ASSERT_EQ(frm->ExecuteCmd(QStringLiteral("FORMAT"), {}, false), 0) << Err().toStdString();
    const qint32 series = FieldOf(134);
    ASSERT_GT(series, 0);
    const QString page = Record().RecordFile;
    const QByteArray link = "DVQ:LINK=" + QByteArray::number(series) + "\"";
    ASSERT_TRUE(TestFiles::ReadAll(page, "<missing>").contains(link));

    ASSERT_FALSE(Link(QString::number(series) + QStringLiteral("#top"))) << Err().toStdString();
    EXPECT_EQ(window.panels.value(1),
              QStringLiteral("Non ci sono altri legami oltre a questa notizia."));
    EXPECT_EQ(Level(), 3) << "the intermediate frame went";
    EXPECT_EQ(Top().Action, ActionNo::Record);
    // The page shows the series as text: the link that led nowhere is gone.
    EXPECT_EQ(Record().RecordFile, page);
    const QByteArray after = TestFiles::ReadAll(Record().RecordFile);
    EXPECT_FALSE(after.contains(link));
    EXPECT_TRUE(after.contains("I coralli"));
    QUrl atAnchor = QUrl::fromLocalFile(page);
    atAnchor.setFragment(QStringLiteral("top"));
    EXPECT_EQ(window.pane.navigated.back(), atAnchor);
    EXPECT_TRUE(frm->RecordAnchor.isEmpty());
}

// "Il barone rampante" (record 14) in the complete format: a field's value that its link list
// does not hold is told in the status bar, and its link is taken off the page.
TEST_F(RecordViewTest, ALinkToAValueNotInItsListIsToldAndTakenOffThePage) {
    ASSERT_FALSE(Open(14)) << Err().toStdString();
    window.formatChoice = 2;
    ASSERT_EQ(frm->ExecuteCmd(QStringLiteral("FORMAT"), {}, false), 0) << Err().toStdString();
    // Its second series field, the series' number, is no key of the series list.
    ASSERT_EQ(Record().FieldTag(50), 134);
    const QString page = Record().RecordFile;
    const QByteArray link = "DVQ:LINK=50\"";
    ASSERT_TRUE(TestFiles::ReadAll(page, "<missing>").contains(link));

    ASSERT_FALSE(Link(QStringLiteral("50"))) << Err().toStdString();
    EXPECT_EQ(window.panels.value(1), QStringLiteral("La voce cercata non è presente."));
    EXPECT_EQ(Level(), 3) << "the intermediate frame went";
    EXPECT_EQ(Top().Action, ActionNo::Record);
    const QByteArray after = TestFiles::ReadAll(Record().RecordFile);
    EXPECT_FALSE(after.contains(link));
    EXPECT_TRUE(after.contains("DVQ:LINK=48\"")) << "the other series link stays";
}

// Told in a box, the reader keeps the page as it was.
TEST_F(RecordViewTest, ALinkToldInABoxStaysOnThePage) {
    ASSERT_FALSE(Open(14)) << Err().toStdString();
    window.formatChoice = 2;
    ASSERT_EQ(frm->ExecuteCmd(QStringLiteral("FORMAT"), {}, false), 0) << Err().toStdString();
    const qint32 series = FieldOf(134);
    ASSERT_GT(series, 0);
    KxRegSvr::TableDef* table = frm->RecordTableOf(Record().Name, {});
    ASSERT_NE(table, nullptr);
    const auto* field = table->Fields.Find(QStringLiteral("134"));
    ASSERT_NE(field, nullptr);
    (*field)->LinkFlags |= 0x4;
    const QByteArray before = TestFiles::ReadAll(Record().RecordFile);
    ASSERT_FALSE(Link(QString::number(series))) << Err().toStdString();
    EXPECT_EQ(shown,
              QStringList{QStringLiteral("Non ci sono altri legami oltre a questa notizia.")});
    EXPECT_EQ(TestFiles::ReadAll(Record().RecordFile), before);
    EXPECT_EQ(Top().Action, ActionNo::Record);
}

// The message is the record's: the next record shown, and the record again after it, have none.
TEST_F(RecordViewTest, ALinksMessageGoesWithTheRecordThatRaisedIt) {
    ASSERT_FALSE(Open(14)) << Err().toStdString();
    window.formatChoice = 2;
    ASSERT_EQ(frm->ExecuteCmd(QStringLiteral("FORMAT"), {}, false), 0) << Err().toStdString();
    const qint32 series = FieldOf(134);
    ASSERT_GT(series, 0);
    ASSERT_FALSE(Link(QString::number(series))) << Err().toStdString();
    ASSERT_EQ(window.panels.value(1),
              QStringLiteral("Non ci sono altri legami oltre a questa notizia."));
    // The window laid out again over the same record: the message stays.
    ASSERT_FALSE(frm->ResizeForm(false));
    EXPECT_FALSE(window.panels.value(1).isEmpty());
    for (const char* command : {"NEXTREC", "PREVREC"}) {
        ASSERT_EQ(frm->ExecuteCmd(QLatin1String(command), {}, false), 0) << Err().toStdString();
        EXPECT_TRUE(window.panels.value(1).isEmpty()) << command;
    }
    EXPECT_EQ(Record().RecordNum, 14);
}

// Record 1 is one of five records of the series "Oscar classici".
TEST_F(RecordViewTest, ALinkOpensTheRecordsThatShareTheValueAboveAPassOverFrame) {
    ASSERT_FALSE(Open(1)) << Err().toStdString();
    const qint32 series = FieldOf(134);
    ASSERT_GT(series, 0);
    ASSERT_FALSE(Link(QString::number(series))) << Err().toStdString();
    ASSERT_EQ(Level(), 5);
    // The series' key opens the list of its records, each of which opens its record.
    EXPECT_EQ(Top().Action, ActionNo::BrowseInternal);
    EXPECT_EQ(Top().Browse().Name, u"RECORDLIST");
    EXPECT_EQ(Top().Browse().Keys, 5);
    EXPECT_TRUE(Top().Browse().BloSet.IsMember(1));
    qint32 below = 4;
    EXPECT_EQ(qlcModule::StackGet(frm->Stack(), below)->Action, ActionNo::Back);

    // Back passes over the intermediate frame to the first record.
    ASSERT_FALSE(frm->Back(1)) << Err().toStdString();
    EXPECT_EQ(Level(), 3);
    EXPECT_EQ(Record().RecordNum, 1);
    EXPECT_TRUE(TestFiles::ReadAll(Record().RecordFile).contains("DVQ:LINK="));
}

TEST_F(RecordViewTest, ALinkToAFieldTheRecordLacksFails) {
    ASSERT_FALSE(Open(1)) << Err().toStdString();
    EXPECT_TRUE(Link(QStringLiteral("999")));
    EXPECT_EQ(Level(), 3);
}

// A step that succeeds leaves no error pending: a later procedure would show it as its own.
TEST_F(RecordViewTest, StepsThatSucceedLeaveNoErrorPending) {
    const auto pending = [] {
        return Utility::LastErrorSource() + u' ' + Utility::LastErrorDescription();
    };
    ASSERT_FALSE(Open(1)) << Err().toStdString();
    EXPECT_EQ(Utility::LastErrorNumber(), 0) << "open: " << pending().toStdString();
    const char* const commands[] = {"NEXTREC", "PREVREC", "PREVREC", "SELECT", "UNSELECT"};
    for (const char* cmd : commands) {
        Utility::ErrorClear();
        ASSERT_EQ(frm->ExecuteCmd(QString::fromLatin1(cmd), {}, false), 0) << cmd;
        EXPECT_EQ(Utility::LastErrorNumber(), 0) << cmd << ": " << pending().toStdString();
    }
    Utility::ErrorClear();
    ASSERT_FALSE(View().RecordFormat(2, nullptr));
    EXPECT_EQ(Utility::LastErrorNumber(), 0) << "format: " << pending().toStdString();
    qint32 format = 0;
    Utility::ErrorClear();
    ASSERT_EQ(View().RecordDisplay(Record(), 0, std::nullopt, format, {}, {}), 0);
    EXPECT_EQ(Utility::LastErrorNumber(), 0) << "display: " << pending().toStdString();

    // A link, then back to the record view (a replay of its open).
    const qint32 series = FieldOf(134);
    ASSERT_GT(series, 0);
    Utility::ErrorClear();
    ASSERT_FALSE(Link(QString::number(series))) << Err().toStdString();
    EXPECT_EQ(Utility::LastErrorNumber(), 0) << "link: " << pending().toStdString();
    Utility::ErrorClear();
    ASSERT_FALSE(frm->Back(1)) << Err().toStdString();
    EXPECT_EQ(Utility::LastErrorNumber(), 0) << "back: " << pending().toStdString();
}

TEST(RecordLinkRemoveTest, TheNumberMustEndWhereThePatternDoes) {
    const struct {
        const char* page;
        qint32 position;
        const char* after;  // null: not removed
    } cases[] = {
        {R"(<a href="DVQ:LINK=12">Roma</a>)", 12, "Roma"},
        {R"(<A HREF="dvq:link=12#n">Roma</A> x)", 12, "Roma x"},
        // The link to 123 stands first; the one to 12 is still found after it.
        {R"(<a href="DVQ:LINK=123">A</a> <a href="DVQ:LINK=12">B</a>)", 12,
         R"(<a href="DVQ:LINK=123">A</a> B)"},
        {R"(<a href="DVQ:LINK=123">A</a>)", 12, nullptr},
        {R"(<a href="DVQ:LINK=12">Roma)", 12, nullptr},
        {R"(<a href="DVQ:LINK=12")", 12, nullptr},
        {R"(<a href="DVQ:BROWSE=12">x</a>)", 12, nullptr},
        // Only a link a browser finds, and its tag to its own end.
        {R"(<!-- <a href="DVQ:LINK=12">x</a> --><a href="DVQ:LINK=12">Roma</a>)", 12,
         R"(<!-- <a href="DVQ:LINK=12">x</a> -->Roma)"},
        {R"(<script>s='<a href="DVQ:LINK=12">'</script><a href="DVQ:LINK=12">Roma</a>)", 12,
         R"(<script>s='<a href="DVQ:LINK=12">'</script>Roma)"},
        {R"(<a title="a>b" href="DVQ:LINK=12">Roma</a>)", 12, "Roma"},
        {R"(<p title='<a href="DVQ:LINK=12">'>x</p>)", 12, nullptr},
        // A "<" before a tag taken out stays text: a bare one would make a tag of the words.
        {R"(Vedi <<a href="DVQ:LINK=3">Rossi</a>> e altri)", 3, "Vedi &lt;Rossi> e altri"},
        {R"(<a href="DVQ:LINK=3">Rossi<</a>!-- e altri -->)", 3, "Rossi&lt;!-- e altri -->"},
        {R"(<<a href="DVQ:LINK=3"><</a>)", 3, "&lt;&lt;"},
    };
    for (const auto& c : cases) {
        QByteArray page(c.page);
        const bool removed = MainFrmRecord::LinkRemove(page, c.position);
        EXPECT_EQ(removed, c.after != nullptr) << c.page;
        EXPECT_EQ(page, c.after != nullptr ? QByteArray(c.after) : QByteArray(c.page)) << c.page;
    }
}
