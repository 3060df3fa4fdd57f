#include "platform/browser/LinkTags.h"

#include <QHashFunctions>
#include <QLatin1StringView>
#include <QtEndian>
#include <algorithm>
#include <array>
#include <string_view>

#include "platform/browser/PageClipboard.h"

namespace LinkTags {

namespace {

// The tokenizer's blanks (a carriage return reaches it as a line feed), by a bit each.
constexpr quint64 kTagBlanks =
    1ULL << ' ' | 1ULL << '\t' | 1ULL << '\n' | 1ULL << '\f' | 1ULL << '\r';
// What ends a tag's name: a blank, "/" or ">".
constexpr quint64 kNameEnds = kTagBlanks | 1ULL << '/' | 1ULL << '>';

bool IsTagBlank(QChar c) {
    const char16_t u = c.unicode();
    return u < 64 && ((kTagBlanks >> u) & 1) != 0;
}

bool IsNameEnd(QChar c) {
    const char16_t u = c.unicode();
    return u < 64 && ((kNameEnds >> u) & 1) != 0;
}

bool IsLatinLetter(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z');
}

char16_t FoldLatin(char16_t u) {
    return u >= u'A' && u <= u'Z' ? static_cast<char16_t>(u + 32) : u;
}

// A name's character as the tokenizer hands it on: lower case, a NUL made U+FFFD.
char16_t NameChar(QChar c) {
    return c == QChar(0) ? u'\uFFFD' : FoldLatin(c.unicode());
}

// A name of up to eight ASCII characters (none of them NUL) is its own key: a byte a character,
// in lower case as the tokenizer hands them on. Any other is keyed by a hash, the top bit set
// (no ASCII character has it), and compared in place.
constexpr qsizetype kKeyedNameSize = 8;
constexpr quint64 kHashedName = 1ULL << 63;
constexpr quint64 kEveryByte = 0x0101010101010101ULL;

// `key`'s ASCII upper case letters in lower case, eight at a time: a byte's top bit tells whether
// it is at least "A", and whether it is past "Z" (no byte carries into the next).
quint64 LowerCaseKey(quint64 key) {
    const quint64 fromA = key + kEveryByte * (0x80 - 'A');
    const quint64 pastZ = key + kEveryByte * (0x80 - 'Z' - 1);
    return key | ((fromA & ~pastZ & kEveryByte * 0x80) >> 2);
}
constexpr quint64 kNameHashPrime = 0x100000001b3ULL;
// The key of "font", and the size of "annotation-xml", whose key is a hash.
constexpr quint64 kFontKey = quint64{'f'} << 24 | quint64{'o'} << 16 | quint64{'n'} << 8 | 't';
constexpr qsizetype kAnnotationXmlSize = 14;

// A number that differs from one process to the next (names come from outside): the start of a
// long name's hash, and the multiplier that places a key in the table of names.
quint64 ProcessSeed() {
    static const quint64 seed =
        0x9e3779b97f4a7c15ULL ^ static_cast<quint64>(QHashSeed::globalSeed());
    return seed;
}

// Whether `lower` (ASCII lower case) stands at `at` in `page`, in any case.
bool WordAt(QStringView page, qsizetype at, QLatin1StringView lower) {
    if (at < 0 || at + lower.size() > page.size())
        return false;
    for (qsizetype k = 0; k < lower.size(); ++k) {
        if (FoldLatin(page[at + k].unicode()) != static_cast<char16_t>(lower[k].unicode()))
            return false;
    }
    return true;
}

// Whether `page[from, to)` is `lower` in any case.
bool NameIs(QStringView page, qsizetype from, qsizetype to, QLatin1StringView lower) {
    return to - from == lower.size() && WordAt(page, from, lower);
}

// Whether `page[from, to)` is "href" in any case: its four characters looked at together, each
// made lower case by its 0x20 bit, which only an ASCII letter's two cases differ by and share
// the rest.
bool IsHrefName(QStringView page, qsizetype from, qsizetype to) {
    constexpr quint64 kHref =
        quint64{u'h'} | quint64{u'r'} << 16 | quint64{u'e'} << 32 | quint64{u'f'} << 48;
    return to - from == 4 &&
           (qFromLittleEndian<quint64>(page.utf16() + from) | 0x0020002000200020ULL) == kHref;
}

// Whether the end tag "</name" of an element whose content is text starts at `at`: the name
// ends there, at a blank, "/" or ">".
bool TextEndAt(QStringView page, qsizetype at, QLatin1StringView name) {
    const qsizetype after = at + 2 + name.size();
    return after < page.size() && page[at] == u'<' && page[at + 1] == u'/' &&
           WordAt(page, at + 2, name) &&
           (IsTagBlank(page[after]) || page[after] == u'/' || page[after] == u'>');
}

// How the content of an element is read.
enum class Content { Text, Script, Rest };

struct TextElement {
    QLatin1StringView name;
    Content content;
};

// The elements whose content the tokenizer reads as text up to their end tag (as a browser with
// scripts on reads them), the script's with its escapes, and the one whose content runs on to the
// page's end.
constexpr std::array<TextElement, 10> kTextElements = {{
    {QLatin1StringView("script"), Content::Script},
    {QLatin1StringView("style"), Content::Text},
    {QLatin1StringView("title"), Content::Text},
    {QLatin1StringView("textarea"), Content::Text},
    {QLatin1StringView("xmp"), Content::Text},
    {QLatin1StringView("iframe"), Content::Text},
    {QLatin1StringView("noembed"), Content::Text},
    {QLatin1StringView("noframes"), Content::Text},
    {QLatin1StringView("noscript"), Content::Text},
    {QLatin1StringView("plaintext"), Content::Rest},
}};

// Past a comment whose "<!--" ends just before `at`: "-->" and "--!>" end it, "<!-->" and
// "<!--->" at once.
qsizetype CommentEnd(QStringView page, qsizetype at) {
    const qsizetype n = page.size();
    if (at < n && page[at] == u'>')
        return at + 1;
    if (at + 1 < n && page[at] == u'-' && page[at + 1] == u'>')
        return at + 2;
    for (;;) {
        const qsizetype dashes = page.indexOf(u"--", at);
        if (dashes < 0)
            return n;
        if (dashes + 2 < n && page[dashes + 2] == u'>')
            return dashes + 3;
        if (dashes + 3 < n && page[dashes + 2] == u'!' && page[dashes + 3] == u'>')
            return dashes + 4;
        at = dashes + 1;
    }
}

// Past the next ">" at or after `at`: the end of a markup declaration, a processing instruction
// or a bad end tag, which are all comments to a browser.
qsizetype BogusEnd(QStringView page, qsizetype at) {
    const qsizetype close = page.indexOf(u'>', at);
    return close < 0 ? page.size() : close + 1;
}

// Where the end tag of the text element `name` starts, its content starting at `at`; the page's
// length when it has none.
qsizetype TextEnd(QStringView page, qsizetype at, QLatin1StringView name) {
    for (qsizetype close = page.indexOf(u"</", at); close >= 0;
         close = page.indexOf(u"</", close + 1)) {
        if (TextEndAt(page, close, name))
            return close;
    }
    return page.size();
}

// The letters that follow `at`, up to where they end.
qsizetype LettersEnd(QStringView page, qsizetype at) {
    while (at < page.size() && IsLatinLetter(page[at]))
        ++at;
    return at;
}

// Whether the letters `page[from, to)` spell "script" and a blank, "/" or ">" follows them: the
// tokenizer's test for a script tag written inside a script's escaped text.
bool ScriptWordAt(QStringView page, qsizetype from, qsizetype to) {
    return to < page.size() && NameIs(page, from, to, QLatin1StringView("script")) &&
           (IsTagBlank(page[to]) || page[to] == u'/' || page[to] == u'>');
}

// Where the end tag of a script whose content starts at `at` starts (the page's length when it
// has none). A script's text may hold "<!--": from there up to "-->" a "<script" opens a part in
// which "</script>" closes that part, not the script.
qsizetype ScriptEnd(QStringView page, qsizetype at) {
    const QLatin1StringView script("script");
    const qsizetype n = page.size();
    enum class Part { Plain, Escaped, DoubleEscaped } part = Part::Plain;
    int dashes = 0;
    while (at < n) {
        if (part == Part::Plain) {
            at = page.indexOf(u'<', at);
            if (at < 0)
                return n;
            if (TextEndAt(page, at, script))
                return at;
            if (WordAt(page, at + 1, QLatin1StringView("!--"))) {
                part = Part::Escaped;
                dashes = 2;
                at += 4;
            } else {
                ++at;
            }
            continue;
        }
        const QChar c = page[at];
        if (c == u'-') {
            ++dashes;
            ++at;
            continue;
        }
        if (c == u'>' && dashes >= 2) {
            part = Part::Plain;
            dashes = 0;
            ++at;
            continue;
        }
        dashes = 0;
        if (c != u'<') {
            ++at;
            continue;
        }
        if (part == Part::Escaped) {
            if (TextEndAt(page, at, script))
                return at;
            const qsizetype word = LettersEnd(page, at + 1);
            if (ScriptWordAt(page, at + 1, word))
                part = Part::DoubleEscaped;
            at = word > at + 1 ? word : at + 1;
        } else if (at + 1 < n && page[at + 1] == u'/') {
            const qsizetype word = LettersEnd(page, at + 2);
            if (ScriptWordAt(page, at + 2, word))
                part = Part::Escaped;
            at = word;
        } else {
            ++at;
        }
    }
    return n;
}

// Reads the tag whose name starts at `at` as the tokenizer does: its end (just past its ">"),
// or -1 when the page ends inside it. `nameEnd` gets where its name ends, `tag` the value of its
// first "href", `start` what the tree builder learns of a start tag (while the elements open are
// not followed, whether it closes itself alone).
template <bool Track>
qsizetype ReadTag(QStringView page, qsizetype at, qsizetype& nameEnd, Tag& tag,
                  Reader::StartTag& start) {
    const qsizetype n = page.size();
    const qsizetype named = at;
    if constexpr (Track) {
        quint64 key = 0;
        // A character past ASCII sets a bit from 0x80 up, and so does a NUL less one.
        char16_t bits = 0;
        for (; at < n && !IsNameEnd(page[at]); ++at) {
            const char16_t c = page[at].unicode();
            bits |= c | static_cast<char16_t>(c - 1);
            key = key << 8 | c;
        }
        start.nameKey = bits < 0x80 && at - named <= kKeyedNameSize ? LowerCaseKey(key) : 0;
    } else {
        while (at < n && !IsNameEnd(page[at]))
            ++at;
    }
    nameEnd = at;
    // Most tags hold no attribute.
    if (at < n && page[at] == u'>')
        return at + 1;
    // Only a link's address, a font's look and an annotation's encoding tell anything: the
    // attributes of other tags are passed over without looking at their names.
    const bool link = at - named == 1 && FoldLatin(page[named].unicode()) == u'a';
    const bool font = Track && start.nameKey == kFontKey;
    const bool annotation = Track && start.nameKey == 0 && at - named == kAnnotationXmlSize;
    bool encodingSeen = false;
    // Called for every attribute: written in place, not called.
    const auto attribute = [&](qsizetype nameStart, qsizetype nameStop, qsizetype from,
                               qsizetype to) __attribute__((always_inline)) {
        if (link && tag.hrefStart < 0 && IsHrefName(page, nameStart, nameStop)) {
            tag.hrefStart = from;
            tag.hrefEnd = to;
        }
        if constexpr (!Track)
            return;
        start.fontLook = start.fontLook ||
                         (font && (NameIs(page, nameStart, nameStop, QLatin1StringView("color")) ||
                                   NameIs(page, nameStart, nameStop, QLatin1StringView("face")) ||
                                   NameIs(page, nameStart, nameStop, QLatin1StringView("size"))));
        if (annotation && !encodingSeen &&
            NameIs(page, nameStart, nameStop, QLatin1StringView("encoding"))) {
            encodingSeen = true;
            start.htmlEncoding = NameIs(page, from, to, QLatin1StringView("text/html")) ||
                                 NameIs(page, from, to, QLatin1StringView("application/xhtml+xml"));
        }
    };
    for (;;) {
        const qsizetype between = at;
        while (at < n && (IsTagBlank(page[at]) || page[at] == u'/'))
            ++at;
        if (at >= n)
            return -1;
        if (page[at] == u'>') {
            // A "/" just before the ">", between attributes (not ending a value written without
            // quotes), closes the element at once.
            start.selfClosing = at > between && page[at - 1] == u'/';
            return at + 1;
        }
        // An attribute's name: its first character whatever it is, "=" too.
        const qsizetype nameStart = at++;
        while (at < n && !IsNameEnd(page[at]) && page[at] != u'=')
            ++at;
        const qsizetype nameStop = at;
        while (at < n && IsTagBlank(page[at]))
            ++at;
        if (at >= n || page[at] != u'=') {
            attribute(nameStart, nameStop, at, at);
            continue;
        }
        ++at;
        while (at < n && IsTagBlank(page[at]))
            ++at;
        if (at >= n)
            return -1;
        const QChar quote = page[at];
        if (quote == u'"' || quote == u'\'') {
            // Values are short: a plain loop beats a library search here.
            qsizetype close = at + 1;
            while (close < n && page[close] != quote)
                ++close;
            attribute(nameStart, nameStop, at + 1, close);
            if (close >= n)
                return -1;
            at = close + 1;
        } else {
            const qsizetype valueStart = at;
            while (at < n && !IsTagBlank(page[at]) && page[at] != u'>')
                ++at;
            attribute(nameStart, nameStop, valueStart, at);
        }
    }
}

// What a name is to the tree builder: bits of `Kinds`, the text element it names (its place in
// kTextElements plus one) above them.
enum Kinds : quint32 {
    kVoid = 1u << 0,  // never open: it holds nothing
    kHtmlBoundary =
        1u << 1,          // of the page's own, an end tag does not look for its element below it
    kBreakOut = 1u << 2,  // of the page's own, it ends svg and math where it stands
    kSvgHtmlPoint = 1u << 3,    // in svg, its content is the page's own markup
    kMathTextPoint = 1u << 4,   // in math, tags in it are the page's own
    kSvgName = 1u << 5,         // svg
    kMathName = 1u << 6,        // math
    kFontName = 1u << 7,        // font, which breaks out with a look of its own
    kEndsForeign = 1u << 8,     // br and p, whose end tags end svg and math too
    kStaysOpen = 1u << 9,       // body and html, open to the page's end
    kAnnotationXml = 1u << 10,  // math's annotation-xml
    kMathGlyph = 1u << 11,      // mglyph and malignmark, math's own even in a math text element
    kTablePart = 1u << 12,      // of a table: without a table open the tree builder ignores it
    kTableRoot = 1u << 13,      // table and template, which hold a table's parts
    kLinkName = 1u << 14,       // a, whose start closes a link of the page's own open innermost
    kSpecial = 1u << 15,        // of the page's own, an end tag of a name of no rule of its own
                                // does not look for its element below it
    kFormatting = 1u << 16,     // whose end tag looks for its element in scope
    kFormName = 1u << 17,       // form, whose end tag takes the form alone out, not those above it
};
constexpr int kTextShift = 24;

struct KnownName {
    std::u16string_view name;
    quint32 kinds;
};

constexpr quint32 Text(size_t element) {
    return static_cast<quint32>(element + 1) << kTextShift;
}

// The names that are something to the tree builder; any other is an element like the rest.
constexpr std::array<KnownName, 116> kKnownNames = {{
    {u"a", kLinkName | kFormatting},
    {u"address", kSpecial},
    {u"annotation-xml", kAnnotationXml},
    {u"applet", kHtmlBoundary | kSpecial},
    {u"area", kVoid},
    {u"article", kSpecial},
    {u"aside", kSpecial},
    {u"b", kBreakOut | kFormatting},
    {u"base", kVoid},
    {u"basefont", kVoid},
    {u"bgsound", kVoid},
    {u"big", kBreakOut | kFormatting},
    {u"blockquote", kBreakOut | kSpecial},
    {u"body", kBreakOut | kVoid | kStaysOpen | kSpecial},
    {u"br", kBreakOut | kVoid | kEndsForeign},
    {u"button", kSpecial},
    {u"caption", kHtmlBoundary | kTablePart | kSpecial},
    {u"center", kBreakOut | kSpecial},
    {u"code", kBreakOut | kFormatting},
    {u"col", kVoid},
    {u"colgroup", kTablePart | kSpecial},
    {u"dd", kBreakOut | kSpecial},
    {u"desc", kSvgHtmlPoint},
    {u"details", kSpecial},
    {u"dialog", kSpecial},
    {u"dir", kSpecial},
    {u"div", kBreakOut | kSpecial},
    {u"dl", kBreakOut | kSpecial},
    {u"dt", kBreakOut | kSpecial},
    {u"em", kBreakOut | kFormatting},
    {u"embed", kBreakOut | kVoid},
    {u"fieldset", kSpecial},
    {u"figcaption", kSpecial},
    {u"figure", kSpecial},
    {u"font", kFontName | kFormatting},
    {u"footer", kSpecial},
    {u"foreignobject", kSvgHtmlPoint},
    {u"form", kSpecial | kFormName},
    {u"frame", kVoid},
    {u"frameset", kSpecial},
    {u"h1", kBreakOut | kSpecial},
    {u"h2", kBreakOut | kSpecial},
    {u"h3", kBreakOut | kSpecial},
    {u"h4", kBreakOut | kSpecial},
    {u"h5", kBreakOut | kSpecial},
    {u"h6", kBreakOut | kSpecial},
    {u"head", kBreakOut | kVoid | kSpecial},
    {u"header", kSpecial},
    {u"hgroup", kSpecial},
    {u"hr", kBreakOut | kVoid},
    {u"html", kHtmlBoundary | kVoid | kStaysOpen | kSpecial},
    {u"i", kBreakOut | kFormatting},
    {u"iframe", Text(5) | kSpecial},
    {u"image", kVoid},
    {u"img", kBreakOut | kVoid},
    {u"input", kVoid},
    {u"keygen", kVoid},
    {u"li", kBreakOut | kSpecial},
    {u"link", kVoid},
    {u"listing", kBreakOut | kSpecial},
    {u"main", kSpecial},
    {u"malignmark", kMathGlyph},
    {u"marquee", kHtmlBoundary | kSpecial},
    {u"math", kMathName},
    {u"menu", kBreakOut | kSpecial},
    {u"meta", kBreakOut | kVoid},
    {u"mglyph", kMathGlyph},
    {u"mi", kMathTextPoint},
    {u"mn", kMathTextPoint},
    {u"mo", kMathTextPoint},
    {u"ms", kMathTextPoint},
    {u"mtext", kMathTextPoint},
    {u"nav", kSpecial},
    {u"nobr", kBreakOut | kFormatting},
    {u"noembed", Text(6) | kSpecial},
    {u"noframes", Text(7) | kSpecial},
    {u"noscript", Text(8) | kSpecial},
    {u"object", kHtmlBoundary | kSpecial},
    {u"ol", kBreakOut | kSpecial},
    {u"p", kBreakOut | kEndsForeign | kSpecial},
    {u"param", kVoid},
    {u"plaintext", Text(9) | kSpecial},
    {u"pre", kBreakOut | kSpecial},
    {u"ruby", kBreakOut},
    {u"s", kBreakOut | kFormatting},
    {u"script", Text(0) | kSpecial},
    {u"search", kSpecial},
    {u"section", kSpecial},
    {u"select", kSpecial},
    {u"small", kBreakOut | kFormatting},
    {u"source", kVoid},
    {u"span", kBreakOut},
    {u"strike", kBreakOut | kFormatting},
    {u"strong", kBreakOut | kFormatting},
    {u"style", Text(1) | kSpecial},
    {u"sub", kBreakOut},
    {u"summary", kSpecial},
    {u"sup", kBreakOut},
    {u"svg", kSvgName},
    {u"table", kBreakOut | kHtmlBoundary | kTableRoot | kSpecial},
    {u"tbody", kTablePart | kSpecial},
    {u"td", kHtmlBoundary | kTablePart | kSpecial},
    {u"template", kHtmlBoundary | kTableRoot | kSpecial},
    {u"textarea", Text(3) | kSpecial},
    {u"tfoot", kTablePart | kSpecial},
    {u"th", kHtmlBoundary | kTablePart | kSpecial},
    {u"thead", kTablePart | kSpecial},
    {u"title", kSvgHtmlPoint | Text(2) | kSpecial},
    {u"tr", kTablePart | kSpecial},
    {u"track", kVoid},
    {u"tt", kBreakOut | kFormatting},
    {u"u", kBreakOut | kFormatting},
    {u"ul", kBreakOut | kSpecial},
    {u"var", kBreakOut},
    {u"wbr", kVoid},
    {u"xmp", Text(4) | kSpecial},
}};

static_assert(std::is_sorted(kKnownNames.begin(), kKnownNames.end(),
                             [](const KnownName& a, const KnownName& b) {
                                 return a.name < b.name;
                             }));

// Whether the names `page[a, a + size)` and `page[b, b + size)` are one as the tokenizer reads
// them.
bool SameName(QStringView page, qsizetype a, qsizetype b, qsizetype size) {
    // Most pages write a name alike each time: the characters as written first.
    const QChar* chars = page.data();
    qsizetype k = 0;
    while (k < size && chars[a + k] == chars[b + k])
        ++k;
    for (; k < size; ++k) {
        if (NameChar(chars[a + k]) != NameChar(chars[b + k]))
            return false;
    }
    return true;
}

// What the name `page[from, to)` is to the tree builder.
quint32 KindsOf(QStringView page, qsizetype from, qsizetype to) {
    // The known names stand in order: the name as the tokenizer hands it on is looked for by
    // halves, none longer than the longest of them.
    constexpr qsizetype kLongestKnown = 14;
    if (to - from > kLongestKnown || to == from)
        return 0;
    std::array<char16_t, kLongestKnown> chars{};
    for (qsizetype k = from; k < to; ++k)
        chars[static_cast<size_t>(k - from)] = NameChar(page[k]);
    const std::u16string_view name(chars.data(), static_cast<size_t>(to - from));
    const auto found = std::lower_bound(
        kKnownNames.begin(), kKnownNames.end(), name,
        [](const KnownName& known, std::u16string_view n) { return known.name < n; });
    return found != kKnownNames.end() && found->name == name ? found->kinds : 0;
}

// The text element `kinds` names, nullptr for none.
const TextElement* TextElementOf(quint32 kinds) {
    const quint32 element = kinds >> kTextShift;
    return element == 0 ? nullptr : &kTextElements[element - 1];
}

// Where the reading goes on after the start tag of the page's own text element `element` (none:
// `after`), which ends at `after`: past its text, at its end tag.
qsizetype TextElementEnd(QStringView page, const TextElement* element, qsizetype after) {
    if (element == nullptr)
        return after;
    if (element->content == Content::Rest)
        return page.size();
    if (element->content == Content::Script)
        return ScriptEnd(page, after);
    return TextEnd(page, after, element->name);
}

// The same for a start tag named `name` as written.
qsizetype TextContentEnd(QStringView page, QStringView name, qsizetype after) {
    // Every text element's name is three letters long or more.
    if (name.size() < 3)
        return after;
    for (const TextElement& element : kTextElements) {
        if (NameIs(name, 0, name.size(), element.name))
            return TextElementEnd(page, &element, after);
    }
    return after;
}

// What a browser and the program's own panes pass over before an address: controls, blanks and
// the blanks of the script language that reads the program's links.
bool IsAddressBlank(char16_t c) {
    if (c > 0x20 && c < 0xA0)
        return false;
    return (c >= 1 && c <= 0x20) || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
           c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000 || c == 0xFEFF;
}

// Whether `value` starts with "dvq:" past the blanks before it, tabs and line ends left out.
// Most values hold no reference and are read as written, in one look; one that holds any is read
// again once its references are decoded (`decoded`).
bool StartsProgramAddress(QStringView value, bool decoded) {
    // Most of the program's addresses start with the scheme as written, in either case.
    if (value.size() >= 4) {
        const char16_t* c = value.utf16();
        if ((c[0] | 0x20) == u'd' && (c[1] | 0x20) == u'v' && (c[2] | 0x20) == u'q' && c[3] == u':')
            return true;
    }
    const QLatin1StringView scheme("dvq:");
    qsizetype at = 0;
    while (at < value.size() && (decoded || value[at] != u'&') &&
           IsAddressBlank(value[at].unicode()))
        ++at;
    for (qsizetype matched = 0; at < value.size(); ++at) {
        const char16_t c = value[at].unicode();
        if (c == u'&' && !decoded)
            return StartsProgramAddress(PageClipboard::HtmlText(value.toString()), true);
        if (c == u'\t' || c == u'\n' || c == u'\r')
            continue;
        if (FoldLatin(c) != static_cast<char16_t>(scheme[matched].unicode()))
            return false;
        if (++matched == scheme.size())
            return true;
    }
    return false;
}

}  // namespace

bool Reader::Next(Tag& found) {
    Settle();
    linkStart_ = -1;
    return tracking_ ? Read<true>(found, page_.size()) : Read<false>(found, page_.size());
}

void Reader::Drop() {
    if (linkPending_)
        linkPending_ = false;
    else if (!tracking_ && linkStart_ >= 0)
        dropped_.push_back(linkStart_);
    linkStart_ = -1;
}

void Reader::Settle() {
    if (!linkPending_)
        return;
    linkPending_ = false;
    const quint32 name = NameOf(link_);
    // A link's content is markup: the reading has gone on past its tag.
    if (linkClosing_)
        Ended(name);
    else
        (void)Started(link_, name, link_.nameEnd);
}

void Reader::FollowOpen(qsizetype upTo) {
    tracking_ = true;
    slots_.assign(256, 0);
    placeShift_ = 64 - 8;
    multiplier_ = ProcessSeed() | 1;
    open_.reserve(64);
    at_ = 0;
    size_t next = 0;
    for (Tag link; Read<true>(link, upTo);) {
        if (next < dropped_.size() && dropped_[next] == link.start) {
            ++next;
            linkPending_ = false;
        }
        Settle();
    }
    dropped_.clear();
    at_ = upTo;
}

size_t Reader::Place(quint64 key) const {
    return static_cast<size_t>((key * multiplier_) >> placeShift_);
}

quint32 Reader::NameOf(const StartTag& tag) {
    // A name met before is found where its key places it: the one looked for most often.
    if (tag.nameKey != 0) {
        const quint32 there = slots_[Place(tag.nameKey)];
        if (there != 0 && names_[there - 1].key == tag.nameKey)
            return there - 1;
    }
    return NameLookedFor(tag);
}

quint32 Reader::NameLookedFor(const StartTag& tag) {
    const qsizetype size = tag.nameEnd - tag.nameStart;
    quint64 key = tag.nameKey;
    if (key == 0) {
        quint64 hash = ProcessSeed();
        for (qsizetype k = tag.nameStart; k < tag.nameEnd; ++k)
            hash = (hash ^ NameChar(page_[k])) * kNameHashPrime;
        key = hash | kHashedName;
    }
    const size_t mask = slots_.size() - 1;
    size_t slot = Place(key);
    for (; slots_[slot] != 0; slot = (slot + 1) & mask) {
        const Name& known = names_[slots_[slot] - 1];
        if (known.key == key &&
            ((key & kHashedName) == 0 ||
             (known.size == size && SameName(page_, known.start, tag.nameStart, size))))
            return slots_[slot] - 1;
    }
    const auto number = static_cast<quint32>(names_.size());
    names_.push_back(Name{tag.nameStart, size, key, KindsOf(page_, tag.nameStart, tag.nameEnd)});
    slots_[slot] = number + 1;
    // At most half the places taken: a name not there is found so at once.
    if (names_.size() * 2 > slots_.size()) {
        slots_.assign(slots_.size() * 2, 0);
        --placeShift_;
        for (quint32 k = 0; k < names_.size(); ++k) {
            size_t free = Place(names_[k].key);
            while (slots_[free] != 0)
                free = (free + 1) & (slots_.size() - 1);
            slots_[free] = k + 1;
        }
    }
    return number;
}

template <bool Track>
bool Reader::Read(Tag& found, qsizetype stop) {
    const QStringView page = page_;
    const qsizetype n = page.size();
    StartTag& start = start_;
    while (at_ < n) {
        // Tags stand close together in most pages: the next few characters are looked at
        // before the library's search, which pays off over longer text.
        qsizetype open = at_;
        while (open < n && open < at_ + 8 && page[open] != u'<')
            ++open;
        if (open >= n || page[open] != u'<')
            open = page.indexOf(u'<', open);
        if (open < 0 || open + 1 >= n)
            break;
        if (open >= stop)
            return false;
        const QChar next = page[open + 1];
        if (next == u'!') {
            if (Track && Foreign() && page.sliced(open + 2).startsWith(u"[CDATA[")) {
                const qsizetype close = page.indexOf(u"]]>", open + 9);
                at_ = close < 0 ? n : close + 3;
            } else {
                at_ = WordAt(page, open + 2, QLatin1StringView("--")) ? CommentEnd(page, open + 4)
                                                                      : BogusEnd(page, open + 2);
            }
            continue;
        }
        if (next == u'?') {
            at_ = BogusEnd(page, open + 2);
            continue;
        }
        const bool closing = next == u'/';
        const qsizetype nameStart = closing ? open + 2 : open + 1;
        if (nameStart >= n)
            break;
        if (!IsLatinLetter(page[nameStart])) {
            // "</>" is dropped, "</" before anything else but a letter is a comment, and a "<"
            // before anything else is text.
            if (!closing)
                at_ = open + 1;
            else if (page[nameStart] == u'>')
                at_ = nameStart + 1;
            else
                at_ = BogusEnd(page, nameStart);
            continue;
        }
        Tag tag;
        tag.start = open;
        tag.closing = closing;
        qsizetype nameEnd = nameStart;
        start.selfClosing = false;
        start.fontLook = false;
        start.htmlEncoding = false;
        const qsizetype end = ReadTag<Track>(page, nameStart, nameEnd, tag, start);
        start.nameStart = nameStart;
        start.nameEnd = nameEnd;
        tag.complete = end >= 0;
        tag.end = end < 0 ? n : end;
        at_ = tag.end;
        const bool link = nameEnd - nameStart == 1 && FoldLatin(page[nameStart].unicode()) == u'a';
        if constexpr (Track) {
            if (end >= 0 && link) {
                // What a link does to the elements open waits for its caller: it may be dropped.
                link_ = start;
                linkClosing_ = closing;
                linkPending_ = true;
            } else if (end >= 0 && closing) {
                // Most end tags close the element open innermost, which the tree builder then
                // closes alone (but for the body, the page, and "br" and "p" in svg or math).
                const Name* innermost =
                    start.nameKey != 0 && !open_.empty() ? &names_[open_.back().name] : nullptr;
                if (innermost != nullptr && innermost->key == start.nameKey &&
                    (innermost->kinds & (kStaysOpen | kEndsForeign)) == 0)
                    PopOne();
                else
                    Ended(NameOf(start));
            } else if (end >= 0) {
                at_ = Started(start, NameOf(start), end);
            }
        } else if (end >= 0 && !closing && nameEnd - nameStart >= 3) {
            // Without an svg or a math open the elements open change nothing: they are followed
            // from the first of them on, read again from the page's start.
            if (!start.selfClosing &&
                (NameIs(page, nameStart, nameEnd, QLatin1StringView("svg")) ||
                 NameIs(page, nameStart, nameEnd, QLatin1StringView("math")))) {
                FollowOpen(open);
                return Read<true>(found, stop);
            }
            at_ = TextContentEnd(page, page.sliced(nameStart, nameEnd - nameStart), end);
        }
        if (link) {
            linkStart_ = open;
            found = tag;
            return true;
        }
    }
    at_ = n;
    return false;
}

void Reader::Push(quint32 number, Space space, bool htmlPoint, bool textPoint, bool boundary) {
    const auto at = static_cast<qsizetype>(open_.size());
    Name& name = names_[number];
    const bool own = space == Space::Html;
    open_.push_back(Open{number, space, htmlPoint, textPoint, boundary, name.innermost,
                         own ? name.innermostOwn : -1, boundary_, own_, special_});
    name.innermost = at;
    if (boundary)
        boundary_ = at;
    if (own) {
        name.innermostOwn = at;
        own_ = at;
        if ((name.kinds & kTableRoot) != 0)
            ++tables_;
        if ((name.kinds & kSpecial) != 0)
            special_ = at;
    }
}

void Reader::PopOne() {
    const Open& last = open_.back();
    Name& name = names_[last.name];
    name.innermost = last.below;
    if (last.space == Space::Html) {
        name.innermostOwn = last.belowOwn;
        if ((name.kinds & kTableRoot) != 0)
            --tables_;
    }
    boundary_ = last.boundaryBelow;
    own_ = last.ownBelow;
    special_ = last.specialBelow;
    open_.pop_back();
}

void Reader::PopTo(size_t depth) {
    while (open_.size() > depth)
        PopOne();
}

qsizetype Reader::Started(const StartTag& tag, quint32 name, qsizetype after) {
    if (open_.empty() || open_.back().space == Space::Html)
        return HtmlStarted(tag, name, after);
    const Open& top = open_.back();
    const Space space = top.space;
    const quint32 kinds = names_[name].kinds;
    // Where the page's own tags are read as they are outside.
    if (top.htmlPoint || (top.textPoint && (kinds & kMathGlyph) == 0) ||
        (space == Space::Math && (names_[top.name].kinds & kAnnotationXml) != 0 &&
         (kinds & kSvgName) != 0))
        return HtmlStarted(tag, name, after);
    if ((kinds & kBreakOut) != 0 || ((kinds & kFontName) != 0 && tag.fontLook)) {
        PopForeign();
        return HtmlStarted(tag, name, after);
    }
    if (tag.selfClosing)
        return after;
    if (space == Space::Svg) {
        const bool htmlPoint = (kinds & kSvgHtmlPoint) != 0;
        Push(name, space, htmlPoint, false, htmlPoint);
    } else {
        const bool textPoint = (kinds & kMathTextPoint) != 0;
        const bool annotation = (kinds & kAnnotationXml) != 0;
        Push(name, space, annotation && tag.htmlEncoding, textPoint, textPoint || annotation);
    }
    return after;
}

qsizetype Reader::HtmlStarted(const StartTag& tag, quint32 name, qsizetype after) {
    const quint32 kinds = names_[name].kinds;
    if ((kinds & (kSvgName | kMathName)) != 0) {
        if (!tag.selfClosing)
            Push(name, (kinds & kSvgName) != 0 ? Space::Svg : Space::Math, false, false, false);
        return after;
    }
    // The body's content has closed the head by the time an svg or a math is open; the page and
    // its body are open below everything from the start (a tag of theirs adds attributes to
    // them); a table's part outside a table or a template is no element at all, nor does its
    // end tag close one.
    if ((kinds & kVoid) != 0 || ((kinds & kTablePart) != 0 && tables_ == 0))
        return after;
    // A link inside a link of the page's own closes it first, with what is open above it, when
    // neither a boundary nor a special element stands above it: the formatting elements among
    // those open again, in their order.
    const qsizetype link = names_[name].innermostOwn;
    if ((kinds & kLinkName) != 0 && link >= 0 && boundary_ < link && special_ < link) {
        std::vector<quint32> again;
        for (auto k = static_cast<size_t>(link) + 1; k < open_.size(); ++k) {
            if ((names_[open_[k].name].kinds & kFormatting) != 0)
                again.push_back(open_[k].name);
        }
        PopTo(static_cast<size_t>(link));
        for (const quint32 formatting : again)
            Push(formatting, Space::Html, false, false, false);
    }
    Push(name, Space::Html, false, false, (kinds & kHtmlBoundary) != 0);
    return TextElementEnd(page_, TextElementOf(kinds), after);
}

void Reader::PopForeign() {
    size_t depth = open_.size();
    while (depth > 0 && open_[depth - 1].space != Space::Html && !open_[depth - 1].htmlPoint &&
           !open_[depth - 1].textPoint)
        --depth;
    PopTo(depth);
}

void Reader::Ended(quint32 number) {
    const Name& name = names_[number];
    if (Foreign()) {
        if ((name.kinds & kEndsForeign) != 0) {
            PopForeign();
        } else if (name.innermost >= 0 && name.innermost > own_) {
            // The innermost of that name is among the foreign elements innermost: it closes
            // with all above it.
            PopTo(static_cast<size_t>(name.innermost));
            return;
        }
    }
    // The body and the page stay open to its end; a form's end closes nothing above it (the
    // form left among the elements open when it is not the innermost).
    if ((name.kinds & kStaysOpen) != 0 ||
        ((name.kinds & kFormName) != 0 &&
         name.innermostOwn != static_cast<qsizetype>(open_.size()) - 1))
        return;
    // The innermost element of the page's own of that name, unless a boundary stands above it.
    const qsizetype at = name.innermostOwn;
    if (at < 0 || boundary_ > at)
        return;
    // An end tag of a name with no rule of its own stops at a special element above its own.
    if ((name.kinds & (kSpecial | kFormatting)) == 0 && special_ > at)
        return;
    PopTo(static_cast<size_t>(at));
}

bool ToProgram(QStringView href) {
    return StartsProgramAddress(href, false);
}

}  // namespace LinkTags
