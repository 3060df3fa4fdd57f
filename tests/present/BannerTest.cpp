/*
 * Checks the HTML that qlcModule::RecordShowBanner writes for a record's fields, mostly by
 * comparing whole pages byte for byte. A test fills the record with setFields, may set flags on a
 * field code or add a format, then calls banner(), which creates a page file, writes the banner,
 * closes the file and reads it back. Some tests go through show() instead and compare with golden
 * files. The library calls return true on failure, hence EXPECT_FALSE around the ones that must
 * work.
 */
#include <QFile>

#include "RecordPageFixture.h"
#include "client/present/qlcModuleBanner.h"

namespace {

using qlcModule::FieldInline;
using qlcModule::FieldIsHtml;
using qlcModule::FieldNoLink;
using qlcModule::FieldRightColumn;
using qlcModule::FieldToSecondPage;

class BannerTest : public RecordPageFixture {
protected:
    // The record made of the given (code, value) fields.
    void setFields(const std::vector<std::pair<qint32, QByteArray>>& fields) {
        // The count is set first, then each slot is filled; the record numbers its fields from 1,
        // so fields[0] goes to slot 1. An ASSERT here ends only this helper, not the test that
        // called it.
        ASSERT_FALSE(record_->SetFieldsCount(static_cast<qint32>(fields.size())));
        for (size_t i = 0; i < fields.size(); ++i) {
            ASSERT_FALSE(
                record_->FieldFill(static_cast<qint32>(i + 1), fields[i].first, fields[i].second));
        }
    }

    // The banner alone (no template) of `format` with the page `flags`.
    QByteArray banner(qint32 format, qint32 flags = 0) {
        QString name;
        qint32 fileNo = 0;
        QByteArray part;
        // PageNoTemplate goes to the create and close calls but not to the banner call. The checks
        // are EXPECT because ASSERT cannot be used in a function that returns a value.
        EXPECT_FALSE(qlcModule::RecordCreateHtml(*record_, flags | qlcModule::PageNoTemplate, name,
                                                 fileNo, false, part));
        EXPECT_FALSE(qlcModule::RecordShowBanner(present_, *record_, fileNo, flags, format, {}, 0))
            << LastErrorDescription().toStdString();
        EXPECT_FALSE(
            qlcModule::RecordCloseHtml(*record_, fileNo, flags | qlcModule::PageNoTemplate, false));
        QFile page(name);
        EXPECT_TRUE(page.open(QIODevice::ReadOnly));
        return page.readAll();
    }

    static QByteArray row(const QByteArray& caption, const QByteArray& value,
                          const QByteArray& width = {}, const QByteArray& valueWidth = {}) {
        return "<tr><td align=\"right\" valign=\"top\" nowrap width=\"" + width +
               "\"><b><font size=\"3\">" + caption + "</font></b></td><td valign=\"top\" width=\"" +
               valueWidth + "\"><font size=\"3\">" + value + "</font></td></tr>\r\n";
    }

    static constexpr char kTable[] =
        "<table border=\"0\" width=\"100%\" cellpadding=\"2\" cellspacing=\"0\">\r\n";
};

TEST_F(BannerTest, RowsEscapeValuesAndLinkBrowsableFields) {
    // Positions matter: the undefined code 9999 in position 2 gives no row but still counts, so
    // Rossi links to 3 and the empty author to 4. An empty value keeps its row and an empty link,
    // and the line break inside the note becomes one br tag.
    setFields({{108, "Pane & <vino>"},
               {9999, "no definition"},
               {179, "Rossi, Mario"},
               {179, ""},
               {3300, "riga 1\r\nriga 2"}});
    const QByteArray expected = QByteArray(kTable) + row("Titolo", "Pane &amp; &lt;vino&gt;") +
                                row("Autore", "<a href=\"DVQ:LINK=3\">Rossi, Mario</a>") +
                                row("Autore", "<a href=\"DVQ:LINK=4\"></a>") +
                                row("Note", "riga 1<br>riga 2") + "</table>\r\n";
    EXPECT_EQ(banner(2).toStdString(), expected.toStdString());

    // No links at all, then none for one field.
    EXPECT_FALSE(banner(2, qlcModule::PageNoLinks).contains("DVQ:LINK"));
    setFieldFlags(179, FieldNoLink);
    EXPECT_FALSE(banner(2).contains("DVQ:LINK"));
}

TEST_F(BannerTest, CaptionsFollowTheReadersLanguage) {
    setFields({{108, "Pane"}, {131, "200 p."}});
    EXPECT_EQ(banner(2).toStdString(), (QByteArray(kTable) + row("Titolo", "Pane") +
                                        row("Descrizione fisica", "200 p.") + "</table>\r\n")
                                           .toStdString());
    ASSERT_FALSE(registry_.User().SetLanguage(QStringLiteral("EN")));
    EXPECT_EQ(banner(2).toStdString(), (QByteArray(kTable) + row("Title proper", "Pane") +
                                        row("Physical description", "200 p.") + "</table>\r\n")
                                           .toStdString());
}

TEST_F(BannerTest, HtmlFieldsSecondPageAndLinearEntries) {
    setFields(
        {{108, "<i>Pane</i>"}, {131, "200 p."}, {3300, "a & b"}, {153, "Storia"}, {166, "945"}});
    // FieldIsHtml lets the i tags of the title through unescaped. FieldInline ends the note with a
    // space where the other linear entries end with br, so the subject follows on the same line;
    // its link is 4, its place in the record.
    setFieldFlags(108, FieldIsHtml);
    setFieldFlags(3300, FieldToSecondPage | FieldInline);
    // Without a second page the table closes and the rest follows as linear entries.
    EXPECT_EQ(
        banner(2).toStdString(),
        (QByteArray(kTable) + row("Titolo", "<i>Pane</i>") + row("Descrizione fisica", "200 p.") +
         "</table>\r\n<b>Note</b>a &amp; b <b>Soggetto</b><a href=\"DVQ:LINK=4\">Storia</a>"
         "<br><b>Classificazione Dewey</b>945<br>")
            .toStdString());
}

TEST_F(BannerTest, TwoColumnsWithOptions) {
    // The option list pins two rules: the later FIELDWIDTH wins, so values are 75% wide and not
    // 80%, and option names count with case, so the lower-case lframebgcolor leaves the left cell
    // without a colour.
    KxRegSvr::Format& format = addFormat(qlcModule::FormatTwoColumns,
                                         QStringLiteral("THIS,CAPTIONWIDTH=20%;FIELDWIDTH=80%;"
                                                        "LFRAMEWIDTH=60%;RFRAMEBGCOLOR=#eeeeee;"
                                                        "lframebgcolor=red;FIELDWIDTH=75%"));
    setFields({{108, "Pane"}, {179, "Rossi"}, {153, "Storia"}});
    setFieldFlags(179, FieldRightColumn);
    setFieldFlags(153, FieldRightColumn);
    const QByteArray expected = QByteArray(kTable) + "<tr><td width=\"60%\" valign=\"top\">\r\n" +
                                kTable + row("Titolo", "Pane", "20%", "75%") +
                                "</table></td><td valign=\"top\"bgcolor=\"#eeeeee\">\r\n" + kTable +
                                row("Autore", "<a href=\"DVQ:LINK=2\">Rossi</a>", "20%", "75%") +
                                row("Soggetto", "<a href=\"DVQ:LINK=3\">Storia</a>", "20%", "75%") +
                                "</table></td></tr></table>\r\n";
    EXPECT_EQ(banner(format.Number).toStdString(), expected.toStdString());

    // Without a right-column field everything stays left and the right cell is empty.
    setFieldFlags(179, 0);
    setFieldFlags(153, 0);
    const QByteArray left = banner(format.Number);
    EXPECT_TRUE(left.contains("#eeeeee\">\r\n" + QByteArray(kTable) + "</table></td></tr>"))
        << left.toStdString();
}

TEST_F(BannerTest, PlainListingStopsAtTheSecondPageField) {
    // Field 3 gets the second-page flag, so the listing ends before it, and 945, which comes
    // later, is left out as well. Captions and values run together unescaped: the & stays as it
    // is.
    setFields({{108, "Pane & vino"}, {131, "200 p."}, {3300, "nota"}, {166, "945"}});
    setFieldFlags(3300, FieldToSecondPage);
    const QByteArray expected =
        QByteArray(kTable) + "TitoloPane & vino\r\nDescrizione fisica200 p.\r\n";
    EXPECT_EQ(banner(2, qlcModule::PageText).toStdString(), expected.toStdString());
    EXPECT_EQ(banner(2, qlcModule::PagePlain).toStdString(), expected.toStdString());
}

TEST_F(BannerTest, MoreThanAThousandFieldsAreLinear) {
    KxRegSvr::Format& format = addFormat(0, QStringLiteral("THIS,LFRAMEBGCOLOR=#ffffff"));
    std::vector<std::pair<qint32, QByteArray>> fields;
    // One field over the limit: i runs to 1001, even numbers as titles and odd ones as Dewey
    // classes, so the last two entries are title 1000 and class 1001.
    for (qint32 i = 1; i <= qlcModule::BannerLinearAbove + 1; ++i)
        fields.emplace_back(i % 2 == 0 ? 108 : 166, QByteArray::number(i));
    setFields(fields);
    const QByteArray page = banner(format.Number);
    const QByteArray opener =
        "<table border=\"0\" width=\"100%\" cellpadding=\"2\" cellspacing=\"0\"bgcolor=\"#ffffff\">"
        "\r\n";
    ASSERT_TRUE(page.startsWith(opener)) << page.left(200).toStdString();
    EXPECT_EQ(page.count("<br>"), qlcModule::BannerLinearAbove + 1);
    EXPECT_TRUE(page.endsWith("<b>Titolo</b>1000<br><b>Classificazione Dewey</b>1001<br>"));
    EXPECT_FALSE(page.contains("</table>"));
    EXPECT_FALSE(page.contains("<tr>"));

    // A thousand fields still make a table.
    fields.pop_back();
    setFields(fields);
    EXPECT_TRUE(banner(format.Number).endsWith("</table>\r\n"));
}

TEST_F(BannerTest, ServerFormatGetsOnlyTheListedFields) {
    KxRegSvr::Format& format = addFormat(0, QStringLiteral("QRTEST.Format"));
    setFields({{108, "Pane"}, {179, "Rossi"}, {153, "Storia"}, {179, "Bianchi"}, {166, "945"}});
    auto add = [&](qint32 tag, const char* language) {
        auto item = std::make_shared<KxRegSvr::FormatField>();
        item->Tag = tag;
        item->Language = QString::fromLatin1(language);
        ASSERT_FALSE(format.Fields.Add(item));
    };
    // A positive tag lets its code through; a negative one keeps it out and lets the others pass.
    // Items of another language are ignored, here EN while the reader has IT: with 108/EN alone
    // nothing is kept, yet -108/EN does not remove 108. Kept fields stay in record order, and both
    // 179 fields pass on one item.
    const struct {
        std::vector<std::pair<qint32, const char*>> items;
        std::vector<qint32> kept;
    } cases[] = {
        {{{179, "IT"}, {166, "IT"}, {108, "EN"}}, {179, 179, 166}},
        {{{108, "EN"}}, {}},
        {{{-179, "IT"}, {-108, "EN"}}, {108, 153, 166}},
        // Items without a language count in every language.
        {{{179, ""}, {153, "EN"}}, {179, 179}},
        {{{-179, ""}, {-166, ""}}, {108, 153}},
    };
    for (const auto& c : cases) {
        // Remove(1) takes the first item until none is left; if it failed, the ASSERT would end
        // the test rather than let the loop run forever.
        while (format.Fields.Count() > 0)
            ASSERT_FALSE(format.Fields.Remove(1));
        for (const auto& [tag, language] : c.items)
            add(tag, language);
        // Field flags are cleared so that nothing set for the previous case decides what this one
        // sends.
        for (qint32 i = 1; i <= record_->FieldsCount(); ++i)
            ASSERT_FALSE(record_->SetFieldFlags(i, 0));
        qint32 number = format.Number;
        ASSERT_FALSE(
            qlcModule::RecordFormatSet(context_, servers_, &factory_, *record_, number, 1, {}));
        const QByteArray page = banner(format.Number);
        EXPECT_TRUE(page.startsWith("<p>SERVER QRTEST.Format,@EXPHTMLFMT=1;@EXPVIDEO=1;"))
            << page.toStdString();
        // The check is made on the packed fields that reached the server object, because the page
        // only shows the text the server answered with.
        qlcRecord packed(context_);
        QByteArray buffer = server_->packed;
        ASSERT_FALSE(packed.UnpackFields(buffer));
        std::vector<qint32> kept;
        for (qint32 i = 1; i <= packed.FieldsCount(); ++i)
            kept.push_back(packed.FieldTag(i));
        EXPECT_EQ(kept, c.kept);
    }
}

TEST_F(BannerTest, ServerTextIsWrittenAsItComes) {
    KxRegSvr::Format& format = addFormat(0, QStringLiteral("QRTEST.Format,A=1"));
    qint32 number = format.Number;
    ASSERT_FALSE(
        qlcModule::RecordFormatSet(context_, servers_, &factory_, *record_, number, 1, {}));
    // PageBinary differs by the two bytes at the end: the line break after the server's text is
    // not written.
    EXPECT_TRUE(banner(format.Number).endsWith(" bytes</p>\r\n"));
    EXPECT_TRUE(banner(format.Number, qlcModule::PageBinary).endsWith(" bytes</p>"));
}

// Whole record pages of the demo's first record, in both languages, through the record page
// writer.
TEST_F(BannerTest, DemoRecordPages) {
    const struct {
        const char* language;
        qint32 format;
        const char* golden;
    } cases[] = {
        {"IT", 1, "banner-reader-it.htm"},  // the reader's record, the demo's default
        {"IT", 2, "banner-it.htm"},         // the complete record
        {"EN", 2, "banner-en.htm"},
        {"IT", 3, "banner-short-it.htm"},
    };
    // The short format's right column starts where the demo's table says: at the authors.
    for (const auto& c : cases) {
        ASSERT_FALSE(registry_.User().SetLanguage(QString::fromLatin1(c.language)));
        ASSERT_FALSE(show(c.format)) << LastErrorDescription().toStdString();
        expectGolden(record_->RecordFile, QString::fromLatin1(c.golden));
    }
}

TEST_F(BannerTest, SecondPageOfAFramesetTakesTheFieldsAfterTheMark) {
    const qint32 number = addFormat(0x400).Number;
    // setFields is not called, so the fixture's own record is shown. The mark on 179 splits it:
    // RecordFile is compared with the first page and LoanFile, whatever its name says, with the
    // second.
    setFieldFlags(179, FieldToSecondPage);
    ASSERT_FALSE(show(number)) << LastErrorDescription().toStdString();
    expectGolden(record_->RecordFile, QStringLiteral("banner-first-page.htm"));
    expectGolden(record_->LoanFile, QStringLiteral("banner-second-page.htm"));
}

TEST_F(BannerTest, MissingFormatFails) {
    QString name;
    qint32 fileNo = 0;
    QByteArray part;
    ASSERT_FALSE(qlcModule::RecordCreateHtml(*record_, qlcModule::PageNoTemplate, name, fileNo,
                                             false, part));
    qint32 format = 99;
    // Format 99 is not defined. The failure must leave the open page file usable: the close call
    // below still has to succeed, and it runs because this check is EXPECT and not ASSERT.
    EXPECT_TRUE(qlcModule::RecordShowBanner(present_, *record_, fileNo, 0, format, {}, 0));
    EXPECT_EQ(LastErrorSource(), "qlcModule.RecordShowBanner");
    EXPECT_FALSE(qlcModule::RecordCloseHtml(*record_, fileNo, qlcModule::PageNoTemplate, false));
}

}  // namespace
