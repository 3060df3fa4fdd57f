/*
 * Checks both directions of the query string that a search page is turned into: a page snapshot is
 * composed to text such as "Q&BL01=OR&FD01=3", and such text is parsed back into numbered query
 * rows. The small builders at the top make page elements, a stand-alone field lookup and expected
 * rows, and the tests feed them through tables of cases. The calls under test return false on
 * success and true on failure, so a passing call is asserted with ASSERT_FALSE. A failure leaves
 * its details in a shared last-error record, which a test that provokes one reads and then clears
 * before going on. The last tests cover how rows without a field are left out of a search and put
 * back afterwards, and that composing and parsing agree.
 */
#include <gtest/gtest.h>

#include <QStringList>
#include <memory>

#include "client/mainwindow/QueryFormString.h"
#include "common/DvRtxExtra.h"
#include "platform/rtx/Err.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/session/QueryForm.h"
#include "platform/session/Registry.h"

namespace Utility = KxRtxOle::Utility;

namespace {

// An element that has a value, even when v is empty. HasValue is what separates an empty text box
// from an element with no value at all, which Compose treats as missing.
QueryFormElement value(const QString& v) {
    QueryFormElement e;
    e.HasValue = true;
    e.Value = v;
    return e;
}

// A check box or radio button. It keeps its value whether or not it is checked, so a case can tell
// which member of a group was chosen.
QueryFormElement check(bool on, const QString& v = QStringLiteral("on")) {
    QueryFormElement e = value(v);
    e.Checked = on;
    return e;
}

// The page of the query-form string's reference example: a form Q of one row (field list on its
// third field, comparison 2, value ROSSI, truncation box ST checked).
QueryFormSnapshot rossiPage() {
    // There is no BL01 here because Compose writes BL01=OR for the first row by itself. Cases that
    // call Add on top of this page extend it; elements added under the same name form a group.
    QueryFormSnapshot page;
    page.Add(QStringLiteral("QRYEXE"), value(QStringLiteral("Q")));
    page.Add(QStringLiteral("FD01"), value(QStringLiteral("3")));
    page.Add(QStringLiteral("CP01"), value(QStringLiteral("2")));
    page.Add(QStringLiteral("FV01"), value(QStringLiteral("ROSSI")));
    page.Add(QStringLiteral("ST01"), check(true));
    return page;
}

// Field texts: numbers stand for themselves, AUTORE is the third field, BAD is unknown.
qint32 ordinal(const QString&, const QString& text) {
    // A field list with nothing chosen is not an error: it composes as FD01=0, a row that names no
    // field.
    if (text.isEmpty())
        return 0;
    if (text == u"AUTORE")
        return 3;
    bool ok = false;
    const qint32 n = text.toInt(&ok);
    if (ok)
        return n;
    // Raises and records the error the way a failing lookup does, so that a test can check that
    // Compose passes on number 20016 instead of replacing it with its own.
    Err::Raise(20016, QStringLiteral("qlcModule.QueryFieldOrdinal"), QStringLiteral("unknown"));
    DvRtxExtra::ErrorRecord(QStringLiteral("qlcModule.QueryFieldOrdinal"));
    return -1;
}

// One page and the string it must give. edit receives a fresh rossiPage() and either adds to it or
// empties it with p = {} and builds another.
struct ComposeCase {
    const char* name;
    std::function<void(QueryFormSnapshot&)> edit;
    const char* expected;
};

// Compares the whole string, so the order of the items within a row is checked as well as their
// values.
TEST(QueryFormStringTest, ComposesThePageRowByRow) {
    const std::vector<ComposeCase> cases = {
        {"the example", [](QueryFormSnapshot&) {}, "Q&BL01=OR&FD01=3&CP01=2&FV01=ROSSI&ST01=1"},
        {"a field name becomes its position",
         [](QueryFormSnapshot& p) {
             // The page is emptied first: adding FD01 to the existing page would put a second
             // element beside the one holding "3".
             p = {};
             p.Add("QRYEXE", value("Q"));
             p.Add("FD01", value("AUTORE"));
             p.Add("CP01", value("2"));
             p.Add("FV01", value("ROSSI"));
             // The truncation item keeps the name the page uses, MT or ST, and an unchecked box is
             // written as 0 instead of being left out.
             p.Add("MT01", check(false));
         },
         "Q&BL01=OR&FD01=3&CP01=2&FV01=ROSSI&MT01=0"},
        {"every value escaped, per cent first",
         [](QueryFormSnapshot& p) {
             p = {};
             p.Add("QRYEXE", value("Q"));
             p.Add("FD01", value(""));
             // The & must not start an item of its own, so the value goes out as 2%26FD09=1 and no
             // row 9 appears.
             p.Add("CP01", value("2&FD09=1"));
             // With the per cent sign escaped first, A&B%26 becomes A&B%2526 and then A%26B%2526.
             // The other order would escape the new %26 again and give A%2526B%2526.
             p.Add("FV01", value("A&B%26"));
             p.Add("ST01", check(false));
         },
         "Q&BL01=OR&FD01=0&CP01=2%26FD09=1&FV01=A%26B%2526&ST01=0"},
        {"row 1 is OR whatever the page shows; a pair with none checked gives the second",
         [](QueryFormSnapshot& p) {
             // The checked AND on row 1 has no effect. For row 2 neither button is checked, so the
             // second one added, OR, is taken.
             p.Add("BL01", check(true, "AND"));
             p.Add("BL02", check(false, "AND"));
             p.Add("BL02", check(false, "OR"));
             p.Add("FD02", value("1"));
             p.Add("CP02", value("0"));
             p.Add("FV02", value("X"));
             p.Add("MT02", check(true));
         },
         "Q&BL01=OR&FD01=3&CP01=2&FV01=ROSSI&ST01=1&BL02=OR&FD02=1&CP02=0&FV02=X&MT02=1"},
        {"rows end at the first missing connector",
         [](QueryFormSnapshot& p) {
             // Row 2 has no BL02, so composing stops after row 1 and the otherwise complete row 3
             // is not sent.
             p.Add("BL03", value("AND"));
             p.Add("FD03", value("1"));
             p.Add("CP03", value("2"));
             p.Add("FV03", value("LOST"));
             p.Add("ST03", check(true));
         },
         "Q&BL01=OR&FD01=3&CP01=2&FV01=ROSSI&ST01=1"},
        {"a combo box with its list sends the code and the index",
         [](QueryFormSnapshot& p) {
             p = {};
             p.Add("QRYEXE", value("Q"));
             p.Add("FD01", value("1"));
             p.Add("CP01", value("2"));
             // Text equals Chosen, so the choice still stands: the item's code IT is sent as the
             // value and 4 as LI01. The lower-case Id shows that the combo box is recognised in
             // either case.
             QueryFormElement combo;
             combo.Id = "kxcb01";
             combo.DropEnabled = true;
             combo.ItemData = "IT";
             combo.Text = "Italiano";
             combo.ListIndex = 4;
             combo.Chosen = "Italiano";
             p.Add("FV01", combo);
             p.Add("ST01", check(false));
         },
         "Q&BL01=OR&FD01=1&CP01=2&DE01=1&BE01=0&LI01=4&FV01=IT&ST01=0"},
        {"a combo box whose text replaced its choice sends the text and no index",
         [](QueryFormSnapshot& p) {
             p = {};
             p.Add("QRYEXE", value("Q"));
             p.Add("FD01", value("1"));
             p.Add("CP01", value("2"));
             // Text no longer equals Chosen, so the code IT and index 4 would describe something
             // the reader has left. The text is sent instead and LI01 becomes -1.
             QueryFormElement combo;
             combo.Id = "KXCB01";
             combo.DropEnabled = true;
             combo.BrowseEnabled = true;
             combo.ItemData = "IT";
             combo.Text = "Roma || Poesia";  // keys captured after the choice
             combo.ListIndex = 4;
             combo.Chosen = "Italiano";
             p.Add("FV01", combo);
             p.Add("ST01", check(true));
         },
         "Q&BL01=OR&FD01=1&CP01=2&DE01=1&BE01=1&LI01=-1&FV01=Roma || Poesia&ST01=1"},
        {"a combo box without its list sends the typed text",
         [](QueryFormSnapshot& p) {
             p = {};
             p.Add("QRYEXE", value("Q"));
             p.Add("FD01", value("1"));
             p.Add("CP01", value("2"));
             // DropEnabled stays off, so ItemData is ignored and no LI01 item is written at all,
             // unlike the -1 of the case before. The typed text is escaped like other values.
             QueryFormElement combo;
             combo.Id = "KXCB01";
             combo.BrowseEnabled = true;
             combo.ItemData = "IT";
             combo.Text = "ROMA & LAZIO";
             p.Add("FV01", combo);
             p.Add("ST01", check(true));
         },
         "Q&BL01=OR&FD01=1&CP01=2&DE01=0&BE01=1&FV01=ROMA %26 LAZIO&ST01=1"},
        {"the checked SETSEL",
         [](QueryFormSnapshot& p) {
             // The checked member decides, not the first one. With nothing checked, or an empty
             // value, the SETSEL item is left out altogether.
             p.Add("SETSEL", check(false, "OR"));
             p.Add("SETSEL", check(true, "AND"));
         },
         "Q&BL01=OR&FD01=3&CP01=2&FV01=ROSSI&ST01=1&SETSEL=AND"},
        {"a SETSEL with nothing checked",
         [](QueryFormSnapshot& p) { p.Add("SETSEL", check(false, "OR")); },
         "Q&BL01=OR&FD01=3&CP01=2&FV01=ROSSI&ST01=1"},
        {"a checked SETSEL with an empty value",
         [](QueryFormSnapshot& p) { p.Add("SETSEL", check(true, "")); },
         "Q&BL01=OR&FD01=3&CP01=2&FV01=ROSSI&ST01=1"},
    };
    for (const ComposeCase& c : cases) {
        SCOPED_TRACE(c.name);
        QueryFormSnapshot page = rossiPage();
        c.edit(page);
        QueryFormString::Composed out;
        // The empty function in place of a trace callback is allowed; Compose then runs without
        // tracing.
        ASSERT_FALSE(QueryFormString::Compose(page, false, "FRAME", ordinal, {}, out))
            << Utility::LastErrorText().toStdString();
        EXPECT_EQ(out.Text, QString::fromUtf8(c.expected));
        EXPECT_FALSE(out.Quit);
        // The page names its own form, so the argument "FRAME" is not used and there is no name to
        // hand back to the page.
        EXPECT_TRUE(out.NameToPage.isEmpty());
    }
}

// The first row with a value beside a field list that names no field (a page not filled in
// yet): blanks are no value, a combo box's value is its typed text.
TEST(QueryFormStringTest, TheFirstValueWithoutAFieldIsFound) {
    // Value is left empty and the typed words are put in Text only, so the case passes only if the
    // search for a value looks at a combo box's text.
    QueryFormElement combo = value({});
    combo.Id = QStringLiteral("KXCB02");
    combo.Text = QStringLiteral("poesia");
    const struct {
        const char* name;
        std::function<void(QueryFormSnapshot&)> edit;
        // The number of the row found, counted from 1; 0 means that no row has a value without a
        // field.
        qint32 row;
    } cases[] = {
        {"every row names its field", [](QueryFormSnapshot&) {}, 0},
        {"an empty list, a value",
         [](QueryFormSnapshot& p) {
             // Row 1 names field 3 and is passed over, so row 2 is the first that can be found. No
             // BL02 is added: unlike Compose, this check does not need a row's connector.
             p.Add("FD02", value(""));
             p.Add("FV02", value("barone"));
         },
         2},
        {"an empty list, blanks",
         [](QueryFormSnapshot& p) {
             p.Add("FD02", value(""));
             p.Add("FV02", value("  "));
         },
         0},
        {"an empty list, a combo's text",
         [&combo](QueryFormSnapshot& p) {
             p.Add("FD02", value(""));
             p.Add("FV02", combo);
         },
         2},
        {"a row past a gap is no row",
         [](QueryFormSnapshot& p) {
             // FD02 is missing, so the scan ends before row 3 is looked at.
             p.Add("FD03", value(""));
             p.Add("FV03", value("x"));
         },
         0},
        {"the first of two",
         [](QueryFormSnapshot& p) {
             p.Add("FD02", value(""));
             p.Add("FV02", value("a"));
             p.Add("FD03", value(""));
             p.Add("FV03", value("b"));
         },
         2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QueryFormSnapshot page = rossiPage();
        c.edit(page);
        EXPECT_EQ(QueryFormString::ValueWithoutField(page), c.row);
    }
    // Only the field list and the value are needed for this check; the page has no form name,
    // comparison or truncation box.
    QueryFormSnapshot unfilled;
    unfilled.Add(QStringLiteral("FD01"), value({}));
    unfilled.Add(QStringLiteral("FV01"), value(QStringLiteral("ROSSI")));
    EXPECT_EQ(QueryFormString::ValueWithoutField(unfilled), 1);
}

// An empty name and "?" both count as unnamed. The argument then heads the string and is also
// returned in NameToPage.
TEST(QueryFormStringTest, AnUnnamedFormTakesTheFramesArgument) {
    for (const char* name : {"", "?"}) {
        QueryFormSnapshot page = rossiPage();
        page = {};
        page.Add("QRYEXE", value(name));
        page.Add("FD01", value("1"));
        page.Add("CP01", value("2"));
        page.Add("FV01", value("X"));
        page.Add("ST01", check(false));
        QStringList trace;
        QueryFormString::Composed out;
        ASSERT_FALSE(QueryFormString::Compose(
            page, false, "SIMPLE", ordinal, [&](const QString& l) { trace.append(l); }, out));
        EXPECT_EQ(out.Text, "SIMPLE&BL01=OR&FD01=1&CP01=2&FV01=X&ST01=0");
        EXPECT_EQ(out.NameToPage, "SIMPLE");
        // ARG1 shows the name as the page had it, before the argument replaced it, so the trace
        // tells that the fallback was taken.
        EXPECT_EQ(trace, (QStringList{QStringLiteral("QES:ARG1=") + name, "QES:ARG2=SIMPLE",
                                      "QES:ARG3=0"}));
    }
}

TEST(QueryFormStringTest, APageWithoutAFormNameQuitsQuietlyAndFailsOtherwise) {
    QueryFormSnapshot result;  // a result page: no QRYEXE
    QStringList trace;
    QueryFormString::Composed out;
    // With the second argument true, a page without a form name is a success with Quit set and no
    // text. The same lack is an error when the argument is false, as the second call shows.
    ASSERT_FALSE(QueryFormString::Compose(
        result, true, "SIMPLE", ordinal, [&](const QString& l) { trace.append(l); }, out));
    EXPECT_TRUE(out.Quit);
    EXPECT_TRUE(out.Text.isEmpty());
    EXPECT_EQ(trace, QStringList{"QES:QUIT=0"});

    // A form element named QRYEXE has no value: no form name either.
    result.Add("QRYEXE", QueryFormElement{});
    EXPECT_TRUE(QueryFormString::Compose(result, false, "SIMPLE", ordinal, {}, out));
    EXPECT_EQ(Utility::LastErrorSource(), "MainFrm.QueryExecuteScript");
    // The last error outlives the call, so it is cleared here to keep later checks from reading
    // it.
    Utility::ErrorClear();
}

TEST(QueryFormStringTest, ARowWithItsConnectorNeedsEveryElement) {
    // Row 1 always counts as having its connector, so leaving out one of its four elements makes
    // the row incomplete instead of ending the list of rows.
    for (const char* missing : {"FD01", "CP01", "FV01", "ST01"}) {
        SCOPED_TRACE(missing);
        const QueryFormSnapshot full = rossiPage();
        QueryFormSnapshot page;
        for (const char* name : {"QRYEXE", "FD01", "CP01", "FV01", "ST01"}) {
            // Copies the elements of the full page except the one under test.
            if (qstrcmp(name, missing) != 0)
                page.Add(name, full.Find(name)->front());
        }
        QStringList trace;
        QueryFormString::Composed out;
        // The second argument is true here too, yet the call fails: it makes only the lack of a
        // form name quiet, not a broken row.
        EXPECT_TRUE(QueryFormString::Compose(
            page, true, {}, ordinal, [&](const QString& l) { trace.append(l); }, out));
        EXPECT_EQ(trace.last(), "QES:ERR");
        EXPECT_EQ(Utility::LastErrorSource(), "MainFrm.QueryExecuteScript");
        Utility::ErrorClear();
    }
    // An unknown field: the lookup's own error stands.
    QueryFormSnapshot page = rossiPage();
    // CP01, FV01 and ST01 are missing as well, but the lookup of BAD fails first and its number
    // 20016 is the one left standing.
    page = {};
    page.Add("QRYEXE", value("Q"));
    page.Add("FD01", value("BAD"));
    QueryFormString::Composed out;
    EXPECT_TRUE(QueryFormString::Compose(page, false, {}, ordinal, {}, out));
    EXPECT_EQ(Utility::LastErrorNumber(), 20016);
    Utility::ErrorClear();
}

// The form of the parse tests: three fields, searched in TITLES, AUTHORS and SUBJECTS.
KxRegSvr::QueryForm threeFields() {
    // The order of the Add calls gives the field numbers: FD01=1 means TITLES, 2 AUTHORS and 3
    // SUBJECTS. Expected Indexes in the parse tests rest on this order.
    KxRegSvr::QueryForm form;
    form.BrowseName = "TITLES";
    for (const char* table : {"TITLES", "AUTHORS", "SUBJECTS"}) {
        auto field = std::make_shared<KxRegSvr::QueryField>();
        field->Name = table;
        field->Tables = table;
        (void)form.Fields.Add(field, table);
    }
    return form;
}

// Runs the two steps a query string goes through: the form name is split off first, and the items
// are parsed only if that succeeded. Returns true when either step fails.
bool parse(const QString& text, QueryFormString::Parsed& out) {
    // Built once and shared by the tests, which is possible because both are const. Being static,
    // registry can be used in the lambda without a capture.
    static const KxRegSvr::Registry registry;
    static const KxRegSvr::QueryForm form = threeFields();
    QString items;
    return QueryFormString::SplitName(text, out.FormName, items) ||
           QueryFormString::Parse(
               items, form, [](QString& v) { registry.ExpandActionArg(v); }, out);
}

// Builds an expected row. A null value, passed as {}, means the row got no value and stays empty,
// while other text gets the closing NUL that parsed values carry.
QueryArgRecord row(qint32 fieldNo, qint32 conj, qint32 cmp, qint32 trunc, const QString& value,
                   const QString& indexes) {
    QueryArgRecord r;
    r.FieldNo = fieldNo;
    r.Conj = conj;
    r.Cmp = cmp;
    r.Trunc = trunc;
    r.Value = value.isNull() ? QString() : value + QChar(0);
    r.Indexes = indexes;
    return r;
}

TEST(QueryFormStringTest, ParsesTheExampleIntoOneRow) {
    QueryFormString::Parsed p;
    ASSERT_FALSE(parse("Q&BL01=OR&FD01=3&CP01=2&FV01=ROSSI&ST01=1", p));
    EXPECT_EQ(p.FormName, "Q");
    // Records[0] is a blank entry, so that row n of the page is found at index n; one row
    // therefore makes two records.
    ASSERT_EQ(p.Records.size(), 2u);
    EXPECT_EQ(p.Records[0], QueryArgRecord{});
    EXPECT_EQ(p.Records[1], row(3, 2, 2, 1, "ROSSI", "SUBJECTS"));
    EXPECT_TRUE(p.ValueFlag);
    EXPECT_FALSE(p.ComboFlag);
    EXPECT_EQ(p.SetOp, 0);
}

// A query string with items for row 1 only, and what that row must hold afterwards.
struct RowCase {
    const char* text;
    QueryArgRecord expected;  // row 1
};

TEST(QueryFormStringTest, ItemsFillTheirRow) {
    // MT is the reverse of ST: MT01=1 gives Trunc 0 and MT01=0 gives 1. Numbers round halves to
    // even, so 2.5 becomes 2 and 3.5 becomes 4. In values plain blanks are trimmed and %26 and %25
    // decoded, but %20 stays as written. A repeated item replaces the earlier one, item names may
    // be lower case, and items with an unknown name or without a valid row number are skipped.
    const std::vector<RowCase> cases = {
        {"Q&BL01=AND", row(0, 2, 0, 0, {}, {})},
        {"Q&MT01=1", row(0, 0, 0, 0, {}, {})},
        {"Q&MT01=0", row(0, 0, 0, 1, {}, {})},
        {"Q&ST01=1", row(0, 0, 0, 1, {}, {})},
        {"Q&ST01=2.5&CP01=3.5", row(0, 0, 4, 2, {}, {})},  // halves to even
        {"Q&FV01=%20 A%26B%25C %20", row(0, 0, 0, 0, "%20 A&B%C %20", {})},
        {"Q&FV01=  ROSSI  ", row(0, 0, 0, 0, "ROSSI", {})},
        {"Q&FV01=X&BL01=OK&DM01=7&FV00=Y&FV=Z&ZZ01=1", row(0, 0, 0, 0, "X", {})},
        // A page's OK button is no item, but a field's value "OK" is sought.
        {"Q&FV01=X&FV01=OK", row(0, 0, 0, 0, "OK", {})},
        {"Q&FV01=OK&OK=OK", row(0, 0, 0, 0, "OK", {})},
        {"Q&fd01=2&cp01=1&st01=1", row(2, 0, 1, 1, {}, "AUTHORS")},
        // A field list that offered no field: the row names none.
        {"Q&FD01=0&FV01=X", row(0, 0, 0, 0, "X", {})},
    };
    for (const RowCase& c : cases) {
        SCOPED_TRACE(c.text);
        QueryFormString::Parsed p;
        ASSERT_FALSE(parse(c.text, p)) << Utility::LastErrorText().toStdString();
        ASSERT_EQ(p.Records.size(), 2u);
        EXPECT_EQ(p.Records[1], c.expected);
    }
}

TEST(QueryFormStringTest, RowsMayComeInAnyOrderWithGaps) {
    QueryFormString::Parsed p;
    ASSERT_FALSE(parse("Q&FV03=C&BL03=AND&FV01=A&BL01=AND", p));
    // The highest row number, 3, sets the size: three rows and the blank entry 0. Row 2 was never
    // named and stays a default record.
    ASSERT_EQ(p.Records.size(), 4u);
    // The string says AND, but the first row is forced to OR (2), while row 3 keeps its AND (1).
    EXPECT_EQ(p.Records[1].Conj, 2);
    EXPECT_EQ(p.Records[2], QueryArgRecord{});
    EXPECT_EQ(p.Records[3].Conj, 1);
    EXPECT_EQ(p.Records[3].Value, QStringLiteral("C") + QChar(0));
}

TEST(QueryFormStringTest, ComboItemsAndTheSetOperation) {
    QueryFormString::Parsed p;
    ASSERT_FALSE(parse("Q&DE01=1&BE01=0&LI01=4&FV01=IT&SETSEL=excl", p));
    EXPECT_TRUE(p.ComboFlag);
    // A set flag is stored as -1, not as the 1 of the string.
    EXPECT_EQ(p.Records[1].DropEnabled, -1);
    EXPECT_EQ(p.Records[1].BrowseEnabled, 0);
    EXPECT_EQ(p.Records[1].ListIndex, 4);
    EXPECT_EQ(p.SetOp, 4);
    // The set operation is read in any case, unlike the row connectors. ALL gives 0, the same as a
    // string without SETSEL.
    const std::vector<std::pair<const char*, qint32>> ops = {{"AND", 1},  {"Or", 2},  {"XOR", 3},
                                                             {"EXCL", 4}, {"not", 5}, {"ALL", 0}};
    for (const auto& [op, number] : ops) {
        QueryFormString::Parsed q;
        ASSERT_FALSE(parse(QStringLiteral("Q&FV01=X&SETSEL=") + op, q));
        EXPECT_EQ(q.SetOp, number) << op;
    }
}

TEST(QueryFormStringTest, BlankValuesAndNoRows) {
    QueryFormString::Parsed p;
    // Blank values still make rows, so AnyRow is true while ValueFlag stays false. Row 0 in the
    // second string is no row, which leaves AnyRow false.
    ASSERT_FALSE(parse("Q&FV01=   &FV02=&SETSEL=AND", p));
    EXPECT_FALSE(p.ValueFlag);
    EXPECT_TRUE(p.AnyRow());
    QueryFormString::Parsed none;
    ASSERT_FALSE(parse("Q&FV00=X&SETSEL=OR", none));
    EXPECT_FALSE(none.AnyRow());
}

TEST(QueryFormStringTest, SyntaxErrors) {
    // In turn: no items at all, a connector in lower case, an item without "=", and a connector
    // that is neither AND nor OR.
    for (const char* text : {"Q", "Q&BL02=and", "Q&FV01", "Q&BL01=AND&BL02=XOR"}) {
        SCOPED_TRACE(text);
        QueryFormString::Parsed p;
        EXPECT_TRUE(parse(text, p));
        EXPECT_EQ(Utility::LastErrorNumber(), 20000);
        EXPECT_EQ(Utility::LastErrorDescription(), "Errore di sintassi nella query.");
        EXPECT_EQ(Utility::LastErrorSource(), "MainFrm.QueryExecute");
        Utility::ErrorClear();
    }
    QueryFormString::Parsed p;
    // The field number is checked against the form's three fields. The error differs from the
    // syntax errors above, so only its source and a number other than 0 are expected.
    EXPECT_TRUE(parse("Q&FD01=4", p)) << "no fourth field";
    EXPECT_EQ(Utility::LastErrorSource(), "MainFrm.QueryExecute");
    EXPECT_NE(Utility::LastErrorNumber(), 0);
    Utility::ErrorClear();
}

TEST(QueryFormStringTest, ARowPastTheFormsFieldsIsARowOfItsOwn) {
    // The form has three fields; a row names its field, so a page may have more rows.
    QueryFormString::Parsed p;
    ASSERT_FALSE(parse("Q&FV01=a&BL05=AND&FD05=2&CP05=2&FV05=b&ST05=1", p))
        << Utility::LastErrorText().toStdString();
    ASSERT_EQ(p.Records.size(), 6u);
    EXPECT_EQ(p.Records[5], row(2, 1, 2, 1, "b", "AUTHORS"));
    QueryFormString::Parsed far;
    // 999 is the highest row number accepted. The records are sized by the row number and not by
    // how many rows are filled, so this gives 1000 with the blank entry.
    ASSERT_FALSE(parse("Q&BL08=AND&FD08=1&CP08=2&FV08=&ST08=0&FV999=z", far));
    EXPECT_EQ(far.Records.size(), 1000u);
    EXPECT_EQ(far.Records[999].Value, QStringLiteral("z") + QChar(0));
}

TEST(QueryFormStringTest, ARowPastAnyPagesIsASyntaxErrorAndAllocatesNothing) {
    // A page or link may name any row number at all.
    for (const char* text : {"Q&FV1000=x", "Q&FV2000000=x", "Q&FV2147483000=x", "Q&FV2147483647=x",
                             "Q&FV01=a&BL9999=AND", "SIMPLE&FV2000000000=x"}) {
        SCOPED_TRACE(text);
        QueryFormString::Parsed p;
        EXPECT_TRUE(parse(text, p));
        EXPECT_EQ(Utility::LastErrorNumber(), 20000);
        EXPECT_EQ(Utility::LastErrorSource(), "MainFrm.QueryExecute");
        // Two records may exist because in "FV01=a&BL9999=AND" row 1 is stored before the bad row
        // number is met.
        EXPECT_LE(p.Records.size(), 2u);
        Utility::ErrorClear();
    }
}

// The search runs the rows that name a field; the rows given back go into the page as the
// reader left it: each row without a field in its place, each row with its page connector, a row
// the search cut into words followed by its chained words.
TEST(QueryFormStringTest, TheSearchRunsTheRowsWithAFieldAndThePageKeepsItsRows) {
    // Marks a row as the search returns it: its hits, and chained set to 1 when it is a further
    // word cut from the row before.
    const auto ran = [](QueryArgRecord r, qint32 hits, qint32 chained) {
        r.Hits = hits;
        r.Chained = chained;
        return r;
    };
    const QueryArgRecord anyField = row(0, QueryConjOr, 2, 0, {}, {});
    const QueryArgRecord author = row(2, QueryConjAnd, 2, 1, {}, "AUTHORS");
    const QueryArgRecord subject = row(3, QueryConjAnd, 2, 1, "romanzo storico", "SUBJECTS");
    // In the search the first row must be OR. When the row before it is dropped for lack of a
    // field, author moves to the front and its AND is replaced.
    QueryArgRecord authorFirst = author;
    authorFirst.Conj = QueryConjOr;
    QueryArgRecord romanzo = row(3, QueryConjAnd, 2, 1, "romanzo", "SUBJECTS");
    QueryArgRecord storico = row(3, QueryConjAnd, 2, 1, "storico", "SUBJECTS");
    // In the first case the page has rows anyField, author and subject. The search runs author as
    // OR and subject, and gives back author, romanzo and the chained storico. The kept rows then
    // put anyField back in front, return author to AND with its hits, and let both words stand
    // where subject was.
    const struct {
        const char* name;
        QueryArgs page;
        QueryArgs run;   // what the search runs
        QueryArgs back;  // what it gives back
        QueryArgs kept;  // what the query file keeps
    } cases[] = {
        {"a row without a field first, words cut",
         {{}, anyField, author, subject},
         {{}, authorFirst, subject},
         {{}, ran(authorFirst, 0, 0), ran(romanzo, 4, 0), ran(storico, 2, 1)},
         {{}, anyField, ran(author, 0, 0), ran(romanzo, 4, 0), ran(storico, 2, 1)}},
        {"rows without a field between and last",
         {{}, authorFirst, anyField, subject, anyField},
         {{}, authorFirst, subject},
         {{}, ran(authorFirst, 0, 0), ran(subject, 3, 0)},
         {{}, ran(authorFirst, 0, 0), anyField, ran(subject, 3, 0), anyField}},
        {"the search stopped before the rows ran",
         {{}, anyField, author, subject},
         {{}, authorFirst, subject},
         {{}, authorFirst, subject},
         {{}, anyField, author, subject}},
        {"every row names a field: the rows given back",
         {{}, author, subject},
         {{}, author, subject},
         {{}, ran(authorFirst, 0, 0), ran(romanzo, 4, 0), ran(storico, 2, 1)},
         {{}, ran(authorFirst, 0, 0), ran(romanzo, 4, 0), ran(storico, 2, 1)}},
        {"no row names a field", {{}, anyField, anyField}, {{}}, {{}}, {{}, anyField, anyField}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(QueryFormString::RowsWithField(c.page), c.run);
        // Only the page and the returned rows are passed in, so chained rows must be recognised by
        // their mark to be kept with the row they came from. When no row was dropped, the returned
        // rows are kept as they are, with the first row still OR.
        EXPECT_EQ(QueryFormString::RowsAsLeft(c.page, c.back), c.kept);
    }
}

TEST(QueryFormStringTest, ComposeAndParseAgree) {
    QueryFormSnapshot page = rossiPage();
    page = {};
    page.Add("QRYEXE", value("Q"));
    page.Add("FD01", value("2"));
    page.Add("CP01", value("2"));
    // The value holds both escaped characters: it travels as 50%25 %26 more and must come back
    // unchanged. The expected connector is 2 because Compose wrote BL01=OR.
    page.Add("FV01", value("50% & more"));
    page.Add("ST01", check(true));
    QueryFormString::Composed out;
    ASSERT_FALSE(QueryFormString::Compose(page, false, {}, ordinal, {}, out));
    QueryFormString::Parsed p;
    ASSERT_FALSE(parse(out.Text, p));
    EXPECT_EQ(p.Records[1], row(2, 2, 2, 1, "50% & more", "AUTHORS"));
}

}  // namespace
