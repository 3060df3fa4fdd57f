/*
 * Checks how a catalogue record is condensed into a book summary, as text items marked with # or
 * as XML, and how a single XML tag and a coded publication date are written. The fixture's
 * record() and Copy() build the record, BookLoadInfo fills the summary, and the result is compared
 * with a literal, a fragment or a golden file. BookLoadInfo and SorbeAppendTag return true on
 * failure, hence the ASSERT_FALSE. The tag and date tests need no record.
 */
#include <gtest/gtest.h>

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include "Golden.h"
#include "LoanRecordFixture.h"
#include "client/loans/qlcModuleBookInfo.h"
#include "client/present/qiUnimarc2.h"

using qlcModule::BookLoadInfo;

namespace {

class BookLoadInfoTest : public LoanRecordFixture {
protected:
    // A record with every item of the summary, decoys before the fields that count, and two
    // copies.
    qlcRecord& full() {
        // The order of the pairs carries meaning. The 146 after 145 "461" is taken and the one
        // after "463" is not; of the three 183 values the one kept follows both the 182 "801 0"
        // and a lower-case 184 "b". The blank first 38 is passed over, and 1840 is read from the
        // second, just after its d.
        return record(Fields{{29999, "300"},
                             {1, "IT\\DEM\\0000001"},
                             {3, " m "},
                             {108, "I promessi # sposi <&> \x01"},
                             {38, "20000101    "},
                             {38, "20000101d18401842km y0itay50      ba"},
                             {124, "Guglielmini e Redaelli"},
                             {162, "853.7"},
                             {174, "IT 853"},
                             {145, "463"},
                             {146, "Not this one"},
                             {145, "461"},
                             {146, "Opere complete"},
                             {177, "70001"},
                             {178, "700"},
                             {179, "Manzoni, Alessandro"},
                             {184, "b"},
                             {183, "before the source"},
                             {182, "801 0"},
                             {184, "B"},
                             {183, "capital"},
                             {184, "b"},
                             {183, "ICCU"},
                             {130, "215  "},
                             {132, "a"},
                             {131, "2 v."},
                             {132, "e"},
                             {131, "1 CD\x02"}} +
                      Copy("DEMO", "853 MAN", {{"I1", {"Prestabile", "Buono", "B1"}}}) +
                      Copy("DEMO", "851 VER", {{"I2", {"Consultazione", {}, "B2"}}}));
    }
};

TEST_F(BookLoadInfoTest, TextFormWithAndWithoutACopy) {
    QString summary;
    ASSERT_FALSE(BookLoadInfo(full(), summary, {}, 0, false))
        << KxRtxOle::Utility::LastErrorText().toStdString();
    // A # opens each item name, so the # inside the title is replaced by a double dagger. The type
    // " m " is trimmed and put in upper case.
    const QString items = QStringLiteral(
        "#BID#IT\\DEM\\0000001#NAT#M#TIT#I promessi \u2021 sposi <&>#AUT#Manzoni, Alessandro"
        "#ANNO#1840#EDIT#Guglielmini e Redaelli#DEW#853.7#TITP#Opere complete#PROVEN#ICCU"
        "#ALLEGATO#1 CD\x02");
    EXPECT_EQ(summary, items);
    // The fourth argument picks a copy, counted from 1, with 0 for none. Copy 2 has no state of
    // conservation, so CONSERV is present but empty.
    ASSERT_FALSE(BookLoadInfo(full(), summary, {}, 2, false));
    EXPECT_EQ(summary, items + QStringLiteral("#BIB#DEMO#COLL#851 VER#INV#I2#NOTE##DISP#"
                                              "Consultazione#CONSERV##BAR#B2"));
    // A copy the record does not have adds nothing.
    ASSERT_FALSE(BookLoadInfo(full(), summary, {}, 3, false));
    EXPECT_EQ(summary, items);
    ExpectGolden(summary.toUtf8(), QStringLiteral("summary.txt"));
}

TEST_F(BookLoadInfoTest, EmptyRecordGivesTheTenItemsEmpty) {
    QString summary;
    // Copy 1 is asked of a record without copies, so no #BIB# part is added.
    ASSERT_FALSE(BookLoadInfo(record({{29999, "300"}}), summary, {}, 1, false));
    EXPECT_EQ(summary, "#BID##NAT##TIT##AUT##ANNO##EDIT##DEW##TITP##PROVEN##ALLEGATO#");
}

TEST_F(BookLoadInfoTest, ClassificationFallsBackInItsOrder) {
    QString summary;
    ASSERT_FALSE(BookLoadInfo(record({{174, "only 174"}, {1, "X"}}), summary, {}, 0, false));
    EXPECT_TRUE(summary.contains("#DEW#only 174#"));
    // Together with the call above and full(), this fixes the order: 166, then 162, then 174.
    ASSERT_FALSE(BookLoadInfo(record({{162, "b"}, {166, "a"}}), summary, {}, 0, false));
    EXPECT_TRUE(summary.contains("#DEW#a#"));
}

TEST_F(BookLoadInfoTest, XmlFormListsEveryCopyAndDropsWhatXmlForbids) {
    QString summary;
    // The copy number 0 does not limit this form. The # stays as it is, since tags separate the
    // items.
    ASSERT_FALSE(BookLoadInfo(full(), summary, {}, 0, true));
    EXPECT_TRUE(summary.contains("<TIT>I promessi # sposi &lt;&amp;&gt;</TIT>"))
        << summary.toStdString();
    EXPECT_TRUE(summary.contains("<ACM>1 CD</ACM>"));
    EXPECT_EQ(summary.count("<OWN>"), 2);
    ExpectGolden(summary.toUtf8(), QStringLiteral("summary.xml"));
}

// What the loan server's XML reader takes out of a value is the value: line ends of any kind
// and the characters XML escapes.
TEST(SorbeAppendTagTest, AnXmlReaderGetsTheValueBack) {
    // An XML parser turns a raw \r\n or \r into \n, so these values survive only if \r is written
    // as a character reference. The null string reads back as empty text, which Qt compares as
    // equal.
    const QString values[] = {QStringLiteral("riga 1\r\nriga 2\rfine\n"), QStringLiteral("\r"),
                              QStringLiteral("a < b & \"c\""), QString()};
    for (const QString& value : values) {
        QString xml;
        QXmlStreamWriter writer(&xml);
        writer.writeStartDocument();
        writer.writeStartElement(QStringLiteral("Table"));
        QString unused;
        ASSERT_FALSE(qlcModule::SorbeAppendTag(unused, QStringLiteral("NOTE"), value, true, &writer,
                                               QStringLiteral("NOTA")));
        writer.writeEndElement();
        writer.writeEndDocument();
        QXmlStreamReader reader(xml);
        ASSERT_TRUE(reader.readNextStartElement());
        ASSERT_TRUE(reader.readNextStartElement()) << xml.toStdString();
        EXPECT_EQ(reader.name(), QStringLiteral("NOTA"));
        EXPECT_EQ(reader.readElementText(), value) << xml.toStdString();
        EXPECT_FALSE(reader.hasError());
    }
}

// The first character chooses the layout, the next four are the first year and the last four the
// second part. For b a second year of 9999 is shown as blanks; with mark set, the blank digit in
// g's "19 5" becomes a question mark, as does its empty second year.
TEST(PubDateFormatTest, EveryKindOfDate) {
    const struct {
        const char* text;
        bool mark;
        const char* shown;
    } cases[] = {{"d19992005", false, "1999"},
                 {"e1999    ", false, "1999 (    )"},
                 {"f19501960", true, "?(1950-1960)"},
                 {"j19991231", false, "1999/12/31"},
                 {"a1999    ", false, "1999-    "},
                 {"b19999999", false, "1999-    "},
                 {"", false, "-"},
                 {"h19801990", false, "1980 \u00a91990"},
                 {"i19801990", false, "P1980 R1990"},
                 {"g19 5    ", true, "19?5-?"}};
    for (const auto& c : cases)
        EXPECT_EQ(qiUnimarc2::PubDateFormat(QString::fromUtf8(c.text), c.mark),
                  QString::fromUtf8(c.shown))
            << c.text;
}

}  // namespace
