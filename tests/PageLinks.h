#pragma once

#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <string_view>
#include <utility>
#include <vector>

// The links of a page as an HTML parser's tokenizer finds them, written apart from the export's
// own search: the start tags named "a" outside comments, other markup declarations and the text
// of the elements whose content is not markup (a script's by the tokenizer's script states), each
// with its first "href", quoted or not. Tags that the page ends inside of are no tags. Inside svg
// and math, where the tree builder reads every tag as markup and "<![CDATA[" as text to "]]>",
// the elements open are kept as the tree builder keeps them (the ends it implies left out), up
// to the tags of the page's own that break out of them. The export's tests and its fuzz target
// hold the written file to it.
class PageLinks final {
public:
    explicit PageLinks(const QString& text) : s_(text) {}

    // Whether a link's address leads into the program (ProgramAddress).
    bool AnyToProgram() {
        while (p_ < s_.size()) {
            if (s_[p_] != u'<') {
                ++p_;
                continue;
            }
            ++p_;
            if (Foreign() && s_.mid(p_).startsWith(u"![CDATA[")) {
                const qsizetype close = s_.indexOf(u"]]>", p_);
                p_ = close < 0 ? s_.size() : close + 3;
            } else if (Ahead(u"!--")) {
                Comment();
            } else if (p_ < s_.size() && (s_[p_] == u'!' || s_[p_] == u'?')) {
                Skip();
            } else if (p_ < s_.size() && s_[p_] == u'/') {
                ++p_;
                if (p_ < s_.size() && Letter(s_[p_])) {
                    // The page's end inside an end tag ends the page's markup too.
                    Tag tag;
                    if (!ReadTag(tag))
                        return false;
                    EndTag(tag.name);
                } else if (p_ < s_.size() && s_[p_] != u'>') {
                    Skip();
                } else if (p_ < s_.size()) {
                    ++p_;
                }
            } else if (p_ < s_.size() && Letter(s_[p_])) {
                Tag tag;
                if (!ReadTag(tag))
                    return false;
                if (tag.name == u"a" && ProgramAddress(tag.href))
                    return true;
                if (StartTag(tag))
                    SkipText(tag.name);
            }
        }
        return false;
    }

private:
    struct Tag {
        QString name;
        QString href;
        bool hrefSeen = false;
        QStringList names;  // of its attributes, as written first
        QString encoding;
        bool selfClosing = false;
    };

    // An element open, its namespace 'h' (the page's own), 's' (svg) or 'm' (math).
    struct Element {
        QString name;
        char ns = 'h';
        bool htmlEncoding = false;
    };

    bool Foreign() const { return !open_.empty() && open_.back().ns != 'h'; }
    // svg's foreignObject, desc and title, math's annotation-xml for HTML: hold the page's tags.
    static bool HtmlHolder(const Element& e) {
        if (e.ns == 's')
            return e.name == u"foreignobject" || e.name == u"desc" || e.name == u"title";
        return e.ns == 'm' && e.name == u"annotation-xml" && e.htmlEncoding;
    }
    static bool MathText(const Element& e) {
        static const QStringList kText = {QStringLiteral("mi"), QStringLiteral("mo"),
                                          QStringLiteral("mn"), QStringLiteral("ms"),
                                          QStringLiteral("mtext")};
        return e.ns == 'm' && kText.contains(e.name);
    }
    // Past which an end tag of the page's own does not look for its element ("in scope").
    static bool Boundary(const Element& e) {
        static const QStringList kOwn = {
            QStringLiteral("applet"),  QStringLiteral("caption"), QStringLiteral("html"),
            QStringLiteral("table"),   QStringLiteral("td"),      QStringLiteral("th"),
            QStringLiteral("marquee"), QStringLiteral("object"),  QStringLiteral("template")};
        if (e.ns == 'h')
            return kOwn.contains(e.name);
        return HtmlHolder(e) || MathText(e) || (e.ns == 'm' && e.name == u"annotation-xml");
    }
    void CloseLink() {
        static const QStringList kFormatting =
            QStringLiteral("a b big code em font i nobr s small strike strong tt u").split(u' ');
        for (auto i = static_cast<qsizetype>(open_.size()) - 1; i >= 0; --i) {
            const Element& e = open_[static_cast<size_t>(i)];
            if (e.ns == 'h' && e.name == u"a") {
                std::vector<Element> again;
                for (auto k = static_cast<size_t>(i) + 1; k < open_.size(); ++k) {
                    if (kFormatting.contains(open_[k].name))
                        again.push_back(open_[k]);
                }
                open_.resize(static_cast<size_t>(i));
                open_.insert(open_.end(), again.begin(), again.end());
                return;
            }
            if (Boundary(e) || (e.ns == 'h' && Special(e.name)))
                return;
        }
    }
    static bool Special(const QString& name) {
        static const QStringList kSpecial =
            QStringLiteral(
                "address applet article aside blockquote body button caption center colgroup dd "
                "details dialog dir div dl dt fieldset figcaption figure footer form frameset h1 "
                "h2 h3 h4 h5 h6 head header hgroup html iframe li listing main marquee menu nav "
                "noembed noframes noscript object ol p plaintext pre script search section select "
                "style summary table tbody td template textarea tfoot th thead title tr ul xmp")
                .split(u' ');
        return kSpecial.contains(name);
    }
    void CloseForeign() {
        while (!open_.empty() && open_.back().ns != 'h' && !HtmlHolder(open_.back()) &&
               !MathText(open_.back()))
            open_.pop_back();
    }
    // The tree builder's part for a start tag: true when its element is the page's own, whose
    // content may be text.
    bool StartTag(const Tag& tag) {
        static const QStringList kBreaking =
            QStringLiteral(
                "b big blockquote body br center code dd div dl dt em embed h1 h2 h3 h4 h5 h6 head "
                "hr "
                "i img li listing menu meta nobr ol p pre ruby s small span strong strike sub sup "
                "table tt u ul var")
                .split(u' ');
        static const QStringList kEmpty =
            QStringLiteral(
                "area base basefont bgsound br col embed frame hr image img input "
                "keygen link meta param source track wbr")
                .split(u' ');
        bool own = open_.empty() || open_.back().ns == 'h';
        if (!own) {
            const Element& top = open_.back();
            own = HtmlHolder(top) ||
                  (MathText(top) && tag.name != u"mglyph" && tag.name != u"malignmark") ||
                  (top.ns == 'm' && top.name == u"annotation-xml" && tag.name == u"svg");
        }
        if (!own &&
            (kBreaking.contains(tag.name) ||
             (tag.name == u"font" && (tag.names.contains(u"color") || tag.names.contains(u"face") ||
                                      tag.names.contains(u"size"))))) {
            CloseForeign();
            own = true;
        }
        if (!own) {
            if (!tag.selfClosing)
                open_.push_back(
                    {tag.name, open_.back().ns,
                     tag.encoding == u"text/html" || tag.encoding == u"application/xhtml+xml"});
            return false;
        }
        if (tag.name == u"svg" || tag.name == u"math") {
            if (!tag.selfClosing)
                open_.push_back({tag.name, tag.name == u"svg" ? 's' : 'm', false});
            return false;
        }
        // The head is closed before any svg or math opens; a table's part outside a table or a
        // template is ignored.
        static const QStringList kTableParts =
            QStringLiteral("caption colgroup tbody td tfoot th thead tr").split(u' ');
        const bool inTable = std::any_of(open_.begin(), open_.end(), [](const Element& e) {
            return e.ns == 'h' && (e.name == u"table" || e.name == u"template");
        });
        // A link closes a link of the page's own open with all above it when no boundary nor
        // special element stands above it; the formatting elements above it open again.
        if (tag.name == u"a")
            CloseLink();
        if (!kEmpty.contains(tag.name) && tag.name != u"head" && tag.name != u"html" &&
            tag.name != u"body" && (inTable || !kTableParts.contains(tag.name)))
            open_.push_back({tag.name, 'h', false});
        return true;
    }
    void EndTag(const QString& name) {
        if (Foreign()) {
            if (name == u"p" || name == u"br") {
                CloseForeign();
            } else {
                for (auto i = static_cast<qsizetype>(open_.size()) - 1;
                     i >= 0 && open_[static_cast<size_t>(i)].ns != 'h'; --i) {
                    if (open_[static_cast<size_t>(i)].name == name) {
                        open_.resize(static_cast<size_t>(i));
                        return;
                    }
                }
            }
        }
        if (name == u"body" || name == u"html")
            return;
        // A form's end takes the form alone out: left open unless it is the innermost.
        if (name == u"form") {
            if (!open_.empty() && open_.back().ns == 'h' && open_.back().name == u"form")
                open_.pop_back();
            return;
        }
        // The special elements of the page's own, and the names whose end tags have rules of
        // their own (theirs and the formatting elements'): any other stops at a special element.
        static const QStringList kFormatting =
            QStringLiteral("a b big code em font i nobr s small strike strong tt u").split(u' ');
        const bool ruled = Special(name) || kFormatting.contains(name);
        for (auto i = static_cast<qsizetype>(open_.size()) - 1; i >= 0; --i) {
            const Element& e = open_[static_cast<size_t>(i)];
            if (e.ns == 'h' && e.name == name) {
                open_.resize(static_cast<size_t>(i));
                return;
            }
            if (Boundary(e) || (!ruled && e.ns == 'h' && Special(e.name)))
                return;
        }
    }

    static bool Blank(QChar c) {
        return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
    }
    static bool Letter(QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
    static QChar Low(QChar c) { return c >= u'A' && c <= u'Z' ? QChar(c.unicode() + 32) : c; }
    bool Ahead(std::u16string_view what) const {
        if (s_.size() - p_ < static_cast<qsizetype>(what.size()))
            return false;
        for (size_t k = 0; k < what.size(); ++k) {
            if (Low(s_[p_ + static_cast<qsizetype>(k)]) != QChar(what[k]))
                return false;
        }
        return true;
    }
    // The value as the page's parser hands it on: numeric references and the named ones that
    // make blanks, tabs, line feeds or a colon decoded, a NUL made U+FFFD.
    static QString Decoded(const QString& raw) {
        static const std::pair<const char16_t*, char16_t> kRefs[] = {
            {u"&Tab;", 0x09},          {u"&NewLine;", 0x0A},          {u"&colon;", u':'},
            {u"&nbsp;", 0xA0},         {u"&NonBreakingSpace;", 0xA0}, {u"&ensp;", 0x2002},
            {u"&emsp;", 0x2003},       {u"&emsp13;", 0x2004},         {u"&emsp14;", 0x2005},
            {u"&numsp;", 0x2007},      {u"&puncsp;", 0x2008},         {u"&thinsp;", 0x2009},
            {u"&ThinSpace;", 0x2009},  {u"&hairsp;", 0x200A},         {u"&VeryThinSpace;", 0x200A},
            {u"&MediumSpace;", 0x205F}};
        QString out;
        for (qsizetype i = 0; i < raw.size();) {
            if (raw[i] == QChar(0)) {
                out += QChar(0xFFFD);
                ++i;
                continue;
            }
            if (raw[i] != u'&') {
                out += raw[i++];
                continue;
            }
            const QStringView rest = QStringView(raw).mid(i);
            static const QRegularExpression numeric(
                QStringLiteral("^&#(?:([0-9]+)|[xX]([0-9a-fA-F]+));?"));
            const QRegularExpressionMatch m = numeric.match(rest.toString());
            if (m.hasMatch()) {
                const QString digits = m.capturedLength(1) > 0 ? m.captured(1) : m.captured(2);
                const int base = m.capturedLength(1) > 0 ? 10 : 16;
                qulonglong code = 0;
                for (const QChar d : digits) {
                    code = code * base +
                           static_cast<qulonglong>(d.isDigit() ? d.unicode() - u'0'
                                                               : (d.unicode() | 0x20) - u'a' + 10);
                    if (code > 0x10FFFF)
                        code = 0x110000;
                }
                if (code == 0 || code > 0xFFFF || (code >= 0xD800 && code <= 0xDFFF))
                    out += QChar(0xFFFD);  // beyond what can stand before an address, too
                else
                    out += QChar(static_cast<char16_t>(code));
                i += m.capturedLength(0);
                continue;
            }
            bool named = false;
            for (const auto& [ref, code] : kRefs) {
                if (rest.startsWith(QStringView(ref))) {
                    out += QChar(code);
                    i += QStringView(ref).size();
                    named = true;
                    break;
                }
            }
            if (!named && rest.startsWith(u"&nbsp") &&
                (rest.size() == 5 ||
                 (!(rest[5].isLetterOrNumber() && rest[5].unicode() < 0x80) && rest[5] != u'='))) {
                out += QChar(0xA0);
                i += 5;
                named = true;
            }
            if (!named)
                out += raw[i++];
        }
        return out;
    }
    // Whether an address leads into the program as a browser reads it (leading controls and
    // blanks stripped, tabs and line ends dropped) or as the program's own pane reads it (the
    // value trimmed by the script language).
    static bool ProgramAddress(const QString& raw) {
        QString href = Decoded(raw);
        static const QString kScriptBlanks = QStringLiteral(
            u"\u00A0\u1680\u2000\u2001\u2002\u2003\u2004\u2005\u2006\u2007\u2008\u2009"
            u"\u200A\u2028\u2029\u202F\u205F\u3000\uFEFF");
        qsizetype at = 0;
        while (at < href.size() &&
               (href[at].unicode() <= 0x20 || kScriptBlanks.contains(href[at])) &&
               href[at].unicode() != 0)
            ++at;
        href = href.mid(at);
        href.remove(u'\t');
        href.remove(u'\n');
        href.remove(u'\r');
        return href.left(4).compare(u"dvq:", Qt::CaseInsensitive) == 0;
    }

    // Past a comment: "-->" or "--!>" ends it, and so do "<!-->" and "<!--->" at once.
    void Comment() {
        p_ += 3;
        if (Ahead(u">")) {
            ++p_;
            return;
        }
        if (Ahead(u"->")) {
            p_ += 2;
            return;
        }
        for (; p_ < s_.size(); ++p_) {
            if (Ahead(u"-->")) {
                p_ += 3;
                return;
            }
            if (Ahead(u"--!>")) {
                p_ += 4;
                return;
            }
        }
    }
    // Past a markup declaration, a processing instruction or a bad end tag: to the next ">".
    void Skip() {
        const qsizetype close = s_.indexOf(u'>', p_);
        p_ = close < 0 ? s_.size() : close + 1;
    }
    // Past the text of an element whose content is text, to its end tag.
    void SkipText(const QString& name) {
        static const QStringList kTextOnly = {
            QStringLiteral("style"),    QStringLiteral("title"),   QStringLiteral("textarea"),
            QStringLiteral("xmp"),      QStringLiteral("iframe"),  QStringLiteral("noembed"),
            QStringLiteral("noframes"), QStringLiteral("noscript")};
        if (name == u"plaintext") {
            p_ = s_.size();
            return;
        }
        if (name == u"script") {
            SkipScript();
            return;
        }
        if (!kTextOnly.contains(name))
            return;
        const QString end = QStringLiteral("</") + name;
        for (qsizetype at = s_.indexOf(end, p_, Qt::CaseInsensitive); at >= 0;
             at = s_.indexOf(end, at + 1, Qt::CaseInsensitive)) {
            const qsizetype after = at + end.size();
            if (after < s_.size() && (Blank(s_[after]) || s_[after] == u'/' || s_[after] == u'>')) {
                p_ = at;
                return;
            }
        }
        p_ = s_.size();
    }
    // Past a script's text to its end tag, state by state as the tokenizer reads it: "<!--"
    // escapes the text, an escaped "<script" opens a part that "</script" leaves for the escaped
    // text again, and "-->" ends either.
    void SkipScript() {
        enum State {
            kData,
            kLess,
            kEndOpen,
            kEndName,
            kEscStart,
            kEscStartDash,
            kEsc,
            kEscDash,
            kEscDashDash,
            kEscLess,
            kEscEndOpen,
            kEscEndName,
            kDblStart,
            kDbl,
            kDblDash,
            kDblDashDash,
            kDblLess,
            kDblEnd
        };
        State state = kData;
        QString buffer;
        qsizetype tagAt = -1;
        const auto ends = [](QChar c) { return Blank(c) || c == u'/' || c == u'>'; };
        for (; p_ < s_.size(); ++p_) {
            const QChar c = s_[p_];
            switch (state) {
                case kData:
                    if (c == u'<') {
                        tagAt = p_;
                        state = kLess;
                    }
                    break;
                case kLess:
                    if (c == u'/') {
                        state = kEndOpen;
                    } else if (c == u'!') {
                        state = kEscStart;
                    } else {
                        state = kData;
                        --p_;
                    }
                    break;
                case kEndOpen:
                case kEscEndOpen:
                    if (Letter(c)) {
                        buffer = Low(c);
                        state = state == kEndOpen ? kEndName : kEscEndName;
                    } else {
                        state = state == kEndOpen ? kData : kEsc;
                        --p_;
                    }
                    break;
                case kEndName:
                case kEscEndName:
                    if (ends(c) && buffer == u"script") {
                        p_ = tagAt;
                        return;
                    }
                    if (Letter(c)) {
                        buffer += Low(c);
                    } else {
                        state = state == kEndName ? kData : kEsc;
                        --p_;
                    }
                    break;
                case kEscStart:
                case kEscStartDash:
                    if (c == u'-') {
                        state = state == kEscStart ? kEscStartDash : kEscDashDash;
                    } else {
                        state = kData;
                        --p_;
                    }
                    break;
                case kEsc:
                case kEscDash:
                case kEscDashDash:
                    if (c == u'-') {
                        state = state == kEsc ? kEscDash : kEscDashDash;
                    } else if (c == u'<') {
                        tagAt = p_;
                        state = kEscLess;
                    } else if (c == u'>' && state == kEscDashDash) {
                        state = kData;
                    } else {
                        state = kEsc;
                    }
                    break;
                case kEscLess:
                    if (c == u'/') {
                        state = kEscEndOpen;
                    } else if (Letter(c)) {
                        buffer.clear();
                        state = kDblStart;
                        --p_;
                    } else {
                        state = kEsc;
                        --p_;
                    }
                    break;
                case kDblStart:
                case kDblEnd:
                    if (ends(c)) {
                        if (state == kDblStart)
                            state = buffer == u"script" ? kDbl : kEsc;
                        else
                            state = buffer == u"script" ? kEsc : kDbl;
                    } else if (Letter(c)) {
                        buffer += Low(c);
                    } else {
                        state = state == kDblStart ? kEsc : kDbl;
                        --p_;
                    }
                    break;
                case kDbl:
                case kDblDash:
                case kDblDashDash:
                    if (c == u'-') {
                        state = state == kDbl ? kDblDash : kDblDashDash;
                    } else if (c == u'<') {
                        state = kDblLess;
                    } else if (c == u'>' && state == kDblDashDash) {
                        state = kData;
                    } else {
                        state = kDbl;
                    }
                    break;
                case kDblLess:
                    if (c == u'/') {
                        buffer.clear();
                        state = kDblEnd;
                    } else {
                        state = kDbl;
                        --p_;
                    }
                    break;
            }
        }
    }
    // A start or end tag whose name starts at p_: false when the page ends inside it.
    bool ReadTag(Tag& tag) {
        for (; p_ < s_.size() && !Blank(s_[p_]) && s_[p_] != u'/' && s_[p_] != u'>'; ++p_)
            tag.name += s_[p_] == QChar(0) ? QChar(QChar::ReplacementCharacter) : Low(s_[p_]);
        for (;;) {
            bool slash = false;
            while (p_ < s_.size() && (Blank(s_[p_]) || s_[p_] == u'/'))
                slash = s_[p_++] == u'/';
            if (p_ >= s_.size())
                return false;
            if (s_[p_] == u'>') {
                tag.selfClosing = slash;
                ++p_;
                return true;
            }
            QString name(1, Low(s_[p_++]));
            while (p_ < s_.size() && !Blank(s_[p_]) && s_[p_] != u'/' && s_[p_] != u'>' &&
                   s_[p_] != u'=')
                name += Low(s_[p_++]);
            while (p_ < s_.size() && Blank(s_[p_]))
                ++p_;
            if (p_ >= s_.size())
                return false;
            QString value;
            if (s_[p_] == u'=') {
                ++p_;
                while (p_ < s_.size() && Blank(s_[p_]))
                    ++p_;
                if (p_ >= s_.size())
                    return false;
                if (s_[p_] == u'"' || s_[p_] == u'\'') {
                    const QChar quote = s_[p_++];
                    const qsizetype close = s_.indexOf(quote, p_);
                    if (close < 0)
                        return false;
                    value = s_.mid(p_, close - p_);
                    p_ = close + 1;
                } else {
                    while (p_ < s_.size() && !Blank(s_[p_]) && s_[p_] != u'>')
                        value += s_[p_++];
                }
            }
            // The first of two attributes of one name is the element's.
            if (name == u"href" && !tag.hrefSeen) {
                tag.hrefSeen = true;
                tag.href = value;
            }
            if (name == u"encoding" && !tag.names.contains(name))
                tag.encoding = value.toLower();
            tag.names.append(name);
        }
    }

    const QString& s_;
    qsizetype p_ = 0;
    std::vector<Element> open_;
};
