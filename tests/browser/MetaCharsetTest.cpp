// A page is read as UTF-8 when a browser would read it so: by its byte order mark, else by the
// first declaration with a known charset its prescan finds in the first bytes, comments passed
// over; not because "charset=utf-8" stands somewhere in it.
#include <gtest/gtest.h>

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
