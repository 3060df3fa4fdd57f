#include "platform/browser/LinkTags.h"

#include <QLatin1StringView>
#include <array>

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
// first "href".
qsizetype ReadTag(QStringView page, qsizetype at, qsizetype& nameEnd, Tag& tag) {
    const qsizetype n = page.size();
    while (at < n && !IsTagBlank(page[at]) && page[at] != u'/' && page[at] != u'>')
        ++at;
    nameEnd = at;
    const auto firstHref = [&tag, page](qsizetype nameStart, qsizetype nameStop, qsizetype from,
                                        qsizetype to) {
        if (tag.hrefStart < 0 && NameIs(page, nameStart, nameStop, QLatin1StringView("href"))) {
            tag.hrefStart = from;
            tag.hrefEnd = to;
        }
    };
    for (;;) {
        while (at < n && (IsTagBlank(page[at]) || page[at] == u'/'))
            ++at;
        if (at >= n)
            return -1;
        if (page[at] == u'>')
            return at + 1;
        // An attribute's name: its first character whatever it is, "=" too.
        const qsizetype nameStart = at++;
        while (at < n && !IsTagBlank(page[at]) && page[at] != u'/' && page[at] != u'>' &&
               page[at] != u'=')
            ++at;
        const qsizetype nameStop = at;
        while (at < n && IsTagBlank(page[at]))
            ++at;
        if (at >= n || page[at] != u'=') {
            firstHref(nameStart, nameStop, at, at);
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
            firstHref(nameStart, nameStop, at + 1, close);
            if (close >= n)
                return -1;
            at = close + 1;
        } else {
            const qsizetype valueStart = at;
            while (at < n && !IsTagBlank(page[at]) && page[at] != u'>')
                ++at;
            firstHref(nameStart, nameStop, valueStart, at);
        }
    }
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
    const QStringView page = page_;
    const qsizetype n = page.size();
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
        const QChar next = page[open + 1];
        if (next == u'!') {
            at_ = WordAt(page, open + 2, QLatin1StringView("--")) ? CommentEnd(page, open + 4)
                                                                  : BogusEnd(page, open + 2);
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
        const qsizetype end = ReadTag(page, nameStart, nameEnd, tag);
        tag.complete = end >= 0;
        tag.end = end < 0 ? n : end;
        at_ = tag.end;
        // Every text element's name is three letters long or more.
        if (end >= 0 && !closing && nameEnd - nameStart >= 3) {
            for (const TextElement& element : kTextElements) {
                if (!NameIs(page, nameStart, nameEnd, element.name))
                    continue;
                if (element.content == Content::Rest)
                    at_ = n;
                else if (element.content == Content::Script)
                    at_ = ScriptEnd(page, at_);
                else
                    at_ = TextEnd(page, at_, element.name);
                break;
            }
        }
        if (NameIs(page, nameStart, nameEnd, QLatin1StringView("a"))) {
            found = tag;
            return true;
        }
    }
    at_ = n;
    return false;
}

bool ToProgram(QStringView href) {
    return StartsProgramAddress(href, false);
}

}  // namespace LinkTags
