// Feeds arbitrary pages (Windows-1252, as the program writes them for its panes) to the export's
// rewriting for a file the reader takes away: the result is UTF-8, no run of it reads as an
// address of the program in any way a browser may read it (so no link, value or script of the
// file leads into the program, wherever a page's parser puts it), and a browser reading it takes
// it as UTF-8: the first charset declaration its prescan finds in the file's first bytes,
// comments passed over, says so. The written files of the seeds are read by an HTML5 parser of
// its own in the tests (tests/output/check-exported-pages).
#include <QByteArray>
#include <QStringDecoder>
#include <cctype>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>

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

// Whether "dvq:" stands in `text` (UTF-8, a byte a character: no byte of a longer character is
// ASCII) in any case, tabs, line feeds and carriage returns left out: the bytes as written (a
// script's or a comment's text), and with every numeric character reference and those named
// "colon", "Tab" and "NewLine" decoded (text and values; no other name makes a character of the
// scheme, and any other reference decodes to none of them).
class SchemeRuns {
public:
    static bool Any(std::string_view text) { return Holds(text) || Holds(Decoded(text)); }

private:
    static bool Holds(std::string_view text) {
        std::string kept;
        for (const char c : text) {
            if (c != '\t' && c != '\n' && c != '\r')
                kept += c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
        }
        return kept.find("dvq:") != std::string::npos;
    }

    // The references decoded; a character past ASCII is written as "?" (it is none of the
    // scheme's), the others as themselves.
    static std::string Decoded(std::string_view text) {
        std::string out;
        size_t i = 0;
        while (i < text.size()) {
            if (text[i] != '&') {
                out += text[i++];
                continue;
            }
            if (i + 1 < text.size() && text[i + 1] == '#') {
                size_t j = i + 2;
                int base = 10;
                if (j < text.size() && (text[j] == 'x' || text[j] == 'X')) {
                    base = 16;
                    ++j;
                }
                const size_t first = j;
                unsigned long long code = 0;
                while (j < text.size() && std::isxdigit(static_cast<unsigned char>(text[j])) &&
                       (base == 16 || std::isdigit(static_cast<unsigned char>(text[j])))) {
                    const char d = text[j];
                    const unsigned value = std::isdigit(static_cast<unsigned char>(d))
                                               ? unsigned(d - '0')
                                               : unsigned((d | 0x20) - 'a' + 10);
                    if (code <= 0x10FFFF)
                        code = code * base + value;
                    ++j;
                }
                if (j > first) {
                    if (j < text.size() && text[j] == ';')
                        ++j;
                    out += code < 0x80 && code != 0 ? static_cast<char>(code) : '?';
                    i = j;
                    continue;
                }
            }
            bool named = false;
            for (const auto& [name, made] : {std::pair<std::string_view, char>{"&colon;", ':'},
                                             {"&Tab;", '\t'},
                                             {"&NewLine;", '\n'}}) {
                if (text.substr(i, name.size()) == name) {
                    out += made;
                    i += name.size();
                    named = true;
                    break;
                }
            }
            if (!named)
                out += text[i++];
        }
        return out;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray page(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QByteArray file = ExportPage::ForFile(page);
    QStringDecoder utf8(QStringDecoder::Utf8);
    [[maybe_unused]] const QString decoded = utf8(file);
    if (utf8.hasError())
        std::abort();
    if (SchemeRuns::Any(std::string_view(file.constData(), static_cast<size_t>(file.size()))))
        std::abort();
    const std::optional<std::string> declared =
        Prescan(std::string_view(file.constData(), static_cast<size_t>(file.size()))).First();
    if (!declared || *declared != "utf-8")
        std::abort();
    KxRtxOle::Utility::ErrorClear();
    return 0;
}
