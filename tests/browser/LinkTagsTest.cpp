// The link reader told which tags its caller takes out: it reads on as a page's parser reads the
// page written without them, so that one reading finds every link of that page.
#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <functional>
#include <random>
#include <vector>

#include "platform/browser/LinkTags.h"

namespace {

// A tag found, where it stands in the page read, with its address as written.
struct Found {
    // Offsets in characters, the end being one past the tag's last. ReadDropping moves them to the
    // written page before storing them, so they can be compared with those of a fresh reading.
    qsizetype start = 0;
    qsizetype end = 0;
    bool closing = false;
    bool complete = true;
    QString href;
    // Compares all five fields, so a tag found with the right address but one character off still
    // counts as a difference.
    bool operator==(const Found&) const = default;
};

// Used in failure messages only. A link "<a href=dvq:1>" at the start of a page reads "0-14
// dvq:1"; an end tag has a "/" before its start.
QString Describe(const std::vector<Found>& tags) {
    QStringList parts;
    for (const Found& tag : tags)
        parts << QStringLiteral("%1%2-%3%4 %5")
                     .arg(tag.closing ? QStringLiteral("/") : QString())
                     .arg(tag.start)
                     .arg(tag.end)
                     .arg(tag.complete ? QString() : QStringLiteral(" cut"))
                     .arg(tag.href);
    return parts.join(u", ");
}

// Which of the tags found to take out, by their order and what they are.
using Choice = std::function<bool(size_t order, const LinkTags::Tag& tag, const QString& href)>;

// Reads `page` taking out the tags `take` names: the tags kept, placed where they stand in the
// page written without the others (a "<" just before a tag taken out written "&lt;"), and that
// page.
std::vector<Found> ReadDropping(const QString& page, const Choice& take, QString& written) {
    std::vector<Found> kept;
    written.clear();
    // How far `page` has been dealt with: what stands before this offset is either in `written`
    // already or was taken out.
    qsizetype copied = 0;
    LinkTags::Reader reader(page);
    size_t order = 0;
    // `order` counts the tags taken out as well as those kept, so a choice made by order depends
    // on the reader's whole sequence.
    for (LinkTags::Tag tag; reader.Next(tag); ++order) {
        const QString href =
            tag.hrefStart < 0 ? QString() : page.mid(tag.hrefStart, tag.hrefEnd - tag.hrefStart);
        if (!take(order, tag, href)) {
            // The text from `copied` to this tag goes over unchanged, so the distance between the
            // two pages is already known here. With a 14-character tag dropped from the start,
            // `written` is empty and `copied` is 14: the shift is -14, and a tag at 20 is stored
            // at 6.
            const qsizetype shift = written.size() - copied;
            kept.push_back({tag.start + shift, tag.end + shift, tag.closing, tag.complete, href});
            continue;
        }
        // Must come before the next call to Next: the reader has to know this tag is gone before
        // it reads what follows.
        reader.Drop();
        // A "<" left bare would join the text after the dropped tag: "<</a>b>" would become "<b>",
        // a tag the page did not have. The first test keeps the index from going below zero, and
        // skips a "<" that belongs to a tag already dropped.
        if (tag.start > copied && page[tag.start - 1] == u'<')
            written += page.mid(copied, tag.start - 1 - copied) + QStringLiteral("&lt;");
        else
            written += page.mid(copied, tag.start - copied);
        copied = tag.end;
    }
    // The rest after the last tag taken out; when none was, this is the whole page and `written`
    // equals it.
    written += page.mid(copied);
    return kept;
}

// Keeps every tag, so Drop is not called and the positions are those of the page as given. This
// plain reading is what the other is measured against.
std::vector<Found> Read(const QString& page) {
    QString same;
    return ReadDropping(
        page, [](size_t, const LinkTags::Tag&, const QString&) { return false; }, same);
}

// Every way of choosing checked on `page`: the tags kept are those a fresh reading of the page
// written finds.
void ExpectDroppingReadsTheWrittenPage(const QString& page, const QString& name) {
    const struct {
        const char* name;
        Choice take;
    } choices[] = {
        {"the program's links and the ends after them",
         [](size_t, const LinkTags::Tag& tag, const QString& href) {
             // Takes every end tag the reader finds, even one that closes a link being kept, so
             // the choice also leaves links open.
             return tag.closing || LinkTags::ToProgram(href);
         }},
        {"every link", [](size_t, const LinkTags::Tag&, const QString&) { return true; }},
        {"the starts only",
         [](size_t, const LinkTags::Tag& tag, const QString&) { return !tag.closing; }},
        {"the ends only",
         [](size_t, const LinkTags::Tag& tag, const QString&) { return tag.closing; }},
        {"every other",
         [](size_t order, const LinkTags::Tag&, const QString&) { return order % 2 == 0; }}};
    // Each choice starts again from the same page with a new reader. The check is an EXPECT, so
    // one choice that fails does not hide the others.
    for (const auto& choice : choices) {
        QString written;
        const std::vector<Found> kept = ReadDropping(page, choice.take, written);
        const std::vector<Found> again = Read(written);
        EXPECT_EQ(kept, again) << qPrintable(name) << ", " << choice.name << ": "
                               << qPrintable(page) << "\nwritten: " << qPrintable(written)
                               << "\nkept: " << qPrintable(Describe(kept))
                               << "\nread again: " << qPrintable(Describe(again));
    }
}

}  // namespace

// In the first page, "</a>" closes the outer link and the svg inside it, so the title after it is
// HTML's and holds only text. With the end tag gone the svg stays open, its title holds markup,
// and the second link becomes a tag to be found. Most pages here vary that change.
TEST(LinkTagsTest, ATagTakenOutIsReadOnAsThePageWithoutIt) {
    const struct {
        const char* name;
        const char16_t* page;
    } cases[] = {
        {"a link's end that closed an svg",
         u"<a href=\"dvq:1\">a<svg></a><title><a href=\"dvq:2\">b</a></title>"},
        {"many of them",
         u"<a href=dvq:x><svg></a><title><a href=dvq:x><svg></a><title>"
         u"<a href=dvq:x><svg></a><title><a href=dvq:x><svg></a><title>"},
        {"a math's", u"<a href=dvq:1><math></a><style><a href=dvq:2>b</a></style>"},
        {"links inside each other",
         u"<a href=dvq:1><a href=dvq:2><svg></a></a><title><a href=dvq:3>x</a></title>"},
        {"a comment in svg's title",
         u"<a href=dvq:1><svg></a><title><!--</title><a href=dvq:2>x</a>--><a href=dvq:3>"},
        {"a section of text in svg",
         u"<a href=dvq:1><svg></a><![CDATA[</svg><a href=dvq:2>y</a>]]><a href=dvq:3>z</a>"},
        {"upper case and references",
         u"<A HREF=\"D&#86;Q:1\"><SVG></A><TITLE><A HREF='&#100;vq&colon;2'>x</A></TITLE>"},
        {"a \"<\" before a tag taken out", u"<a href=dvq:1><svg><</a><title><a href=dvq:2>y"},
        {"a link closed at once in svg",
         u"<a href=http://x><svg><a href=dvq:1/></a><title><a href=dvq:2>y</a></title>"},
        {"a link in svg's desc", u"<svg><desc><a href=dvq:1><svg></a><title><a href=dvq:2>x"},
        {"a font with a look", u"<a href=dvq:1><svg></a><font color=red><title><a href=dvq:2>"},
        {"a link cut by the page's end", u"<a href=dvq:1><svg><g></a><a href=\"dvq:2"},
        {"the first svg after links",
         u"<a href=dvq:0>z</a><b><a href=dvq:1><svg></a></b><title><a href=dvq:2>y</a>"},
        {"an end tag of the page's own past svg",
         u"<a href=dvq:1><div><svg></a></div><title><a href=dvq:2>b</a></title>"},
        {"math's text and annotation",
         u"<math><mi><a href=dvq:1><svg></a><title><a href=dvq:2></title></mi>"
         u"<annotation-xml encoding=\"text/html\"><a href=dvq:3><svg></a><xmp><a href=dvq:4>"},
        {"svg's plaintext", u"<a href=dvq:1><svg></a><plaintext><a href=dvq:2>x</a>"},
        {"a script in svg", u"<a href=dvq:1><svg></a><script><a href=dvq:2>x</a></script>"},
    };
    for (const auto& c : cases)
        ExpectDroppingReadsTheWrittenPage(QString::fromUtf16(c.page), QString::fromUtf8(c.name));
}

// Pages drawn from the pieces that change how what follows is read, many times over.
TEST(LinkTagsTest, PagesOfDrawnPiecesAreReadOnAsWithoutTheTagsTakenOut) {
    // The pieces are left unbalanced on purpose: textarea and plaintext have no end among them,
    // and the lone "<", ">" and quote can break or join their neighbours. A piece added or moved
    // changes the pages drawn.
    const QStringList pieces = {
        QStringLiteral("<a href=dvq:1>"),
        QStringLiteral("<A HREF='DVQ:2'>"),
        QStringLiteral("<a href=http://x>"),
        QStringLiteral("<a href=dvq:3/>"),
        QStringLiteral("</a>"),
        QStringLiteral("</A >"),
        QStringLiteral("<svg>"),
        QStringLiteral("</svg>"),
        QStringLiteral("<math>"),
        QStringLiteral("</math>"),
        QStringLiteral("<title>"),
        QStringLiteral("</title>"),
        QStringLiteral("<style>"),
        QStringLiteral("</style>"),
        QStringLiteral("<script>"),
        QStringLiteral("</script>"),
        QStringLiteral("<textarea>"),
        QStringLiteral("<plaintext>"),
        QStringLiteral("<desc>"),
        QStringLiteral("</desc>"),
        QStringLiteral("<foreignObject>"),
        QStringLiteral("<mi>"),
        QStringLiteral("</mi>"),
        QStringLiteral("<annotation-xml encoding=text/html>"),
        QStringLiteral("</annotation-xml>"),
        QStringLiteral("<g>"),
        QStringLiteral("</g>"),
        QStringLiteral("<div>"),
        QStringLiteral("</div>"),
        QStringLiteral("<b>"),
        QStringLiteral("</b>"),
        QStringLiteral("</p>"),
        QStringLiteral("<table>"),
        QStringLiteral("</table>"),
        QStringLiteral("<caption>"),
        QStringLiteral("</caption>"),
        QStringLiteral("<tr>"),
        QStringLiteral("</tr>"),
        QStringLiteral("<head>"),
        QStringLiteral("</head>"),
        QStringLiteral("<font color=red>"),
        QStringLiteral("<![CDATA["),
        QStringLiteral("]]>"),
        QStringLiteral("<!--"),
        QStringLiteral("-->"),
        QStringLiteral("<"),
        QStringLiteral(">"),
        QStringLiteral("x"),
        QStringLiteral("\""),
    };
    // A fixed seed makes the pages the same at each run with the same standard library, so the
    // number in a failure's message finds its page again.
    std::mt19937 draw(20261218);
    // Both bounds are included, hence the size less one.
    std::uniform_int_distribution<size_t> piece(0, static_cast<size_t>(pieces.size()) - 1);
    std::uniform_int_distribution<int> length(1, 40);
    // Each page goes through the five choices, and each choice reads twice: 3000 pages make 30000
    // readings.
    for (int k = 0; k < 3000; ++k) {
        QString page;
        // The length is drawn once, when the loop starts; the pieces are then drawn from the same
        // generator, so the order of draws is part of what makes a page repeatable.
        for (int n = length(draw); n > 0; --n)
            page += pieces[static_cast<qsizetype>(piece(draw))];
        ExpectDroppingReadsTheWrittenPage(page, QStringLiteral("drawn page %1").arg(k));
        // Stops at the first page that fails, after all its choices have been reported, rather
        // than filling the log with thousands of similar ones.
        if (HasFailure())
            return;
    }
}
