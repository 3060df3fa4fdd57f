#include "platform/browser/LinkTags.h"

#include <QLatin1StringView>
#include <algorithm>
#include <array>
#include <initializer_list>
#include <string_view>

#include "platform/browser/PageClipboard.h"

namespace LinkTags {

namespace {

// The tokenizer's blanks (a carriage return reaches it as a line feed).
bool IsTagBlank(QChar c) {
    const char16_t u = c.unicode();
    return u == u' ' || u == u'\t' || u == u'\n' || u == u'\f' || u == u'\r';
}

bool IsLatinLetter(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z');
}

char16_t FoldLatin(char16_t u) {
    return u >= u'A' && u <= u'Z' ? static_cast<char16_t>(u + 32) : u;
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
    if constexpr (Track) {
        start.name.clear();
        for (; at < n && !IsTagBlank(page[at]) && page[at] != u'/' && page[at] != u'>'; ++at)
            start.name.push_back(page[at] == QChar(0) ? u'\uFFFD' : FoldLatin(page[at].unicode()));
    } else {
        while (at < n && !IsTagBlank(page[at]) && page[at] != u'/' && page[at] != u'>')
            ++at;
    }
    nameEnd = at;
    bool encodingSeen = false;
    const auto attribute = [&](qsizetype nameStart, qsizetype nameStop, qsizetype from,
                               qsizetype to) {
        if (tag.hrefStart < 0 && NameIs(page, nameStart, nameStop, QLatin1StringView("href"))) {
            tag.hrefStart = from;
            tag.hrefEnd = to;
        }
        if constexpr (!Track)
            return;
        start.fontLook = start.fontLook ||
                         NameIs(page, nameStart, nameStop, QLatin1StringView("color")) ||
                         NameIs(page, nameStart, nameStop, QLatin1StringView("face")) ||
                         NameIs(page, nameStart, nameStop, QLatin1StringView("size"));
        if (!encodingSeen && NameIs(page, nameStart, nameStop, QLatin1StringView("encoding"))) {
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
        while (at < n && !IsTagBlank(page[at]) && page[at] != u'/' && page[at] != u'>' &&
               page[at] != u'=')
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

using Names = std::initializer_list<std::u16string_view>;

bool OneOf(const std::u16string& name, Names names) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// The page's own tags that end svg and math where they stand (a font one with a look of its own).
constexpr Names kBreakOut = {
    u"b",      u"big",  u"blockquote", u"body",  u"br",   u"center", u"code",    u"dd",   u"div",
    u"dl",     u"dt",   u"em",         u"embed", u"h1",   u"h2",     u"h3",      u"h4",   u"h5",
    u"h6",     u"head", u"hr",         u"i",     u"img",  u"li",     u"listing", u"menu", u"meta",
    u"nobr",   u"ol",   u"p",          u"pre",   u"ruby", u"s",      u"small",   u"span", u"strong",
    u"strike", u"sub",  u"sup",        u"table", u"tt",   u"u",      u"ul",      u"var"};
// The svg elements whose content is the page's own markup, and the math ones in which tags are.
constexpr Names kSvgHtmlPoints = {u"foreignobject", u"desc", u"title"};
constexpr Names kMathTextPoints = {u"mi", u"mo", u"mn", u"ms", u"mtext"};
// Elements that are never open: they hold nothing.
constexpr Names kVoid = {u"area",  u"base",  u"basefont", u"bgsound", u"br",    u"col",    u"embed",
                         u"frame", u"hr",    u"image",    u"img",     u"input", u"keygen", u"link",
                         u"meta",  u"param", u"source",   u"track",   u"wbr"};
// The page's own elements below which an end tag does not look for its element.
constexpr Names kHtmlBoundaries = {u"applet", u"caption", u"html",   u"table",   u"td",
                                   u"th",     u"marquee", u"object", u"template"};

// Where the reading goes on after the start tag of the page's own element `name`, which ends at
// `after`: past the text of an element whose content is text, at its end tag. `name` as written
// or lower case.
qsizetype TextContentEnd(QStringView page, QStringView name, qsizetype after) {
    // Every text element's name is three letters long or more.
    if (name.size() < 3)
        return after;
    for (const TextElement& element : kTextElements) {
        if (!NameIs(name, 0, name.size(), element.name))
            continue;
        if (element.content == Content::Rest)
            return page.size();
        if (element.content == Content::Script)
            return ScriptEnd(page, after);
        return TextEnd(page, after, element.name);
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
    return tracking_ ? Read<true>(found, page_.size()) : Read<false>(found, page_.size());
}

void Reader::FollowOpen(qsizetype upTo) {
    tracking_ = true;
    at_ = 0;
    Tag ignored;
    while (Read<true>(ignored, upTo)) {
    }
    at_ = upTo;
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
        tag.complete = end >= 0;
        tag.end = end < 0 ? n : end;
        at_ = tag.end;
        if constexpr (Track) {
            if (end >= 0) {
                if (closing)
                    Ended(start.name);
                else
                    at_ = Started(start, end);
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
        if (nameEnd - nameStart == 1 && FoldLatin(page[nameStart].unicode()) == u'a') {
            found = tag;
            return true;
        }
    }
    at_ = n;
    return false;
}

void Reader::Push(Open element) {
    const auto at = static_cast<qsizetype>(open_.size());
    qsizetype& innermost = innermost_.try_emplace(element.name, -1).first->second;
    element.below = innermost;
    innermost = at;
    if (element.boundary)
        boundaries_.push_back(at);
    if (element.space == Space::Html) {
        qsizetype& own = innermostOwn_.try_emplace(element.name, -1).first->second;
        element.belowOwn = own;
        own = at;
        own_.push_back(at);
    }
    open_.push_back(std::move(element));
}

void Reader::PopTo(size_t depth) {
    while (open_.size() > depth) {
        const Open& last = open_.back();
        const auto at = static_cast<qsizetype>(open_.size()) - 1;
        innermost_[last.name] = last.below;
        if (last.space == Space::Html)
            innermostOwn_[last.name] = last.belowOwn;
        if (!boundaries_.empty() && boundaries_.back() == at)
            boundaries_.pop_back();
        if (!own_.empty() && own_.back() == at)
            own_.pop_back();
        open_.pop_back();
    }
}

qsizetype Reader::Started(const StartTag& tag, qsizetype after) {
    if (open_.empty() || open_.back().space == Space::Html)
        return HtmlStarted(tag, after);
    const Open& top = open_.back();
    const Space space = top.space;
    // Where the page's own tags are read as they are outside.
    if (top.htmlPoint || (top.textPoint && tag.name != u"mglyph" && tag.name != u"malignmark") ||
        (space == Space::Math && top.name == u"annotation-xml" && tag.name == u"svg"))
        return HtmlStarted(tag, after);
    if (OneOf(tag.name, kBreakOut) || (tag.name == u"font" && tag.fontLook)) {
        PopForeign();
        return HtmlStarted(tag, after);
    }
    if (tag.selfClosing)
        return after;
    Open element{tag.name, space};
    if (space == Space::Svg) {
        element.htmlPoint = OneOf(tag.name, kSvgHtmlPoints);
        element.boundary = element.htmlPoint;
    } else {
        element.textPoint = OneOf(tag.name, kMathTextPoints);
        element.htmlPoint = tag.name == u"annotation-xml" && tag.htmlEncoding;
        element.boundary = element.textPoint || tag.name == u"annotation-xml";
    }
    Push(std::move(element));
    return after;
}

qsizetype Reader::HtmlStarted(const StartTag& tag, qsizetype after) {
    if (tag.name == u"svg" || tag.name == u"math") {
        if (!tag.selfClosing) {
            Push(Open{tag.name, tag.name == u"svg" ? Space::Svg : Space::Math});
            foreignSeen_ = true;
        }
        return after;
    }
    if (OneOf(tag.name, kVoid))
        return after;
    Push(Open{tag.name, Space::Html, false, false, OneOf(tag.name, kHtmlBoundaries)});
    return TextContentEnd(page_, QStringView(tag.name), after);
}

void Reader::PopForeign() {
    size_t depth = open_.size();
    while (depth > 0 && open_[depth - 1].space != Space::Html && !open_[depth - 1].htmlPoint &&
           !open_[depth - 1].textPoint)
        --depth;
    PopTo(depth);
}

void Reader::Ended(const std::u16string& name) {
    if (Foreign()) {
        const auto found = innermost_.find(name);
        const qsizetype at = found == innermost_.end() ? -1 : found->second;
        if (name == u"br" || name == u"p") {
            PopForeign();
        } else if (at >= 0 && at > (own_.empty() ? -1 : own_.back())) {
            // The innermost of that name is among the foreign elements innermost: it closes
            // with all above it.
            PopTo(static_cast<size_t>(at));
            return;
        }
    }
    // The body and the page stay open to its end.
    if (name == u"body" || name == u"html")
        return;
    // The innermost element of the page's own of that name, unless a boundary stands above it.
    const auto found = innermostOwn_.find(name);
    const qsizetype at = found == innermostOwn_.end() ? -1 : found->second;
    if (at < 0 || (!boundaries_.empty() && boundaries_.back() > at))
        return;
    PopTo(static_cast<size_t>(at));
}

bool ToProgram(QStringView href) {
    return StartsProgramAddress(href, false);
}

}  // namespace LinkTags
