/*
 * Checks how stored search records become a result page, the field choices of a search form and
 * the rows that restore an earlier search. Small builders make a form, single records and a
 * template; result() runs them through ResultBody and returns the page for comparison. The record
 * lists open with a default record at index 0, which yields no row, so real terms start at index
 * 1. ResultBody returns true on failure and leaves the details in the Utility error state.
 */
#include <gtest/gtest.h>

#include <QJsonObject>
#include <memory>

#include "client/mainwindow/QueryBackFile.h"
#include "client/mainwindow/QueryPageFill.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/session/QueryForm.h"
#include "platform/session/Registry.h"

namespace Utility = KxRtxOle::Utility;

namespace {

// Makes four fields whose order matters: a record's FieldNo is the one-based position here, so 1
// is TITOLO and 4 is AUTORE, with the hidden field counted as 3. Inserting a field shifts the
// numbers the tests use.
KxRegSvr::QueryForm twoFields() {
    KxRegSvr::QueryForm form;
    const std::vector<std::tuple<QString, QString, qint32, qint32>> fields = {
        {"TITOLO", "Titolo", 0, 1},
        {"", "Anno <n>", 0, 0},
        {"NASCOSTO", "x", 2, 0},
        {"AUTORE", "Autore", 0, 1}};
    for (const auto& [name, caption, flags, row] : fields) {
        auto field = std::make_shared<KxRegSvr::QueryField>();
        field->Name = name;
        field->Captions.Set(QStringLiteral("IT"), caption);
        field->Flags = flags;
        field->DefaultRow = row;
        field->BrowseName = name.isEmpty() ? QString() : name + QStringLiteral("S");
        (void)form.Fields.Add(field);
    }
    return form;
}

QueryArgRecord term(qint32 conj, qint32 fieldNo, qint32 cmp, const QString& value, qint32 hits,
                    qint32 total, qint32 trunc = 0, qint16 chained = 0) {
    QueryArgRecord r;
    r.Conj = conj;
    r.FieldNo = fieldNo;
    r.Cmp = cmp;
    // A null character ends the stored value, so even a blank term has length 1 and isEmpty()
    // would not recognise it. The expected pages show values without that character.
    r.Value = value + QChar(0);
    r.Hits = hits;
    r.Total = total;
    r.Trunc = trunc;
    r.Chained = chained;
    return r;
}

// The markers mix upper and lower case, so filling them must ignore case. The part between the
// qryres tags is repeated per shown term, with bars between its seven values.
const QString kTemplate = QStringLiteral(
    "<p>$$DVQ@RESULT$$ in $$dvq@browsename$$</p><table><dvq@qryres><tr><td>$$DVQ@CNJ$$|"
    "$$DVQ@FLD$$|$$DVQ@CMP$$|$$dvq@val$$|$$DVQ@STEM$$|$$DVQ@RES$$|$$DVQ@SUM$$</td></tr>"
    "</DVQ@QRYRES></table>");

QString result(const QueryArgs& records, qint32 hits) {
    static KxRegSvr::Registry registry;
    const KxRegSvr::QueryForm form = twoFields();
    QueryBackFileData data;
    data.FormName = QStringLiteral("Q");
    data.FormBrowse = QStringLiteral("TITLES");
    data.HitCount = hits;
    data.Records = records;
    QString out;
    EXPECT_FALSE(
        QueryPageFill::ResultBody(kTemplate, data, form, registry, QStringLiteral("IT"), out))
        << Utility::LastErrorText().toStdString();
    return out;
}

TEST(QueryPageFillTest, ResultRowsPerShownTerm) {
    // ROMA has truncation 1, which gives the star. The 1900 term has -1 hits, so both count cells
    // read n/a although its total is 5. The third term is blank and gets no row despite its counts
    // of 3 and 8.
    const QString rows = result({QueryArgRecord{}, term(1, 1, 2, "ROMA", 5, 5, 1),
                                 term(1, 2, 3, "1900", -1, 5), term(2, 4, 5, "", 3, 8)},
                                5);
    EXPECT_EQ(rows,
              QStringLiteral("<p>5 in TITLES</p><table>"
                             "<tr><td>&nbsp;|Titolo| = |ROMA|*|5|5</td></tr>"
                             "<tr><td>AND|Anno &lt;n&gt;| &gt;= |1900|&nbsp;|n/a|n/a</td></tr>"
                             "</table>"));
}

TEST(QueryPageFillTest, ConnectorsOfTheFirstRecordsShown) {
    const auto firstCell = [](const QueryArgs& records) {
        const QString page = result(records, 0);
        const qsizetype at = page.indexOf(QStringLiteral("<td>")) + 4;
        return page.mid(at, page.indexOf(u'|', at) - at);
    };
    EXPECT_EQ(firstCell({QueryArgRecord{}, term(3, 1, 2, "A", 1, 1)}), "Da");
    // A blank first term: the next shown one is first, but keeps a connector above 1.
    EXPECT_EQ(firstCell({QueryArgRecord{}, term(1, 1, 2, "", 0, 0), term(2, 1, 2, "B", 1, 1)}),
              "OR");
    // Connector 1 reads AND after a shown row, but the blank term before this one gave no row, so
    // the cell stays blank.
    EXPECT_EQ(firstCell({QueryArgRecord{}, term(1, 1, 2, "", 0, 0), term(1, 1, 2, "B", 1, 1)}),
              "&nbsp;");
    // No hits: the browse name goes.
    EXPECT_TRUE(result({QueryArgRecord{}, term(1, 1, 2, "A", 0, 0)}, 0)
                    .startsWith(QStringLiteral("<p>0 in </p>")));
}

// Each stored connector, on the first record and on a later one after a shown row.
TEST(QueryPageFillTest, ConnectorsOfEveryRecord) {
    // The connector cell of each row the page shows.
    const auto connectors = [](const QueryArgs& records) {
        const QString page = result(records, 1);
        QStringList cells;
        for (qsizetype at = page.indexOf(QStringLiteral("<td>")); at >= 0;
             at = page.indexOf(QStringLiteral("<td>"), at)) {
            // Moves past the 4 characters of the tag; without this the next search would find the
            // same tag again and the loop would not end.
            at += 4;
            cells.append(page.mid(at, page.indexOf(u'|', at) - at));
        }
        return cells.join(u'/');
    };
    // Connector 2 is empty at index 1 but reads OR at index 2 even with no row before it, as the
    // previous test has it. Connector 1 goes by whether a row was shown.
    const struct {
        qint32 conj;
        const char* first;  // the record at index 1
        const char* later;  // the record at index 2, after a shown first row
    } cases[] = {
        {1, "&nbsp;", "AND"}, {2, "", "OR"}, {3, "Da", "AND Da"}, {4, "Da", "OR Da"}, {5, "a", "a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.conj);
        EXPECT_EQ(connectors({QueryArgRecord{}, term(c.conj, 1, 2, "A", 1, 1)}), c.first);
        EXPECT_EQ(connectors({QueryArgRecord{}, term(1, 1, 2, "A", 1, 1),
                              term(c.conj, 4, 2, "B", 1, 1), term(c.conj, 1, 2, "C", 1, 1)}),
                  QStringLiteral("&nbsp;/%1/%1").arg(QLatin1String(c.later)));
    }
}

// The first body has no row section and the second does not close it. The last is a complete
// template, so what fails it is field number 9 on a form of four fields. On failure the output
// string keeps its old content.
TEST(QueryPageFillTest, ResultPagesThatCannotBeFilled) {
    KxRegSvr::Registry registry;
    const KxRegSvr::QueryForm form = twoFields();
    QueryBackFileData data;
    data.Records = {QueryArgRecord{}, term(1, 9, 2, "A", 1, 1)};
    QString out = QStringLiteral("kept");
    for (const QString& body : {QStringLiteral("<p>no template</p>"),
                                QStringLiteral("<DVQ@QRYRES> open only"), kTemplate}) {
        EXPECT_TRUE(QueryPageFill::ResultBody(body, data, form, registry, "IT", out));
        EXPECT_EQ(Utility::LastErrorSource(), "MainFrm.QueryResultCompleteHtml");
        EXPECT_EQ(out, "kept");
        Utility::ErrorClear();
    }
}

TEST(QueryPageFillTest, TheBodyOfAPagesSource) {
    EXPECT_EQ(QueryPageFill::SourceBody("<html><BODY class=x>in<table></table></body></html>"),
              "in<table></table>");
    EXPECT_EQ(QueryPageFill::SourceBody("no tags"), "no tags");
}

// The field with flags 2 is left out but still counts as a position. Captions are returned
// unescaped here, unlike in the result page.
TEST(QueryPageFillTest, FieldOptionsLeaveHiddenFieldsOut) {
    KxRegSvr::Registry registry;
    const QJsonArray options = QueryPageFill::FieldOptions(twoFields(), registry, "IT");
    ASSERT_EQ(options.size(), 3);
    EXPECT_EQ(options[0].toObject()["value"].toString(), "TITOLO");
    EXPECT_EQ(options[1].toObject()["value"].toString(), "2") << "no name: its position";
    EXPECT_EQ(options[1].toObject()["text"].toString(), "Anno <n>");
    EXPECT_EQ(options[2].toObject()["value"].toString(), "AUTORE");
    EXPECT_EQ(options[2].toObject()["browse"].toString(), "AUTORES");
    EXPECT_EQ(options[2].toObject()["defaultRow"].toInt(), 1);
}

// "Il nome della rosa" ran as the terms "", "nome", "" and "rosa" (the stop words emptied two):
// the restored title holds the words that were searched, joined as they were.
TEST(QueryPageFillTest, TermsTheStopWordsEmptiedAreSkipped) {
    int beeps = 0;
    // Records with Chained 1 continue the row before them. The blank opener still starts the row
    // for field 1, nome begins its value without a connector, and rosa is joined by its own. The
    // blank record after Eco leaves no trailing connector.
    const QJsonArray rows = QueryPageFill::RestoreRows(
        {QueryArgRecord{}, term(2, 1, 2, "", -1, 0, 1), term(1, 1, 2, "nome", 3, 3, 1, 1),
         term(1, 1, 2, "", -1, 0, 1, 1), term(1, 1, 2, "rosa", 2, 2, 1, 1),
         term(1, 2, 2, "Eco", 1, 1, 1), term(2, 2, 2, "", -1, 0, 1, 1)},
        [&] { ++beeps; });
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].toObject()["value"].toString(), "nome && rosa");
    EXPECT_EQ(rows[1].toObject()["value"].toString(), "Eco");
    EXPECT_EQ(beeps, 0);
}

// Connector 1 joins with && and 2 with ||, so VERDI, GIUSEPPE and G. become one value in row 2.
// Connector 5 cannot be joined: X is left out of the value and the callback runs once.
TEST(QueryPageFillTest, ChainedRecordsJoinTheirRowsValue) {
    int beeps = 0;
    const QJsonArray rows = QueryPageFill::RestoreRows(
        {QueryArgRecord{}, term(2, 1, 2, "ROMA", 1, 1, 1), term(1, 4, 2, "VERDI", 1, 1),
         term(1, 4, 2, "GIUSEPPE", 1, 1, 0, 1), term(2, 4, 2, "G.", 1, 1, 0, 1),
         term(5, 4, 2, "X", 1, 1, 0, 1), term(2, 2, 4, "1900", 1, 1)},
        [&] { ++beeps; });
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].toObject()["connector"].toString(), "OR");
    EXPECT_EQ(rows[0].toObject()["trunc"].toInt(), 1);
    EXPECT_EQ(rows[1].toObject()["row"].toInt(), 2);
    EXPECT_EQ(rows[1].toObject()["connector"].toString(), "AND");
    EXPECT_EQ(rows[1].toObject()["value"].toString(), "VERDI && GIUSEPPE || G.");
    EXPECT_EQ(rows[2].toObject()["fieldNo"].toInt(), 2);
    EXPECT_EQ(rows[2].toObject()["cmp"].toInt(), 4);
    EXPECT_EQ(beeps, 1);
}

}  // namespace
