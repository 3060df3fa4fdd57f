#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QTranslator>
#include <QVariant>
#include <limits>

#include "QueryFixture.h"
#include "client/database/IndexReader.h"
#include "client/database/RecordTable.h"
#include "client/database/SearchLimits.h"
#include "client/database/qlcBrowse.h"
#include "client/query/qlcModuleQueryRun.h"
#include "client/query/qlcModuleQueryStep.h"
#include "platform/rtx/ErrorNumbers.h"
#include "platform/rtx/UtilityBloom.h"
#include "platform/rtx/UtilityPackets.h"
#include "platform/session/QueryField.h"
#include "platform/session/QueryForm.h"
#include "platform/session/RemoteTransport.h"
#include "platform/session/TranslationTable.h"
#include "remote/FixedHeaderReader.h"
#include "session/SessionFixture.h"

using namespace qlcModule;

namespace {

using Numbers = std::vector<qint32>;

// --- The hidden field's condition and the word lists ---------------------------------------

struct HiddenCase {
    const char* condition;
    qint32 conj, cmp, trunc;
    const char* value;
};

class QueryHiddenParseTest : public ::testing::TestWithParam<HiddenCase> {};

TEST_P(QueryHiddenParseTest, ReadsTheConnectorTheComparisonAndTheValue) {
    const HiddenCase& c = GetParam();
    QueryArgRecord row;
    ASSERT_FALSE(QueryHiddenParse(QString::fromUtf8(c.condition), row)) << c.condition;
    EXPECT_EQ(row.Conj, c.conj);
    EXPECT_EQ(row.Cmp, c.cmp);
    EXPECT_EQ(row.Trunc, c.trunc);
    EXPECT_EQ(row.Value, QString::fromUtf8(c.value));
}

INSTANTIATE_TEST_SUITE_P(
    Grammar, QueryHiddenParseTest,
    ::testing::Values(
        HiddenCase{"AND = ROMA*", 1, 2, -1, "ROMA"}, HiddenCase{"or = roma", 2, 2, 0, "roma"},
        HiddenCase{"Or    =   due parole", 2, 2, 0, "due parole"},
        HiddenCase{"AND > = 1990", 1, 3, 0, "1990"}, HiddenCase{"AND >=1990", 1, 3, 0, "1990"},
        HiddenCase{"AND >1990", 1, 4, 0, "1990"}, HiddenCase{"AND < > X", 1, 5, 0, "X"},
        HiddenCase{"AND <= X*", 1, 1, -1, "X"}, HiddenCase{"AND <X", 1, 0, 0, "X"},
        HiddenCase{"AND =", 1, 2, 0, ""}, HiddenCase{"AND = *", 1, 2, -1, ""},
        HiddenCase{"AND = A**", 1, 2, -1, "A*"}));

TEST(QueryHiddenParseErrorTest, AnythingElseIsAHiddenFieldError) {
    for (const char* condition :
         {"XOR = A", "AND", "ANDOR = A", "AND ! A", "AND A", "AND ", "= A", ""}) {
        KxRtxOle::Utility::ErrorClear();
        QueryArgRecord row;
        EXPECT_TRUE(QueryHiddenParse(QString::fromUtf8(condition), row)) << condition;
        EXPECT_EQ(KxRtxOle::Utility::LastErrorDescription(), "Errore nel campo nascosto.")
            << condition;
        EXPECT_EQ(KxRtxOle::Utility::LastErrorNumber(), 20000) << condition;
        EXPECT_EQ(KxRtxOle::Utility::LastErrorSource(), "qlcModule.QueryRun") << condition;
    }
}

TEST(QueryWordListTest, JoinsTheWordsWithAnd) {
    const std::pair<QString, QString> cases[] = {
        {"casa", "casa"},
        {"casa mare", "casa && mare"},
        {"casa   mare", "casa && mare"},
        {"casa || mare", "casa || mare"},
        {"casa    ||   mare sole", "casa || mare && sole"},
        {"casa && mare", "casa && mare"},
        // "||" without its blanks is no separator, and punctuation is no part of a word.
        {"casa||mare", "casa && mare"},
        {"casa ||mare", "casa && mare"},
        // Words are cut as the catalogue builder cut the field into keys.
        {"Etats-Unis", "Etats && Unis"},
        {"l'Etat", "l && Etat"},
        {"dell'arte || Etats-Unis", "dell && arte || Etats && Unis"},
        {"input/output", "input && output"},
        {"ver.2 -- fin.", "ver && 2 && fin"},
        {QString("casa mare") + QChar(0) + "x", "casa && mare"},
        {"", ""},
        // Another script: the same words as the index's, as the reader wrote them.
        {"Достоевский", "Достоевский"},
        {"Філософія, серця || Київ", "Філософія && серця || Київ"},
        {"serця", "serця"},
        // A script without blanks: a word for each syllable its romanisation makes one, as the
        // builder cut the romanised field.
        {"東京", "東 && 京"},
    };
    for (const auto& [value, expected] : cases)
        EXPECT_EQ(QueryWordList(value), expected) << value.toStdString();
}

// --- Running a local query form ---------------------------------------------------------------

// Form SIMPLE: 1 TITOLO (words, stop words "STOP"), 2 AUTORE, 3 LINGUA (hidden), 4 VUOTO
// (hidden, no condition).
class QueryRunTest : public QueryFixture {
protected:
    void SetUp() override {
        QueryFixture::SetUp();
        addIndex("TITLES", "TIT",
                 {{"CASA", {1, 2}}, {"MARE", {2, 3}}, {"SOLE", {3, 4}}, {"VENTO", {5}}});
        addIndex("AUTHORS", "AUT", {{"ROSSI", {1, 3}}, {"VERDI", {4}}});
        addIndex("LANGS", "LNG", {{"ENG", {3, 4, 5}}, {"ITA", {1, 2, 3}}});

        auto stop = std::make_shared<KxRegSvr::TranslationTable>();
        stop->Name = "STOP";
        stop->Words.insert("IL", "");
        stop->Words.insert("LA", "");
        ASSERT_FALSE(database_->TranslationTables.Add(stop, "STOP"));

        form_ = std::make_shared<KxRegSvr::QueryForm>();
        form_->Name = "SIMPLE";
        form_->BrowseName = "TITLES";
        titolo_ = addField("TITOLO", "TITLES");
        titolo_->Words = true;
        titolo_->StopWord = "STOP";
        addField("AUTORE", "AUTHORS");
        lingua_ = addField("LINGUA", "");
        lingua_->Flags = 2;
        lingua_->BrowseName = "LANGS";
        auto vuoto = addField("VUOTO", "");
        vuoto->Flags = 2;
        vuoto->BrowseName = "LANGS";
        vuoto->Captions.Set("IT", "   ");
        ASSERT_FALSE(database_->QueryForms.Add(form_, "SIMPLE"));
    }

    std::shared_ptr<KxRegSvr::QueryField> addField(const QString& name, const QString& tables) {
        auto field = std::make_shared<KxRegSvr::QueryField>();
        field->Name = name;
        field->Tables = tables;
        EXPECT_FALSE(form_->Fields.Add(field, name));
        return field;
    }
    void setHidden(const QString& condition) { lingua_->Captions.Set("IT", condition); }

    static QueryArgRecord pageRow(qint32 field, qint32 conj, const QString& value,
                                  const QString& index, qint32 cmp = QueryCmpEqual) {
        QueryArgRecord r = row(conj, cmp, value + QChar(0), index);
        r.FieldNo = field;
        return r;
    }

    qint32 run(QueryArgs& args, const KxRtxOle::Bloom* combine = nullptr, qint32 op = 0) {
        return QueryRun(context_, "SIMPLE", args, result_, "CAT", combine, op);
    }

    std::shared_ptr<KxRegSvr::QueryForm> form_;
    std::shared_ptr<KxRegSvr::QueryField> titolo_;
    std::shared_ptr<KxRegSvr::QueryField> lingua_;
    KxRtxOle::Bloom result_;
};

TEST_F(QueryRunTest, AddsTheHiddenFieldsAndReturnsOnlyTheCallersRows) {
    setHidden("  and = IT*  ");
    QueryArgs args = rows({pageRow(1, QueryConjOr, "MARE", "TITLES")});
    ASSERT_EQ(run(args), 2) << errorText();
    EXPECT_EQ(members(result_), (Numbers{2, 3}));
    ASSERT_EQ(QueryArgCount(args), 1);
    EXPECT_EQ(args[1].Value, "MARE");
    EXPECT_EQ(args[1].Hits, 2);
    EXPECT_EQ(args[1].Total, 2);
    EXPECT_EQ(args[1].Hidden, 0);

    setHidden("AND = ENG");
    args = rows({pageRow(1, QueryConjOr, "MARE", "TITLES")});
    EXPECT_EQ(run(args), 1);
    EXPECT_EQ(members(result_), (Numbers{3}));
}

// The index holds the words of "casa-mare" apart, as the catalogue builder cut them: a reader
// who types the title as the record shows it finds it.
TEST_F(QueryRunTest, PunctuationInAWordFieldSplitsWordsAsTheIndexDoes) {
    const std::pair<QString, Numbers> cases[] = {
        {"casa-mare", {2}},
        {"l'mare", {}},  // no key "L" in this index
        {"Mare/sole", {3}},
        {"casa.mare || vento", {2, 5}},
    };
    for (const auto& [value, expected] : cases) {
        QueryArgs args = rows({pageRow(1, QueryConjOr, value, "TITLES")});
        ASSERT_EQ(run(args), static_cast<qint32>(expected.size())) << value.toStdString();
        EXPECT_EQ(members(result_), expected) << value.toStdString();
    }
}

// A subject chosen from the field's menu is the whole heading: the heading itself and the
// heading with its subdivisions (marked in the keys as the catalogue builder marks them), not a
// longer heading ("Roma antica", which sorts among the subdivisions) nor the headings that make a
// longer word of it. Typed, the same text keeps its truncation.
TEST_F(QueryRunTest, AChosenHeadingIsSearchedWhole) {
    addIndex("SUBJECTS", "SOG",
             {{"Roma", {1}},
              {"Roma antica", {7}},
              {"Roma\x1f - Borgate", {2}},
              {"Roma\x1f - Storia", {3, 4}},
              {"Roma\x1f - Storia\x1f - Sec. 20", {8}},
              {"Romanzi gialli", {5}},
              {"Romanzo francese", {6}}});
    addField("SOGGETTO", "SUBJECTS");
    const qint32 subject = form_->Fields.Count();
    struct Case {
        const char* value;
        qint16 drop;
        qint32 listIndex;
        qint32 trunc;
        Numbers expected;
    };
    const Case cases[] = {
        {"Roma", -1, 3, -1, {1, 2, 3, 4, 8}},            // chosen, "begins with" ticked
        {"Roma", -1, 3, 0, {1, 2, 3, 4, 8}},             // chosen, not ticked
        {"roma - storia", -1, 0, -1, {3, 4, 8}},         // a subdivided heading chosen
        {"Roma antica", -1, 1, 0, {7}},                  // the longer heading chosen
        {"Roma", -1, -1, -1, {1, 2, 3, 4, 5, 6, 7, 8}},  // typed: truncated
        {"Roma", -1, -1, 0, {1}},                        // typed: the key alone
        {"Roma - Storia", -1, -1, 0, {3, 4}},            // typed: the mark unseen
        {"Roma", 0, 3, -1, {1, 2, 3, 4, 5, 6, 7, 8}},    // no menu: typed
        {"Rom", -1, 0, -1, {}},                          // no heading "Rom"
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.value) + " " + std::to_string(c.listIndex) + " " +
                     std::to_string(c.trunc));
        QueryArgRecord r = pageRow(subject, QueryConjOr, QString::fromUtf8(c.value), "SUBJECTS");
        r.DropEnabled = c.drop;
        r.ListIndex = c.listIndex;
        r.Trunc = c.trunc;
        QueryArgs args = rows({r});
        ASSERT_EQ(run(args), static_cast<qint32>(c.expected.size())) << errorText();
        EXPECT_EQ(members(result_), c.expected);
    }
}

TEST_F(QueryRunTest, AHiddenFieldErrorEndsTheQuery) {
    setHidden("NOT = ENG");
    QueryArgs args = rows({pageRow(1, QueryConjOr, "MARE", "TITLES")});
    const QueryArgs before = args;
    EXPECT_EQ(run(args), -1);
    EXPECT_EQ(KxRtxOle::Utility::LastErrorDescription(), "Errore nel campo nascosto.");
    EXPECT_EQ(args, before);
    EXPECT_EQ(debug_, (QStringList{"QRUN:SIMPLE::CAT::0", "QRUN:ERR"}));
}

TEST_F(QueryRunTest, AWordFieldRunsEachWordAsAChainedRow) {
    QueryArgs args = rows({pageRow(2, QueryConjOr, "ROSSI", "AUTHORS"),
                           pageRow(1, QueryConjAnd, "casa  mare", "TITLES")});
    ASSERT_EQ(run(args), 0);
    ASSERT_EQ(QueryArgCount(args), 3);
    EXPECT_EQ(args[2].Value, "casa");
    EXPECT_EQ(args[2].Conj, QueryConjAnd);
    EXPECT_EQ(args[2].Chained, 0);
    EXPECT_EQ(args[3].Value, "mare");
    EXPECT_EQ(args[3].Conj, QueryConjAnd);
    EXPECT_EQ(args[3].Chained, 1);
    EXPECT_EQ(args[3].Hits, 2);
    EXPECT_EQ(args[3].Total, 1);  // the group: CASA AND MARE

    args = rows({pageRow(1, QueryConjOr, "casa || vento", "TITLES")});
    ASSERT_EQ(run(args), 3);
    EXPECT_EQ(members(result_), (Numbers{1, 2, 5}));
    EXPECT_EQ(args[2].Conj, QueryConjOr);
    EXPECT_EQ(args[2].Chained, 1);
}

TEST_F(QueryRunTest, ValuesWithSeparatorsAreSplitOnEveryField) {
    QueryArgs args = rows({pageRow(2, QueryConjOr, "ROSSI || VERDI", "AUTHORS")});
    ASSERT_EQ(run(args), 3);
    EXPECT_EQ(QueryArgCount(args), 2);
    args = rows({pageRow(2, QueryConjOr, "ROSSI && VERDI", "AUTHORS")});
    ASSERT_EQ(run(args), 0);
    EXPECT_EQ(args[2].Conj, QueryConjAnd);
    // Without separators a value is one row, also with blanks in it.
    args = rows({pageRow(2, QueryConjOr, "ROSSI VERDI", "AUTHORS")});
    ASSERT_EQ(run(args), 0);
    EXPECT_EQ(QueryArgCount(args), 1);
}

TEST_F(QueryRunTest, StopWordsAreDroppedFromTheTerms) {
    QueryArgs args = rows({pageRow(1, QueryConjOr, "il mare", "TITLES")});
    args[1].Hits = 5;
    ASSERT_EQ(run(args), 2);
    EXPECT_EQ(members(result_), (Numbers{2, 3}));
    ASSERT_EQ(QueryArgCount(args), 2);
    EXPECT_EQ(args[1].Value, "");
    EXPECT_EQ(args[1].Hits, 5);  // a split term left empty keeps its count
    EXPECT_EQ(args[2].Value, "mare");
    EXPECT_EQ(args[2].Hits, 2);

    args = rows(
        {pageRow(1, QueryConjOr, "LA", "TITLES"), pageRow(2, QueryConjOr, "VERDI", "AUTHORS")});
    ASSERT_EQ(run(args), 1);
    EXPECT_EQ(args[1].Value, "");
    EXPECT_EQ(args[1].Hits, -1);  // a whole value left empty: not evaluated
}

// `count` copies of `word` joined by `separator`.
QString repeated(const QString& word, qint32 count, const QString& separator) {
    QStringList words;
    for (qint32 i = 0; i < count; ++i)
        words.append(word);
    return words.join(separator);
}

// A row past the words or characters a row may hold is refused before any key is sought, with
// the program's words in the session's language (this registry has none of its own); a row at
// the limit runs.
TEST_F(QueryRunTest, ARowPastItsLimitsIsRefusedInPlainWords) {
    struct Case {
        const char* name;
        qint32 field;
        QString value;
        bool refused;
    };
    const Case cases[] = {
        {"words of a words field", 1, repeated("casa", SearchLimits::WordsMost, " "), false},
        {"one word more", 1, repeated("casa", SearchLimits::WordsMost + 1, " "), true},
        {"forty thousand words", 1, repeated("a", 40000, " "), true},
        // Each Han character is a word once romanised: refused for their count.
        {"four thousand Han characters", 1, QString(SearchLimits::CharsMost, QChar(0x4E2D)), true},
        {"a hundred Han characters", 1, QString(SearchLimits::WordsMost, QChar(0x4E2D)), false},
        {"parts joined by ||", 2, repeated("ROSSI", SearchLimits::WordsMost + 1, " || "), true},
        {"parts joined by &&", 2, repeated("ROSSI", SearchLimits::WordsMost + 1, " && "), true},
        {"one long word", 2, QString(SearchLimits::CharsMost + 1, u'x'), true},
        {"a word at the length", 2, QString(SearchLimits::CharsMost, u'x'), false},
    };
    const QString italian = QStringLiteral(
        "Una riga della ricerca può contenere al massimo 100 parole e 4000 caratteri: "
        "accorciarla e ripetere la ricerca.");
    const QString english = QStringLiteral(
        "A row of a search may hold at most 100 words and 4000 characters: shorten it and "
        "search again.");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KxRtxOle::Utility::ErrorClear();
        QueryArgs args = rows({pageRow(c.field, QueryConjOr, c.value, "TITLES")});
        args[1].Indexes = c.field == 1 ? "TITLES" : "AUTHORS";
        const QueryArgs before = args;
        const qint32 hits = run(args);
        if (!c.refused) {
            EXPECT_GE(hits, 0) << errorText();
            continue;
        }
        EXPECT_EQ(hits, -1);
        EXPECT_EQ(KxRtxOle::Utility::LastErrorNumber(), kErrSearchRowTooLong);
        EXPECT_EQ(KxRtxOle::Utility::LastErrorDescription(), italian);
        EXPECT_EQ(args, before);
    }
    // An English session reads the program's catalogue.
    QTranslator catalogue;
    ASSERT_TRUE(catalogue.load(QStringLiteral(QR_CATALOGUE_EN)));
    EXPECT_EQ(catalogue
                  .translate("SearchLimits",
                             "Una riga della ricerca può contenere al massimo %1 parole e %2 "
                             "caratteri: accorciarla e ripetere la ricerca.")
                  .arg(SearchLimits::WordsMost)
                  .arg(SearchLimits::CharsMost),
              english);
}

// The rows are cut with the clock read as it goes: a search whose time is up stops while its
// rows are still being cut, as it stops in the step executor.
TEST_F(QueryRunTest, CuttingTheRowsStopsWhenTheTimeIsUp) {
    QueryArgs args(1);
    for (qint32 i = 0; i < 200; ++i)
        QueryArgAdd(args) =
            pageRow(1, QueryConjOr, repeated("mare", SearchLimits::WordsMost, " "), "TITLES");
    QueryArgs cut;
    ASSERT_EQ(QueryRunRows(context_, "SIMPLE", args, cut, "CAT"), 0) << errorText();
    EXPECT_EQ(QueryArgCount(cut), 200 * SearchLimits::WordsMost);

    context_.StopAt = QDeadlineTimer(0);
    EXPECT_EQ(QueryRunRows(context_, "SIMPLE", args, cut, "CAT"), QueryCancelled);
    args.resize(2);
    EXPECT_EQ(run(args), QueryCancelled);
}

// Asked whether a search is small, the cutting stops once it has more terms than asked for;
// terms that stop words empty, and the page's empty rows, are no terms.
TEST_F(QueryRunTest, CuttingTheRowsStopsPastTheTermsAskedFor) {
    struct Case {
        const char* value;
        qint32 result;
        qint32 cutRows;
    };
    const Case cases[] = {
        {"casa mare sole", 0, 4},
        {"casa mare sole vento", 1, 4},
        {"il casa la mare sole", 0, 6},
        {"casa || mare && sole || vento", 1, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        QueryArgs args = rows(
            {pageRow(1, QueryConjOr, c.value, "TITLES"), pageRow(2, QueryConjOr, "", "AUTHORS")});
        QueryArgs cut;
        EXPECT_EQ(QueryRunRows(context_, "SIMPLE", args, cut, "CAT", 3), c.result) << errorText();
        EXPECT_EQ(QueryArgCount(cut), c.cutRows);
    }
}

// The first term evaluated is ORed into the empty result, but its row keeps the page's AND: the
// form restored from the rows must give the reader's query again.
TEST_F(QueryRunTest, TheFirstTermEvaluatedKeepsTheConnectorItWasGiven) {
    QueryArgs args =
        rows({pageRow(1, QueryConjOr, "", "TITLES"), pageRow(2, QueryConjAnd, "VERDI", "AUTHORS")});
    ASSERT_EQ(run(args), 1);
    ASSERT_EQ(QueryArgCount(args), 2);
    EXPECT_EQ(args[2].Conj, QueryConjAnd);

    // Inside a value: the stop word "il" leaves the first term empty; "mare" keeps its AND.
    args = rows({pageRow(1, QueryConjOr, "il mare", "TITLES")});
    ASSERT_EQ(run(args), 2);
    ASSERT_EQ(QueryArgCount(args), 2);
    EXPECT_EQ(args[2].Conj, QueryConjAnd);
}

TEST_F(QueryRunTest, AMissingStopWordTableEndsTheQuery) {
    titolo_->StopWord = "NOSUCH";
    QueryArgs args = rows({pageRow(1, QueryConjOr, "mare", "TITLES")});
    EXPECT_EQ(run(args), -1);
    EXPECT_EQ(KxRtxOle::Utility::LastErrorNumber(), 20016);
    EXPECT_TRUE(KxRtxOle::Utility::LastErrorTrail().contains("qlcModule.QueryRun"));
    EXPECT_EQ(debug_.last(), "QRUN:ERR");
}

TEST_F(QueryRunTest, MissingFormsFieldsAndFailedStepsEndTheQuery) {
    QueryArgs args = rows({pageRow(9, QueryConjOr, "mare", "TITLES")});
    EXPECT_EQ(run(args), -1);
    EXPECT_EQ(KxRtxOle::Utility::LastErrorNumber(), 9);

    args = rows({pageRow(1, QueryConjOr, "mare", "TITLES")});
    EXPECT_EQ(QueryRun(context_, "NOFORM", args, result_, "CAT", nullptr, 0), -1);
    EXPECT_EQ(KxRtxOle::Utility::LastErrorNumber(), 20016);
    EXPECT_EQ(QueryRun(context_, "SIMPLE", args, result_, "NODB", nullptr, 0), -1);

    args = rows({pageRow(1, QueryConjOr, "mare", "NOINDEX")});
    EXPECT_EQ(run(args), -1);
    EXPECT_EQ(KxRtxOle::Utility::LastErrorSource(), "qlcModule.QueryStep");
    EXPECT_TRUE(KxRtxOle::Utility::LastErrorTrail().contains("qlcModule.QueryRun"));
    EXPECT_EQ(debug_.last(), "QRUN:ERR");
}

TEST_F(QueryRunTest, PassesTheCombinationToTheStepExecutor) {
    KxRtxOle::Bloom combine(kRecords);
    ASSERT_FALSE(combine.SetMember(3, true));
    QueryArgs args = rows({pageRow(1, QueryConjOr, "mare", "TITLES")});
    EXPECT_EQ(run(args, &combine, QueryCombineExclude), 1);
    EXPECT_EQ(members(result_), (Numbers{2}));
    EXPECT_EQ(debug_.first(), "QRUN:SIMPLE::CAT::4");
}

TEST_F(QueryRunTest, TheReadersCancelStillHandsBackTheRows) {
    useDialog();
    dialog_.CancelAtPoll = 4;  // at row 2
    QueryArgs args = rows(
        {pageRow(1, QueryConjOr, "casa", "TITLES"), pageRow(2, QueryConjOr, "VERDI", "AUTHORS")});
    EXPECT_EQ(run(args), QueryCancelled);
    ASSERT_EQ(QueryArgCount(args), 2);
    EXPECT_EQ(args[1].Value, "casa");
    EXPECT_EQ(args[1].Hits, 2);
    EXPECT_EQ(args[2].Hits, -1);
    EXPECT_EQ(members(result_), (Numbers{1, 2}));
    EXPECT_EQ(dialog_.Shows, 1);
}

TEST_F(QueryRunTest, AnEmptyQueryGivesOneEmptyRow) {
    QueryArgs args(1);
    setHidden("AND =");
    EXPECT_EQ(run(args), 0);
    EXPECT_EQ(QueryArgCount(args), 1);
    EXPECT_EQ(args[1], QueryArgRecord{});
}

TEST_F(QueryRunTest, FieldOrdinals) {
    const qlcContext& c = context_.Catalog;
    EXPECT_EQ(QueryFieldOrdinal(c, "SIMPLE", "", "CAT"), 0);
    EXPECT_EQ(QueryFieldOrdinal(c, "NOFORM", "2", "CAT"), 2);
    EXPECT_EQ(QueryFieldOrdinal(c, "SIMPLE", "2.5", "CAT"), 2);
    EXPECT_EQ(QueryFieldOrdinal(c, "SIMPLE", "3.5", "CAT"), 4);
    EXPECT_EQ(QueryFieldOrdinal(c, "SIMPLE", "lingua", ""), 3);
    EXPECT_EQ(QueryFieldOrdinal(c, "SIMPLE", "Titolo", "CAT"), 1);
    KxRtxOle::Utility::ErrorClear();
    EXPECT_EQ(QueryFieldOrdinal(c, "SIMPLE", "NOFIELD", "CAT"), -1);
    EXPECT_EQ(KxRtxOle::Utility::LastErrorNumber(), 20016);
    EXPECT_EQ(KxRtxOle::Utility::LastErrorSource(), "qlcModule.QueryFieldOrdinal");
    EXPECT_EQ(QueryFieldOrdinal(c, "NOFORM", "TITOLO", "CAT"), -1);
    EXPECT_EQ(QueryFieldOrdinal(c, "SIMPLE", "1e12", "CAT"), -1);
}

// --- A database of the remote retrieval server ---------------------------------------------

class QueryRunRemoteTest : public ::testing::Test {
protected:
    void SetUp() override {
        KxRtxOle::Utility::ErrorClear();
        QJsonObject root = SessionFixture::minimal();
        root["RemoteServer"] = "srv";
        QJsonArray databases = root["Databases"].toArray();
        QJsonObject db = databases[0].toObject();
        db["Remote"] = true;
        databases[0] = db;
        root["Databases"] = databases;
        ASSERT_FALSE(
            registry_.LogonFile(SessionFixture::write(session_, root), "reader", "secret"));
        auto form = std::make_shared<KxRegSvr::QueryForm>();
        form->Name = "SIMPLE";
        form->BrowseName = "TITLES";
        ASSERT_FALSE((*registry_.Databases().Item("DB"))->QueryForms.Add(form, "SIMPLE"));

        auto transport = std::make_unique<KxRegSvr::CallbackTransport>(
            [this](qint32 command, QByteArray& packet) { return answer(command, packet); });
        transport_ = transport.get();
        registry_.SetTransport(std::move(transport));
        qlcBrowse::SetRemoteReaderFactory(
            [](KxRegSvr::Registry&, const QString&, const qlcBrowse&) {
                return std::make_unique<FixedHeaderReader>();
            });
        context_.Catalog.Registry = &registry_;
        context_.DebugFlag = true;
        context_.DebugLogWrite = [this](const QString& line) { debug_.append(line); };

        sent_ = QueryArgs(1);
        QueryArgRecord r;
        r.FieldNo = 1;
        r.Conj = QueryConjOr;
        r.Value = QString("mare") + QChar(0);
        r.Indexes = "TITLES";
        r.ListIndex = 4;
        sent_.push_back(r);
    }
    void TearDown() override { qlcBrowse::SetRemoteReaderFactory(nullptr); }

    bool answer(qint32 command, QByteArray& packet) {
        if (command != QRC_QUERY || fail_)
            return true;
        request_.clear();
        qsizetype position = 1;
        QVariant value;
        while (KxRtxOle::Utility::PacketRead(packet, position, value))
            request_.append(value);
        packet = reply_;
        return false;
    }

    QByteArray reply(qint32 count, const QueryArgs& rows, const KxRtxOle::Bloom& set,
                     qint32 size = -1) {
        QByteArray packed;
        EXPECT_FALSE(QueryArgPack(packed, rows));
        QByteArray text;
        EXPECT_GT(KxRtxOle::Utility::BloomToText(set, text), 0);
        QByteArray out;
        EXPECT_FALSE(KxRtxOle::Utility::PacketAppend(out, QVariant(count)));
        EXPECT_FALSE(KxRtxOle::Utility::PacketAppend(out, QVariant(packed)));
        EXPECT_FALSE(KxRtxOle::Utility::PacketAppend(out, QVariant(text)));
        if (size >= 0) {
            EXPECT_FALSE(KxRtxOle::Utility::PacketAppend(out, QVariant(size)));
        }
        return out;
    }

    qint32 run(QueryArgs& args) {
        return QueryRun(context_, "SIMPLE", args, result_, "", nullptr, 0);
    }

    QTemporaryDir session_;
    KxRegSvr::Registry registry_;
    KxRegSvr::CallbackTransport* transport_ = nullptr;
    QueryContext context_;
    QStringList debug_;
    QByteArray reply_;
    bool fail_ = false;
    QVariantList request_;
    QueryArgs sent_;
    KxRtxOle::Bloom result_;
};

TEST_F(QueryRunRemoteTest, TheServerRunsTheRowsAndItsReplyComesBack) {
    QueryArgs served = sent_;
    served[1].Value = "MARE";
    served[1].Hits = 3;
    served[1].Total = 3;
    served[1].RemoteTag = 44;
    KxRtxOle::Bloom set(30);
    for (const qint32 n : {2, 25, 30})
        ASSERT_FALSE(set.SetMember(n, true));
    reply_ = reply(3, served, set, 30);

    QueryArgs args = sent_;
    ASSERT_EQ(run(args), 3) << errorText();
    // The three fields, then the catalogue generation the session reads ("" at its first).
    ASSERT_EQ(request_.size(), 5);
    EXPECT_EQ(request_[0].toString(), "DB");
    EXPECT_EQ(request_[1].toString(), "SIMPLE");
    EXPECT_FALSE(request_[3].isValid());
    EXPECT_EQ(request_[4].toString(), "");
    QueryArgs request;
    ASSERT_FALSE(QueryArgUnpack(request_[2].toByteArray(), request));
    ASSERT_EQ(QueryArgCount(request), 1);
    EXPECT_EQ(request[1].Value, sent_[1].Value);  // sent as the page built it

    ASSERT_EQ(QueryArgCount(args), 1);
    EXPECT_EQ(args[1].Hits, 3);
    EXPECT_EQ(args[1].RemoteTag, 44);
    // The list state does not travel: the row keeps the one it was sent with, so that the form
    // given back shows the reader's choice, not the list's first entry.
    EXPECT_EQ(args[1].ListIndex, 4);
    EXPECT_EQ(members(result_), (Numbers{2, 25, 30}));
    EXPECT_EQ(result_.Size(), 30);
    // The session keeps its one connection for the requests that follow.
    EXPECT_TRUE(transport_->IsConnected());
    EXPECT_EQ(debug_, QStringList{"QRUN:SIMPLE::::0"});
}

TEST_F(QueryRunRemoteTest, WithoutASizeTheSetTakesTheKeyCountOfTheFormsIndex) {
    KxRtxOle::Bloom set(10);
    ASSERT_FALSE(set.SetMember(2, true));
    reply_ = reply(1, sent_, set);
    QueryArgs args = sent_;
    ASSERT_EQ(run(args), 1) << errorText();
    EXPECT_EQ(result_.Size(), 12);
    EXPECT_EQ(members(result_), (Numbers{2}));
}

// A search without hits still hands back the rows as the server ran them (a stop word emptied,
// its count), as a local search does; the set has no member.
TEST_F(QueryRunRemoteTest, ACountOfZeroOrLessTakesTheServersRows) {
    for (const qint32 count : {0, -32000}) {
        QueryArgs served = sent_;
        served[1].Value = QString();
        served[1].Hits = -1;
        reply_ = reply(count, served, KxRtxOle::Bloom(5), 5);
        QueryArgs args = sent_;
        EXPECT_EQ(run(args), count);
        ASSERT_EQ(QueryArgCount(args), 1);
        EXPECT_EQ(args[1].Value, served[1].Value);
        EXPECT_EQ(args[1].Hits, -1);
        EXPECT_EQ(args[1].ListIndex, sent_[1].ListIndex);
        EXPECT_EQ(result_.Count(), 0);
    }
}

// A count of 0 or less may come alone: that is the whole answer, the reader's rows stay and
// the set is empty. A count below 0 that is no stopped search, or a count of hits without the
// set, is a damaged reply.
TEST_F(QueryRunRemoteTest, ACountOfZeroOrLessAloneIsTheAnswer) {
    const struct {
        qint32 count;
        qint32 result;
    } cases[] = {{0, 0},
                 {qlcModule::QueryCancelled, qlcModule::QueryCancelled},
                 {-1, -1},
                 {-2, -1},
                 {1, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        QByteArray alone;
        ASSERT_FALSE(KxRtxOle::Utility::PacketAppend(alone, QVariant(c.count)));
        reply_ = alone;
        result_ = KxRtxOle::Bloom(7);
        ASSERT_FALSE(result_.SetMember(3, true));
        KxRtxOle::Utility::ErrorClear();
        QueryArgs args = sent_;
        EXPECT_EQ(run(args), c.result);
        EXPECT_EQ(args, sent_);
        EXPECT_EQ(result_.Count(), 0);
        if (c.result == -1) {
            EXPECT_EQ(KxRtxOle::Utility::LastErrorNumber(), kErrReplyDamaged);
        }
    }
}

TEST_F(QueryRunRemoteTest, AFailedExchangeOrADamagedReplyFails) {
    fail_ = true;
    QueryArgs args = sent_;
    EXPECT_EQ(run(args), -1);
    EXPECT_EQ(args, sent_);

    fail_ = false;
    QByteArray cut;
    ASSERT_FALSE(KxRtxOle::Utility::PacketAppend(cut, QVariant(2)));
    reply_ = cut;
    EXPECT_EQ(run(args), -1);
    EXPECT_EQ(KxRtxOle::Utility::LastErrorSource(), "qlcModule.QueryRun");
    // A whole frame with damaged contents leaves the stream in step: the connection stays.
    EXPECT_TRUE(transport_->IsConnected());

    // A set size no catalogue reaches, said outright or by the set's own text, is refused
    // before it sizes the result.
    for (const qint32 size : {std::numeric_limits<qint32>::max(), kMaxRecordSet + 1}) {
        SCOPED_TRACE(size);
        reply_ = reply(1, sent_, KxRtxOle::Bloom(5), size);
        EXPECT_EQ(run(args), -1);
        reply_ = reply(1, sent_, KxRtxOle::Bloom(size));
        EXPECT_EQ(run(args), -1);
        EXPECT_EQ(KxRtxOle::Utility::LastErrorSource(), "qlcModule.QueryRun");
    }
}

// The counts of a reply are shown to the reader (the list heading, the rows of the page): a
// count the set does not hold, or beyond what the set can hold, is a damaged reply, told to the
// reader in plain words, and nothing of it reaches the set or the rows.
TEST_F(QueryRunRemoteTest, CountsTheSetDoesNotHoldAreRefused) {
    KxRtxOle::Bloom set(30);
    for (const qint32 n : {2, 25, 30})
        ASSERT_FALSE(set.SetMember(n, true));
    const struct {
        qint32 count, rowHits, rowTotal;
        bool taken;
    } cases[] = {
        {3, 3, 3, true},
        {3, 40, 30, true},  // a row's own hits may be more than the set's, up to its bound
        {2, 3, 3, false},   // the list heading would say 2 over three rows
        {0, 3, 3, false},
        {std::numeric_limits<qint32>::max(), 3, 3, false},
        {4, 3, 3, false},
        {-1, 3, 3, false},
        {std::numeric_limits<qint32>::min(), 3, 3, false},
        {3, std::numeric_limits<qint32>::max(), 3, false},
        {3, 101, 3, false},
        {3, -2, 3, false},
        {3, 3, std::numeric_limits<qint32>::max(), false},
        {3, 3, -1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        SCOPED_TRACE(c.rowHits);
        QueryArgs served = sent_;
        served[1].Hits = c.rowHits;
        served[1].Total = c.rowTotal;
        reply_ = reply(c.count, served, set, 100);
        result_ = KxRtxOle::Bloom();
        KxRtxOle::Utility::ErrorClear();
        QueryArgs args = sent_;
        if (c.taken) {
            EXPECT_EQ(run(args), c.count) << errorText();
            continue;
        }
        EXPECT_EQ(run(args), -1);
        EXPECT_EQ(KxRtxOle::Utility::LastErrorNumber(), kErrReplyDamaged);
        EXPECT_EQ(KxRtxOle::Utility::LastErrorSource(), "qlcModule.QueryRun");
        EXPECT_EQ(KxRtxOle::Utility::LastErrorDescription(),
                  "La risposta del server alla ricerca non è valida. Ripetere la ricerca più "
                  "tardi.");
        EXPECT_EQ(result_.Count(), 0);
        EXPECT_EQ(args, sent_);
    }
}

}  // namespace
