// A page is read as UTF-8 when a browser would read it so: by its byte order mark, else by the
// first declaration with a known charset its prescan finds in the first bytes, comments passed
// over; not because "charset=utf-8" stands somewhere in it.
#include <gtest/gtest.h>

#include "platform/browser/EncodingLabels.h"
#include "platform/browser/MetaCharset.h"

TEST(MetaCharsetTest, APageReadsAsUtf8AsABrowserFindsItsDeclaration) {
    const struct {
        const char* name;
        QByteArray page;
        bool utf8;
    } cases[] = {
        {"a short declaration", "<head><meta charset=\"utf-8\">", true},
        {"a content type",
         "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\">", true},
        {"blanks round the value", "<meta charset=\" utf-8 \">", true},
        {"another name of UTF-8", "<meta charset=utf8>", true},
        {"a byte order mark", "\xEF\xBB\xBF<p>x</p>", true},
        {"none", "<html><body>Citt\xE0</body></html>", false},
        {"one in a comment only", "<!-- <meta charset=\"utf-8\"> --><p>x</p>", false},
        {"a comment's before the page's own",
         "<!-- charset=utf-8 --><meta charset=\"windows-1252\">", false},
        {"a content type without http-equiv", "<meta content=\"text/html; charset=utf-8\">", false},
        {"an unknown charset passed over", "<meta charset=\"nessuno\"><meta charset=\"utf-8\">",
         true},
        {"past the first bytes", QByteArray(1100, ' ') + "<meta charset=\"utf-8\">", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MetaCharset::ReadsAsUtf8(c.page), c.utf8) << c.name;
}

// The quick look that spares a long page its prescan must never miss a declaration the prescan
// would find.
TEST(MetaCharsetTest, APageWithADeclarationIsNeverPassedOver) {
    const QByteArray declaring[] = {
        "<meta charset=\"utf-8\">",
        "<META CHARSET=latin1>",
        "<meta http-equiv=\"Content-Type\" content=\"text/html; ChArSeT=utf-8\">",
        "<meta\ncharset>",
    };
    for (const QByteArray& page : declaring) {
        EXPECT_FALSE(MetaCharset::Prescan(page).declarations.empty()) << page.constData();
        EXPECT_TRUE(MetaCharset::MayDeclare(page)) << page.constData();
    }
    EXPECT_FALSE(MetaCharset::MayDeclare("<html><head><title>chars et</title></head></html>"));
    EXPECT_FALSE(MetaCharset::MayDeclare("charse"));
}

// The quick look reads eight bytes at a time: the word is found wherever it stands against
// them, at the page's end too, and a word cut short or a page of "c"s is no declaration.
TEST(MetaCharsetTest, TheQuickLookFindsTheWordWhereverItStands) {
    for (qsizetype before = 0; before <= 17; ++before) {
        for (const QByteArray& word :
             {QByteArray("charset"), QByteArray("CHARSET"), QByteArray("cHaRsEt")}) {
            const QByteArray filler(before, 'x');
            EXPECT_TRUE(MetaCharset::MayDeclare(filler + word)) << before;
            EXPECT_TRUE(MetaCharset::MayDeclare(filler + word + QByteArray(9, 'y'))) << before;
            EXPECT_FALSE(MetaCharset::MayDeclare(filler + word.left(6))) << before;
            EXPECT_FALSE(MetaCharset::MayDeclare(filler + word.left(6) + "x" + word.mid(6)))
                << before;
        }
    }
    EXPECT_FALSE(MetaCharset::MayDeclare(QByteArray(20000, 'c') + "harse"));
    EXPECT_TRUE(MetaCharset::MayDeclare(QByteArray(20000, 'c') + "harset"));
}

// A page's encoding as a browser finds it: the byte order mark before any declaration, then the
// first declaration whose label the encoding standard's table knows; UTF-16 named in a page's
// own bytes reads as UTF-8, x-user-defined as windows-1252. Its text is read in that encoding.
TEST(MetaCharsetTest, APageReadsInTheEncodingABrowserFindsForIt) {
    const QByteArray body = "<b>citt\xE0 \xB9\xE6</b>";
    const struct {
        const char* name;
        QByteArray head;  // the page's first bytes, a byte order mark or ASCII
        QByteArray body;
        const char* encoding;
        QString text;  // of the body
    } cases[] = {
        {"a UTF-8 mark before a declaration", "\xEF\xBB\xBF",
         "<meta charset=\"windows-1252\">\xC3\xA0", "UTF-8",
         QStringLiteral("<meta charset=\"windows-1252\">\u00E0")},
        {"a UTF-16LE mark", "\xFF\xFE", QByteArray("<\0b\0>\0\xE0\0\x01\x01", 10), "UTF-16LE",
         QStringLiteral("<b>\u00E0\u0101")},
        {"a UTF-16BE mark", "\xFE\xFF", QByteArray("\0<\0b\0>\0\xE0\x01\x01", 10), "UTF-16BE",
         QStringLiteral("<b>\u00E0\u0101")},
        {"utf-16 declared", "<meta charset=\"utf-16\">", body, "UTF-8",
         QStringLiteral("<b>citt\uFFFD \uFFFD\uFFFD</b>")},
        {"unicode declared", "<meta charset=\"unicode\">", body, "UTF-8",
         QStringLiteral("<b>citt\uFFFD \uFFFD\uFFFD</b>")},
        {"x-user-defined declared", "<meta charset=\"x-user-defined\">", body, "windows-1252",
         QStringLiteral("<b>citt\u00E0 \u00B9\u00E6</b>")},
        {"an unknown label passed over", "<meta charset=\"u.t.f.8\">", body, "",
         QStringLiteral("<b>citt\u00E0 \u00B9\u00E6</b>")},
        {"a label between vertical tabs passed over", "<meta charset=\"\vutf-8\v\">", body, "",
         QStringLiteral("<b>citt\u00E0 \u00B9\u00E6</b>")},
        {"a label between HTML's blanks", "<meta charset=\" \t\f\r\nUTF-8\n\">", body, "UTF-8",
         QStringLiteral("<b>citt\uFFFD \uFFFD\uFFFD</b>")},
        {"latin2", "<meta charset=\"latin2\">", body, "ISO-8859-2",
         QStringLiteral("<b>citt\u0155 \u0161\u0107</b>")},
        {"iso-8859-1 is windows-1252", "<meta charset=\"ISO-8859-1\">", "\x80", "windows-1252",
         QStringLiteral("\u20AC")},
        {"iso-8859-9 is windows-1254", "<meta charset=\"iso_8859-9:1989\">", "\x80\xD0",
         "windows-1254", QStringLiteral("\u20AC\u011E")},
        {"an unknown label, then a known one",
         "<meta charset=\"nessuno\"><meta charset=\"windows-1251\">", "\xC6", "windows-1251",
         QStringLiteral("\u0416")},
        {"a content type's quoted label",
         "<meta http-equiv=\"content-type\" content=\"text/html; charset='koi8-ru'\">", "\xC6",
         "KOI8-U", QStringLiteral("\u0444")},
    };
    for (const auto& c : cases) {
        const QByteArray page = c.head + c.body;
        EXPECT_EQ(MetaCharset::PageEncoding(page), QByteArray(c.encoding)) << c.name;
        // A byte order mark is no part of the text.
        const QString head = c.head.startsWith('<') ? QString::fromLatin1(c.head) : QString();
        EXPECT_EQ(MetaCharset::PageText(page), head + c.text) << c.name;
    }
    // The replacement encoding reads any bytes as one replacement character.
    const QByteArray replaced = "<meta charset=\"iso-2022-kr\">" + body;
    EXPECT_EQ(MetaCharset::PageEncoding(replaced), "replacement");
    EXPECT_EQ(MetaCharset::PageText(replaced), QStringLiteral("\uFFFD"));
}

// Labels by the encoding standard's table: its blanks trimmed, without ASCII case; nothing else.
TEST(MetaCharsetTest, LabelsNameTheEncodingsOfTheStandardsTable) {
    const struct {
        QByteArray label;
        const char* encoding;
    } cases[] = {
        {"utf-8", "UTF-8"},
        {"UNICODE-1-1-UTF-8", "UTF-8"},
        {"\t\n\f\r utf8 \r\f\n\t", "UTF-8"},
        {"\vutf-8", ""},
        {"utf-8\v", ""},
        {"u.t.f.8", ""},
        {QByteArray("utf-8\0", 6), ""},
        {"", ""},
        {"latin1", "windows-1252"},
        {"ascii", "windows-1252"},
        {"us-ascii", "windows-1252"},
        {"tis-620", "windows-874"},
        {"gb2312", "GBK"},
        {"ks_c_5601-1987", "EUC-KR"},
        {"Shift-JIS", "Shift_JIS"},
        {"logical", "ISO-8859-8-I"},
        {"utf-16", "UTF-16LE"},
        {"unicodefffe", "UTF-16BE"},
        {"hz-gb-2312", "replacement"},
        {"x-user-defined", "x-user-defined"},
        {"utf-32", ""},
        {"utf-7", ""},
        {"iso-8859-1-windows-3.0", ""},
        {"cp850", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EncodingLabels::Encoding(c.label), QByteArray(c.encoding))
            << c.label.toHex().constData();
}

// Each encoding of the table reads its own bytes: none falls back to windows-1252 unasked.
TEST(MetaCharsetTest, EveryEncodingOfTheTableIsRead) {
    const struct {
        const char* label;
        QByteArray bytes;
        QString text;
    } cases[] = {
        {"ibm866", "\x80", QStringLiteral("\u0410")},
        {"iso-8859-3", "\xA1", QStringLiteral("\u0126")},
        {"iso-8859-4", "\xA1", QStringLiteral("\u0104")},
        {"iso-8859-5", "\xB0", QStringLiteral("\u0410")},
        {"iso-8859-6", "\xC7", QStringLiteral("\u0627")},
        {"iso-8859-7", "\xE1", QStringLiteral("\u03B1")},
        {"iso-8859-8", "\xE0", QStringLiteral("\u05D0")},
        {"iso-8859-8-i", "\xE0", QStringLiteral("\u05D0")},
        {"iso-8859-10", "\xA1", QStringLiteral("\u0104")},
        {"iso-8859-13", "\xA1", QStringLiteral("\u201D")},
        {"iso-8859-14", "\xA1", QStringLiteral("\u1E02")},
        {"iso-8859-15", "\xA4", QStringLiteral("\u20AC")},
        {"iso-8859-16", "\xA1\xAA\xDE\xFF", QStringLiteral("\u0104\u0218\u021A\u00FF")},
        {"koi8-r", "\xC1", QStringLiteral("\u0430")},
        {"macintosh", "\x80", QStringLiteral("\u00C4")},
        {"windows-874", "\xA1", QStringLiteral("\u0E01")},
        {"windows-1250", "\x8A", QStringLiteral("\u0160")},
        {"windows-1253", "\xE1", QStringLiteral("\u03B1")},
        {"windows-1255", "\xE0", QStringLiteral("\u05D0")},
        {"windows-1256", "\xC7", QStringLiteral("\u0627")},
        {"windows-1257", "\xC0", QStringLiteral("\u0104")},
        {"windows-1258", "\x80", QStringLiteral("\u20AC")},
        {"x-mac-cyrillic", "\x80", QStringLiteral("\u0410")},
        {"gbk", "\xD6\xD0", QStringLiteral("\u4E2D")},
        {"gb18030", "\xD6\xD0", QStringLiteral("\u4E2D")},
        {"big5", "\xA4\xA4", QStringLiteral("\u4E2D")},
        {"euc-jp", "\xA4\xA2", QStringLiteral("\u3042")},
        {"iso-2022-jp", "\x1B$B$\"\x1B(B", QStringLiteral("\u3042")},
        {"shift_jis", "\x82\xA0", QStringLiteral("\u3042")},
        {"euc-kr", "\xC7\xD1", QStringLiteral("\uD55C")},
    };
    for (const auto& c : cases) {
        const QByteArray encoding = EncodingLabels::Encoding(c.label);
        EXPECT_EQ(EncodingLabels::Decoded(c.bytes, encoding), c.text) << c.label;
    }
}
