/*
 * Shows the loan page of a record and sends loan requests against a fake server, then checks the
 * files, messages and errors that come out. For interface version 1 the copies go out as one
 * Visnre text and the answer is turned into a page; for version 2 a parameter bag goes to
 * LoanAction and the server supplies the page. The paths end up in LoanFile and FrameFile of
 * record_. RecordLoanShow returns 0 when a page was made, 1 when an error is pending and -1 when
 * the reader was told why not. Old-layout records get a different page and request summary.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <tuple>

#include "Golden.h"
#include "LoanFixture.h"
#include "LoanRecordFixture.h"
#include "TestFiles.h"
#include "client/loans/qlcModuleLoanAction.h"
#include "client/loans/qlcModuleLoanPage.h"
#include "client/loans/qlcModuleLoanQueue.h"
#include "client/loans/qlcModuleLoanRequest.h"
#include "client/loans/qlcModuleLoans.h"
#include "platform/session/TableDef.h"

namespace Utility = KxRtxOle::Utility;
using qlcModule::RecordLoanShow;

namespace {

// Database A with table RECORDS, a started fake server of interface version 1 and a record with
// two copies; the page template is the fixture's own so that the page is known to the byte.
class RecordLoanShowTest : public LoanFixture {
protected:
    // The base set-up comes first, since everything below hangs on its registry and context. The
    // fake's version is set through configure before LoanServerAdd, because that call creates the
    // fake that fake_ then points to.
    void SetUp() override {
        LoanFixture::SetUp();
        ASSERT_TRUE(temp_.isValid());
        table_ = std::make_shared<KxRegSvr::TableDef>();
        // Percent of the window for the loan frame; the record gets the rest, hence the 70%,30% in
        // the framesets.
        table_->LoanFrameSize = 30;
        ASSERT_FALSE(db(0).Tables.Add(table_, QStringLiteral("RECORDS")));
        configure = [](FakeLoanServer& f) { f.Version = 1; };
        QString log;
        ASSERT_FALSE(qlcModule::LoanServerAdd(context_, {}, false, log));
        fake_ = fakes_.back();
        // Messages are kept as "style:text", so a refusal reads "48:Serials only."
        context_.ShowMessage = [this](const QString& text, qint32 style) {
            shown_.append(QStringLiteral("%1:%2").arg(style).arg(text));
        };
        context_.HookFlags = [this](qint32 flags) { hooks_.append(flags); };
        context_.HtmlFontSize = 10;
        // Only keys with MONOGRAPH get a text; it is what the marquee shows for the nature "m" in
        // field 3.
        context_.Message = [](const QString& key) {
            return key.contains("MONOGRAPH") ? QStringLiteral("Monografia") : QString();
        };
        catalog_.Registry = &registry_;
        catalog_.TempDir = temp_.path();
        record_ = std::make_unique<qlcRecord>(catalog_);
        record_->Name = QStringLiteral("RECORDS");
        record_->Version = 300;
        record_->RecordFile = temp_.filePath(QStringLiteral("record.htm"));
        record_->HtmlLoan = "<html><DVQRECORD><p>$$dvqMarquee$$</p></DVQRECORD></html>";
        fill(Fields{{1, "ID1"}, {3, "m"}} + Copy("L1", "S1", {{"A1", {"x"}}}) +
             Copy("L2", "S2", {{"B2", {}}}));
        // The queue lives outside the fixture, so tokens left by an earlier test would upset the
        // checks for an empty queue.
        qlcModule::LoanQueueClear();
    }
    // The record was given a catalogue that points at registry_, so it goes before the base class
    // takes its parts down.
    void TearDown() override {
        record_.reset();
        LoanFixture::TearDown();
    }

    // Positions start at 1 and the field count is set before filling. A new call replaces the
    // previous fields, which tests use to change the record midway. A failed ASSERT leaves only
    // this helper, not the test that called it.
    void fill(const Fields& fields) {
        ASSERT_FALSE(record_->SetFieldsCount(static_cast<qint32>(fields.size())));
        qint32 i = 0;
        for (const auto& [code, value] : fields) {
            ++i;
            ASSERT_FALSE(record_->FieldFill(i, code, value, i));
        }
    }
    // The database name is passed empty, which means the current database, and whatever comes back
    // in it is dropped.
    qint32 show(qint32 flags = 0, bool noLinks = false, const QString& sortBy = {},
                const QString& linksOnly = {}) {
        QString dbName;
        return RecordLoanShow(context_, *record_, flags, dbName, noLinks, sortBy, linksOnly);
    }
    QByteArray page() const { return TestFiles::ReadAll(record_->LoanFile); }
    // The table reads its fields by their meanings, as an old-layout record's are read: each
    // pair is a field code and its semantic code.
    void oldLayout(const std::vector<std::pair<qint32, qint32>>& semantics) {
        auto index = std::make_shared<KxRegSvr::IndexDef>();
        index->Name = QStringLiteral("OLDIDX");
        for (const auto& [tag, semantic] : semantics) {
            auto field = std::make_shared<KxRegSvr::FieldDef>();
            field->Tag = tag;
            field->Semantic = semantic;
            ASSERT_FALSE(index->Fields.Add(field, QString::number(tag)));
        }
        // The table is tied to the index by name alone, so the index is registered under the same
        // name that goes into Table.
        ASSERT_FALSE(db(0).Indexes.Add(index, index->Name));
        table_->Table = index->Name;
    }
    // Columns end with a tab and the line with CR LF. Extra data goes into one more column that
    // starts with a NUL; a null extra leaves that column out altogether.
    static QString line(const QString& library, const QString& text, const QString& status,
                        const QString& extra = {}) {
        return library + u'\t' + text + u'\t' + status + u'\t' + QStringLiteral("rest\t") +
               (extra.isNull() ? QString() : QChar(0) + extra + u'\t') + QStringLiteral("\r\n");
    }

    QTemporaryDir temp_;
    std::shared_ptr<KxRegSvr::TableDef> table_;
    // Not owned here. After the registry's servers are cleared it has to be taken again from
    // fakes_, as the next add makes a new fake.
    FakeLoanServer* fake_ = nullptr;
    qlcContext catalog_;
    std::unique_ptr<qlcRecord> record_;
    QStringList shown_;
    QList<qint32> hooks_;
};

// Both copies go out, one line each, with empty columns kept as bare tabs so that the x of A1
// stays in the fifth column. The hook flags go to 3 and end at 0, and the queue is empty again
// once the page is there.
TEST_F(RecordLoanShowTest, OneLineGivesAHeadingALinkAndTheFrameset) {
    fake_->Reply = line("L1", "Coll. S1 - Inv. A1", "Disponibile");
    ASSERT_EQ(show(), 0) << Utility::LastErrorText().toStdString();
    EXPECT_EQ(calls_.last(), "Visnre(H1,ID1,L1\tS1\tA1\t\tx\t\t\t\r\nL2\tS2\tB2\t\t\t\t\t\r\n)");
    ExpectGolden(page(), QStringLiteral("page-one-line.htm"));
    EXPECT_TRUE(shown_.isEmpty());
    EXPECT_EQ(hooks_, (QList<qint32>{3, 0, 0}));
    ASSERT_FALSE(record_->FrameFile.isEmpty());
    QFile frame(record_->FrameFile);
    ASSERT_TRUE(frame.open(QIODevice::ReadOnly));
    const QByteArray frameset = frame.readAll();
    EXPECT_TRUE(frameset.contains("COLS=70%,30%")) << frameset.toStdString();
    EXPECT_TRUE(frameset.contains("NAME=\"RECORD\"") && frameset.contains("NAME=\"LOAN\""));
    EXPECT_TRUE(qlcModule::LoanQueueTokens().isEmpty());
}

// The extra column is split at NULs: its second part becomes the link's value and its fourth the
// command. For LOANOOC the quotes in the value turn into &quot;, which keeps the whole value
// inside the href; SHELL is no command that the page links to, and the word does not reach the
// page.
TEST_F(RecordLoanShowTest, HostileServerTextIsEscapedAndForeignCommandsGetNoLink) {
    fake_->Reply =
        line("<script>alert(1)</script>", "Inv. A1 <img src=x onerror=alert(2)>", "<b>bold</b>",
             QStringLiteral("1") + QChar(0) + QStringLiteral("7\" onclick=\"evil()") + QChar(0) +
                 QChar(0) + QStringLiteral("LOANOOC")) +
        line("L2", "Inv. B2", "free",
             QStringLiteral("1") + QChar(0) + QStringLiteral("3") + QChar(0) + QChar(0) +
                 QStringLiteral("SHELL")) +
        line("L2", "Inv. B3", "free", QStringLiteral("0") + QChar(0) + QChar(0) + QChar(0));
    ASSERT_EQ(show(), 0) << Utility::LastErrorText().toStdString();
    const QByteArray html = page();
    EXPECT_FALSE(html.contains("<script>"));
    EXPECT_FALSE(html.contains("<img"));
    EXPECT_FALSE(html.contains("onclick=\""));
    EXPECT_FALSE(html.contains("SHELL"));
    EXPECT_TRUE(html.contains("href=\"DVQ:LOANOOC=7&quot; onclick=&quot;evil()\""));
    ExpectGolden(html, QStringLiteral("page-hostile.htm"));
}

// The sort text "|b||" moves the B inventories to the front whatever their case, and the
// links-only list "B" takes the link away from A1. The LOANIC number is the line's place after
// sorting: B2 was second in the answer and gets 1, while the line without an inventory gets 4 and
// keeps its link.
TEST_F(RecordLoanShowTest, SortAndLinksOnlyLists) {
    fake_->Reply = line("L", "Inv. A1", "s") + line("L", "Inv. B2", "s") +
                   line("L", "Inv. B3", "s") + line("L", "no inventory", "s");
    ASSERT_EQ(show(0, false, QStringLiteral("|b||"), QStringLiteral("B")), 0);
    const QString html = QString::fromLatin1(page());
    const qsizetype b2 = html.indexOf("Inv. B2");
    const qsizetype b3 = html.indexOf("Inv. B3");
    const qsizetype a1 = html.indexOf("Inv. A1");
    EXPECT_TRUE(b2 < b3 && b3 < a1) << html.toStdString();
    EXPECT_TRUE(html.contains("<a href=\"DVQ:LOANIC=1\">Inv. B2</a>"));
    EXPECT_TRUE(html.contains("<a href=\"DVQ:LOANIC=2\">Inv. B3</a>"));
    EXPECT_TRUE(html.contains("<li>Inv. A1<br>"));
    EXPECT_TRUE(html.contains("DVQ:LOANIC=4\">no inventory"));
    ExpectGolden(page(), QStringLiteral("page-sorted.htm"));
}

TEST_F(RecordLoanShowTest, NoLinksFromTheSwitchOrTheLoanFlags) {
    fake_->Reply = line("L1", "Inv. A1", "s");
    ASSERT_EQ(show(0, true), 0);
    EXPECT_FALSE(page().contains("<a "));
    EXPECT_FALSE(page().contains("Monografia"));
    // 0x2B is the usual 0x23 plus 0x08, the bit that turns links off. The loan keeps the flags it
    // was added with, so the server is cleared and added again to bring the new value in.
    db(0).LoanFlags = 0x2B;
    // Saved first, because Clear may destroy the old fake along with its loan.
    const FakeLoanServer::Answer reply = fake_->Reply;
    registry_.LoanServers().Clear();
    QString log;
    ASSERT_FALSE(qlcModule::LoanServerAdd(context_, {}, false, log));
    fake_ = fakes_.back();
    fake_->Reply = reply;
    ASSERT_EQ(show(), 0);
    EXPECT_FALSE(page().contains("<a "));
}

TEST_F(RecordLoanShowTest, PageOnlyFlagMakesNoFrameset) {
    fake_->Reply = line("L1", "Inv. A1", "s");
    ASSERT_EQ(show(qlcModule::LoanPageOnly), 0);
    EXPECT_FALSE(record_->LoanFile.isEmpty());
    EXPECT_TRUE(record_->FrameFile.isEmpty());
}

// Layout 2 stacks the frames; the shares stay those of LoanFrameSize.
TEST_F(RecordLoanShowTest, RowsWhenTheTableSaysSo) {
    table_->FrameLayout = 2;
    fake_->Reply = line("L1", "Inv. A1", "s");
    ASSERT_EQ(show(), 0);
    QFile frame(record_->FrameFile);
    ASSERT_TRUE(frame.open(QIODevice::ReadOnly));
    EXPECT_TRUE(frame.readAll().contains("ROWS=70%,30%"));
}

TEST_F(RecordLoanShowTest, WhatTheReaderIsToldAndWhatIsLeftPending) {
    // No identifier.
    fill(Fields{{3, "m"}} + Copy("L1", "S1", {{"A1", {}}}));
    EXPECT_EQ(show(), -1);
    // No copies.
    fill({{1, "ID"}, {3, "m"}});
    EXPECT_EQ(show(), -1);
    EXPECT_EQ(shown_.size(), 2);
    EXPECT_TRUE(shown_[0].startsWith("48:"));
    // An empty answer: the server's own error.
    fill(Fields{{1, "ID"}} + Copy("L1", "S1", {{"A1", {}}}));
    fake_->Reply = QVariant(QString());
    EXPECT_EQ(show(), 1);
    EXPECT_EQ(Utility::LastErrorNumber(), 1234);
    // A failing server.
    fake_->Raises = true;
    EXPECT_EQ(show(), 1);
    EXPECT_EQ(Utility::LastErrorNumber(), 88);
    // Even when the server raises, the hook flags are cleared and the queue is emptied, so the
    // next call starts from the usual state.
    EXPECT_EQ(hooks_.last(), 0);
    EXPECT_TRUE(qlcModule::LoanQueueTokens().isEmpty());
    // No server.
    registry_.LoanServers().Clear();
    EXPECT_EQ(show(), -1);
    EXPECT_TRUE(shown_.last().contains("(db:A-A)"));
}

// The record table refuses availability for a nature it does not lend: the reader is told the
// table's words in the session's language, no server is asked and no page is made. A record
// without a level (field 4) is not asked about.
TEST_F(RecordLoanShowTest, ATableThatDoesNotLendTheNatureTellsTheReader) {
    // The table lists "S" and the record holds "m" in field 3, so it is refused; "s" passes
    // further down, which shows that case does not matter.
    table_->LoanNatures = QStringList{QStringLiteral("S")};
    table_->LoanRefusal.Set(QStringLiteral("IT"), QStringLiteral("Solo i periodici."));
    table_->LoanRefusal.Set(QStringLiteral("EN"), QStringLiteral("Serials only."));
    registry_.User().LanguageCode = QStringLiteral("EN");
    fake_->Reply = line("L1", "Inv. A1", "s");
    fill(Fields{{1, "ID1"}, {3, "m"}, {4, "m"}} + Copy("L1", "S1", {{"A1", {}}}));
    // Taken before the call, to prove that a refusal adds no entry to the server's calls.
    const qsizetype asked = calls_.size();
    EXPECT_EQ(show(), -1);
    EXPECT_EQ(shown_, QStringList{QStringLiteral("48:Serials only.")});
    EXPECT_EQ(calls_.size(), asked) << calls_.join(u'|').toStdString();
    EXPECT_TRUE(record_->LoanFile.isEmpty());
    EXPECT_TRUE(record_->FrameFile.isEmpty());
    // A nature it lends, and a record with no level: the page is made.
    for (const Fields& fields :
         {Fields{{1, "ID1"}, {3, "s"}, {4, "m"}}, Fields{{1, "ID1"}, {3, "m"}}}) {
        fill(fields + Copy("L1", "S1", {{"A1", {}}}));
        EXPECT_EQ(show(), 0) << Utility::LastErrorText().toStdString();
        EXPECT_TRUE(page().contains("Inv. A1"));
    }
    EXPECT_EQ(shown_.size(), 1);
}

// An old-layout record (version 256 or lower) reads its fields by their meanings and gets the
// old page: the marquee first, a bordered heading with the library's name from the session, no
// link in a library that lends nothing, the server's version never asked; the table is asked
// with the old level field, and an empty answer is a page without copies.
TEST_F(RecordLoanShowTest, AnOldLayoutRecordGetsTheFirstVersionsPage) {
    // The macro is needed because an ASSERT that fails inside oldLayout leaves only that function;
    // here it ends the test as well.
    ASSERT_NO_FATAL_FAILURE(oldLayout({{kOldStart, 20},
                                       {kOldLib, 15},
                                       {kOldShelf, 11},
                                       {kOldInv, 13},
                                       {kOldNote, 23},
                                       {kOldValue1, 22},
                                       {kOldValue2, 26},
                                       {1, 14},
                                       {3, 16},
                                       {4, 28}}));
    // RIS carries flag 4, the mark of a library that lends nothing. ALTRA is not registered, so
    // its heading shows the bare code.
    for (const auto& [code, name, flags] :
         {std::tuple{"OLD", "Biblioteca vecchia", 0}, std::tuple{"RIS", "Riservata", 4}}) {
        auto library = std::make_shared<KxRegSvr::LibraryDef>();
        library->Code = QLatin1String(code);
        library->Name = QLatin1String(name);
        library->Flags = flags;
        ASSERT_FALSE(registry_.Libraries().Add(library, library->Code));
    }
    record_->Version = 256;
    // Each kOldStart opens a new copy. The second and third have no shelf mark, which leaves an
    // empty column between library and inventory in the text sent.
    const Fields old{{1, "OLD1"},        {3, "m"},        {kOldStart, ""},    {kOldLib, "OLD"},
                     {kOldShelf, "S 1"}, {kOldInv, "V1"}, {kOldStart, ""},    {kOldLib, "RIS"},
                     {kOldInv, "V2"},    {kOldStart, ""}, {kOldLib, "ALTRA"}, {kOldInv, "V3"}};
    fill(old);
    fake_->Reply = QStringLiteral(
        "OLD\tColl. S 1 - Inv. V1\tDisponibile\trest\r\n"
        "RIS\tInv. V2\tDisponibile\trest\r\n"
        "ALTRA\tInv. V3\tIn prestito\trest\r\n");
    const qsizetype before = calls_.size();
    ASSERT_EQ(show(), 0) << Utility::LastErrorText().toStdString();
    const QStringList asked = calls_.mid(before);
    EXPECT_EQ(asked, QStringList{QStringLiteral(
                         "Visnre(H1,OLD1,OLD\tS 1\tV1\t\t\t\t\r\nRIS\t\tV2\t\t\t\t\r\n"
                         "ALTRA\t\tV3\t\t\t\t\r\n)")})
        << asked.join(u'|').toStdString();
    const QString html = QString::fromLatin1(page());
    const QString table = QStringLiteral(
        "<table border=\"1\" width=\"100%\" cellpadding=\"1\" cellspacing=\"1\"><tr><td>"
        "<font size=\"");
    const qsizetype marquee = html.indexOf(QStringLiteral("<MARQUEE>Monografia</MARQUEE>"));
    EXPECT_TRUE(marquee >= 0 && marquee < html.indexOf(table)) << html.toStdString();
    EXPECT_FALSE(html.contains(QStringLiteral("$$"))) << html.toStdString();
    EXPECT_EQ(html.count(table), 3) << html.toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("Biblioteca vecchia</font></td></tr></table>")));
    EXPECT_TRUE(html.contains(QStringLiteral("Riservata</font></td></tr></table>")));
    EXPECT_TRUE(html.contains(QStringLiteral("ALTRA</font></td></tr></table>")));
    EXPECT_TRUE(html.contains(QStringLiteral("<a href=\"DVQ:LOANIC=1\">Coll. S 1 - Inv. V1</a>")));
    EXPECT_TRUE(html.contains(QStringLiteral("<li>Inv. V2<br>"))) << html.toStdString();
    // The numbers count lines, not links: RIS uses up 2 without having a link, so ALTRA gets 3.
    EXPECT_TRUE(html.contains(QStringLiteral("<a href=\"DVQ:LOANIC=3\">Inv. V3</a>")));
    EXPECT_FALSE(html.contains(QStringLiteral("bgcolor")));
    EXPECT_FALSE(record_->FrameFile.isEmpty());

    // With the switch: neither marquee nor links, the library codes as they are.
    ASSERT_EQ(show(0, true), 0);
    const QString plain = QString::fromLatin1(page());
    EXPECT_FALSE(plain.contains(QStringLiteral("<a ")));
    EXPECT_FALSE(plain.contains(QStringLiteral("MARQUEE")));
    EXPECT_TRUE(plain.contains(QStringLiteral("RIS</font></td></tr></table>")));

    // An empty answer is no failure: the page has no copies.
    fake_->Reply = QVariant(QString());
    // With the current layout the same answer returns 1 and leaves the server's error pending.
    ASSERT_EQ(show(), 0) << Utility::LastErrorText().toStdString();
    EXPECT_FALSE(page().contains("<li>"));

    // The table asked with the old level field: a nature it does not lend is refused.
    table_->LoanNatures = QStringList{QStringLiteral("S")};
    table_->LoanRefusal.Set(QStringLiteral("IT"), QStringLiteral("Solo i periodici."));
    // The level in field 4 is added because the table is not asked about a record without one.
    fill(old + Fields{{4, "m"}});
    EXPECT_EQ(show(), -1);
    EXPECT_EQ(shown_.last(), QStringLiteral("48:Solo i periodici."));
}

TEST_F(RecordLoanShowTest, LoanRequestSendsTheSummaryOfTheCopy) {
    QList<bool> frame;
    context_.FrameEnable = [&frame](bool enabled) { frame.append(enabled); };
    QString summary;
    QString answer;
    // The 2 picks the second copy, counted from 1, and the 3 goes to the server as a short.
    ASSERT_FALSE(qlcModule::RecordLoanRequest(context_, *record_, 3, {}, summary, 2, answer));
    EXPECT_TRUE(summary.endsWith("#BIB#L2#COLL#S2#INV#B2#NOTE##DISP##CONSERV##BAR#"));
    EXPECT_EQ(answer, "ok");
    EXPECT_EQ(calls_.last(), "LoanExecute(H1:QString," + summary + ":QString,3:short)");
    EXPECT_EQ(frame, (QList<bool>{false, true}));
    fake_->Raises = true;
    frame.clear();
    EXPECT_TRUE(qlcModule::RecordLoanRequest(context_, *record_, 3, {}, summary, 0, answer));
    // The frame is disabled for the call and enabled again afterwards, also when the server
    // raises; otherwise the reader would be left with a frame that stays disabled.
    EXPECT_EQ(frame, (QList<bool>{false, true}));
}

// An old-layout record (version 256 or lower) sends the summary built from its fields' meanings,
// without copies, and hands the caller neither the summary nor the server's answer; the browser
// hook's flags are cleared after the call. The author is the first heading whose role is the
// principal one, the accompanying material the 215 $e cut from the cooked text by its rules.
TEST_F(RecordLoanShowTest, AnOldLayoutLoanRequestSendsTheOldSummary) {
    // Code 810 has no meaning assigned here; its text reaches the summary only as the cooked tag
    // of the format below.
    ASSERT_NO_FATAL_FAILURE(oldLayout({{801, 14},
                                       {802, 16},
                                       {803, 18},
                                       {804, 17},
                                       {805, 24},
                                       {806, 9},
                                       {807, 3},
                                       {808, 27},
                                       {809, 7},
                                       {811, 29},
                                       {812, 31}}));
    // The display format whose cooked text the ISBD areas (the accompanying material) come from.
    auto format = std::make_shared<KxRegSvr::Format>();
    format->Number = 1;
    auto cooked = std::make_shared<KxRegSvr::FormatField>();
    cooked->Tag = 810;
    ASSERT_FALSE(format->CookTags.Add(cooked));
    ASSERT_FALSE(table_->Formats.Add(format, QStringLiteral("1")));
    record_->Format = 1;
    // Gonin comes first but has role I, so the author is Manzoni with role P. The rule "e,24,10"
    // cuts ten characters of field 810 from position 24, counted from 1: "1 ritratto". The nature
    // " m " is trimmed and upper-cased to M.
    fill(Fields{{801, "OLD1"},
                {802, " m "},
                {803, "I promessi sposi"},
                {804, "1840"},
                {805, "Guglielmini"},
                {806, "853.7"},
                {807, "Opere"},
                {808, "Dono"},
                {809, "Gonin, Francesco"},
                {811, "I"},
                {809, "Manzoni, Alessandro"},
                {811, "P"},
                {810, "XXXVI, 864 p. : ill. + 1 ritratto"},
                {812, "215:a,1,20;e,24,10"}} +
         Copy("L2", "S2", {{"B2", {}}}));
    QList<bool> frame;
    context_.FrameEnable = [&frame](bool enabled) { frame.append(enabled); };

    // 256 is the last version of the old layout; 1 shows that the rule is a range and not one
    // value.
    for (const qint16 version : {256, 1}) {
        SCOPED_TRACE(version);
        record_->Version = version;
        hooks_.clear();
        frame.clear();
        QString summary = QStringLiteral("before");
        QString answer = QStringLiteral("before");
        ASSERT_FALSE(qlcModule::RecordLoanRequest(context_, *record_, 3, {}, summary, 2, answer))
            << Utility::LastErrorText().toStdString();
        EXPECT_EQ(calls_.last().toStdString(),
                  "LoanExecute(H1:QString,#BID#OLD1#NAT#M#TIT#I promessi sposi#AUT#Manzoni, "
                  "Alessandro#ANNO#1840#EDIT#Guglielmini#DEW#853.7#TITP#Opere#PROVEN#Dono#"
                  "ALLEGATO#1 ritratto:QString,3:short)");
        EXPECT_EQ(summary, QStringLiteral("before"));
        EXPECT_EQ(answer, QStringLiteral("before"));
        EXPECT_EQ(hooks_, QList<qint32>{0});
        EXPECT_EQ(frame, (QList<bool>{false, true}));
    }
    // Version 257 is the current layout: the summary of the copy, handed back.
    record_->Version = 257;
    QString summary;
    QString answer;
    // The record now has one copy, so L2 is number 1 here.
    ASSERT_FALSE(qlcModule::RecordLoanRequest(context_, *record_, 3, {}, summary, 1, answer));
    EXPECT_TRUE(summary.endsWith("#BIB#L2#COLL#S2#INV#B2#NOTE##DISP##CONSERV##BAR#"))
        << summary.toStdString();
    EXPECT_EQ(answer, "ok");
}

TEST_F(RecordLoanShowTest, TransactionValuesMayNotAddItems) {
    QString text = QStringLiteral("LOANPOST");
    EXPECT_FALSE(
        qlcModule::LoanTransactionAppend(text, QStringLiteral("USER"), QStringLiteral("a")));
    // Read back, this would be a PIN of 1 and an extra item ADMIN=1, so it is refused and the text
    // stays as it was. The error does not quote the value.
    EXPECT_TRUE(qlcModule::LoanTransactionAppend(text, QStringLiteral("PIN"),
                                                 QStringLiteral("1::ADMIN=1")));
    EXPECT_FALSE(Utility::LastErrorText().contains("ADMIN"));
    EXPECT_EQ(text, "LOANPOST::USER=a");

    // A colon next to the separator moves the next item's name: "NOTE=per domani:" then
    // "INV=123" would read as "NOTE=per domani" and ":INV=123", the copy lost.
    const struct {
        const char* start;
        const char* id;
        const char* value;
        bool refused;
    } cases[] = {
        {"RESERVE", "NOTE", "per domani:", true}, {"RESERVE", ":INV", "123", true},
        {"RESERVE:", "INV", "123", true},         {"RESERVE", "NOTE", ":alle 10:30 presto", false},
        {"RESERVE", "NOTE:", "x", false},         {"RESERVE", "NOTE", "", false},
    };
    // What matters is whether a colon touches a "::". "NOTE:" and ":alle" only touch the equals
    // sign, so they pass, while "RESERVE:" would give "RESERVE:::INV". An empty value is allowed
    // and kept as "NOTE=".
    for (const auto& c : cases) {
        QString transaction = QLatin1String(c.start);
        EXPECT_EQ(qlcModule::LoanTransactionAppend(transaction, QLatin1String(c.id),
                                                   QLatin1String(c.value)),
                  c.refused)
            << c.id << "=" << c.value;
        if (c.refused) {
            EXPECT_EQ(transaction, QLatin1String(c.start));
            EXPECT_EQ(Utility::LastErrorNumber(), 20018);
            continue;
        }
        // A second item is appended because a colon at the end of a value would show up only in
        // the name that follows it.
        ASSERT_FALSE(qlcModule::LoanTransactionAppend(transaction, QStringLiteral("INV"),
                                                      QStringLiteral("123")));
        // The items come back whole when the text is cut at each "::".
        const QStringList items = transaction.split(QStringLiteral("::"));
        ASSERT_EQ(items.size(), 3) << transaction.toStdString();
        EXPECT_EQ(items[1], QLatin1String(c.id) + u'=' + QLatin1String(c.value));
        EXPECT_EQ(items[2], QStringLiteral("INV=123"));
    }
}

TEST_F(RecordLoanShowTest, VersionTwoServerWritesItsOwnPage) {
    // The fake was added as version 1 and is changed only now, so the version is read at the time
    // of the show and not kept from the add.
    fake_->Version = 2;
    ASSERT_EQ(show(), 0) << Utility::LastErrorText().toStdString();
    EXPECT_EQ(calls_.last(), "LoanAction(CHKAVA)");
    const Components::ParamBag& bag = fake_->LastBag;
    // Copies are numbered from 1 in BOOKINFO, so L2 stands under 2.
    EXPECT_TRUE(bag.Get("BOOKINFO").toString().contains("<OWN>2<BIB>L2</BIB>"));
    EXPECT_EQ(bag.Get("DBNAME").toString(), "A");
    EXPECT_EQ(bag.Get("WEBMODE").toBool(), false);
    EXPECT_EQ(bag.Get("HTMLFILE").toString(), record_->LoanFile);
    EXPECT_TRUE(record_->LoanFile.startsWith(temp_.path()));
    EXPECT_FALSE(record_->FrameFile.isEmpty());
}

// What a version-2 server is handed: the reader's name and library from the user text, each in
// its own value, the record's number and the lists of the table.
TEST_F(RecordLoanShowTest, VersionTwoValuesOfTheReaderAndTheRecord) {
    fake_->Version = 2;
    record_->RecordNum = 4711;
    const struct {
        const char* user;
        const char* name;
        const char* library;
    } cases[] = {
        {"anna::Biblioteca civica", "anna", "Biblioteca civica"},
        {"bruno", "bruno", ""},
        {"::Sala ragazzi", "", "Sala ragazzi"},
        {"", "", ""},
    };
    // The user text is cut at "::": without one it is all name, and with nothing in front the name
    // is empty and only the library is set. Either half may be missing without an error.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.user);
        QString dbName;
        ASSERT_EQ(
            qlcModule::RecordLoanShow(context_, *record_, 0, dbName, false, QStringLiteral("|b||"),
                                      QStringLiteral("B"), QString::fromUtf8(c.user)),
            0)
            << Utility::LastErrorText().toStdString();
        const Components::ParamBag& bag = fake_->LastBag;
        EXPECT_EQ(bag.Get("USERNAME").toString(), QString::fromUtf8(c.name));
        EXPECT_EQ(bag.Get("USERLIBRARY").toString(), QString::fromUtf8(c.library));
        EXPECT_EQ(bag.Get("RECID").toInt(), 4711);
        EXPECT_EQ(bag.Get("SORTBY").toString(), QStringLiteral("|b||"));
        EXPECT_EQ(bag.Get("LINKSONLY").toString(), QStringLiteral("B"));
        EXPECT_EQ(bag.Get("NOLINKS").toBool(), false);
    }
}

// The server's own path does not become LoanFile. The page is copied into the temp folder instead,
// since the record removes the file it calls its own when it is terminated.
TEST_F(RecordLoanShowTest, VersionTwoPageOutsideTheTempFolderIsCopiedNotTakenOver) {
    fake_->Version = 2;
    QTemporaryDir elsewhere;
    const QString outside = elsewhere.filePath(QStringLiteral("server.htm"));
    QFile file(outside);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<html>server page</html>");
    // Closed before the show, so that the text is on disk when the page is copied.
    file.close();
    fake_->ActionPage = outside;
    ASSERT_EQ(show(), 0) << Utility::LastErrorText().toStdString();
    EXPECT_TRUE(record_->LoanFile.startsWith(temp_.path()));
    EXPECT_EQ(page(), "<html>server page</html>");
    // The record set deletes its own page only: the server's stays.
    record_->Terminate();
    EXPECT_TRUE(QFile::exists(outside));
}

// Two ways to fail: an answer of true brings the server's own error 1234, and a good answer of 0
// without a page path gives an error about the missing page, as there is nothing to show.
TEST_F(RecordLoanShowTest, VersionTwoFailures) {
    fake_->Version = 2;
    fake_->ActionAnswer = true;
    EXPECT_EQ(show(), 1);
    EXPECT_EQ(Utility::LastErrorNumber(), 1234);
    fake_->ActionAnswer = 0;
    fake_->ActionPage = QStringLiteral("");
    EXPECT_EQ(show(), 1);
    EXPECT_TRUE(Utility::LastErrorText().contains("manca la pagina html"));
}

}  // namespace
