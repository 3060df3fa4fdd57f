// Pages as the page engine itself reads them: an exported page reads as UTF-8 whatever its
// template declared, and the program reads a page file's text as the engine does.
#include <gtest/gtest.h>

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "PaneWait.h"
#include "client/output/ExportPage.h"
#include "platform/browser/MetaCharset.h"
#include "platform/browser/webengine/WebEnginePane.h"

namespace {

class PageCharsetGuiTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        pane_.resize(600, 400);
        pane_.show();
    }

    // The value of `script` in the page `bytes`, as the engine reads it from a file.
    QString EngineValue(const QByteArray& bytes, const QString& script) {
        const QString path = dir_.filePath(QStringLiteral("pagina%1.htm").arg(++pages_));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        QSignalSpy loaded(&pane_, &WebEnginePane::PageLoaded);
        pane_.Navigate(QUrl::fromLocalFile(path));
        EXPECT_TRUE(loaded.wait(20000));
        return PaneWait::Evaluate(pane_, script).toString();
    }

    // The engine's encoding and body text of the page `bytes`, as "encoding|text".
    QString EngineReading(const QByteArray& bytes) {
        return EngineValue(bytes, QStringLiteral("document.characterSet + '|' + "
                                                 "(document.body ? "
                                                 "document.body.textContent : '')"));
    }

    // How many links of the page `bytes` lead into the program as the engine reads them, by the
    // address it makes of them or by their value as the program's panes read it, and the page's
    // text: "count|text".
    QString EngineProgramLinks(const QByteArray& bytes) {
        return EngineValue(
            bytes,
            QStringLiteral("(function () {"
                           "  var n = 0, a = document.querySelectorAll('a[href], area[href]');"
                           "  for (var i = 0; i < a.length; ++i) {"
                           "    var raw = a[i].getAttribute('href');"
                           "    if (a[i].protocol === 'dvq:' ||"
                           "        raw.trim().slice(0, 4).toUpperCase() === 'DVQ:') ++n;"
                           "  }"
                           "  return n + '|' + (document.body ? document.body.textContent : '');"
                           "})()"));
    }

    QTemporaryDir dir_;
    WebEnginePane pane_;
    int pages_ = 0;
};

}  // namespace

// A template may name its charset more than once in a tag, in any case, in a charset attribute or
// a content type: the file written names UTF-8 alone, and the engine reads its words right.
TEST_F(PageCharsetGuiTest, AnExportedPageReadsAsUtf8InTheEngine) {
    const QByteArray words = "citt\xE0 caf\xE9";
    const QByteArray tags[] = {
        "<meta charset=\"windows-1252\">",
        "<meta charset=\"windows-1252\" charset=\"iso-8859-2\">",
        "<META CHARSET=\"windows-1252\" charset=\"iso-8859-2\">",
        "<meta charset=windows-1252 charset=iso-8859-2 charset='koi8-r'>",
        "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1252\" "
        "content=\"text/html; charset=iso-8859-2\">",
        "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1252\" "
        "charset=\"iso-8859-2\">",
        "<meta charset=\"windows-1252\" http-equiv=\"Content-Type\" "
        "content=\"text/html; charset=iso-8859-2\">",
        "<meta content=\"text/html; charset=iso-8859-2\" http-equiv=\"Content-Type\" "
        "CONTENT=\"text/html; charset=koi8-r\">",
        "<meta charset=\"x-user-defined\" charset=\"iso-8859-2\">",
        "<meta content=\"text/html; charset=windows-1252\" http-equiv=\"Content-Type\" "
        "content=\"text/html\">",
        "<meta http-equiv=\"x\" http-equiv=\"Content-Type\" "
        "content=\"text/html; charset=iso-8859-2\">",
        "<meta http-equiv=\"Content-Type\" http-equiv=\"x\" "
        "content=\"text/html; charset=iso-8859-2\">",
        "<meta charset=\"utf-16\">",
        "<meta content=\"text/html; charset=iso-8859-2\">",
        "",
    };
    for (const QByteArray& tag : tags) {
        const QByteArray page =
            "<html><head>" + tag + "<title>t</title></head><body>" + words + "</body></html>";
        const QByteArray file = ExportPage::ForFile(page);
        EXPECT_EQ(EngineReading(file), QStringLiteral("UTF-8|citt\u00E0 caf\u00E9"))
            << file.constData();
    }
}

// The program reads a page file in the encoding the engine reads it in: its byte order mark
// first, else the first declaration whose label the encoding standard's table knows. (A page
// that declares none the engine reads by a guess from its bytes, the program as Windows-1252.)
TEST_F(PageCharsetGuiTest, APageFileReadsAsTheEngineReadsIt) {
    const QByteArray body = "<body>citt\xE0 \xB9\xE6</body>";
    const QByteArray pages[] = {
        "\xEF\xBB\xBF<meta charset=\"windows-1252\"><body>citt\xC3\xA0</body>",
        QByteArray("\xFF\xFE<\0b\0>\0\xE0\0\x01\x01<\0/\0b\0>\0", 20),
        QByteArray("\xFE\xFF\0<\0b\0>\0\xE0\x01\x01\0<\0/\0b\0>", 20),
        "<meta charset=\"utf-16\">" + body,
        "<meta charset=\"unicode\">" + body,
        "<meta charset=\"utf-16be\"><body>citt\xC3\xA0</body>",
        "<meta charset=\"u.t.f.8\"><meta charset=\"latin2\">" + body,
        "<meta charset=\"\vutf-8\v\"><meta charset=\"latin2\">" + body,
        "<meta charset=\" \tutf-8\n\">" + body,
        "<meta charset=\"x-user-defined\">" + body,
        "<meta charset=\"latin2\">" + body,
        "<meta charset=\"iso-8859-1\">" + body,
        "<meta charset=\"ISO_8859-9:1989\">" + body,
        "<meta charset=\"koi8-u\">" + body,
        "<meta charset=\"nessuno\"><meta charset=\"windows-1251\">" + body,
        "<meta http-equiv=\"content-type\" content=\"text/html; charset='gb2312'\">" + body,
        "<meta charset=\"iso-2022-kr\">" + body,
    };
    for (const QByteArray& page : pages) {
        const QString engine = EngineReading(page);
        const QByteArray encoding = MetaCharset::PageEncoding(page);
        EXPECT_EQ(QString::fromLatin1(encoding).toLower(), engine.section(u'|', 0, 0).toLower())
            << page.toHex().constData();
        // The engine's text of the body, beside the program's text of the whole page.
        const QString text = MetaCharset::PageText(page);
        const QString engineText = engine.section(u'|', 1);
        EXPECT_TRUE(text.contains(engineText))
            << page.toHex().constData() << " " << text.toStdString() << " / "
            << engineText.toStdString();
    }
}

// Pages whose program links a search by patterns misread: the engine finds each link in the page
// as written, and none in the file the export writes, where the links' words stay.
TEST_F(PageCharsetGuiTest, AnExportedPageHoldsNoLinkIntoTheProgramForTheEngine) {
    const struct {
        QByteArray page;
        int links;  // that the engine finds in the page as written
        QString words;
    } cases[] = {
        {"<p><a title=\">\" href=\"dvq:LINK=3\">Manzoni</a></p>", 1, QStringLiteral("Manzoni")},
        {"<a ='>x</a> <a href=\"dvq:1\">Verga</a>", 1, QStringLiteral("Verga")},
        {QByteArrayLiteral("<meta http-equiv=\"Content-Type\" content=\"<a\0charset=> "
                           "href='DVQ:'></a>\"><a href=\"dvq:LINK=3\">Manzoni</a>"),
         1, QStringLiteral("Manzoni")},
        {"<script><!--<script></script><!--</script><a href=\"dvq:1\">Verga</a>", 1,
         QStringLiteral("Verga")},
        {"<<a href=\"dvq:2\">a href=\"dvq:3\">Svevo</a></a>", 1,
         QStringLiteral("<a href=\"dvq\u2060:3\">Svevo")},
        {"<a href=\"dvq:1\">x<</a>!-- <a href=\"dvq:2\">Verga</a> z", 2, QStringLiteral("Verga z")},
        {"<a href=dvq:LINK=3>Manzoni</a><a href=\"&#100;vq:1\">Verga</a>"
         "<a href=\" &Tab;d&#x09;VQ&colon;2\">Svevo</a><a href=\"\xA0"
         "dvq:3\">Deledda</a>",
         4, QStringLiteral("ManzoniVergaSvevoDeledda")},
        // Inside svg and math the engine reads the content of a title, a style, a text area or
        // a script as markup, after a plaintext too, and a "<![CDATA[" as text to its "]]>";
        // where they hold the page's own markup, or have ended, it reads them as outside.
        {"<svg><title><a href=\"dvq:1\">a</a></title><style><a href=\"dvq:2\">b</a></style>"
         "<textarea><a href=\"dvq:3\">c</a></textarea><script><a href=\"dvq:4\">d</a></script>"
         "</svg>",
         4, QStringLiteral("abcd")},
        {"<svg><plaintext><a href=\"dvq:1\">Verga</a></svg>", 1, QStringLiteral("Verga")},
        {"<svg><![CDATA[> <title>]]><a href=\"dvq:1\">Verga</a><![CDATA[<a href=\"dvq:2\">]]>"
         "</svg>",
         1, QStringLiteral("Verga")},
        {"<math><title><a href=\"dvq:1\">a</a></title><style><a href=\"dvq:2\">b</a></style>"
         "<![CDATA[<a href=\"dvq:3\">]]></math>",
         2, QStringLiteral("ab")},
        {"<svg><foreignObject><title><a href=\"dvq:1\"></title></foreignObject><desc><style>"
         "<a href=\"dvq:2\"></style></desc></svg><math><mi><title><a href=\"dvq:3\"></title>"
         "</mi><annotation-xml encoding=\"text/html\"><xmp><a href=\"dvq:4\"></xmp>"
         "</annotation-xml></math>",
         0, QStringLiteral("<a href=\"dvq\u2060:4\">")},
        {"<svg/><title><a href=\"dvq:1\"></title><math></math><style><a href=\"dvq:2\"></style>"
         "<svg><p><title><a href=\"dvq:3\"></title><math><g></math><xmp><a href=\"dvq:4\"></xmp>",
         0, QStringLiteral("<a href=\"dvq\u2060:4\">")},
        {"<a href=\"dvq:1\">a<svg></a><title><a href=\"dvq:2\">Verga</a></title>", 1,
         QStringLiteral("Verga")},
        {"<div><svg><desc></div></desc><title><a href=\"dvq:1\">Verga</a></title>", 1,
         QStringLiteral("Verga")},
        {"<div><svg></div><![CDATA[ > <a href=\"dvq:1\">a</a> ]]><svg></span><title>"
         "<a href=\"dvq:2\">Verga</a></title></svg>",
         2, QStringLiteral("Verga")},
        // The prescan reads a declaration in a script's text, whose rewriting ends the script
        // before the link.
        {"<script><meta charset=<!--<script></script><a href=\"dvq:1\">Verga</a>--></script>", 0,
         QStringLiteral("Verga")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EngineProgramLinks(c.page).section(u'|', 0, 0), QString::number(c.links))
            << c.page.constData();
        const QByteArray file = ExportPage::ForFile(c.page);
        const QString read = EngineProgramLinks(file);
        EXPECT_EQ(read.section(u'|', 0, 0), QStringLiteral("0")) << file.constData();
        EXPECT_TRUE(read.section(u'|', 1).contains(c.words))
            << file.constData() << " / " << read.toStdString();
    }
}

// Pages made to hide a link of the program from the export: a link's end that closed the svg or
// the math it held is taken out, and what follows stands inside them, where a title, a style or
// a script holds markup. The engine finds no link of the program in the file written.
TEST_F(PageCharsetGuiTest, PagesMadeToHideAProgramLinkExportWithNoneForTheEngine) {
    QByteArray closing;
    for (int k = 0; k < 300; ++k)
        closing += "<a href=\"dvq:x\"><svg></a><title>";
    const QByteArray pages[] = {
        closing,
        "<a href=dvq:1><a href=dvq:2><svg></a></a><title><a href=dvq:3>x</a></title>",
        "<a href=dvq:1><math></a><style><a href=dvq:2>b</a></style>",
        "<a href=dvq:1>a<a href='http://x'>b<svg></a></a><title><a href=dvq:2>c</a>",
        "<a href=dvq:1><svg></a><title><!--</title><a href=dvq:2>x</a>--><a href=dvq:3>y",
        "<a href=dvq:1><svg></a><![CDATA[</svg><a href=dvq:2>y</a>]]><a href=dvq:3>z</a>",
        "<A HREF=\"D&#86;Q:1\"><SVG></A><TITLE><A HREF='&#100;vq&colon;2'>x</A></TITLE>",
        "<a href=dvq:1><svg><</a><title><a href=dvq:2>y",
        "<a href=http://x><svg><a href=dvq:1/></a><title><a href=dvq:2>y</a></title>",
        "<svg><desc><a href=dvq:1><svg></a><title><a href=dvq:2>x</a>",
        "<a href=dvq:1><svg></a><font color=red><title><a href=dvq:2>",
        "<a href=dvq:1><svg><g><desc></a><title><a href=dvq:2>x<a href=\"dvq:3",
        "<a href=dvq:0>z</a><b><a href=dvq:1><svg></a></b><title><a href=dvq:2>y</a>",
        "<math><mi><a href=dvq:1><svg></a><title><a href=dvq:2></title></mi>"
        "<annotation-xml encoding=\"text/html\"><a href=dvq:3><svg></a><xmp><a href=dvq:4>",
        "<a href=dvq:1><svg></a><script><a href=dvq:2>x</a></script><plaintext><a href=dvq:3>",
        // Where the tree builder keeps open what the program's link reader closes, the link
        // stays, its address broken.
        "<span><b><p></b><svg></span><style><hr><a href=dvq:x>t",
        "<x><a><p></a><svg></x><title><hr><a href=dvq:x>",
    };
    for (const QByteArray& page : pages) {
        const QByteArray file = ExportPage::ForFile(page);
        EXPECT_EQ(EngineProgramLinks(file).section(u'|', 0, 0), QStringLiteral("0"))
            << file.left(300).constData();
    }
}
