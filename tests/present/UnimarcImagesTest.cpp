/*
 * Checks how image names are collected from UNIMARC fields and how coded publication dates are
 * turned into text. The date tests run the formatter over a table of literals, then over a
 * catalogue file and the demo records, where the expected text is worked out from the same nine
 * characters. The image tests build a record from (code, value) pairs, pass its raw text and field
 * table to the collectors, and compare the names returned, each ended by a null character, or the
 * list file written.
 */
#include <QDir>
#include <QFile>

#include "RecordPageFixture.h"
#include "TestData.h"
#include "client/present/qiUnimarc2.h"
#include "platform/rtx/UtilityText.h"
#include "tools/mkcatalog/Iso2709Reader.h"

namespace {

using qiUnimarc2::ElectronicLocation;
using qiUnimarc2::NoCollection;
using qiUnimarc2::SubfieldCode;
using qiUnimarc2::SubfieldValue;

TEST(ImageFlagsTest, WordsTrimmedWithoutCase) {
    // "hide" gives 1 and "image" gives 2, added together. Words are separated by a double
    // ampersand, so "image&hide" is one unknown word and gives 0, while the empty word in
    // "hide&&&&image" is skipped and the result is 3.
    const struct {
        const char* text;
        qint32 flags;
    } cases[] = {{" image && hide ", 3}, {"IMAGE", 2}, {"Hide", 1},     {"IMAGES", 0},
                 {"image&hide", 0},      {"", 0},      {"x&&image", 2}, {"hide&&&&image", 3}};
    for (const auto& c : cases)
        EXPECT_EQ(qiUnimarc2::ImageFlags(QString::fromLatin1(c.text)), c.flags) << c.text;
}

TEST(PubDateFormatTest, CodesAndDates) {
    // A text is a one-letter code and two dates of four characters. The code picks the layout,
    // 9999 counts as four blanks, and mark asks for question marks on uncertain dates: "f195 1960"
    // becomes "?(195?-1960)", with the blank digit marked as well. Short texts are accepted: "i"
    // alone gives an empty result, and an empty text gives just the dash.
    const struct {
        const char* text;
        bool mark;
        QString result;
    } cases[] = {
        {"d19992005", false, "1999"},
        {"e1999    ", false, "1999 (    )"},
        {"e19992005", false, "1999 (2005)"},
        {"f19501960", true, "?(1950-1960)"},
        {"f19501960", false, "1950-1960"},
        {"f195 1960", true, "?(195?-1960)"},
        {"j19991231", false, "1999/12/31"},
        {"a1999    ", false, "1999-    "},
        {"b19999999", false, "1999-    "},
        {"b1999    ", true, "1999-?"},
        {"", false, "-"},
        {"h19801985", false, QStringLiteral("1980 ©1985")},
        {"i19801985", false, "P1980 R1985"},
        {"i", false, ""},
        {"D1985", false, "1985"},
        {"u9999", false, "    -"},
        // Real values of the demo and periouni catalogues.
        {"d1985    ", false, "1985"},
        {"a19539999", false, "1953-    "},
        {"b19462012", false, "1946-2012"},
        {"b20032008", false, "2003-2008"},
        {"c1843    ", false, "1843-    "},
        {"d20009999", false, "2000"},
        {"j1999x   ", false, "1999/x /  "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(qiUnimarc2::PubDateFormat(QString::fromLatin1(c.text), c.mark), c.result)
            << c.text;
}

// Every 100 $a of the periouni file: the date shown is date 1, for a range followed by date 2.
TEST(PubDateFormatTest, PeriouniDates) {
    const QString input = TestData::Path(QStringLiteral("unimarc/periouni.mrc"));
    // The catalogue file may be absent; then the test is skipped instead of failing.
    QFile file(input);
    if (!file.open(QIODevice::ReadOnly))
        GTEST_SKIP() << TestData::SkipText();
    MkCatalog::Iso2709Reader reader;
    reader.SetData(file.readAll());
    MkCatalog::MarcRecord record;
    QString reason;
    qint64 offset = 0;
    qint32 dates = 0;
    while (reader.Next(record, reason, offset) != MkCatalog::Iso2709Reader::Status::End) {
        const MkCatalog::MarcField* field = record.Find("100");
        const MkCatalog::MarcSubfield* a = field != nullptr ? field->Find('a') : nullptr;
        // The slice below takes nine characters from offset 8, so a value needs at least 17.
        // Fields that are missing or shorter are passed over and not counted.
        if (a == nullptr || a->Value.size() < 17)
            continue;
        const QString text = QString::fromLatin1(a->Value.mid(8, 9));
        const QString d1 = text.mid(1, 4) == "9999" ? QStringLiteral("    ") : text.mid(1, 4);
        const QString d2 = text.mid(5, 4) == "9999" ? QStringLiteral("    ") : text.mid(5, 4);
        const QString shown = qiUnimarc2::PubDateFormat(text, false);
        switch (text.at(0).toLatin1()) {
            case 'd':
                EXPECT_EQ(shown, d1) << text.toStdString();
                break;
            case 'a':
                // For code a the second date is ignored and blanks follow the dash, whereas b and
                // c show the second date.
                EXPECT_EQ(shown, d1 + "-    ") << text.toStdString();
                break;
            case 'b':
            case 'c':
                EXPECT_EQ(shown, d1 + u'-' + d2) << text.toStdString();
                break;
            default:
                // The layouts of the other codes are covered by the table above; here it is enough
                // that the first date leads.
                EXPECT_TRUE(shown.startsWith(d1)) << text.toStdString();
        }
        ++dates;
    }
    // A lower limit, so that a reader that stops early or a condition that skips too much can't
    // pass unnoticed.
    EXPECT_GT(dates, 3000);
}

// The general processing data of every demo record.
class DemoDatesTest : public RecordPageFixture {};

TEST_F(DemoDatesTest, EveryRecordHasADate) {
    qint32 dates = 0;
    // The loop ends at the first record that can't be read, which is the end of the catalogue;
    // 10000 is a mere stop against running on.
    for (qint32 n = 1; n < 10000 && !record_->Read(n, 0); ++n) {
        for (qint32 i = 1; i <= record_->FieldsCount(); ++i) {
            if (record_->FieldTag(i) != 38)
                continue;
            // The same nine characters as in the catalogue file: the code at offset 8, then the
            // two dates.
            const QString text = QString::fromLatin1(record_->FieldValue(i).mid(8, 9));
            const QString shown = qiUnimarc2::PubDateFormat(text, false);
            EXPECT_EQ(shown.left(4), text.mid(1, 4)) << text.toStdString();
            EXPECT_TRUE(QStringList({"d", "a", "b"}).contains(text.left(1))) << text.toStdString();
            ++dates;
        }
    }
    // An exact number, tied to the demo catalogue: a change of its records has to be followed
    // here.
    EXPECT_EQ(dates, 165);
}

// Builds records field by field, since the image collectors need combinations chosen for each
// case. A test gathers fields with location, stores them in record_ with setFields, and runs the
// collector over them with names.
class UnimarcImagesTest : public RecordPageFixture {
protected:
    // The record made of the given (code, value) fields.
    void setFields(const std::vector<std::pair<qint32, QByteArray>>& fields) {
        // The number of fields is set first, then each one is filled by its index, which starts at
        // 1. A failed assertion leaves this helper alone, not the test that called it.
        ASSERT_FALSE(record_->SetFieldsCount(static_cast<qint32>(fields.size())));
        for (size_t i = 0; i < fields.size(); ++i) {
            ASSERT_FALSE(
                record_->FieldFill(static_cast<qint32>(i + 1), fields[i].first, fields[i].second));
        }
    }

    // An electronic-location field from its subfields, in order.
    static void location(std::vector<std::pair<qint32, QByteArray>>& fields,
                         const std::vector<std::pair<const char*, const char*>>& subfields) {
        // A location is a field with an empty value followed by two fields for each subfield, its
        // code and then its value. {"f", "a.jpg"} thus becomes SubfieldCode "f" and SubfieldValue
        // "a.jpg".
        fields.emplace_back(ElectronicLocation, "");
        for (const auto& [code, value] : subfields) {
            fields.emplace_back(SubfieldCode, code);
            fields.emplace_back(SubfieldValue, value);
        }
    }

    QString names(const QString& listFile = {}) {
        QString list;
        // EXPECT and not ASSERT, because ASSERT can't be used in a function that returns a value.
        EXPECT_FALSE(qiUnimarc2::ImagesFromUM(listFile, record_->RawRecordText(), record_->Fields(),
                                              registry_, registry_.Variables().Items, list));
        return list;
    }
};

TEST_F(UnimarcImagesTest, ElectronicLocationsOfThisSystem) {
    // Needed by the row with $$IMGROOT$$, and removed again at the end of the test.
    registry_.Variables().Set(QStringLiteral("IMGROOT"), QStringLiteral("/srv/img/"));
    // A location counts when h names the system, in upper or lower case, and i contains the word
    // image; the order of the subfields is free. The name is d followed by f. Each u goes in front
    // of what the earlier ones gave: "one/" and then "$$IMGROOT$$" make "/srv/img/one/b.png".
    const struct {
        std::vector<std::vector<std::pair<const char*, const char*>>> locations;
        QString names;
    } cases[] = {
        {{{{"h", "SORBELA"}, {"i", "IMAGE"}, {"d", "img\\"}, {"f", "a.jpg"}}}, "img\\a.jpg"},
        {{{{"f", "a.jpg"}, {"h", "sorbela"}, {"d", "img\\"}, {"i", " image && hide"}}},
         "img\\a.jpg"},
        {{{{"i", "IMAGE"}, {"d", "img\\"}, {"f", "a.jpg"}}}, ""},
        {{{{"h", "sorbela"}, {"i", "IMAGES"}, {"f", "a.jpg"}}}, ""},
        {{{{"h", "sorbela"}, {"i", "IMAGE"}, {"u", "one/"}, {"u", "$$IMGROOT$$"}, {"f", "b.png"}}},
         "/srv/img/one/b.png"},
        {{{{"h", "sorbela"}, {"i", "IMAGE"}, {"f", "1.jpg"}},
          {{"x", "y"}},
          {{"h", "sorbela"}, {"i", "image"}, {"f", "2.jpg"}}},
         QStringLiteral("1.jpg") + QChar(0) + "2.jpg"},
    };
    for (const auto& c : cases) {
        // Ordinary fields stand before and after the locations, so a collector that reads past the
        // end of a location would be noticed.
        std::vector<std::pair<qint32, QByteArray>> fields = {{108, "Titolo"}};
        for (const auto& l : c.locations)
            location(fields, l);
        fields.emplace_back(108, "after");
        setFields(fields);
        // Each name has its own terminator, the last one too, while no names at all give an empty
        // string and not a lone terminator.
        const QString expected = c.names.isEmpty() ? QString() : c.names + QChar(0);
        EXPECT_EQ(names(), expected) << c.names.toStdString();
    }
    (void)registry_.Variables().Items.Remove(QStringLiteral("IMGROOT"));
}

TEST_F(UnimarcImagesTest, ListFileLinesAndNoCollection) {
    std::vector<std::pair<qint32, QByteArray>> fields;
    location(fields, {{"h", "sorbela"}, {"i", "IMAGE"}, {"f", "caff\xe8.jpg"}});
    location(fields, {{"h", "sorbela"}, {"i", "IMAGE"}, {"f", "b.jpg"}});
    setFields(fields);
    const QString list = temp_.filePath(QStringLiteral("list.txt"));
    // Passing this value as the list asks for the file alone; it has to come back unchanged.
    QString none = NoCollection;
    ASSERT_FALSE(qiUnimarc2::ImagesFromUM(list, record_->RawRecordText(), record_->Fields(),
                                          registry_, registry_.Variables().Items, none));
    EXPECT_EQ(none, NoCollection);
    QFile file(list);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // One name on each line, ended by CR LF. The byte 0xE8 is written as it is in the record, not
    // as a two-byte UTF-8 sequence.
    EXPECT_EQ(file.readAll(), "caff\xe8.jpg\r\nb.jpg\r\n");

    // A record without such fields writes an empty list.
    setFields({{108, "Titolo"}});
    EXPECT_EQ(names(list), "");
    // The same path held two lines before, so size 0 shows that the old content was dropped.
    EXPECT_EQ(QFileInfo(list).size(), 0);
}

TEST_F(UnimarcImagesTest, ValuesOfAFieldCode) {
    setFields({{186, "a.jpg"}, {108, "x"}, {186, ""}, {186, "$$NONE$$"}});
    QString list;
    ASSERT_FALSE(qiUnimarc2::ImagesFromTag({}, 186, record_->RawRecordText(), record_->Fields(),
                                           registry_, registry_.Variables().Items, list));
    EXPECT_EQ(list, QStringLiteral("a.jpg") + QChar(0) + QChar(0) + "??NONE??" + QChar(0));
}

TEST_F(UnimarcImagesTest, CollectBuildsAPageAndRestoresTheBuilder) {
    KxRegSvr::TableDef table;
    table.ImageFolder = temp_.path() + u'/';
    // Marker values for the two settings that collecting must leave as it found them; they are
    // compared after a successful call and, for the file, after a failed one.
    table.ImageListFile = QStringLiteral("!/keep/this");
    table.ImageListPos = 7;
    std::vector<std::pair<qint32, QByteArray>> fields;
    for (const char* name : {"1.jpg", "2.jpg", "3.jpg", "4.jpg", "5.jpg"})
        location(fields, {{"h", "sorbela"}, {"i", "IMAGE"}, {"f", name}});
    setFields(fields);
    // A directory of its own, so that the checks for leftovers see just the files made while
    // collecting.
    const QString tempDir = temp_.filePath(QStringLiteral("t"));
    ASSERT_TRUE(QDir().mkpath(tempDir));
    QString list;
    // Positions start at 1: with a page size of 2 the page holds the third and fourth names, while
    // total still counts all five.
    qint32 first = 3;
    qint32 total = 0;
    ASSERT_FALSE(qiUnimarc2::ImagesCollect(table, record_->RawRecordText(), record_->Fields(), true,
                                           2, list, first, total, 0, true, registry_,
                                           registry_.Variables().Items, 0, tempDir))
        << LastErrorDescription().toStdString();
    EXPECT_EQ(list, QStringLiteral("3.jpg") + QChar(0) + "4.jpg" + QChar(0));
    EXPECT_EQ(total, 5);
    EXPECT_EQ(table.ImageListFile, "!/keep/this");
    EXPECT_EQ(table.ImageListPos, 7);
    EXPECT_TRUE(QDir(tempDir).entryList(QDir::Files).isEmpty());

    // By field code; a record without images still asks the builder once.
    first = 1;
    // No field of this record has code 108. total still holds 5 from the first call, so the 0
    // below proves that it is set anew.
    ASSERT_FALSE(qiUnimarc2::ImagesCollect(table, record_->RawRecordText(), record_->Fields(),
                                           false, 0, list, first, total, 0, false, registry_,
                                           registry_.Variables().Items, 108, tempDir));
    EXPECT_EQ(total, 0);
    EXPECT_EQ(list, "");
    EXPECT_TRUE(QDir(tempDir).entryList(QDir::Files).isEmpty());

    // An image expression names the folders instead; a builder's failure is the call's.
    table.ImageExpr = QStringLiteral("../outside");
    EXPECT_TRUE(qiUnimarc2::ImagesCollect(table, record_->RawRecordText(), record_->Fields(), false,
                                          0, list, first, total, 0, false, registry_,
                                          registry_.Variables().Items, 0, tempDir));
    // The source stays with the builder, where the error arose, and the trail adds the collector
    // that passed it on.
    EXPECT_EQ(LastErrorSource(), "KxRegSvr.TableDef.ImageListBuild");
    EXPECT_TRUE(KxRtxOle::Utility::LastErrorTrail().contains("qiUnimarc2.ImagesCollect"));
    // The setting is put back on the failing path too.
    EXPECT_EQ(table.ImageListFile, "!/keep/this");
}

}  // namespace
