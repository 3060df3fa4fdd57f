// Feeds arbitrary pages (Windows-1252, as the program writes them for its panes) to the export's
// rewriting for a file the reader takes away: the result is UTF-8, holds no "DVQ:" link where a
// page's parser finds links (one would mean nothing outside the program), and a browser reading
// it takes it as UTF-8: the first charset declaration its prescan finds in the file's first
// bytes, comments passed over, says so.
#include <QByteArray>
#include <QStringDecoder>
#include <QStringList>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "client/output/ExportPage.h"
#include "platform/rtx/UtilityErrors.h"

namespace {

// The browser's prescan, written apart from the program's: the first declared charset in the
// first 1024 bytes (lower case, blanks trimmed), nothing when none is declared there.
class Prescan {
public:
    explicit Prescan(std::string_view bytes) : s_(bytes.substr(0, 1024)) {}

    std::optional<std::string> First() {
        while (p_ < s_.size()) {
            if (Ahead("<!--")) {
                const size_t close = s_.find("-->", p_ + 2);
                if (close == std::string_view::npos)
                    return std::nullopt;
                p_ = close + 3;
            } else if (AheadNoCase("<meta") && p_ + 5 < s_.size() &&
                       (Blank(s_[p_ + 5]) || s_[p_ + 5] == '/')) {
                p_ += 5;
                if (std::optional<std::string> found = Meta())
                    return found;
                ++p_;
            } else if (s_[p_] == '<' && p_ + 1 < s_.size() &&
                       (Letter(s_[p_ + 1]) ||
                        (s_[p_ + 1] == '/' && p_ + 2 < s_.size() && Letter(s_[p_ + 2])))) {
                while (p_ < s_.size() && !Blank(s_[p_]) && s_[p_] != '>')
                    ++p_;
                std::string name;
                std::string value;
                while (Attribute(name, value)) {
                }
                ++p_;
            } else if (Ahead("<!") || Ahead("</") || Ahead("<?")) {
                const size_t close = s_.find('>', p_ + 1);
                if (close == std::string_view::npos)
                    return std::nullopt;
                p_ = close + 1;
            } else {
                ++p_;
            }
        }
        return std::nullopt;
    }

private:
    static bool Blank(char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
    }
    static bool Letter(char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }
    static char Low(char c) { return c >= 'A' && c <= 'Z' ? char(c | 0x20) : c; }
    bool Ahead(std::string_view what) const { return s_.substr(p_, what.size()) == what; }
    bool AheadNoCase(std::string_view what) const {
        if (s_.size() - p_ < what.size())
            return false;
        for (size_t k = 0; k < what.size(); ++k)
            if (Low(s_[p_ + k]) != what[k])
                return false;
        return true;
    }
    static std::string Trim(std::string text) {
        while (!text.empty() && Blank(text.back()))
            text.pop_back();
        size_t from = 0;
        while (from < text.size() && Blank(text[from]))
            ++from;
        return text.substr(from);
    }

    // The prescan's "get an attribute": false at a tag's end or when the bytes run out.
    bool Attribute(std::string& name, std::string& value) {
        name.clear();
        value.clear();
        while (p_ < s_.size() && (Blank(s_[p_]) || s_[p_] == '/'))
            ++p_;
        if (p_ >= s_.size() || s_[p_] == '>')
            return false;
        while (true) {
            if (p_ >= s_.size())
                return false;
            const char c = s_[p_];
            if (c == '=' && !name.empty())
                break;
            if (Blank(c)) {
                while (p_ < s_.size() && Blank(s_[p_]))
                    ++p_;
                if (p_ >= s_.size())
                    return false;
                if (s_[p_] != '=')
                    return true;
                break;
            }
            if (c == '/' || c == '>')
                return true;
            name += Low(c);
            ++p_;
        }
        ++p_;
        while (p_ < s_.size() && Blank(s_[p_]))
            ++p_;
        if (p_ >= s_.size())
            return false;
        if (s_[p_] == '"' || s_[p_] == '\'') {
            const char quote = s_[p_++];
            while (p_ < s_.size() && s_[p_] != quote)
                value += Low(s_[p_++]);
            if (p_ >= s_.size())
                return false;
            ++p_;
            return true;
        }
        while (p_ < s_.size() && !Blank(s_[p_]) && s_[p_] != '>')
            value += Low(s_[p_++]);
        return p_ < s_.size();
    }

    static std::optional<std::string> FromContent(const std::string& content) {
        size_t at = 0;
        while ((at = content.find("charset", at)) != std::string::npos) {
            at += 7;
            while (at < content.size() && Blank(content[at]))
                ++at;
            if (at >= content.size() || content[at] != '=')
                continue;
            ++at;
            while (at < content.size() && Blank(content[at]))
                ++at;
            if (at < content.size() && (content[at] == '"' || content[at] == '\'')) {
                const size_t close = content.find(content[at], at + 1);
                if (close == std::string::npos)
                    return std::nullopt;
                return content.substr(at + 1, close - at - 1);
            }
            size_t stop = at;
            while (stop < content.size() && !Blank(content[stop]) && content[stop] != ';')
                ++stop;
            return content.substr(at, stop - at);
        }
        return std::nullopt;
    }

    std::optional<std::string> Meta() {
        std::set<std::string> seen;
        bool pragma = false;
        int need = -1;  // -1 unset, 0 no, 1 yes
        std::optional<std::string> charset;
        std::string name;
        std::string value;
        while (Attribute(name, value)) {
            if (!seen.insert(name).second)
                continue;
            if (name == "http-equiv") {
                pragma = pragma || value == "content-type";
            } else if (name == "content" && !charset) {
                if ((charset = FromContent(value)))
                    need = 1;
            } else if (name == "charset") {
                charset = value;
                need = 0;
            }
        }
        if (need < 0 || (need == 1 && !pragma) || !charset)
            return std::nullopt;
        return Trim(*charset);
    }

    std::string_view s_;
    size_t p_ = 0;
};

// The links of a page as an HTML parser's tokenizer finds them, written apart from the export's
// own search: the start tags named "a" outside comments, other markup declarations and the text
// of the elements whose content is not markup, each with its first "href" as written (character
// references left as they are). Tags that the page ends inside of are no tags.
class Links {
public:
    explicit Links(const QString& text) : s_(text) {}

    // Whether a link's address, quoted, starts with "dvq:" after blanks, as the export knows
    // the program's links.
    bool AnyToProgram() {
        while (p_ < s_.size()) {
            if (s_[p_] != u'<') {
                ++p_;
                continue;
            }
            ++p_;
            if (Ahead(u"!--")) {
                Comment();
            } else if (p_ < s_.size() && (s_[p_] == u'!' || s_[p_] == u'?')) {
                Skip();
            } else if (p_ < s_.size() && s_[p_] == u'/') {
                ++p_;
                if (p_ < s_.size() && Letter(s_[p_])) {
                    Tag tag;
                    (void)ReadTag(tag);
                } else if (p_ < s_.size() && s_[p_] != u'>') {
                    Skip();
                } else if (p_ < s_.size()) {
                    ++p_;
                }
            } else if (p_ < s_.size() && Letter(s_[p_])) {
                Tag tag;
                if (!ReadTag(tag))
                    return false;
                if (tag.name == u"a" && tag.quotedHref && ProgramAddress(tag.href))
                    return true;
                SkipText(tag.name);
            }
        }
        return false;
    }

private:
    struct Tag {
        QString name;
        QString href;
        bool quotedHref = false;
        bool hrefSeen = false;
    };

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
    static bool ProgramAddress(const QString& href) {
        qsizetype at = 0;
        while (at < href.size() && (href[at] == u' ' || (href[at] >= u'\t' && href[at] <= u'\r')))
            ++at;
        return href.mid(at, 4).compare(u"dvq:", Qt::CaseInsensitive) == 0;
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
            QStringLiteral("script"),   QStringLiteral("style"),    QStringLiteral("title"),
            QStringLiteral("textarea"), QStringLiteral("xmp"),      QStringLiteral("iframe"),
            QStringLiteral("noembed"),  QStringLiteral("noframes"), QStringLiteral("noscript")};
        if (name == u"plaintext") {
            p_ = s_.size();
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
    // A start or end tag whose name starts at p_: false when the page ends inside it.
    bool ReadTag(Tag& tag) {
        for (; p_ < s_.size() && !Blank(s_[p_]) && s_[p_] != u'/' && s_[p_] != u'>'; ++p_)
            tag.name += s_[p_] == QChar(0) ? QChar(QChar::ReplacementCharacter) : Low(s_[p_]);
        for (;;) {
            while (p_ < s_.size() && (Blank(s_[p_]) || s_[p_] == u'/'))
                ++p_;
            if (p_ >= s_.size())
                return false;
            if (s_[p_] == u'>') {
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
            bool quoted = false;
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
                    quoted = true;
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
                tag.quotedHref = quoted;
            }
        }
    }

    const QString& s_;
    qsizetype p_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray page(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QByteArray file = ExportPage::ForFile(page);
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(file);
    if (utf8.hasError())
        std::abort();
    if (Links(text).AnyToProgram())
        std::abort();
    const std::optional<std::string> declared =
        Prescan(std::string_view(file.constData(), static_cast<size_t>(file.size()))).First();
    if (!declared || *declared != "utf-8")
        std::abort();
    KxRtxOle::Utility::ErrorClear();
    return 0;
}
