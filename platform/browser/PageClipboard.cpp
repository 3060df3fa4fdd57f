#include "platform/browser/PageClipboard.h"

#include <QFileInfo>
#include <QHash>
#include <QStringDecoder>
#include <QUrl>

namespace PageClipboard {

namespace {

// A path longer than this is none the system would take.
constexpr qsizetype kLongestPath = 4096;

// Letters, digits and "+-." go before ":" in an address's scheme: "profile:" names no file.
bool InScheme(QChar c) {
    return c.isLetterOrNumber() || c == u'+' || c == u'-' || c == u'.';
}

bool HoldsFileAddress(QStringView text) {
    const QLatin1StringView scheme("file:");
    for (qsizetype at = text.indexOf(scheme, 0, Qt::CaseInsensitive); at >= 0;
         at = text.indexOf(scheme, at + scheme.size(), Qt::CaseInsensitive)) {
        if (at == 0 || !InScheme(text[at - 1]))
            return true;
    }
    return false;
}

// What may end a name in running text: a blank, a line's end, a quote, a bracket, punctuation.
bool EndsName(QChar c) {
    if (c.isSpace() || c.category() == QChar::Other_Control || c == QChar(0x200B))
        return true;
    switch (c.unicode()) {
        case u'"':
        case u'\'':
        case u'`':
        case u'<':
        case u'>':
        case u'(':
        case u')':
        case u'[':
        case u']':
        case u'{':
        case u'}':
        case u',':
        case u';':
        case u':':
        case u'!':
        case u'?':
        case u'.':
        case u'=':
        case u'|':
        case u'&':
        case u'*':
            return true;
        default:
            return false;
    }
}

// A path stands on its own when nothing of a word is glued before it: "and/or" and the path of
// a web address ("example.org/home") hold no path of this machine.
bool StartsPath(QChar before) {
    return !(before.isLetterOrNumber() || before == u'/' || before == u'.' || before == u'-' ||
             before == u'_' || before == u'~' || before == u'%' || before == u'+' ||
             before == u'@' || before == u'#' || before == u'$' || before == u'\\');
}

// Where the first name of the path at `from` ("/" there) begins, past the slashes and the "./"
// and "../" that all stand for the root; -1 when no name follows.
qsizetype FirstName(QStringView text, qsizetype from) {
    const qsizetype n = text.size();
    qsizetype p = from;
    while (p < n && p - from <= kLongestPath) {
        if (text[p] == u'/') {
            ++p;
            continue;
        }
        qsizetype q = p;
        while (q < n && q - p < 2 && text[q] == u'.')
            ++q;
        if (q == p || q == n || text[q] != u'/')
            break;
        p = q;
    }
    if (p >= n || (EndsName(text[p]) && text[p] != u'.'))
        return -1;
    return p;
}

// "." and "..": the root again, no name of its own.
bool RootAgain(QStringView name) {
    return name == u"." || name == u"..";
}

// Whether a line ends at `c` (or the text, at a NUL): no path runs on past it.
bool EndsLine(QChar c) {
    return c == QChar(0) || c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f' ||
           c == QChar(0x2028) || c == QChar(0x2029) || c == QChar(0x85);
}

// The files and folders looked up for one text, and how many more may be: a text that asks for
// more than that cannot be judged, and counts as naming a file.
struct Lookups {
    QHash<QString, bool> seen;
    int left = 20000;

    bool Exists(const QString& path) {
        if (const auto known = seen.constFind(path); known != seen.cend())
            return *known;
        --left;
        return *seen.insert(path, QFileInfo::exists(path));
    }
};

// Whether the path at `from` names an existing file or folder of this machine, as a whole: it
// may end at any blank or sign that can end a name ("/home/lettore/Le mie foto" is one path), and
// stops at a folder that is not there and at the line's end.
bool NamesPathAt(QStringView text, qsizetype from, Lookups& lookups) {
    const qsizetype name = FirstName(text, from);
    if (name < 0)
        return false;
    const qsizetype n = text.size();
    for (qsizetype end = name + 1; end <= n && end - from <= kLongestPath; ++end) {
        const bool atEnd = end == n;
        const QChar next = atEnd ? QChar() : text[end];
        if (!atEnd && next != u'/' && !EndsName(next))
            continue;
        if (text[end - 1] == u'/' && next == u'/')
            continue;
        if (lookups.left <= 0)
            return true;
        if (!RootAgain(text.mid(name, end - name))) {
            const bool exists = lookups.Exists(text.mid(from, end - from).toString());
            if (next == u'/') {
                // A folder that is not there holds nothing: no longer path through it exists.
                if (!exists)
                    return false;
                continue;
            }
            if (exists)
                return true;
        }
        if (atEnd || EndsLine(next))
            return false;
    }
    return false;
}

bool HoldsFilePath(QStringView text) {
    Lookups lookups;
    for (qsizetype at = text.indexOf(u'/'); at >= 0; at = text.indexOf(u'/', at + 1)) {
        if (at > 0 && !StartsPath(text[at - 1]))
            continue;
        // "scheme://host" begins an address, whose host is no folder of this machine.
        if (at > 0 && text[at - 1] == u':' && at + 1 < text.size() && text[at + 1] == u'/')
            continue;
        if (NamesPathAt(text, at, lookups))
            return true;
    }
    return false;
}

// --- Character references -------------------------------------------------------------------

struct NamedReference {
    const char* name;
    char16_t value;
    bool bare;  // read without its ";" too, as the engine does for the oldest names
};

// The named references that stand for ASCII signs and for blanks: the ones a file's address or
// path, or the blanks before an address, can be written with.
constexpr NamedReference kNamed[] = {
    {"Tab", u'\t', false},
    {"NewLine", u'\n', false},
    {"excl", u'!', false},
    {"quot", u'"', true},
    {"QUOT", u'"', true},
    {"num", u'#', false},
    {"dollar", u'$', false},
    {"percnt", u'%', false},
    {"amp", u'&', true},
    {"AMP", u'&', true},
    {"apos", u'\'', false},
    {"lpar", u'(', false},
    {"rpar", u')', false},
    {"ast", u'*', false},
    {"midast", u'*', false},
    {"plus", u'+', false},
    {"comma", u',', false},
    {"period", u'.', false},
    {"sol", u'/', false},
    {"colon", u':', false},
    {"semi", u';', false},
    {"lt", u'<', true},
    {"LT", u'<', true},
    {"equals", u'=', false},
    {"gt", u'>', true},
    {"GT", u'>', true},
    {"quest", u'?', false},
    {"commat", u'@', false},
    {"lsqb", u'[', false},
    {"lbrack", u'[', false},
    {"bsol", u'\\', false},
    {"rsqb", u']', false},
    {"rbrack", u']', false},
    {"Hat", u'^', false},
    {"lowbar", u'_', false},
    {"UnderBar", u'_', false},
    {"grave", u'`', false},
    {"DiacriticalGrave", u'`', false},
    {"lcub", u'{', false},
    {"lbrace", u'{', false},
    {"verbar", u'|', false},
    {"vert", u'|', false},
    {"VerticalLine", u'|', false},
    {"rcub", u'}', false},
    {"rbrace", u'}', false},
    {"nbsp", u'\u00A0', true},
    {"NonBreakingSpace", u'\u00A0', false},
    {"ensp", u'\u2002', false},
    {"emsp", u'\u2003', false},
    {"emsp13", u'\u2004', false},
    {"emsp14", u'\u2005', false},
    {"numsp", u'\u2007', false},
    {"puncsp", u'\u2008', false},
    {"thinsp", u'\u2009', false},
    {"ThinSpace", u'\u2009', false},
    {"hairsp", u'\u200A', false},
    {"VeryThinSpace", u'\u200A', false},
    {"MediumSpace", u'\u205F', false},
};

bool IsHexDigit(QChar c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// Reads a numeric reference ("&#58;", "&#x3A", its ";" optional) at `at` into `out`; the length
// read, 0 when none stands there.
qsizetype NumericReference(QStringView text, qsizetype at, QString& out) {
    qsizetype p = at + 2;
    const bool hex = p < text.size() && (text[p] == u'x' || text[p] == u'X');
    if (hex)
        ++p;
    const qsizetype digits = p;
    char32_t code = 0;
    bool tooBig = false;
    while (p < text.size() && (hex ? IsHexDigit(text[p]) : (text[p] >= u'0' && text[p] <= u'9'))) {
        const char32_t digit = text[p].isDigit() ? text[p].unicode() - u'0'
                                                 : (text[p].toLower().unicode() - u'a' + 10);
        tooBig = tooBig || code > 0x10FFFF;
        if (!tooBig)
            code = code * (hex ? 16 : 10) + digit;
        ++p;
    }
    if (p == digits)
        return 0;
    if (p < text.size() && text[p] == u';')
        ++p;
    if (tooBig || code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        code = 0xFFFD;
    out.append(QString::fromUcs4(&code, 1));
    return p - at;
}

qsizetype NamedReferenceAt(QStringView text, qsizetype at, QString& out) {
    for (const NamedReference& named : kNamed) {
        const QLatin1StringView name(named.name);
        if (!text.mid(at + 1).startsWith(name))
            continue;
        const qsizetype end = at + 1 + name.size();
        if (end < text.size() && text[end] == u';') {
            out.append(QChar(named.value));
            return end + 1 - at;
        }
        if (named.bare) {
            out.append(QChar(named.value));
            return end - at;
        }
    }
    return 0;
}

// --- Formats --------------------------------------------------------------------------------

enum class Kind {
    Text,     // text/plain, in its charset
    Markup,   // text/html
    Picture,  // image/..., kept unless the copy names a file
    Plumbing  // the selection's own bookkeeping: never handed to a page, never kept
};

// The kind of `format`, and its charset ("" when it names none); false for a format that cannot
// be judged.
bool KindOf(const QString& format, Kind& kind, QString& charset) {
    const qsizetype semi = format.indexOf(u';');
    const QString base = format.left(semi < 0 ? format.size() : semi).trimmed().toLower();
    charset.clear();
    if (semi >= 0) {
        for (const QString& parameter : format.mid(semi + 1).split(u';')) {
            const qsizetype equals = parameter.indexOf(u'=');
            if (equals < 0 || parameter.left(equals).trimmed().toLower() != u"charset")
                return false;
            charset = parameter.mid(equals + 1).trimmed();
            if (charset.size() >= 2 && charset.startsWith(u'"') && charset.endsWith(u'"'))
                charset = charset.mid(1, charset.size() - 2);
        }
    }
    if (base == u"text/plain") {
        kind = Kind::Text;
        return true;
    }
    if (base == u"text/html") {
        kind = Kind::Markup;
        return true;
    }
    if ((base.startsWith(u"image/") || base == u"application/x-qt-image") && semi < 0) {
        kind = Kind::Picture;
        return true;
    }
    static const QStringList plumbing = {QStringLiteral("TARGETS"), QStringLiteral("MULTIPLE"),
                                         QStringLiteral("TIMESTAMP"),
                                         QStringLiteral("SAVE_TARGETS")};
    if (plumbing.contains(format)) {
        kind = Kind::Plumbing;
        return true;
    }
    return false;
}

// The bytes of a text format as the engine reads them: in the format's charset, else markup by
// its own declaration or mark and text as UTF-8. False when the charset is unknown.
bool Decoded(const QByteArray& bytes, Kind kind, const QString& charset, QString& text) {
    if (!charset.isEmpty()) {
        QStringDecoder decoder(charset.toLatin1().constData());
        if (!decoder.isValid())
            return false;
        text = decoder(bytes);
        return true;
    }
    if (kind == Kind::Markup) {
        QStringDecoder decoder = QStringDecoder::decoderForHtml(bytes);
        if (decoder.isValid()) {
            text = decoder(bytes);
            return true;
        }
    }
    text = QString::fromUtf8(bytes);
    return true;
}

bool MarkupNamesFile(const QString& html) {
    const QString text = HtmlText(html);
    if (NamesFile(text))
        return true;
    // An address's parser drops tabs and line breaks: "fi&#9;le:" is a file's address too.
    QString joined = text;
    joined.remove(u'\t').remove(u'\n').remove(u'\r');
    return HoldsFileAddress(joined);
}

struct Judgment {
    QStringList kept;  // the formats a page may read, in their order
    bool changed = false;
};

Judgment Judge(const QMimeData& data) {
    Judgment judged;
    bool namesFile = false;
    if (data.hasUrls()) {
        for (const QUrl& url : data.urls())
            namesFile = namesFile || url.isLocalFile() ||
                        url.scheme().compare(u"file", Qt::CaseInsensitive) == 0;
    }
    QStringList pictures;
    for (const QString& format : data.formats()) {
        Kind kind = Kind::Text;
        QString charset;
        if (!KindOf(format, kind, charset)) {
            // Not kept: looked at only for whether the copy names a file (a file list).
            namesFile = namesFile || NamesFile(QString::fromUtf8(data.data(format)));
            judged.changed = true;
            continue;
        }
        if (kind == Kind::Plumbing)
            continue;
        if (kind == Kind::Picture) {
            pictures.append(format);
            continue;
        }
        QString text;
        const bool read = Decoded(data.data(format), kind, charset, text);
        const bool names = read && (kind == Kind::Markup ? MarkupNamesFile(text) : NamesFile(text));
        namesFile = namesFile || names;
        if (read && !names)
            judged.kept.append(format);
        else
            judged.changed = true;
    }
    // A picture beside a file's name is that file's likely enough: it would reach the page as an
    // "image.png" of the file's bytes.
    if (namesFile)
        judged.changed = judged.changed || !pictures.isEmpty();
    else
        judged.kept.append(pictures);
    return judged;
}

}  // namespace

bool NamesFile(const QString& text) {
    return HoldsFileAddress(text) || HoldsFilePath(text);
}

QString HtmlText(const QString& html) {
    QString out;
    out.reserve(html.size());
    const QStringView text(html);
    for (qsizetype at = 0; at < text.size();) {
        if (text[at] == u'&' && at + 1 < text.size()) {
            const qsizetype read = text[at + 1] == u'#' ? NumericReference(text, at, out)
                                                        : NamedReferenceAt(text, at, out);
            if (read > 0) {
                at += read;
                continue;
            }
        }
        out.append(text[at]);
        ++at;
    }
    return out;
}

std::unique_ptr<QMimeData> WithoutFiles(const QMimeData& data) {
    const Judgment judged = Judge(data);
    if (!judged.changed)
        return nullptr;
    auto kept = std::make_unique<QMimeData>();
    for (const QString& format : judged.kept) {
        if (format == u"application/x-qt-image")
            kept->setImageData(data.imageData());
        else
            kept->setData(format, data.data(format));
    }
    return kept;
}

bool Harmless(const QMimeData& data) {
    return !Judge(data).changed;
}

}  // namespace PageClipboard
