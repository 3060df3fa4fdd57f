// A page of an export as it reaches a file: UTF-8 declared, "DVQ:" links as plain text.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "TestFiles.h"
#include "client/output/ExportPage.h"
#include "client/present/KXCliModMerge.h"
#include "platform/browser/MetaCharset.h"

TEST(ExportPageTest, PagesBecomeUtf8WithTheProgramsLinksAsText) {
    const struct {
        const char* name;
        QByteArray page;
        QByteArray file;
    } cases[] = {
        {"the record page's declaration",
         "<HTML><HEAD><meta http-equiv=\"Content-Type\" content=\"text/html; "
         "charset=windows-1252\"></HEAD><BODY>Citt\xE0</BODY></HTML>",
         "<HTML><HEAD><meta http-equiv=\"Content-Type\" content=\"text/html; "
         "charset=utf-8\"></HEAD><BODY>Citt\xC3\xA0</BODY></HTML>"},
        {"a short declaration", "<head><META CHARSET='iso-8859-1'></head>\x80",
         "<head><META CHARSET='utf-8'></head>\xE2\x82\xAC"},
        {"the key file declares none",
         "<html><body>\xAB"
         "A\xBB<br></body></html>",
         "<html><head><meta charset=\"utf-8\"></head><body>\xC2\xAB"
         "A\xC2\xBB<br></body></html>"},
        {"a head without a declaration", "<html><head><title>T</title></head></html>",
         "<html><head><meta charset=\"utf-8\"><title>T</title></head></html>"},
        {"links of the program, not the others",
         "<meta charset=\"utf-8\"><a href=\"DVQ:LINK=3\">Manzoni</a>, "
         "<A HREF='dvq:BROWSE=AUTHORS' class=x><i>Verga</i></A> "
         "<a href=\"http://example.org/\">sito</a>",
         "<meta charset=\"utf-8\">Manzoni, <i>Verga</i> <a href=\"http://example.org/\">sito</a>"},
        // An address never closed runs to the end of the page, as a browser reads it: nothing
        // of it is left to swallow the declaration.
        {"a link's address left open", "<a href=\"dvq:x><html>t</a>", "<meta charset=\"utf-8\">"},
        {"another link inside one of the program's",
         "<p><a href=\"dvq:1\">a <a href=\"http://x\">b</a> c</a>",
         "<meta charset=\"utf-8\"><p>a <a href=\"http://x\">b</a> c"},
        {"the program's links inside each other", "<a href=\"dvq:1\"><A HREF = 'DVQ:2'>t</a></A >",
         "<meta charset=\"utf-8\">t"},
        // A "<" before a tag taken out was text, and stays text: a bare one would make a tag, a
        // comment or a declaration of what follows.
        {"a \"<\" before a link taken out makes no new one",
         "<<a href=\"dvq:2\">a href=\"dvq:3\">d</a></a>",
         "<meta charset=\"utf-8\">&lt;a href=\"dvq\u2060:3\">d</a>"},
        {"a \"<\" before a link's end taken out opens no comment",
         "<a href=\"dvq:1\">x<</a>!-- <a href=\"dvq:2\">y</a> z",
         "<meta charset=\"utf-8\">x&lt;!-- y z"},
        // A tag is read as a page's parser reads it: attribute by attribute, a quoted value to
        // its closing quote, a name to its end, the first of two attributes of one name.
        {"a \">\" in a value before the program's address",
         "<p><a title=\">\" href=\"dvq:LINK=3\">Manzoni</a></p>",
         "<meta charset=\"utf-8\"><p>Manzoni</p>"},
        {"an \"=\" that starts an attribute's name opens no value",
         "<a ='>x</a> <a href=\"dvq:1\">y</a>", "<meta charset=\"utf-8\"><a ='>x</a> y"},
        {"a link written inside another link's value",
         "<a title='<a href=\"dvq:1\">' href=\"http://x\">b</a>",
         "<meta charset=\"utf-8\"><a title='<a href=\"dvq\u2060:1\">' href=\"http://x\">b</a>"},
        // A tag the page ends inside of is dropped with all it holds, an end tag's too.
        {"an end tag left open", "<p>a</p x='<a href=\"dvq:1\">y</a>",
         "<meta charset=\"utf-8\"><p>a</p x='<a href=\"dvq\u2060:1\">y</a>"},
        {"a link's end with attributes", "<a href=\"dvq:1\">x</a title=\">\"> y",
         "<meta charset=\"utf-8\">x y"},
        {"an address without quotes", "<a href=dvq:LINK=3>Manzoni</a> <a href=x>y</a>",
         "<meta charset=\"utf-8\">Manzoni <a href=x>y</a>"},
        {"the first of two addresses",
         "<a href=\"http://x\" HREF=\"dvq:1\">s</a><a href href='dvq:2'>t</a>",
         "<meta charset=\"utf-8\"><a href=\"http://x\" HREF=\"dvq\u2060:1\">s</a><a href "
         "href='dvq\u2060:2'>t</a>"},
        {"tags of other names", "<a-b href=\"dvq:1\">x</a-b><abbr href=\"dvq:2\">y</abbr>",
         "<meta charset=\"utf-8\"><a-b href=\"dvq\u2060:1\">x</a-b><abbr "
         "href=\"dvq\u2060:2\">y</abbr>"},
        // An address as a browser reads it: character references decoded, blanks and controls
        // before it passed over, tabs and line ends inside it left out.
        {"an address written with references and blanks",
         "<a href=\"&#100;vq:1\">a</a><a href=\" &Tab;\x01"
         "d&#x09;VQ&colon;2\">b</a>"
         "<a href=\"\xA0"
         "dvq:3\">c</a><a href=\"&ensp;&nbsp;dvq:5\">e</a><a href=\"&amp;dvq:4\">d</a>",
         "<meta charset=\"utf-8\">abce<a href=\"&amp;dvq\u2060:4\">d</a>"},
        // No link stands in a comment, a declaration or the text of a script, a style, a title
        // or a text area; a comment may end at once, and a script's escaped text holds its end.
        {"links inside comments and declarations",
         "<!--><a href=\"dvq:1\">x</a><!-- <a href=\"dvq:2\"> --!><!x <a href=\"dvq:3\">>"
         "<?x <a href=\"dvq:4\">></ <a href=\"dvq:5\">>",
         "<meta charset=\"utf-8\"><!-->x<!-- <a href=\"dvq\u2060:2\"> --!><!x <a "
         "href=\"dvq\u2060:3\">>"
         "<?x <a href=\"dvq\u2060:4\">></ <a href=\"dvq\u2060:5\">>"},
        {"links in the text of elements that hold text",
         "<title><a href=\"dvq:1\"></title><textarea><a href=\"dvq:2\"></TEXTAREA>"
         "<style><a href=\"dvq:3\"></style ><script>s='<a href=\"dvq:4\">'</script>"
         "<a href=\"dvq:5\">z</a>",
         "<meta charset=\"utf-8\"><title><a href=\"dvq\u2060:1\"></title><textarea><a "
         "href=\"dvq\u2060:2\">"
         "</TEXTAREA><style><a href=\"dvq\u2060:3\"></style ><script>s='<a "
         "href=\"dvq\u2060:4\">'</script>z"},
        // Inside svg and math a page's parser reads those elements' content as markup and a
        // "<![CDATA[" as text to its "]]>", until the element ends or a tag of the page's own
        // breaks out of it.
        {"links in svg elements named as those that hold text",
         "<svg><title><a href=\"dvq:1\">a</a></title><style><a href=\"dvq:2\">b</a></style>"
         "<textarea><a href=\"dvq:3\">c</a></textarea><script><a href=\"dvq:4\">d</a></script>"
         "</svg>",
         "<meta charset=\"utf-8\"><svg><title>a</title><style>b</style><textarea>c</textarea>"
         "<script>d</script></svg>"},
        {"a link after svg's plaintext", "<svg><plaintext><a href=\"dvq:1\">a</a></svg>",
         "<meta charset=\"utf-8\"><svg><plaintext>a</svg>"},
        {"a link after a section of text in svg",
         "<svg><![CDATA[> <title>]]><a href=\"dvq:1\">a</a><![CDATA[<a href=\"dvq:2\">]]></svg>",
         "<meta charset=\"utf-8\"><svg><![CDATA[> <title>]]>a<![CDATA[<a "
         "href=\"dvq\u2060:2\">]]></svg>"},
        {"links in math elements named as those that hold text",
         "<MATH><title><a href=\"dvq:1\">a</a></title><style><a href=\"dvq:2\">b</a></style>"
         "<![CDATA[<a href=\"dvq:3\">]]></MATH>",
         "<meta charset=\"utf-8\"><MATH><title>a</title><style>b</style>"
         "<![CDATA[<a href=\"dvq\u2060:3\">]]></MATH>"},
        // Where svg or math holds markup of the page's own, or has ended, a title or a style
        // holds text again, and "<![CDATA[" is a declaration to its ">".
        {"svg and math where they hold the page's own markup",
         "<svg><foreignObject><title><a href=\"dvq:1\"></title></foreignObject><desc><style>"
         "<a href=\"dvq:2\"></style></desc></svg><math><mi><title><a href=\"dvq:3\"></title>"
         "</mi><annotation-xml encoding=\"text/html\"><xmp><a href=\"dvq:4\"></xmp>"
         "</annotation-xml></math>",
         "<meta charset=\"utf-8\"><svg><foreignObject><title><a href=\"dvq\u2060:1\"></title>"
         "</foreignObject><desc><style><a "
         "href=\"dvq\u2060:2\"></style></desc></svg><math><mi><title>"
         "<a href=\"dvq\u2060:3\"></title></mi><annotation-xml encoding=\"text/html\"><xmp>"
         "<a href=\"dvq\u2060:4\"></xmp></annotation-xml></math>"},
        {"svg and math ended, closed at once or broken out of",
         "<svg/><title><a href=\"dvq:1\"></title><math></math><style><a href=\"dvq:2\"></style>"
         "<svg><p><title><a href=\"dvq:3\"></title><math><g></math><xmp><a href=\"dvq:4\"></xmp>",
         "<meta charset=\"utf-8\"><svg/><title><a href=\"dvq\u2060:1\"></title><math></math><style>"
         "<a href=\"dvq\u2060:2\"></style><svg><p><title><a "
         "href=\"dvq\u2060:3\"></title><math><g></math>"
         "<xmp><a href=\"dvq\u2060:4\"></xmp>"},
        // A link's end taken out was the end tag that closed the svg: what follows is read
        // inside it again.
        {"a link's end that closed an svg",
         "<a href=\"dvq:1\">a<svg></a><title><a href=\"dvq:2\">b</a></title>",
         "<meta charset=\"utf-8\">a<svg><title>b</title>"},
        // An element that holds the page's markup inside svg is a boundary: an end tag of the
        // page's own does not reach past it.
        {"an end tag that does not reach past svg's desc",
         "<div><svg><desc></div></desc><title><a href=\"dvq:1\">a</a></title>",
         "<meta charset=\"utf-8\"><div><svg><desc></div></desc><title>a</title>"},
        {"an end tag of the page's own closes the svg inside it",
         "<div><svg></div><![CDATA[ > <a href=\"dvq:1\">a</a> ]]><svg></span><title>"
         "<a href=\"dvq:2\">b</a></title></svg>",
         "<meta charset=\"utf-8\"><div><svg></div><![CDATA[ > a ]]><svg></span><title>b</title>"
         "</svg>"},
        // What one tag inside svg tells leaves the next one's reading alone: a font without a
        // look of its own stays svg's; elements opened before the first svg still close it.
        {"a font inside svg after a tag with a color",
         "<svg><g color=\"red\"><font><title><a href=\"dvq:1\">a</a></title></font></g></svg>",
         "<meta charset=\"utf-8\"><svg><g color=\"red\"><font><title>a</title></font></g></svg>"},
        {"links and text before the first svg, then an end that closes it",
         "<script>'<svg>'</script><a href=\"dvq:0\">z</a><b><svg></b><title>"
         "<a href=\"dvq:1\">y</a></title>",
         "<meta charset=\"utf-8\"><script>'<svg>'</script>z<b><svg></b><title>"
         "<a href=\"dvq\u2060:1\">y</a></title>"},
        {"a script's end tag inside its escaped text",
         "<script><!--<script></script><a href=\"dvq:1\">--></script><a href=\"dvq:2\">z</a>",
         "<meta charset=\"utf-8\"><script><!--<script></script><a "
         "href=\"dvq\u2060:1\">--></script>z"},
        {"a link written inside another tag's value, then one",
         QByteArrayLiteral("<meta http-equiv=\"Content-Type\" content=\"<a\0charset=> "
                           "href='DVQ:'></a>\"><a href=\"dvq:LINK=3\">Manzoni</a>"),
         QByteArrayLiteral("<meta http-equiv=\"Content-Type\" content=\"<a\0charset=utf-8 "
                           "href='DVQ\u2060:'></a>\">Manzoni")},
        // The prescan reads neither a script's text nor a quoted value as the parser does.
        {"a declaration rewritten in a script's text",
         "<head><script><meta charset=<!--<script></script><a href=\"dvq:1\">x</a>--></script>",
         "<head><script><meta charset=utf-8></script>x--></script>"},
        {"a declaration put inside a quoted value", "<x/y=\"><html><a href='dvq:1'>z</a>\">",
         "<x/y=\"><html><head><meta charset=\"utf-8\"></head>z\">"},
        {"the same, the link's name ended by a tab", "<x/y=\"><html><a\thref='dvq:1'>z</a>\">",
         "<x/y=\"><html><head><meta charset=\"utf-8\"></head>z\">"},
        // A link's name ends at any blank, a "/" or a ">": the page's only link is found so.
        {"a link's name ended by a tab", "<a\thref=dvq:1>a</a>", "<meta charset=\"utf-8\">a"},
        {"by a line feed", "<A\nHREF=dvq:1>b</A>", "<meta charset=\"utf-8\">b"},
        {"by a carriage return", "<a\rhref=dvq:1>c</a>", "<meta charset=\"utf-8\">c"},
        {"by a form feed", "<a\fhref=dvq:1>d</a>", "<meta charset=\"utf-8\">d"},
        {"by a \"/\"", "<a/href=dvq:1>e</a>", "<meta charset=\"utf-8\">e"},
        // A browser reads no declaration inside a comment: the comment stays as it was, and one
        // it reads stands outside it.
        {"a declaration inside a comment",
         "<html><head><!-- <meta charset=\"windows-1252\"> --><title>T</title></head></html>",
         "<html><head><meta charset=\"utf-8\"><!-- <meta charset=\"windows-1252\"> --><title>"
         "T</title></head></html>"},
        {"a blank before the value", "<head><meta charset=\" windows-1252\"></head>",
         "<head><meta charset=\"utf-8\"></head>"},
        {"a garbled value",
         "<head><meta charset=\"utf-8\xFF\xFF\xFF\xFF"
         "859-1\"></head>",
         "<head><meta charset=\"utf-8\"></head>"},
        {"a value without quotes", "<head><meta charset=windows-1252 /></head>",
         "<head><meta charset=utf-8 /></head>"},
        {"a charset without a value", "<head><meta charset >", "<head><meta charset=\"utf-8\" >"},
        {"a comment that ends at once", "<!--><meta charset=x>", "<!--><meta charset=utf-8>"},
        {"a content type without http-equiv, no declaration",
         "<meta content=\"text/html; charset=x\">",
         "<meta charset=\"utf-8\"><meta content=\"text/html; charset=x\">"},
        {"a \">\" inside the head tag's attribute", "<head title=\"a>b\"><title>T</title>",
         "<head title=\"a>b\"><meta charset=\"utf-8\"><title>T</title>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExportPage::ForFile(c.page), c.file) << c.name;
}

namespace {

// Whether an address of the program is written anywhere in `file`, as a link or not, in any
// case, tabs and line ends left out: as the bytes stand (a script's or a comment's text), or with
// its numeric references and those that make a colon, a tab or a line feed decoded (text and
// values). A check apart from the export's own reading.
bool AnyProgramAddress(const QByteArray& file) {
    const auto holds = [](QString text) {
        text.remove(u'\t');
        text.remove(u'\n');
        text.remove(u'\r');
        return text.contains(QStringLiteral("dvq:"), Qt::CaseInsensitive);
    };
    QString text = QString::fromUtf8(file);
    if (holds(text))
        return true;
    static const QRegularExpression numeric(QStringLiteral("&#([xX][0-9a-fA-F]+|[0-9]+);?"));
    for (QRegularExpressionMatch m = numeric.match(text); m.hasMatch(); m = numeric.match(text)) {
        const QString digits = m.captured(1);
        const bool hex = digits.startsWith(u'x') || digits.startsWith(u'X');
        const uint code = hex ? digits.mid(1).toUInt(nullptr, 16) : digits.toUInt();
        text.replace(m.capturedStart(), m.capturedLength(), QChar(static_cast<char16_t>(code)));
    }
    text.replace(QStringLiteral("&colon;"), QStringLiteral(":"));
    text.replace(QStringLiteral("&Tab;"), QStringLiteral("\t"));
    text.replace(QStringLiteral("&NewLine;"), QStringLiteral("\n"));
    return holds(text);
}

// A page of `count` program links each holding an svg that its end closes, then a title.
QByteArray LinkEndsClosingSvg(int count) {
    QByteArray page;
    for (int k = 0; k < count; ++k)
        page += "<a href=\"dvq:x\"><svg></a><title>";
    return page;
}

}  // namespace

// Pages made to hide a link of the program from the export: with a link's end taken out what
// follows is read inside an svg or a math, where a title, a style or a script holds markup, or
// the tree builder keeps open what the link reader closed. Whatever the link reader makes of
// them, the file holds no address of the program at all, in a link or anywhere else.
TEST(ExportPageTest, PagesMadeToHideAProgramLinkLeaveNone) {
    const struct {
        const char* name;
        QByteArray page;
    } cases[] = {
        {"a link's end that closed an svg", LinkEndsClosingSvg(40)},
        {"inside each other",
         "<a href=dvq:1><a href=dvq:2><svg></a></a><title><a href=dvq:3>x</a></title>"},
        {"a math's", "<a href=dvq:1><math></a><style><a href=dvq:2>b</a></style>"},
        {"an svg opened in a link of a link",
         "<a href=dvq:1>a<a href='http://x'>b<svg></a></a><title><a href=dvq:2>c</a>"},
        {"a comment in svg's title",
         "<a href=dvq:1><svg></a><title><!--</title><a href=dvq:2>x</a>--><a href=dvq:3>y"},
        {"a section of text in svg",
         "<a href=dvq:1><svg></a><![CDATA[</svg><a href=dvq:2>y</a>]]><a href=dvq:3>z</a>"},
        {"upper case and references in the scheme",
         "<A HREF=\"D&#86;Q:1\"><SVG></A><TITLE><A HREF='&#100;vq&colon;2'>x</A></TITLE>"
         "<a href=\"&#x64;&Tab;vq:3\">y</a>"},
        {"a \"<\" before a tag taken out", "<a href=dvq:1><svg><</a><title><a href=dvq:2>y"},
        {"a link closed at once in svg",
         "<a href=http://x><svg><a href=dvq:1/></a><title><a href=dvq:2>y</a></title>"},
        {"svg's desc", "<svg><desc><a href=dvq:1><svg></a><title><a href=dvq:2>x</a>"},
        {"a font with a look", "<a href=dvq:1><svg></a><font color=red><title><a href=dvq:2>"},
        {"unclosed tags and a cut address",
         "<a href=dvq:1><svg><g><desc></a><title><a href=dvq:2>x<a href=\"dvq:3"},
        {"the first svg after links",
         "<a href=dvq:0>z</a><b><a href=dvq:1><svg></a></b><title><a href=dvq:2>y</a>"},
        {"math's text and annotation",
         "<math><mi><a href=dvq:1><svg></a><title><a href=dvq:2></title></mi>"
         "<annotation-xml encoding=\"text/html\"><a href=dvq:3><svg></a><xmp><a href=dvq:4>"},
        {"svg's plaintext and script",
         "<a href=dvq:1><svg></a><script><a href=dvq:2>x</a></script><plaintext><a href=dvq:3>"},
        // Outside a table the tree builder ignores a table's parts, and the head is closed:
        // their end tags leave the svg or the math open.
        {"a caption outside a table", "<caption><svg></caption><textarea><a href=dvq:1>x</a>"},
        {"a row after the table's end", "<table></table><tr><math></tr><xmp><a href=dvq:1>x</a>"},
        {"cells and bodies of no table",
         "<td><svg></td><style><a href=dvq:1>x</a></style><tbody><svg></tbody><title>"
         "<a href=dvq:2>y</a>"},
        {"the head's end", "<head><svg></head><textarea><a href=dvq:1>x</a>"},
        // A link's start closes the link open just before it: a link's end after it finds none.
        {"a link's start closing the link before it",
         "<a><a></a><math></a><title><a href=dvq:1>x</a><A><a></A><svg></a><noembed>"
         "<a href=dvq:2>y</a>"},
        {"with elements open above it", "<a><n><a></a><math></a><noembed><a href=dvq:1>x</a>"},
        {"with a formatting element above it, opened again",
         "<A><i><a></A><svg></a><noembed><a href=dvq:1>x</a>"},
        // An end tag of a name with no rule of its own stops at a special element.
        {"an end tag stopped by an address",
         "<mtext><address><svg></mtext><noframes><a href=dvq:1>x</a><span><div><math></span>"
         "<style><a href=dvq:2>y</a>"},
        {"a form's end takes the form alone out", "<form><math></form><style><a href=dvq:1>x</a>"},
        {"a page's tag after a link, whose end closes the svg",
         "<a><html><svg></a><![CDATA[><a href=dvq:1>x</a>"},
        {"a cell's end inside a table still closes the svg",
         "<table><td><a href=dvq:1><svg></td><style><a href=dvq:2>x</a></style>"},
        // The tree builder keeps open what the link reader closes: at a formatting element's end
        // its adoption steps leave a special element opened after it open, and a link's start
        // inside a link with a paragraph between closes neither.
        {"a formatting element's end with a special element opened after it",
         "<span><b><p></b><svg></span><style><hr><a href=dvq:x>t"},
        {"a link's end with a special element opened after it",
         "<x><a><p></a><svg></x><title><hr><a href=dvq:x>"},
        {"a link's start inside a link with a paragraph between",
         "<a href=dvq:1><p><a href=dvq:2>t</a></p></a>"},
        // A viewer with scripting off reads a noscript's content as markup.
        {"a link inside noscript", "<noscript><a href=dvq:x>t</a></noscript>"},
        {"elements left open deep in svg",
         "<svg>" + QByteArray(2000, 'x').replace("x", "<g>") + "<a href=dvq:1><svg></a>" +
             QByteArray(500, 'x').replace("x", "</q>") + "<title><a href=dvq:2>y</a>"},
    };
    for (const auto& c : cases) {
        const QByteArray file = ExportPage::ForFile(c.page);
        EXPECT_FALSE(AnyProgramAddress(file)) << c.name << ": " << file.constData();
    }
}

// What a browser could still read as an address of the program gets a U+2060 before its colon,
// wherever it stands and however it is written; text that only looks like one stays as it is.
TEST(ExportPageTest, AnAddressOfTheProgramLeftInThePageIsBrokenBeforeItsColon) {
    const QByteArray meta = "<meta charset=\"utf-8\">";
    const struct {
        const char* name;
        QByteArray page;
        QByteArray file;  // after the declaration
    } cases[] = {
        {"in text, in any case", "<p>dvq:1 DvQ:2</p>", "<p>dvq\u2060:1 DvQ\u2060:2</p>"},
        {"in values of other elements",
         "<form action=\"DVQ:LINK=3\"><img src=dvq:i srcset='x 1x, dvq:y 2x'></form>",
         "<form action=\"DVQ\u2060:LINK=3\"><img src=dvq\u2060:i srcset='x 1x, dvq\u2060:y 2x'>"
         "</form>"},
        {"in a comment and a script", "<!-- dvq: --><script>s='dvq:x'</script>",
         "<!-- dvq\u2060: --><script>s='dvq\u2060:x'</script>"},
        {"the colon a reference", "<p title=\"dvq&colon;x\">dvq&#58;y dvq&#x3A z</p>",
         "<p title=\"dvq\u2060&colon;x\">dvq\u2060&#58;y dvq\u2060&#x3A z</p>"},
        {"letters as references, leading zeros, no \";\"",
         "<p title=\"&#0000100;&#x56&#000113:x\">&#X64;vq:y</p>",
         "<p title=\"&#0000100;&#x56&#000113\u2060:x\">&#X64;vq\u2060:y</p>"},
        {"tabs and line ends inside", "<p title=\"d&Tab;v&NewLine;q&#13;&#9;:x\">d\tv\nq\r:y</p>",
         "<p title=\"d&Tab;v&NewLine;q&#13;&#9;\u2060:x\">d\tv\nq\r\u2060:y</p>"},
        {"a reference's digits read as written", "<script>s='&#xdvq:x'</script>",
         "<script>s='&#xdvq\u2060:x'</script>"},
        {"after a link taken out", "<a href=dvq:1>dvq:2</a>", "dvq\u2060:2"},
        {"none", "<p>dvq dv:q d&amp;vq: d&colonvq: dvq;: &#100;&#0;vq: &Colon;</p>",
         "<p>dvq dv:q d&amp;vq: d&colonvq: dvq;: &#100;&#0;vq: &Colon;</p>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExportPage::ForFile(c.page), meta + c.file) << c.name;
    // A reference is read to its last digit, however many zeros lead: the costliest pages for the
    // breaking's reading (the benchmark times them) come out whole.
    const QByteArray zeros(65536, '0');
    EXPECT_EQ(ExportPage::ForFile("<p>d&#" + zeros + "118;q:x</p>"),
              meta + "<p>d&#" + zeros + "118;q\u2060:x</p>");
    const QByteArray prefixes =
        QByteArray("d&#0000").repeated(9400) + QByteArray("&#x").repeated(22000);
    EXPECT_EQ(ExportPage::ForFile("<p>" + prefixes), meta + "<p>" + prefixes);
    // The characters written before a declaration may have put it past the bytes a browser reads
    // for one: one goes first.
    const QByteArray runs = QByteArray(250, 'x').replace("x", "dvq:");
    const QByteArray late = "<!--" + runs + "--><meta charset=\"windows-1252\">";
    const QByteArray file = ExportPage::ForFile(late);
    EXPECT_TRUE(MetaCharset::ReadsAsUtf8(file)) << file.left(80).constData();
    EXPECT_EQ(file, meta + "<!--" + QByteArray(250, 'x').replace("x", "dvq\u2060:") +
                        "--><meta charset=\"utf-8\">");
}

// The page that once took as many readings as it has links: one reading, whatever its length.
TEST(ExportPageTest, ThousandsOfLinkEndsClosingSvgAreTakenOutInOneReading) {
    const int count = 16000;
    QByteArray written = "<meta charset=\"utf-8\">";
    for (int k = 0; k < count; ++k)
        written += "<svg><title>";
    EXPECT_EQ(ExportPage::ForFile(LinkEndsClosingSvg(count)), written);
}

// A tag that names a charset more than once is written with one name, UTF-8, and a tag that
// names one keeps no attribute twice: the page engine reads such a tag by its later attributes,
// where a browser's prescan takes the first.
TEST(ExportPageTest, ATagNamingItsCharsetTwiceIsWrittenWithOneName) {
    const struct {
        const char* name;
        QByteArray tag;
        QByteArray written;
    } cases[] = {
        {"two charsets", "<meta charset=\"windows-1252\" charset=\"iso-8859-2\">",
         "<meta charset=\"utf-8\" >"},
        {"in capitals", "<META CHARSET=\"windows-1252\" charset=\"iso-8859-2\">",
         "<META CHARSET=\"utf-8\" >"},
        {"three, without quotes", "<meta charset=windows-1252 charset=iso-8859-2 charset='koi8-r'>",
         "<meta charset=utf-8  >"},
        {"two content types",
         "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1252\" "
         "content=\"text/html; charset=iso-8859-2\">",
         "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\" >"},
        {"a content type, then a charset",
         "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1252\" "
         "charset=\"iso-8859-2\">",
         "<meta http-equiv=\"Content-Type\"  charset=\"utf-8\">"},
        {"a charset, then a content type",
         "<meta charset=\"windows-1252\" http-equiv=\"Content-Type\" "
         "content=\"text/html; charset=iso-8859-2\">",
         "<meta charset=\"utf-8\" http-equiv=\"Content-Type\" >"},
        {"a content type without a charset stays",
         "<meta http-equiv=\"Content-Type\" content=\"text/html\" charset=\"iso-8859-2\" "
         "content=\"text/html; charset=koi8-r\">",
         "<meta http-equiv=\"Content-Type\" content=\"text/html\" charset=\"utf-8\" >"},
        {"a bare charset after one", "<meta charset=\"iso-8859-2\" charset>",
         "<meta charset=\"utf-8\" >"},
        {"a later content type without a charset",
         "<meta content=\"text/html; charset=windows-1252\" http-equiv=\"Content-Type\" "
         "content=\"text/html\">",
         "<meta content=\"text/html; charset=utf-8\" http-equiv=\"Content-Type\" >"},
        // The prescan reads no content type here, the engine reads one: it is read by neither.
        {"the content type's http-equiv second",
         "<meta http-equiv=\"x\" http-equiv=\"Content-Type\" "
         "content=\"text/html; charset=iso-8859-2\">",
         "<meta charset=\"utf-8\"><meta http-equiv=\"x\"  "
         "content=\"text/html; charset=iso-8859-2\">"},
    };
    for (const auto& c : cases) {
        const QByteArray page = "<html><head>" + c.tag + "</head><body>Citt\xE0</body></html>";
        EXPECT_EQ(ExportPage::ForFile(page),
                  "<html><head>" + c.written + "</head><body>Citt\xC3\xA0</body></html>")
            << c.name;
    }
}

// A browser looks for the declaration in the first 1024 bytes: one further on is rewritten, and
// one goes into the head where the browser reads it.
TEST(ExportPageTest, ADeclarationPastTheFirstBytesGetsOneBeforeThem) {
    const QByteArray title(1100, 'a');
    const QByteArray page = "<!DOCTYPE html><html><head><title>" + title +
                            "</title><meta charset=\"windows-1252\"></head></html>";
    EXPECT_EQ(ExportPage::ForFile(page),
              "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + title +
                  "</title><meta charset=\"utf-8\"></head></html>");
    // No head or html start within reach: after the doctype, which must stay first.
    const QByteArray comment = "<!--" + title + "-->";
    EXPECT_EQ(ExportPage::ForFile("<!DOCTYPE html>" + comment + "<html><head></head></html>"),
              "<!DOCTYPE html><meta charset=\"utf-8\">" + comment + "<html><head></head></html>");
}

// A meta tag that the first bytes cut declares nothing to a browser, though its first attributes
// name a charset: a later one of its attributes may name another. The export declares one before.
TEST(ExportPageTest, AMetaTagCutByTheFirstBytesGetsADeclarationBeforeIt) {
    const QByteArray filler(1100, 'a');
    const QByteArray page =
        "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1252\" title=\"" +
        filler + "\" charset=\"iso-8859-1\"><p>x</p>";
    const QByteArray file = ExportPage::ForFile(page);
    EXPECT_TRUE(MetaCharset::ReadsAsUtf8(file)) << file.left(80).constData();
    EXPECT_TRUE(file.startsWith("<meta charset=\"utf-8\">")) << file.left(80).constData();
    EXPECT_TRUE(file.contains("charset=\"utf-8\"><p>x</p>")) << "the tag's own declaration";
}

// A meta tag whose attributes named twice come out is read anew by the prescan: here the
// valueless "b" takes the quote after the "x" taken out as its value, which runs on over the
// tag's declaration to a later one. The file still declares UTF-8 first.
TEST(ExportPageTest, ATagReadAnewWithoutItsRepeatedAttributesStillDeclaresUtf8First) {
    const QByteArray file = ExportPage::ForFile(
        "<head><meta x=1 b x=2 =\"Q charset=windows-1252>Q\" charset=koi8-r></head>");
    const MetaCharset::Scan first = MetaCharset::Prescan(file, MetaCharset::kPrescanBytes);
    ASSERT_FALSE(first.declarations.empty()) << file.constData();
    EXPECT_EQ(first.declarations.front().value, QByteArray("utf-8")) << file.constData();
}

TEST(ExportPageTest, AnExportedFileGetsTheUsualPermissions) {
    QTemporaryDir dir;
    const QString page = dir.filePath(QStringLiteral("pagina.htm"));
    const QString path = dir.filePath(QStringLiteral("titoli.htm"));
    ASSERT_TRUE(TestFiles::WriteAll(page, "<html><body>x</body></html>"));
    ASSERT_EQ(::chmod(QFile::encodeName(page).constData(), 0600), 0);
    // A link planted at the export's name is replaced: what it leads to keeps its text and mode.
    const QString elsewhere = dir.filePath(QStringLiteral("altrove.txt"));
    ASSERT_TRUE(TestFiles::WriteAll(elsewhere, "altrui"));
    ASSERT_EQ(::chmod(QFile::encodeName(elsewhere).constData(), 0600), 0);
    ASSERT_EQ(
        ::symlink(QFile::encodeName(elsewhere).constData(), QFile::encodeName(path).constData()),
        0);
    const mode_t old = ::umask(002);
    const qint32 mode = ExportPage::UsualMode();
    const bool failed = KXCliMod::HTMLMerge(page + QChar(0), path, true, {}, mode);
    ::umask(old);
    ASSERT_FALSE(failed);
    EXPECT_EQ(mode, 0664);
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0664u);
    ASSERT_EQ(::stat(QFile::encodeName(elsewhere).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(TestFiles::ReadAll(elsewhere), QByteArray("altrui"));
}
