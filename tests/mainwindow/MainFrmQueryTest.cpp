#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QTemporaryDir>
#include <memory>

#include "client/database/qlcBrowse.h"
#include "client/mainwindow/MainFrm.h"
#include "client/mainwindow/MainFrmOpeners.h"
#include "client/mainwindow/QueryBackFile.h"
#include "client/mainwindow/QueryFormString.h"
#include "client/navigation/qlcModuleStack.h"
#include "client/startup/qlcGlobals.h"
#include "client/startup/qlcModuleLogon.h"
#include "mainwindow/MainFrmFakes.h"
#include "platform/rtx/Bloom.h"
#include "platform/rtx/IniStore.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/rtx/UtilityText.h"
#include "platform/session/Registry.h"
#include "platform/ui/MessageDialog.h"

namespace Utility = KxRtxOle::Utility;

namespace {

const QString kCatalog = QStringLiteral(QR_DEMO_CATALOG_DIR);

// Notes the lists of hits asked for, with the members of the query frame's record-number file
// as the list would find it.
class ListOpeners final : public MainFrmOpeners {
public:
    using MainFrmOpeners::MainFrmOpeners;
    bool OpenBrowse(ActionRecord& rec, qint32 options) override {
        opened.append(rec);
        this->options = options;
        const qcliStack* top = qlcModule::StackTop(frm->Stack());
        KxRtxOle::Bloom set;
        tidMembers = top != nullptr && top->HasBrowse() && !set.LoadFile(browse(*top).TidFile)
                         ? set.Count()
                         : -1;
        return false;
    }
    static qlcBrowse& browse(const qcliStack& frame) {
        return const_cast<qcliStack&>(frame).Browse();
    }
    MainFrm* frm = nullptr;
    QList<ActionRecord> opened;
    qint32 options = -1;
    qint32 tidMembers = -1;
};

class MainFrmQueryTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!QFile::exists(kCatalog + QStringLiteral("/DEMOREC.DBI")))
            GTEST_SKIP() << "no demo catalogue";
        ASSERT_NO_FATAL_FAILURE(DemoReaderLogon(registry, kCatalog, globals, settings, temp));
        globals.NewMessageDialog = [this] { return std::make_unique<NotingDialog>(shown); };
        frm = std::make_unique<MainFrm>(globals, window);
        openers = std::make_unique<ListOpeners>(*frm);
        openers->frm = frm.get();
        frm->SetOpeners(openers.get());
        qlcModule::NavStack& stack = frm->Stack();
        stack.Context.Registry = &registry;
        stack.Context.TempDir = temp.path();
        // The base frame, then the query view of SIMPLE.
        ASSERT_FALSE(qlcModule::StackPush(stack));
        ASSERT_FALSE(qlcModule::StackPush(stack));
        ActionRecord query;
        query.Action = ActionNo::Query;
        query.ActionArg = QStringLiteral("SIMPLE");
        ASSERT_FALSE(qlcModule::StackTopSet(stack, query));
        ASSERT_FALSE(qlcModule::StackAddUrl(stack, QStringLiteral("query.htm"), {}, 0, {}));
    }
    void TearDown() override { Utility::ErrorClear(); }

    qcliStack& top() { return *qlcModule::StackTop(frm->Stack()); }
    KxRegSvr::QueryForm& simple() {
        return **registry.CurrentDatabase()->QueryForms.Item(QStringLiteral("SIMPLE"));
    }
    bool execute(const QString& text, bool quiet = false) {
        ActionRecord rec;
        rec.ActionArg = text;
        return frm->QueryExecute(rec, quiet);
    }
    QueryBackFileData load() {
        QueryBackFileData data;
        EXPECT_FALSE(frm->QueryLoad(data)) << Utility::LastErrorText().toStdString();
        return data;
    }

    QTemporaryDir temp;
    KxRegSvr::Registry registry;
    KxRtxOle::IniStore settings;
    qlcGlobals globals;
    FakeWindow window;
    QStringList shown;
    std::unique_ptr<MainFrm> frm;
    std::unique_ptr<ListOpeners> openers;
};

// Authors beginning with "A", truncated.
const QString kAuthorsA = QStringLiteral("SIMPLE&BL01=OR&FD01=2&CP01=2&FV01=A&ST01=1");

TEST_F(MainFrmQueryTest, AQueryWithHitsOpensItsListOverTheFormsBrowse) {
    const qint32 history = top().StackSizeUrl();
    ASSERT_FALSE(execute(kAuthorsA)) << Utility::LastErrorText().toStdString();
    ASSERT_EQ(openers->opened.size(), 1);
    const ActionRecord& list = openers->opened.front();
    EXPECT_EQ(list.Action, ActionNo::BrowseInternal);
    EXPECT_EQ(list.ActionArg, "RECORDLIST");
    EXPECT_EQ(list.Desc, QStringLiteral("Ricerca con più parametri"));
    EXPECT_FALSE(list.Replay);
    EXPECT_EQ(openers->options, 0);

    const QueryBackFileData saved = load();
    EXPECT_GT(saved.HitCount, 0);
    EXPECT_EQ(openers->tidMembers, saved.HitCount) << "the list was made from the hits";
    EXPECT_EQ(saved.FormName, "SIMPLE");
    EXPECT_EQ(saved.FormBrowse, "RECORDLIST");
    EXPECT_EQ(saved.LowBound, 1);
    ASSERT_GE(saved.Records.size(), 2u);
    EXPECT_EQ(saved.Records[1].Hits, saved.HitCount);
    EXPECT_EQ(saved.Records[1].Indexes, "AUTHORWORDS");
    // The query frame keeps its record-number file for a later OPEN; its history was kept.
    EXPECT_TRUE(QFile::exists(top().Browse().TidFile));
    EXPECT_EQ(top().StackSizeUrl(), history);
    EXPECT_TRUE(window.pane.navigated.isEmpty());
}

TEST_F(MainFrmQueryTest, AResultPageOnlyFormShowsItsPageAndKeepsTheHits) {
    simple().ResultPageOnly = true;
    ASSERT_FALSE(execute(kAuthorsA)) << Utility::LastErrorText().toStdString();
    EXPECT_TRUE(openers->opened.isEmpty());
    ASSERT_EQ(window.pane.navigated.size(), 1);
    EXPECT_TRUE(window.pane.navigated.front().toLocalFile().endsWith(
        QStringLiteral("demo/registry/pages/it/qryres.htm")));
    EXPECT_EQ(top().UrlPos(), 2) << "the result page entered the frame's history";
    EXPECT_TRUE(window.buttons.contains(QStringLiteral("0:OPEN:1")));
    KxRtxOle::Bloom hits;
    ASSERT_FALSE(hits.LoadFile(top().Browse().TidFile));
    EXPECT_EQ(hits.Count(), load().HitCount);
}

TEST_F(MainFrmQueryTest, TheResultPageOpensItsListMoreThanOnce) {
    simple().ResultPageOnly = true;
    ASSERT_FALSE(execute(kAuthorsA));
    const qint32 hits = load().HitCount;
    for (int i = 0; i < 2; ++i) {
        ActionRecord open;
        open.ActionArg = QStringLiteral("TITLES&more");
        ASSERT_FALSE(frm->QueryResult(open));
        EXPECT_EQ(open.ActionArg, "TITLES");
        EXPECT_EQ(openers->tidMembers, hits) << "OPEN " << i + 1;
    }
    EXPECT_EQ(openers->opened.size(), 2);
}

TEST_F(MainFrmQueryTest, OpenQueryShowsTheFormsPageInANewFrame) {
    const qint32 level = qlcModule::StackLevel(frm->Stack());
    ActionRecord rec;
    rec.Action = ActionNo::Query;
    rec.ActionArg = QStringLiteral("SIMPLE");
    ASSERT_FALSE(frm->OpenQuery(rec, {})) << Utility::LastErrorText().toStdString();
    EXPECT_EQ(qlcModule::StackLevel(frm->Stack()), level + 1);
    EXPECT_EQ(top().Action, ActionNo::Query);
    EXPECT_EQ(top().ActionArg, "SIMPLE");
    EXPECT_EQ(top().ToolTips, 0);
    EXPECT_EQ(rec.Desc, QStringLiteral("Ricerca: "));
    ASSERT_EQ(window.pane.Pages().size(), 1);
    EXPECT_TRUE(window.pane.navigated.back().toLocalFile().endsWith("pages/it/query.htm"));
    EXPECT_TRUE(window.buttons.contains(QStringLiteral("0:OPEN:0")));
    EXPECT_FALSE(frm->QueryRestorePending);

    // UNDO without a back-file: the page again, nothing to refill; with one, refilled.
    ASSERT_FALSE(frm->QueryRefresh());
    EXPECT_EQ(qlcModule::StackLevel(frm->Stack()), level + 1);
    EXPECT_EQ(window.pane.Pages().size(), 2);
    EXPECT_EQ(window.pane.Pages()[1], window.pane.Pages()[0]);
    EXPECT_FALSE(frm->QueryRestorePending);
    ASSERT_FALSE(execute(QStringLiteral("SIMPLE&FV01=X"), true));
    ASSERT_FALSE(frm->QueryRefresh());
    EXPECT_TRUE(frm->QueryRestorePending);

    // A form the database lacks leaves its new frame; a back-file handed in is the frame's.
    rec.ActionArg = QStringLiteral("NOFORM");
    EXPECT_TRUE(frm->OpenQuery(rec, {}));
    EXPECT_EQ(Utility::LastErrorNumber(), 20016);
    EXPECT_EQ(qlcModule::StackLevel(frm->Stack()), level + 2);
    rec.ActionArg = QStringLiteral("SIMPLE");
    rec.Desc.clear();
    frm->QueryRestorePending = false;
    ASSERT_FALSE(frm->OpenQuery(rec, temp.filePath(QStringLiteral("copy.TMP"))));
    EXPECT_EQ(top().QueryBackFile, temp.filePath(QStringLiteral("copy.TMP")));
    EXPECT_TRUE(frm->QueryRestorePending);
}

// The query view's set-up: the page-view layout, the form's tips page, no tool tips whatever
// the definition says, emptied status panels.
TEST_F(MainFrmQueryTest, TheQueryViewIsSetUpFromItsForm) {
    struct Case {
        const char* tips;
        qint32 toolTips, toolAlign, tipsAlign, tipsWidth;
    };
    for (const Case& c : {Case{"TIPS", 3, 2, 1, 240}, Case{"", 1, 0, 3, 100}}) {
        SCOPED_TRACE(c.tips);
        simple().Tips = QLatin1String(c.tips);
        simple().ToolTips = c.toolTips;
        simple().ToolAlign = c.toolAlign;
        simple().TipsAlign = c.tipsAlign;
        simple().TipsWidth = c.tipsWidth;
        simple().TipsButtons = 0;  // no tips toolbar: the panes alone
        frm->FormFlags = MainFrmLayout::Rows | MainFrmLayout::StemBox |
                         MainFrmLayout::WebClientPane | MainFrmLayout::TipsPane;
        window.panels[1] = QStringLiteral("old");
        window.panelsVisible[3] = true;
        const qsizetype tipsShown = window.tips.navigated.size();
        ActionRecord rec;
        rec.Action = ActionNo::Query;
        rec.ActionArg = QStringLiteral("SIMPLE");
        ASSERT_FALSE(frm->OpenQuery(rec, {})) << Utility::LastErrorText().toStdString();
        EXPECT_EQ(top().ToolTips, 0);
        EXPECT_EQ(top().ToolAlign, c.toolAlign);
        EXPECT_EQ(frm->FormFlags & ~MainFrmLayout::TipsPane,
                  MainFrmLayout::MainToolbar | MainFrmLayout::MainPane);
        const bool tips = *c.tips != 0;
        EXPECT_EQ((frm->FormFlags & MainFrmLayout::TipsPane) != 0, tips);
        EXPECT_EQ(top().TipsName, QLatin1String(c.tips));
        EXPECT_EQ(top().TipsAlign, tips ? c.tipsAlign : 0);
        EXPECT_EQ(top().TipsWidth, tips ? c.tipsWidth : 0);
        EXPECT_EQ(window.tips.navigated.size(), tipsShown + (tips ? 1 : 0));
        EXPECT_TRUE(window.panels.value(1).isEmpty());
        EXPECT_FALSE(window.panelsVisible.value(3));
    }
    // A definition's value that the frame cannot hold fails the set-up.
    simple().Tips = QStringLiteral("TIPS");
    simple().TipsWidth = 70000;
    ActionRecord rec;
    rec.Action = ActionNo::Query;
    rec.ActionArg = QStringLiteral("SIMPLE");
    EXPECT_TRUE(frm->OpenQuery(rec, {}));
}

// The window's searches run in the session's one query context: its index cache and its
// progress dialog.
TEST_F(MainFrmQueryTest, SearchesRunInTheSessionsQueryContext) {
    struct Seen {
        qint32 shows = 0;
        QString title, button;
    } seen;
    class Dialog final : public QueryProgressDialog {
    public:
        explicit Dialog(Seen& seen) : seen_(seen) {}
        bool Show() override {
            ++seen_.shows;
            seen_.title = Title;
            seen_.button = Buttons;
            return false;
        }
        bool Cancelled() override { return false; }
        void Close() override {}

    private:
        Seen& seen_;
    };
    globals.NewQueryProgressDialog = [&seen] { return std::make_unique<Dialog>(seen); };
    qlcModule::QueryContextSet(globals);
    ASSERT_NE(globals.Query.IndexCache, nullptr);
    EXPECT_EQ(frm->QueryEngineContext().IndexCache, globals.Query.IndexCache);
    EXPECT_EQ(frm->QueryEngineContext().SearchRunning, globals.Query.SearchRunning);

    ASSERT_FALSE(execute(kAuthorsA)) << Utility::LastErrorText().toStdString();
    EXPECT_EQ(seen.shows, 1);
    EXPECT_EQ(seen.title, QStringLiteral("Ricerca"));
    EXPECT_EQ(seen.button, QStringLiteral("Interrompi"));
    ASSERT_EQ(openers->opened.size(), 1);
    EXPECT_GT(openers->tidMembers, 0);
}

TEST_F(MainFrmQueryTest, TheQueryOfAListReopensItsFormFilled) {
    ASSERT_FALSE(execute(kAuthorsA));
    const QString ran = top().QueryBackFile;
    // The list of hits above the query frame.
    ASSERT_FALSE(qlcModule::StackPush(frm->Stack()));
    ActionRecord list;
    list.Action = ActionNo::BrowseInternal;
    list.ActionArg = QStringLiteral("TITLES");
    ASSERT_FALSE(qlcModule::StackTopSet(frm->Stack(), list));
    const qint32 level = qlcModule::StackLevel(frm->Stack());

    ASSERT_FALSE(frm->BrowseQuery(QStringLiteral("SIMPLE"), 0))
        << Utility::LastErrorText().toStdString();
    EXPECT_EQ(qlcModule::StackLevel(frm->Stack()), level + 1);
    EXPECT_TRUE(frm->QueryRestorePending);
    const QString copy = top().QueryBackFile;
    EXPECT_NE(copy, ran);
    QFile a(copy);
    QFile b(ran);
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    EXPECT_EQ(a.readAll(), b.readAll()) << "a copy; the earlier frame keeps its own";

    // A form no frame below ran opens with its defaults.
    ASSERT_FALSE(qlcModule::StackClear(frm->Stack()));
    ASSERT_FALSE(qlcModule::StackPush(frm->Stack()));
    ASSERT_FALSE(qlcModule::StackPush(frm->Stack()));
    ASSERT_FALSE(qlcModule::StackTopSet(frm->Stack(), list));
    frm->QueryRestorePending = false;
    ASSERT_FALSE(frm->BrowseQuery(QStringLiteral("SIMPLE"), 0));
    EXPECT_EQ(qlcModule::StackLevel(frm->Stack()), 3);
    EXPECT_TRUE(top().QueryBackFile.isEmpty());
    EXPECT_FALSE(frm->QueryRestorePending);
}

// Two earlier searches of the form: the copy comes from the one nearest the list. A replayed
// QUERY (the frame shown again) looks for none, copies nothing and opens no new frame.
TEST_F(MainFrmQueryTest, TheQueryOfAListCopiesTheNearestSearchUnlessReplayed) {
    ASSERT_FALSE(execute(kAuthorsA)) << Utility::LastErrorText().toStdString();
    const QString older = top().QueryBackFile;
    // A second search frame of the same form, with another term.
    ActionRecord query;
    query.Action = ActionNo::Query;
    query.ActionArg = QStringLiteral("SIMPLE");
    ASSERT_FALSE(qlcModule::StackPush(frm->Stack()));
    ASSERT_FALSE(qlcModule::StackTopSet(frm->Stack(), query));
    ASSERT_FALSE(qlcModule::StackAddUrl(frm->Stack(), QStringLiteral("query.htm"), {}, 0, {}));
    ASSERT_FALSE(execute(QStringLiteral("SIMPLE&BL01=OR&FD01=2&CP01=2&FV01=B&ST01=1")))
        << Utility::LastErrorText().toStdString();
    const QString nearer = top().QueryBackFile;
    ASSERT_NE(nearer, older);
    const auto bytes = [](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    ASSERT_NE(bytes(nearer), bytes(older));
    // The list of hits above them, as shown.
    ActionRecord list;
    list.Action = ActionNo::BrowseInternal;
    list.ActionArg = QStringLiteral("TITLES");
    ASSERT_FALSE(qlcModule::StackPush(frm->Stack()));
    ASSERT_FALSE(qlcModule::StackTopSet(frm->Stack(), list));
    ASSERT_FALSE(qlcModule::StackAddUrl(frm->Stack(), QStringLiteral("list.htm"), {}, 0, {}));
    const qint32 level = qlcModule::StackLevel(frm->Stack());
    // The files of the folder that hold a search's back-file: the two searches' own.
    const auto copies = [&] {
        qint32 n = 0;
        for (const QFileInfo& file : QDir(temp.path()).entryInfoList(QDir::Files)) {
            const QByteArray held = bytes(file.filePath());
            n += held == bytes(older) || held == bytes(nearer) ? 1 : 0;
        }
        return n;
    };
    ASSERT_EQ(copies(), 2);

    // Replayed: the frame shown again, no copy of any search.
    ASSERT_FALSE(frm->BrowseQuery(QStringLiteral("SIMPLE"), 1))
        << Utility::LastErrorText().toStdString();
    EXPECT_EQ(qlcModule::StackLevel(frm->Stack()), level);
    EXPECT_TRUE(top().QueryBackFile.isEmpty());
    EXPECT_FALSE(frm->QueryRestorePending);
    EXPECT_EQ(copies(), 2);

    ASSERT_FALSE(frm->BrowseQuery(QStringLiteral("SIMPLE"), 0))
        << Utility::LastErrorText().toStdString();
    EXPECT_EQ(qlcModule::StackLevel(frm->Stack()), level + 1);
    EXPECT_TRUE(frm->QueryRestorePending);
    const QString copy = top().QueryBackFile;
    EXPECT_NE(copy, nearer);
    EXPECT_EQ(bytes(copy), bytes(nearer));
    EXPECT_TRUE(QFile::exists(older));
    EXPECT_TRUE(QFile::exists(nearer));
    EXPECT_EQ(copies(), 3);
}

TEST_F(MainFrmQueryTest, NoHitsShowTheResultPageWithOpenDisabled) {
    ASSERT_FALSE(execute(QStringLiteral("SIMPLE&BL01=OR&FD01=2&CP01=2&FV01=ZZQQXX&ST01=0")));
    EXPECT_TRUE(openers->opened.isEmpty());
    EXPECT_EQ(window.pane.navigated.size(), 1);
    EXPECT_TRUE(window.buttons.contains(QStringLiteral("0:OPEN:0")));
    EXPECT_EQ(load().HitCount, 0);
}

TEST_F(MainFrmQueryTest, BlankValuesTellTheReaderAndRunNothing) {
    ASSERT_FALSE(execute(QStringLiteral("SIMPLE&BL01=OR&FD01=2&CP01=2&FV01=  &ST01=0&SETSEL=AND")));
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(top().QueryBackFile.isEmpty());
    EXPECT_TRUE(openers->opened.isEmpty());
}

TEST_F(MainFrmQueryTest, QuietModeSavesTheFormAsParsed) {
    ASSERT_FALSE(execute(QStringLiteral("SIMPLE&BL02=AND&FD02=2&CP02=2&FV02=ROSSI&MT02=0"), true));
    const QString file = top().QueryBackFile;
    EXPECT_TRUE(QFileInfo(file).fileName().startsWith(QStringLiteral("#QTF")));
    EXPECT_TRUE(file.endsWith(QStringLiteral(".TMP")));
    const QueryBackFileData saved = load();
    EXPECT_EQ(saved.HitCount, 0);
    EXPECT_EQ(saved.LowBound, 0);
    ASSERT_EQ(saved.Records.size(), 3u);
    EXPECT_EQ(saved.Records[0], QueryArgRecord{});
    EXPECT_EQ(saved.Records[1], QueryArgRecord{});
    EXPECT_EQ(saved.Records[2].Value, QStringLiteral("ROSSI") + QChar(0));
    EXPECT_EQ(saved.Records[2].Trunc, 1);
    EXPECT_TRUE(openers->opened.isEmpty());
    EXPECT_TRUE(top().Browse().TidFile.isEmpty());

    // Even without a row the form is saved, and the second save leaves nothing of the first.
    ASSERT_FALSE(execute(QStringLiteral("SIMPLE&FV00=X"), true));
    EXPECT_EQ(top().QueryBackFile, file);
    const QueryBackFileData empty = load();
    EXPECT_EQ(empty.Records.size(), 1u);
    QueryBackFileData compare = empty;
    QByteArray bytes;
    ASSERT_FALSE(QueryBackFile::Compose(compare, bytes));
    EXPECT_EQ(QFileInfo(file).size(), bytes.size());
}

TEST_F(MainFrmQueryTest, ALoadWithoutABackFileIs20008) {
    QueryBackFileData data;
    EXPECT_TRUE(frm->QueryLoad(data));
    EXPECT_EQ(Utility::LastErrorNumber(), 20008);
    EXPECT_EQ(Utility::LastErrorSource(), "MainFrm.QueryLoad");
    top().QueryBackFile = temp.filePath(QStringLiteral("gone.TMP"));
    EXPECT_TRUE(frm->QueryLoad(data));
    EXPECT_EQ(Utility::LastErrorNumber(), 20008);
}

TEST_F(MainFrmQueryTest, FailuresOfTheString) {
    const std::vector<std::pair<QString, qint32>> cases = {
        {QStringLiteral("SIMPLE"), 20000},
        {QStringLiteral("NOFORM&FV01=X"), 20016},
        {QStringLiteral("SIMPLE&FV00=X"), 20000},  // no row to run
        {QStringLiteral("SIMPLE&BL02=and&FV01=X"), 20000},
        // Combining with the list below needs that list's backup file.
        {QStringLiteral("SIMPLE&BL01=OR&FD01=2&CP01=2&FV01=A&ST01=1&SETSEL=AND"), 0},
    };
    for (const auto& [text, number] : cases) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_TRUE(execute(text));
        if (number != 0) {
            EXPECT_EQ(Utility::LastErrorNumber(), number);
        }
        EXPECT_EQ(Utility::LastErrorSource(), "MainFrm.QueryExecute");
        Utility::ErrorClear();
    }
    EXPECT_TRUE(openers->opened.isEmpty());
}

TEST_F(MainFrmQueryTest, SetOperationsCombineWithTheListBelowOnly) {
    const QString withAnd = kAuthorsA + QStringLiteral("&SETSEL=AND");
    // The hits stay in the frame's record-number file with a result page.
    simple().ResultPageOnly = true;
    ASSERT_FALSE(execute(kAuthorsA));
    ASSERT_GT(load().HitCount, 1);
    KxRtxOle::Bloom found;
    ASSERT_FALSE(found.LoadFile(top().Browse().TidFile));
    // The list below holds the first hit only: AND keeps that one.
    const QString belowFile = temp.filePath(QStringLiteral("below.set"));
    KxRtxOle::Bloom first(found.Size());
    ASSERT_FALSE(first.SetMember(found.NextMember(0), true));
    ASSERT_FALSE(first.SaveFile(belowFile));
    qint32 level = 1;
    qlcModule::StackGet(frm->Stack(), level)->Browse().BackupFile = belowFile;
    ASSERT_FALSE(execute(withAnd)) << Utility::LastErrorText().toStdString();
    EXPECT_EQ(load().HitCount, 1);

    // The query's frame alone: its own backup file is no list below.
    ASSERT_FALSE(qlcModule::StackClear(frm->Stack()));
    ASSERT_FALSE(qlcModule::StackPush(frm->Stack()));
    top().Browse().BackupFile = belowFile;
    EXPECT_TRUE(execute(withAnd));
    EXPECT_EQ(Utility::LastErrorNumber(), 91);
    EXPECT_EQ(Utility::LastErrorSource(), "MainFrm.QueryExecute");
}

// The page answers the snapshot script; the query runs in the answer.
QVariantMap pageOf(const QString& value, const QString& field = QStringLiteral("AUTORE")) {
    QJsonArray elements;
    const auto add = [&](const char* key, const QJsonObject& e) {
        elements.append(QJsonObject{{QStringLiteral("key"), QLatin1String(key)},
                                    {QStringLiteral("element"), e}});
    };
    add("QRYEXE", {{"value", "?"}});
    add("FD01", {{"value", field}});
    add("CP01", {{"value", "2"}});
    add("FV01", {{"value", value}});
    add("ST01", {{"value", "on"}, {"checked", true}});
    return QJsonObject{{QStringLiteral("url"), QStringLiteral("file:///q.htm")},
                       {QStringLiteral("elements"), elements}}
        .toVariantMap();
}

TEST_F(MainFrmQueryTest, QueryReadsThePageAndRunsInItsAnswer) {
    ASSERT_FALSE(frm->QueryExecuteScript(false));
    ASSERT_FALSE(frm->QueryExecuteScript(false)) << "a second QUERY while waiting is dropped";
    ASSERT_EQ(window.pane.scripts.size(), 1);
    EXPECT_TRUE(openers->opened.isEmpty());
    window.pane.scripts.front().second(pageOf(QStringLiteral("A")));
    ASSERT_EQ(openers->opened.size(), 1);
    EXPECT_EQ(load().Records[1].FieldNo, 2);
    // The page gets the frame's form name for its "?".
    ASSERT_EQ(window.pane.scripts.size(), 2);
    EXPECT_TRUE(window.pane.scripts.back().first.contains(QStringLiteral("(\"SIMPLE\")")));
}

TEST_F(MainFrmQueryTest, LeavingAPageUnrunSavesWhatItLastPushed) {
    EXPECT_TRUE(window.pane.pageScripts.contains(QStringLiteral("qrove-query-form")));
    const QUrl page =
        QUrl::fromLocalFile(QStringLiteral(QR_SOURCE_DIR "/demo/registry/pages/it/query.htm"));
    window.pane.Show(page);
    QVariantMap snapshot = pageOf(QStringLiteral("VERDI"));
    snapshot[QStringLiteral("url")] = page.toString();
    window.pane.PostPageMessage(
        QStringLiteral("QRYFORM:") +
        QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(snapshot)).toJson()));
    ASSERT_FALSE(frm->QueryExecuteScript(true)) << Utility::LastErrorText().toStdString();
    const QueryBackFileData saved = load();
    EXPECT_EQ(saved.LowBound, 0);
    EXPECT_EQ(saved.Records[1].Value, QStringLiteral("VERDI") + QChar(0));

    // Another page shown: what the query page pushed is not that page's.
    top().QueryBackFile.clear();
    window.pane.Show(
        QUrl::fromLocalFile(QStringLiteral(QR_SOURCE_DIR "/demo/registry/pages/it/home.htm")));
    ASSERT_FALSE(frm->QueryExecuteScript(true));
    EXPECT_TRUE(top().QueryBackFile.isEmpty());
}

// The query page's rows as a page of `rows` rows shows them: each row's field list, comparison,
// value and truncation box; rows without a value in `values` are blank.
QVariantMap pageOfRows(qint32 rows, const QMap<qint32, std::pair<QString, QString>>& values) {
    QJsonArray elements;
    const auto add = [&](const QString& key, const QJsonObject& e) {
        elements.append(QJsonObject{{QStringLiteral("key"), key}, {QStringLiteral("element"), e}});
    };
    add(QStringLiteral("QRYEXE"), {{"value", "SIMPLE"}});
    for (qint32 row = 1; row <= rows; ++row) {
        const QString nn = QStringLiteral("%1").arg(row, 2, 10, QLatin1Char('0'));
        const auto [field, value] = values.value(row, {QStringLiteral("TITOLO"), QString()});
        if (row > 1)
            add(QStringLiteral("BL") + nn, {{"value", "AND"}});
        add(QStringLiteral("FD") + nn, {{"value", field}});
        add(QStringLiteral("CP") + nn, {{"value", "2"}});
        add(QStringLiteral("FV") + nn, {{"value", value}});
        add(QStringLiteral("ST") + nn, {{"value", "on"}, {"checked", false}});
    }
    return QJsonObject{{QStringLiteral("url"), QStringLiteral("file:///q.htm")},
                       {QStringLiteral("elements"), elements}}
        .toVariantMap();
}

// A row names its field: a page may offer more rows than its form has fields, and its fifth row
// searches, and is kept, as its first would be.
TEST_F(MainFrmQueryTest, APageOfMoreRowsThanItsFormHasFieldsSearchesAndIsKept) {
    while (simple().Fields.Count() > 3)
        ASSERT_FALSE(simple().Fields.Remove(simple().Fields.Count()));
    const std::pair<QString, QString> calvino{QStringLiteral("AUTORE"), QStringLiteral("calvino")};

    // The same search in the first row: the hits the fifth must find.
    ASSERT_FALSE(frm->QueryExecuteScript(false));
    ASSERT_EQ(window.pane.scripts.size(), 1);
    window.pane.scripts.takeFirst().second(pageOfRows(1, {{1, calvino}}));
    ASSERT_EQ(openers->opened.size(), 1) << Utility::LastErrorText().toStdString();
    const qint32 expected = load().HitCount;
    ASSERT_GT(expected, 0);

    window.pane.scripts.clear();
    ASSERT_FALSE(frm->QueryExecuteScript(false));
    ASSERT_EQ(window.pane.scripts.size(), 1);
    window.pane.scripts.takeFirst().second(pageOfRows(5, {{5, calvino}}));
    ASSERT_EQ(openers->opened.size(), 2) << Utility::LastErrorText().toStdString();
    EXPECT_EQ(load().HitCount, expected);
    EXPECT_EQ(openers->tidMembers, expected);

    // Left unrun, the page is kept with its five rows, the value in the fifth.
    const QUrl page =
        QUrl::fromLocalFile(QStringLiteral(QR_SOURCE_DIR "/demo/registry/pages/it/query.htm"));
    window.pane.Show(page);
    QVariantMap snapshot = pageOfRows(5, {{5, calvino}});
    snapshot[QStringLiteral("url")] = page.toString();
    window.pane.PostPageMessage(
        QStringLiteral("QRYFORM:") +
        QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(snapshot)).toJson()));
    top().QueryBackFile.clear();
    ASSERT_FALSE(frm->QueryExecuteScript(true)) << Utility::LastErrorText().toStdString();
    const QueryBackFileData saved = load();
    EXPECT_EQ(saved.LowBound, 0);
    ASSERT_EQ(saved.Records.size(), 6u);
    EXPECT_EQ(saved.Records[5].Value, QStringLiteral("calvino") + QChar(0));
    EXPECT_EQ(saved.Records[5].FieldNo, 2);
    EXPECT_EQ(saved.Records[5].Conj, 1);
    EXPECT_EQ(saved.Records[4].Value, QString(QChar(0)));
}

// A link may name more rows than the form has fields (eight over seven here); a row number past
// any page's is a syntax error, whatever the form.
TEST_F(MainFrmQueryTest, ALinksRowsAreBoundedByNumberNotByTheFormsFields) {
    QString link = QStringLiteral("SIMPLE&BL01=OR&FD01=2&CP01=2&FV01=calvino&ST01=0");
    for (qint32 row = 2; row <= 8; ++row)
        link += QStringLiteral("&BL0%1=AND&FD0%1=1&CP0%1=2&FV0%1=&ST0%1=0").arg(row);
    ASSERT_FALSE(execute(link)) << Utility::LastErrorText().toStdString();
    ASSERT_EQ(openers->opened.size(), 1);
    EXPECT_GT(load().HitCount, 0);
    for (const char* text :
         {"SIMPLE&FV1000=x", "SIMPLE&FV2000000000=x", "SIMPLE&FV01=x&BL99999=AND"}) {
        SCOPED_TRACE(text);
        for (const bool quiet : {false, true}) {
            top().QueryBackFile.clear();
            EXPECT_TRUE(execute(QString::fromLatin1(text), quiet));
            EXPECT_EQ(Utility::LastErrorNumber(), 20000);
            EXPECT_TRUE(top().QueryBackFile.isEmpty()) << "nothing kept";
            Utility::ErrorClear();
        }
    }
    EXPECT_EQ(openers->opened.size(), 1);
}

// A message is judged by the document that posted it: one from a document outside the trusted
// folders (a frame of the query page) is not the page's, even while the page is trusted.
TEST_F(MainFrmQueryTest, AMessageFromAnUntrustedDocumentIsNotThePages) {
    const QUrl page =
        QUrl::fromLocalFile(QStringLiteral(QR_SOURCE_DIR "/demo/registry/pages/it/query.htm"));
    window.pane.Show(page);
    QVariantMap snapshot = pageOf(QStringLiteral("VERDI"));
    snapshot[QStringLiteral("url")] = page.toString();
    window.pane.PostPageMessage(
        QStringLiteral("QRYFORM:") +
            QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(snapshot)).toJson()),
        QUrl::fromLocalFile(QStringLiteral("/elsewhere/frame.htm")));
    top().QueryBackFile.clear();
    ASSERT_FALSE(frm->QueryExecuteScript(true)) << Utility::LastErrorText().toStdString();
    // Nothing the page pushed: nothing is kept for it.
    EXPECT_TRUE(top().QueryBackFile.isEmpty());
    // From the page itself, the same message is the page's.
    window.pane.PostPageMessage(
        QStringLiteral("QRYFORM:") +
        QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(snapshot)).toJson()));
    ASSERT_FALSE(frm->QueryExecuteScript(true)) << Utility::LastErrorText().toStdString();
    EXPECT_EQ(load().Records[1].Value, QStringLiteral("VERDI") + QChar(0));
}

}  // namespace

// A list of hits opened from a link or the OPEN command takes the query frame's page entry off
// and puts it back with an empty chain; opened by the search itself, the history stays whole.
TEST_F(MainFrmQueryTest, ALinkOrOpenPutsThePageEntryBackWithAnEmptyChain) {
    ASSERT_FALSE(top().StackDeletUrl());
    ASSERT_EQ(top().UrlPos(), 0);
    ASSERT_FALSE(top().AddToUrl(QStringLiteral("query.htm"), QStringLiteral("MAIN"), 4,
                                QStringLiteral("FV01=A")));
    ASSERT_FALSE(top().AddToUrl(QStringLiteral("qryres.htm"), QStringLiteral("RES"), 2,
                                QStringLiteral("RESULT")));
    const auto newest = [this] {
        QString url;
        QString target;
        qint32 flags = -1;
        QString chain;
        EXPECT_FALSE(qlcModule::StackReadUrl(frm->Stack(), url, target, flags, chain));
        return QStringList{url, target, QString::number(flags), chain};
    };
    ASSERT_EQ(newest(), (QStringList{"qryres.htm", "RES", "2", "RESULT"}));

    // The search's own opening keeps the history as it is.
    ActionRecord kept;
    kept.ActionArg = QStringLiteral("TITLES");
    ASSERT_FALSE(frm->QueryResult(kept, true)) << Utility::LastErrorText().toStdString();
    EXPECT_EQ(newest(), (QStringList{"qryres.htm", "RES", "2", "RESULT"}));
    EXPECT_EQ(top().UrlPos(), 2);

    // A link: the page the history steps back to comes back without its chain.
    ActionRecord link;
    link.ActionArg = QStringLiteral("TITLES");
    ASSERT_FALSE(frm->QueryResult(link)) << Utility::LastErrorText().toStdString();
    EXPECT_EQ(newest(), (QStringList{"query.htm", "MAIN", "4", ""}));
    EXPECT_EQ(top().UrlPos(), 1);
    EXPECT_EQ(openers->opened.size(), 2);

    // The OPEN command, with the index its result page names.
    ASSERT_FALSE(top().AddToUrl(QStringLiteral("qryres.htm"), QStringLiteral("RES"), 2,
                                QStringLiteral("RESULT")));
    // Both entries carry a chain again.
    for (qint32 entry : {1, 2})
        ASSERT_FALSE(top().StackWriteUrl({}, {}, -1, entry, QStringLiteral("FV01=B")));
    window.pane.scripts.clear();
    ASSERT_FALSE(frm->QueryResultScript());
    ASSERT_EQ(window.pane.scripts.size(), 1);
    window.pane.scripts.front().second(QStringLiteral("TITLES&more"));
    ASSERT_EQ(openers->opened.size(), 3) << Utility::LastErrorText().toStdString();
    EXPECT_EQ(openers->opened.back().ActionArg, "TITLES");
    EXPECT_EQ(newest(), (QStringList{"query.htm", "MAIN", "4", ""}));
    EXPECT_EQ(top().UrlPos(), 1);

    // OPEN on a page without the element: nothing opens, and the reader is told why.
    QStringList errors;
    Utility::SetMessageBoxHandler([&errors](const QString& text, qint32, const QString&) {
        errors.append(text);
        return 1;
    });
    // The page's script answers null, which may come as no value or as a null one.
    for (const QVariant& none : {QVariant(), QVariant::fromValue(nullptr)}) {
        errors.clear();
        window.pane.scripts.clear();
        ASSERT_FALSE(frm->QueryResultScript());
        ASSERT_EQ(window.pane.scripts.size(), 1);
        const auto noElement = window.pane.scripts.front().second;
        noElement(none);
        EXPECT_EQ(openers->opened.size(), 3);
        ASSERT_EQ(errors.size(), 1);
        EXPECT_TRUE(errors.front().contains(QLatin1String("QRYRES")))
            << errors.front().toStdString();
    }
    Utility::SetMessageBoxHandler({});
}

// QUERY pressed while the program fills the loaded page in (its field lists, the rows put
// back) reads the page once the fill is done, never its empty lists.
TEST_F(MainFrmQueryTest, QueryWhileThePageIsFilledInSearchesTheFilledPage) {
    ASSERT_FALSE(frm->QueryCompleteHtml());
    ASSERT_EQ(window.pane.scripts.size(), 1u) << "the page asked for its form's name";
    ASSERT_FALSE(frm->QueryExecuteScript(false));
    EXPECT_EQ(window.pane.scripts.size(), 1u) << "the page was read before it was filled in";
    // Keys typed behind the QUERY meanwhile wait for a box the search may bring.
    EXPECT_EQ(window.pendingActions, 1);
    const auto answer = [this](size_t script, const QVariant& value) {
        const auto done = window.pane.scripts.at(script).second;
        done(value);
    };
    answer(0, QStringLiteral("SIMPLE"));
    ASSERT_EQ(window.pane.scripts.size(), 2u) << "the field lists go into the page";
    EXPECT_TRUE(window.pane.scripts.back().first.contains(QStringLiteral("AUTORE")));
    answer(1, {});
    ASSERT_EQ(window.pane.scripts.size(), 3u) << "the filled page is read";
    EXPECT_EQ(window.pendingActions, 1);
    answer(2, pageOf(QStringLiteral("A")));
    EXPECT_EQ(window.pendingActions, 0);
    ASSERT_EQ(openers->opened.size(), 1);
    EXPECT_EQ(load().Records[1].FieldNo, 2);
    EXPECT_TRUE(shown.isEmpty()) << shown.join(u'|').toStdString();
}

// A fill that fails takes the QUERY that waited for it along; the next QUERY runs.
TEST_F(MainFrmQueryTest, AFillThatFailsDropsTheQueryThatWaited) {
    ASSERT_FALSE(frm->QueryCompleteHtml());
    ASSERT_FALSE(frm->QueryExecuteScript(false));
    const auto noName = window.pane.scripts.at(0).second;
    noName(QVariant());
    EXPECT_EQ(window.pane.scripts.size(), 1u) << "the unfilled page was read";
    EXPECT_TRUE(openers->opened.isEmpty());
    EXPECT_EQ(window.pendingActions, 0);
    Utility::ErrorClear();
    ASSERT_FALSE(frm->QueryExecuteScript(false));
    ASSERT_EQ(window.pane.scripts.size(), 2u) << "QUERY after the failed fill reads the page";
}

// A row whose field list offered no field names none: without a value it is no term of the
// search; with a value the reader typed, the reader is told the row and nothing runs (the
// value is never searched away).
TEST_F(MainFrmQueryTest, ARowThatNamesNoFieldIsNoTermUnlessItHoldsAValue) {
    ASSERT_FALSE(execute(kAuthorsA)) << Utility::LastErrorText().toStdString();
    const qint32 hits = load().HitCount;
    ASSERT_GT(hits, 0);
    ASSERT_EQ(openers->opened.size(), 1);

    // No field and no value: no term; the rows with a field are searched alone, and the query
    // file keeps the rows as the reader left them, each in its place with its connector, for
    // the form given back after BACK.
    ASSERT_FALSE(
        execute(QStringLiteral("SIMPLE&BL01=OR&FD01=0&CP01=2&FV01=&ST01=0&"
                               "BL02=AND&FD02=2&CP02=2&FV02=&ST02=1&"
                               "BL03=AND&FD03=2&CP03=2&FV03=A&ST03=1")))
        << Utility::LastErrorText().toStdString();
    const QueryBackFileData saved = load();
    EXPECT_EQ(saved.HitCount, hits);
    ASSERT_EQ(saved.Records.size(), 4u);
    const struct {
        qint32 fieldNo;
        qint32 conj;
        const char* value;
    } left[] = {{0, QueryConjOr, ""}, {2, QueryConjAnd, ""}, {2, QueryConjAnd, "A"}};
    for (size_t i = 1; i < saved.Records.size(); ++i) {
        SCOPED_TRACE(i);
        const QueryArgRecord& row = saved.Records[i];
        EXPECT_EQ(row.FieldNo, left[i - 1].fieldNo);
        EXPECT_EQ(row.Conj, left[i - 1].conj);
        EXPECT_EQ(Utility::TextToNul(row.Value), QLatin1String(left[i - 1].value));
        EXPECT_EQ(row.Chained, 0);
    }
    EXPECT_TRUE(shown.isEmpty()) << shown.join(u'|').toStdString();
    EXPECT_EQ(openers->opened.size(), 2);

    // A value typed in a row without a field, first, second or alone: told, nothing runs.
    const struct {
        const char* text;
        const char* told;
    } cases[] = {
        {"SIMPLE&BL01=OR&FD01=2&CP01=2&FV01=A&ST01=1&BL02=AND&FD02=0&CP02=2&FV02=ZZQQXX&ST02=0",
         "\"ZZQQXX\" (riga 2)"},
        {"SIMPLE&BL01=OR&FD01=0&CP01=2&FV01=ZZQQXX&ST01=0&BL02=AND&FD02=2&CP02=2&FV02=A&ST02=1",
         "\"ZZQQXX\" (riga 1)"},
        {"SIMPLE&BL01=OR&FD01=0&CP01=2&FV01= barone &ST01=1", "\"barone\" (riga 1)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        shown.clear();
        ASSERT_FALSE(execute(QLatin1String(c.text))) << Utility::LastErrorText().toStdString();
        ASSERT_EQ(shown.size(), 1);
        EXPECT_TRUE(shown.front().contains(QLatin1String(c.told))) << shown.front().toStdString();
        EXPECT_EQ(openers->opened.size(), 2) << "nothing ran";
        EXPECT_EQ(load().HitCount, hits) << "the query file is the last search's";
    }
}

// The value told is the one typed, whatever signs it holds: none of them rewrites the message.
TEST_F(MainFrmQueryTest, AValueWithoutItsFieldIsToldAsTyped) {
    const char* const typed[] = {"100%1", "%2", "%L1", "%%", "50% %1%2", "a%9b"};
    for (const char* value : typed) {
        SCOPED_TRACE(value);
        shown.clear();
        ASSERT_FALSE(
            execute(QStringLiteral(
                        "SIMPLE&BL01=OR&FD01=2&CP01=2&FV01=A&ST01=1&BL02=AND&FD02=0&CP02=2&FV02=") +
                    QueryFormString::Escape(QLatin1String(value)) + QStringLiteral("&ST02=0")))
            << Utility::LastErrorText().toStdString();
        ASSERT_EQ(shown.size(), 1);
        EXPECT_TRUE(shown.front().contains(
            QStringLiteral("cercare \"%1\" (riga 2).").arg(QLatin1String(value))))
            << shown.front().toStdString();
    }
}

// QUERY between the page's load and the start of its fill (a value typed, the field lists
// still empty) waits for the fill and searches the filled page; it is never told that no value
// was typed.
TEST_F(MainFrmQueryTest, QueryBeforeThePageAsksForItsFillSearchesTheFilledPage) {
    ASSERT_FALSE(frm->QueryExecuteScript(false));
    ASSERT_EQ(window.pane.scripts.size(), 1u) << "the page is read";
    const auto answer = [this](size_t script, const QVariant& value) {
        const auto done = window.pane.scripts.at(script).second;
        done(value);
    };
    answer(0, pageOf(QStringLiteral("A"), {}));
    EXPECT_TRUE(shown.isEmpty()) << shown.join(u'|').toStdString();
    EXPECT_TRUE(openers->opened.isEmpty());
    EXPECT_EQ(window.pendingActions, 1);
    ASSERT_EQ(window.pane.scripts.size(), 1u) << "nothing more until the page asks for its fill";

    ASSERT_FALSE(frm->QueryCompleteHtml());
    ASSERT_EQ(window.pane.scripts.size(), 2u) << "the page asked for its form's name";
    answer(1, QStringLiteral("SIMPLE"));
    ASSERT_EQ(window.pane.scripts.size(), 3u) << "the field lists go into the page";
    answer(2, {});
    ASSERT_EQ(window.pane.scripts.size(), 4u) << "the filled page is read";
    answer(3, pageOf(QStringLiteral("A")));
    EXPECT_EQ(window.pendingActions, 0);
    ASSERT_EQ(openers->opened.size(), 1);
    EXPECT_EQ(load().Records[1].FieldNo, 2);
    EXPECT_TRUE(shown.isEmpty()) << shown.join(u'|').toStdString();
}

// QUERY waiting for its page to ask for its fill goes with the page: another page that comes and
// is filled is not searched for it.
TEST_F(MainFrmQueryTest, QueryWaitingForItsPagesFillGoesWithThePage) {
    ASSERT_FALSE(frm->QueryExecuteScript(false));
    ASSERT_EQ(window.pane.scripts.size(), 1u);
    window.pane.scripts.at(0).second(pageOf(QStringLiteral("A"), {}));
    ASSERT_EQ(window.pane.scripts.size(), 1u) << "the QUERY waits for the page's fill";
    ++window.pane.page;
    ASSERT_FALSE(frm->QueryCompleteHtml());
    ASSERT_EQ(window.pane.scripts.size(), 2u) << "the new page asked for its form's name";
    window.pane.scripts.at(1).second(QStringLiteral("SIMPLE"));
    ASSERT_EQ(window.pane.scripts.size(), 3u) << "the field lists go into the new page";
    window.pane.scripts.at(2).second(QVariant());
    EXPECT_EQ(window.pane.scripts.size(), 3u) << "the new page was read for the QUERY";
    EXPECT_TRUE(openers->opened.isEmpty());
    EXPECT_EQ(window.pendingActions, 0);
    EXPECT_TRUE(shown.isEmpty()) << shown.join(u'|').toStdString();
}

// Once the page's fill has begun, a value beside a list that names no field is told at once.
TEST_F(MainFrmQueryTest, QueryAfterTheFillToldARowWithoutItsField) {
    ASSERT_FALSE(frm->QueryCompleteHtml());
    window.pane.scripts.at(0).second(QStringLiteral("SIMPLE"));
    window.pane.scripts.at(1).second(QVariant());
    ASSERT_FALSE(frm->QueryExecuteScript(false));
    ASSERT_EQ(window.pane.scripts.size(), 3u);
    window.pane.scripts.at(2).second(pageOf(QStringLiteral("barone"), {}));
    EXPECT_EQ(window.pendingActions, 0);
    EXPECT_TRUE(openers->opened.isEmpty());
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown.front().contains(QStringLiteral("\"barone\" (riga 1)")))
        << shown.front().toStdString();
}
