#include "platform/browser/MetaCharset.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "platform/browser/EncodingLabels.h"

namespace MetaCharset {

namespace {

bool IsSpace(char c) {
    return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
}

bool IsAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

bool StartsWithNoCase(const QByteArray& page, qsizetype at, qsizetype end, const char* word) {
    for (qsizetype k = 0; word[k] != '\0'; ++k) {
        if (at + k >= end || Lower(page[at + k]) != word[k])
            return false;
    }
    return true;
}

struct Attribute {
    QByteArray name;   // lower case
    QByteArray value;  // lower case, as the prescan compares it
    qsizetype valueStart = 0;
    qsizetype valueEnd = 0;
    bool bare = false;  // no "=" followed: the value's place is just past the name
    Extent extent;      // the whole attribute
};

// One attribute at `at` (moved past it), as the prescan's "get an attribute" reads it; none at a
// tag's end or when the bytes run out first. Without `keep` its name and value are only passed
// over, not copied: most tags of a page are only passed over, and copying their attributes made
// the scan of a long page a tenth slower than it needs.
std::optional<Attribute> NextAttribute(const QByteArray& page, qsizetype& at, qsizetype end,
                                       bool keep = true) {
    while (at < end && (IsSpace(page[at]) || page[at] == '/'))
        ++at;
    if (at >= end || page[at] == '>')
        return std::nullopt;
    Attribute attribute;
    attribute.extent.start = at;
    qsizetype nameLength = 0;
    for (;; ++at) {
        if (at >= end)
            return std::nullopt;
        const char c = page[at];
        if (c == '=' && nameLength > 0)
            break;
        if (IsSpace(c)) {
            const qsizetype nameEnd = at;
            while (at < end && IsSpace(page[at]))
                ++at;
            if (at >= end)
                return std::nullopt;
            if (page[at] != '=') {
                attribute.valueStart = attribute.valueEnd = attribute.extent.end = nameEnd;
                attribute.bare = true;
                return attribute;
            }
            break;
        }
        if (c == '/' || c == '>') {
            attribute.valueStart = attribute.valueEnd = attribute.extent.end = at;
            attribute.bare = true;
            return attribute;
        }
        ++nameLength;
        if (keep)
            attribute.name.append(Lower(c));
    }
    ++at;  // past "="
    while (at < end && IsSpace(page[at]))
        ++at;
    if (at >= end)
        return std::nullopt;
    const char quote = page[at];
    if (quote == '"' || quote == '\'') {
        attribute.valueStart = ++at;
        for (; at < end && page[at] != quote; ++at) {
            if (keep)
                attribute.value.append(Lower(page[at]));
        }
        if (at >= end)
            return std::nullopt;
        attribute.valueEnd = at++;
        attribute.extent.end = at;
        return attribute;
    }
    attribute.valueStart = at;
    for (; at < end && !IsSpace(page[at]) && page[at] != '>'; ++at) {
        if (keep)
            attribute.value.append(Lower(page[at]));
    }
    if (at >= end)
        return std::nullopt;
    attribute.valueEnd = attribute.extent.end = at;
    return attribute;
}

// The charset inside a content attribute's value ("text/html; charset=..."): where it lies in
// the value; nothing when it names none.
std::optional<std::pair<qsizetype, qsizetype>> ContentCharset(const QByteArray& value) {
    qsizetype at = 0;
    for (;;) {
        at = value.indexOf("charset", at);
        if (at < 0)
            return std::nullopt;
        at += 7;
        while (at < value.size() && IsSpace(value[at]))
            ++at;
        if (at >= value.size() || value[at] != '=')
            continue;
        ++at;
        while (at < value.size() && IsSpace(value[at]))
            ++at;
        if (at < value.size() && (value[at] == '"' || value[at] == '\'')) {
            const qsizetype close = value.indexOf(value[at], at + 1);
            if (close < 0)
                return std::nullopt;
            return std::make_pair(at + 1, close);
        }
        qsizetype stop = at;
        while (stop < value.size() && !IsSpace(value[stop]) && value[stop] != ';')
            ++stop;
        return std::make_pair(at, stop);
    }
}

// The declaration of the meta tag whose attributes start at `at` (moved to the tag's end); the
// attributes it repeats go to `repeated` when one of its attributes names a charset.
std::optional<Declaration> MetaDeclaration(const QByteArray& page, qsizetype& at, qsizetype end,
                                           std::vector<Extent>& repeated) {
    std::vector<QByteArray> names;
    bool gotPragma = false;
    std::optional<bool> needPragma;
    std::optional<Declaration> charset;
    // Where the attribute read for the charset starts, and every one that names a charset.
    qsizetype read = -1;
    std::vector<Extent> naming;
    std::vector<Extent> again;
    bool namesCharset = false;
    while (std::optional<Attribute> attribute = NextAttribute(page, at, end)) {
        const bool namesOne = attribute->name == "charset" ||
                              (attribute->name == "content" && ContentCharset(attribute->value));
        namesCharset = namesCharset || namesOne;
        if (std::find(names.begin(), names.end(), attribute->name) != names.end()) {
            again.push_back(attribute->extent);
            continue;
        }
        names.push_back(attribute->name);
        if (namesOne)
            naming.push_back(attribute->extent);
        if (attribute->name == "http-equiv") {
            gotPragma = gotPragma || attribute->value == "content-type";
        } else if (attribute->name == "content") {
            if (!charset) {
                if (const auto inside = ContentCharset(attribute->value)) {
                    const qsizetype start = attribute->valueStart + inside->first;
                    const qsizetype stop = attribute->valueStart + inside->second;
                    charset = Declaration{start, stop, page.mid(start, stop - start), false, {}};
                    read = attribute->extent.start;
                    needPragma = true;
                }
            }
        } else if (attribute->name == "charset") {
            charset = Declaration{
                attribute->valueStart,
                attribute->valueEnd,
                page.mid(attribute->valueStart, attribute->valueEnd - attribute->valueStart),
                attribute->bare,
                {}};
            read = attribute->extent.start;
            needPragma = false;
        }
    }
    // A tag the bytes run out in declares nothing, whatever its first attributes said: a later
    // attribute could have changed the charset, and a browser's prescan gives such a tag up.
    if (at >= end)
        return std::nullopt;
    if (namesCharset)
        repeated.insert(repeated.end(), again.begin(), again.end());
    if (!needPragma || (*needPragma && !gotPragma))
        return std::nullopt;
    for (const Extent& other : naming) {
        if (other.start != read)
            charset->others.push_back(other);
    }
    return charset;
}

}  // namespace

Scan Prescan(const QByteArray& page, qsizetype limit) {
    Scan scan;
    const qsizetype end = limit < 0 ? page.size() : std::min(limit, page.size());
    bool tagSeen = false;
    for (qsizetype at = 0; at < end; ++at) {
        if (page[at] != '<')
            continue;
        if (StartsWithNoCase(page, at, end, "<!--")) {
            const qsizetype close = page.indexOf("-->", at + 2);
            if (close < 0 || close + 3 > end)
                break;
            at = close + 2;
            continue;
        }
        if (StartsWithNoCase(page, at, end, "<meta") && at + 5 < end &&
            (IsSpace(page[at + 5]) || page[at + 5] == '/')) {
            tagSeen = true;
            at += 5;
            if (std::optional<Declaration> declared = MetaDeclaration(page, at, end, scan.repeated))
                scan.declarations.push_back(*declared);
            continue;
        }
        const bool closing = at + 1 < end && page[at + 1] == '/';
        const qsizetype nameAt = at + (closing ? 2 : 1);
        if (nameAt < end && IsAsciiLetter(page[nameAt])) {
            tagSeen = true;
            qsizetype p = nameAt;
            while (p < end && !IsSpace(page[p]) && page[p] != '>')
                ++p;
            const qsizetype nameLength = p - nameAt;
            const bool head =
                !closing && nameLength == 4 && StartsWithNoCase(page, nameAt, p, "head");
            const bool html =
                !closing && nameLength == 4 && StartsWithNoCase(page, nameAt, p, "html");
            while (NextAttribute(page, p, end, false)) {
            }
            if (p >= end)
                break;
            if (head && scan.headEnd < 0)
                scan.headEnd = p + 1;
            if (html && scan.htmlEnd < 0)
                scan.htmlEnd = p + 1;
            at = p;
            continue;
        }
        if (at + 1 < end && (page[at + 1] == '!' || page[at + 1] == '/' || page[at + 1] == '?')) {
            const qsizetype close = page.indexOf('>', at + 1);
            if (close < 0 || close >= end)
                break;
            if (!tagSeen && page[at + 1] == '!' && scan.doctypeEnd < 0)
                scan.doctypeEnd = close + 1;
            at = close;
        }
    }
    return scan;
}

bool MayDeclare(const QByteArray& page) {
    static constexpr char kWord[] = "charset";
    const qsizetype length = sizeof(kWord) - 1;
    const char* bytes = page.constData();
    // Eight bytes at a time are passed over while none of them is a "c" in either case: with
    // the case bit set, only "c" and "C" make "c", and a byte of the word XOR "c" is zero there.
    constexpr quint64 kEveryByte = 0x0101010101010101ULL;
    for (qsizetype at = 0; at + length <= page.size();) {
        if (at + 8 <= page.size()) {
            quint64 word = 0;
            std::memcpy(&word, bytes + at, sizeof word);
            const quint64 apart = (word | kEveryByte * 0x20) ^ (kEveryByte * 'c');
            if (((apart - kEveryByte) & ~apart & kEveryByte * 0x80) == 0) {
                at += 8;
                continue;
            }
        }
        if (Lower(bytes[at]) == kWord[0] && StartsWithNoCase(page, at, page.size(), kWord))
            return true;
        ++at;
    }
    return false;
}

QByteArray PageEncoding(const QByteArray& page, qsizetype* markBytes) {
    if (markBytes != nullptr)
        *markBytes = 0;
    static const struct {
        const char* mark;
        qsizetype size;
        const char* encoding;
    } kMarks[] = {
        {"\xEF\xBB\xBF", 3, "UTF-8"}, {"\xFE\xFF", 2, "UTF-16BE"}, {"\xFF\xFE", 2, "UTF-16LE"}};
    for (const auto& mark : kMarks) {
        if (page.startsWith(QByteArrayView(mark.mark, mark.size))) {
            if (markBytes != nullptr)
                *markBytes = mark.size;
            return mark.encoding;
        }
    }
    for (const Declaration& declared : Prescan(page, kPrescanBytes).declarations) {
        // A label the table does not know is passed over, as a browser passes it over.
        const QByteArray encoding = EncodingLabels::Encoding(declared.value);
        if (encoding.isEmpty())
            continue;
        // A page's own bytes cannot say that they are UTF-16: they were read as ASCII to be read.
        if (encoding == "UTF-16LE" || encoding == "UTF-16BE")
            return "UTF-8";
        if (encoding == "x-user-defined")
            return "windows-1252";
        return encoding;
    }
    return {};
}

bool ReadsAsUtf8(const QByteArray& page) {
    return PageEncoding(page) == "UTF-8";
}

QString PageText(const QByteArray& page) {
    qsizetype mark = 0;
    const QByteArray encoding = PageEncoding(page, &mark);
    return EncodingLabels::Decoded(
        mark > 0 ? page.mid(mark) : page,
        encoding.isEmpty() ? QByteArrayView("windows-1252") : QByteArrayView(encoding));
}

}  // namespace MetaCharset
