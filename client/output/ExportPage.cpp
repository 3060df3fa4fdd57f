#include "client/output/ExportPage.h"

#include <sys/stat.h>
#include <QCoreApplication>
#include <QFile>
#include <QtEndian>
#include <algorithm>
#include <bit>
#include <cstring>
#include <string_view>
#include <vector>

#include "client/database/CatalogErrors.h"
#include "common/DvRtxExtraFiles.h"
#include "platform/browser/LinkTags.h"
#include "platform/browser/MetaCharset.h"
#include "platform/rtx/UtilityCodec.h"
#include "platform/rtx/UtilityFiles.h"

namespace ExportPage {

namespace {

const QByteArray kUtf8 = QByteArrayLiteral("utf-8");
// The declaration the export writes where a page needs one.
const QByteArray kUtf8Meta = QByteArrayLiteral("<meta charset=\"utf-8\">");

// The process's umask, read without changing it (setting it to learn it would race with files
// other threads create); 022 when the system does not tell.
mode_t CurrentUmask() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("Umask:")) {
                bool ok = false;
                const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok)
                    return static_cast<mode_t>(mask & 0777);
            }
        }
    }
    return 022;
}

// Whether `text` may hold a link's start tag: the reader finds one only at a "<" followed by an
// "a" in either case and by a blank, "/", ">" or the text's end, none of which is a letter or a
// digit. Most pages have one early; a page written again with its links out has none.
bool MayHoldLinkStart(QStringView text) {
    const char16_t* chars = text.utf16();
    const qsizetype n = text.size();
    for (qsizetype at = 0; at < n; ++at) {
        // Tags stand close together in most pages: the next few characters are looked at before
        // the library's search, which pays off over longer text.
        const qsizetype near = std::min(n, at + 8);
        while (at < near && chars[at] != u'<')
            ++at;
        if (at == near && (at = text.indexOf(u'<', at)) < 0)
            return false;
        if (at + 1 == n)
            return false;
        if ((chars[at + 1] | 0x20) != u'a')
            continue;
        if (at + 2 == n)
            return true;
        const char16_t after = chars[at + 2];
        if (!((after >= u'0' && after <= u'9') ||
              ((after | 0x20) >= u'a' && (after | 0x20) <= u'z')))
            return true;
    }
    return false;
}

// `text` with each link to the program ("<a ... href="dvq:...">...</a>") replaced by its own
// text, in one pass over the tags a browser's parser finds (LinkTags): a link is the program's
// by its first "href", and its tag runs to the page's end when the page ends inside it. A link's
// end takes off the last link still open, nested ones in turn. The reader is told each tag taken
// out, and reads on as the parser reads what is written: a link's end taken out may have been
// the end tag that closed an svg or a math around it, and what follows, read inside them, may
// hold a link that was text before. A "<" that stood before a tag taken out is written as the
// text it was, "&lt;": left bare, it would open a tag, a comment or a declaration with what
// follows.
QString WithoutProgramLinks(const QString& text) {
    if (!MayHoldLinkStart(text))
        return text;
    const char16_t* from = reinterpret_cast<const char16_t*>(text.constData());
    QString out;
    // Where the next character goes in `out`, written in place.
    qsizetype written = 0;
    const auto write = [&out, &written](const char16_t* chars, qsizetype count) {
        if (written + count > out.size())
            out.resize(std::max(written + count, out.size() + out.size() / 2));
        std::copy_n(chars, count, reinterpret_cast<char16_t*>(out.data()) + written);
        written += count;
    };
    // The links open so far, innermost last: whether each is the program's (a byte each, quicker
    // to push and pop than a bit).
    std::vector<char> open;
    // The text before it is written, or taken out.
    qsizetype copied = 0;
    LinkTags::Reader reader(text);
    for (LinkTags::Tag tag; reader.Next(tag);) {
        bool program = false;
        if (tag.closing) {
            program = !open.empty() && open.back();
            if (!open.empty())
                open.pop_back();
        } else {
            program = tag.hrefStart >= 0 && LinkTags::ToProgram(QStringView(text).sliced(
                                                tag.hrefStart, tag.hrefEnd - tag.hrefStart));
            open.push_back(program);
        }
        if (!program)
            continue;
        reader.Drop();
        if (out.isNull())
            out.resize(text.size());
        if (tag.start > copied && text[tag.start - 1] == u'<') {
            write(from + copied, tag.start - 1 - copied);
            write(u"&lt;", 4);
        } else {
            write(from + copied, tag.start - copied);
        }
        copied = tag.end;
    }
    if (copied == 0)
        return text;
    write(from + copied, text.size() - copied);
    out.truncate(written);
    return out;
}

// The character written into a run that a browser could read as the program's scheme, before
// its colon: U+2060 (WORD JOINER) shows nothing and lets no line break where there was none, and
// neither a page's parser nor an address's reading passes over it, so "dvq\u2060:" is no scheme.
// It is a character of its own wherever it stands (no reference to decode), so it breaks the run
// alike in text, in a value, in a script and in a comment.
const QByteArray kSchemeBreak = QByteArrayLiteral("\xE2\x81\xA0");

// The progress through "dvq" of the ways of reading the bytes up to a place: a bit each for "d",
// "dv" and "dvq" read.
constexpr quint8 kReadD = 1;
constexpr quint8 kReadDv = 2;
constexpr quint8 kReadDvq = 4;

// The progress after the character `c` (from a byte, or a reference), from `progress`: the tabs
// and line ends an address's reading leaves out keep it.
quint8 SchemeStep(quint8 progress, char32_t c) {
    switch (c) {
        case U'\t':
        case U'\n':
        case U'\r':
            return progress;
        case U'd':
        case U'D':
            return kReadD;
        case U'v':
        case U'V':
            return (progress & kReadD) != 0 ? kReadDv : 0;
        case U'q':
        case U'Q':
            return (progress & kReadDv) != 0 ? kReadDvq : 0;
        default:
            return 0;
    }
}

// A character reference that a page's parser may read at an "&": where it ends and what it
// makes, as far as an address of the program goes (U'\0' for any other character). A numeric
// one takes every digit after it, whatever their number, its ";" left out or not; the named ones
// that make a colon, a tab or a line feed are the only names for a character of the scheme.
struct SchemeReference {
    qsizetype end = -1;  // -1: none stands there
    char32_t made = U'\0';
};

SchemeReference ReferenceAt(const char* bytes, qsizetype at, qsizetype size) {
    SchemeReference found;
    qsizetype k = at + 1;
    if (k < size && bytes[k] == '#') {
        ++k;
        const bool hex = k < size && (bytes[k] == 'x' || bytes[k] == 'X');
        if (hex)
            ++k;
        const qsizetype digits = k;
        // Past the largest character the value only has to stay past it.
        char32_t value = 0;
        for (; k < size; ++k) {
            const char c = bytes[k];
            char32_t digit = 0;
            if (c >= '0' && c <= '9')
                digit = static_cast<char32_t>(c - '0');
            else if (hex && ((c | 0x20) >= 'a' && (c | 0x20) <= 'f'))
                digit = static_cast<char32_t>((c | 0x20) - 'a' + 10);
            else
                break;
            value = std::min<char32_t>(value * (hex ? 16 : 10) + digit, 0x110000);
        }
        if (k == digits)
            return found;
        found.end = k < size && bytes[k] == ';' ? k + 1 : k;
        found.made = value;
        return found;
    }
    static constexpr struct {
        std::string_view name;
        char32_t made;
    } kNamed[] = {{"colon;", U':'}, {"Tab;", U'\t'}, {"NewLine;", U'\n'}};
    const std::string_view rest(bytes + k, static_cast<size_t>(size - k));
    for (const auto& named : kNamed) {
        if (rest.starts_with(named.name)) {
            found.end = k + static_cast<qsizetype>(named.name.size());
            found.made = named.made;
        }
    }
    return found;
}

// The bytes of `word` (the first lowest) that may start a run, by their top bits: a "d" in either
// case or an "&". The lowest is always one (a borrow marks at most bytes above a true one), or a
// 0x06, which the byte-wise reading passes over.
quint64 RunStarts(quint64 word) {
    constexpr quint64 kEveryByte = 0x0101010101010101ULL;
    constexpr quint64 kHighBits = kEveryByte * 0x80;
    const quint64 lowered = word | kEveryByte * 0x20;
    const quint64 d = lowered ^ kEveryByte * 'd';
    const quint64 amp = lowered ^ kEveryByte * '&';
    return (((d - kEveryByte) & ~d) | ((amp - kEveryByte) & ~amp)) & kHighBits;
}

// `file` with U+2060 written before the colon of every run that reads as "dvq:" in any case in
// some way a browser may read it: as the bytes stand (a script's, a style's or a comment's text),
// or with the character references in it decoded (text and values), tabs and line ends inside
// left out. The link reader's tree of the page plays no part: a run is broken wherever it stands.
// The ways of reading a run are followed together, as bits of progress: a reference is read both
// as written and as what it makes, the latter arriving where the reference ends (references hold
// no "&" but their first, so one at a time is under way). Each byte is looked at a bounded number
// of times; a byte that can start no run, with no run under way, is passed over in the first
// loop.
QByteArray WithSchemeBroken(const QByteArray& file) {
    const char* bytes = file.constData();
    const qsizetype size = file.size();
    QByteArray out;
    // Where the next byte goes in `out`, written in place.
    qsizetype written = 0;
    qsizetype copied = 0;
    const auto write = [&out, &written](const char* from, qsizetype count) {
        if (written + count > out.size())
            out.resize(std::max(written + count, out.size() + out.size() / 2));
        std::memcpy(out.data() + written, from, static_cast<size_t>(count));
        written += count;
    };
    const auto breakAt = [&](qsizetype at) {
        if (out.isNull())
            out.resize(size + size / 16 + kSchemeBreak.size());
        write(bytes + copied, at - copied);
        write(kSchemeBreak.constData(), kSchemeBreak.size());
        copied = at;
    };
    quint8 progress = 0;
    // A reference read as what it makes: where it ends, and the progress it brings there.
    qsizetype arrival = -1;
    quint8 arriving = 0;
    for (qsizetype at = 0; at < size; ++at) {
        if (progress == 0 && arrival < 0) {
            // Most bytes start no run: eight at a time.
            for (; at + 8 <= size; at += 8) {
                const quint64 starts = RunStarts(qFromLittleEndian<quint64>(bytes + at));
                if (starts != 0) {
                    at += std::countr_zero(starts) / 8;
                    break;
                }
            }
            while (at < size && (bytes[at] | 0x20) != 'd' && bytes[at] != '&')
                ++at;
            if (at >= size)
                break;
        }
        if (at == arrival) {
            progress |= arriving;
            arrival = -1;
        }
        const char c = bytes[at];
        if (c == ':' && (progress & kReadDvq) != 0) {
            breakAt(at);
            progress = 0;
            continue;
        }
        if (c == '&') {
            const SchemeReference reference = ReferenceAt(bytes, at, size);
            if (reference.end > at) {
                quint8 made = SchemeStep(progress, reference.made);
                if (reference.made == U':' && (progress & kReadDvq) != 0) {
                    breakAt(at);
                    made = 0;
                }
                if (made != 0) {
                    arrival = reference.end;
                    arriving = made;
                }
            }
            progress = 0;
            continue;
        }
        progress = SchemeStep(progress, static_cast<unsigned char>(c));
    }
    if (out.isNull())
        return file;
    write(bytes + copied, size - copied);
    out.truncate(written);
    return out;
}

// `page` as UTF-8 with the program's links taken out and a declaration of UTF-8 where a
// browser's prescan reads it.
QByteArray WithoutLinksDeclared(const QByteArray& page) {
    // The links come out first: a link's address left open would run on into a declaration
    // put after it.
    QByteArray file = WithoutProgramLinks(KxRtxOle::Utility::FromCp1252(page)).toUtf8();
    // Every declaration a browser's prescan finds says "utf-8" (comments stay as they are: a
    // browser reads no declaration there), and it is its tag's only one. A meta tag that names a
    // charset keeps no attribute twice: the prescan reads the first, the page engine the last.
    const MetaCharset::Scan all =
        MetaCharset::MayDeclare(file) ? MetaCharset::Prescan(file) : MetaCharset::Scan{};
    struct Edit {
        qsizetype start;
        qsizetype end;
        QByteArray with;
    };
    std::vector<Edit> edits;
    for (const MetaCharset::Declaration& declared : all.declarations) {
        edits.push_back({declared.start, declared.end,
                         declared.bare ? QByteArray("=\"" + kUtf8 + '"') : kUtf8});
        for (const MetaCharset::Extent& other : declared.others)
            edits.push_back({other.start, other.end, {}});
    }
    for (const MetaCharset::Extent& again : all.repeated)
        edits.push_back({again.start, again.end, {}});
    // From the last, so that each edit finds its place where the scan left it.
    std::sort(edits.begin(), edits.end(),
              [](const Edit& a, const Edit& b) { return a.start > b.start; });
    for (const Edit& edit : edits)
        file.replace(edit.start, edit.end - edit.start, edit.with);
    // A browser looks for it in the first bytes only: a page that declares none there gets one,
    // in its head, else where its html starts, else after its doctype, else first.
    const MetaCharset::Scan first = MetaCharset::Prescan(file, MetaCharset::kPrescanBytes);
    bool inside = false;
    if (first.declarations.empty()) {
        const QByteArray head = QByteArrayLiteral("<head>");
        const qsizetype room = MetaCharset::kPrescanBytes - kUtf8Meta.size();
        inside = true;
        if (first.headEnd >= 0 && first.headEnd <= room)
            file.insert(first.headEnd, kUtf8Meta);
        else if (first.htmlEnd >= 0 && first.htmlEnd <= room - head.size())
            file.insert(first.htmlEnd, head + kUtf8Meta + "</head>");
        else if (first.doctypeEnd >= 0 && first.doctypeEnd <= room)
            file.insert(first.doctypeEnd, kUtf8Meta);
        else {
            file.prepend(kUtf8Meta);
            inside = false;
        }
    }
    if (edits.empty() && !inside)
        return file;
    // The prescan reads neither a script nor a quoted value as a page's parser does: a value
    // it rewrote in a script's text may have held the "<!--" or the "<script" that kept the
    // script open, and a declaration it put after a "<head>" inside a quoted value ends that
    // value at its own quote. What was text may so have become a link of the program, which
    // comes out too.
    const QString written = QString::fromUtf8(file);
    const QString again = WithoutProgramLinks(written);
    if (again.constData() != written.constData())
        file = again.toUtf8();
    // An attribute taken out of a meta tag can make the prescan read the rest of the tag and the
    // tags after it anew (a quote that it left opens a value), and a link taken out can take a
    // declaration with it: a file whose first declaration does not say "utf-8" gets one first.
    const MetaCharset::Scan now = MetaCharset::Prescan(file, MetaCharset::kPrescanBytes);
    if (now.declarations.empty() || now.declarations.front().value.trimmed().toLower() != kUtf8)
        file.prepend(kUtf8Meta);
    return file;
}

}  // namespace

QByteArray ForFile(const QByteArray& page) {
    // The link reader takes out the links as the page's tree holds them, for the page to look as
    // it did; what it misses, and any address of the program in a value, a script or the text,
    // is broken where it stands.
    const QByteArray linksOut = WithoutLinksDeclared(page);
    QByteArray file = WithSchemeBroken(linksOut);
    if (file.constData() == linksOut.constData())
        return file;
    // What was written before a declaration may have put it past the bytes a browser reads:
    // one goes first (it holds no address to break).
    const MetaCharset::Scan first = MetaCharset::Prescan(file, MetaCharset::kPrescanBytes);
    if (first.declarations.empty() || first.declarations.front().value.trimmed().toLower() != kUtf8)
        file.prepend(kUtf8Meta);
    return file;
}

bool RewriteForFile(const QString& path, const QString& source) {
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        return CatalogErrors::Fail(
            source, DvRtxExtra::FileErrorNotFound,
            QCoreApplication::translate("ExportPage", "Impossibile aprire il file %1.").arg(path));
    const QByteArray page = in.readAll();
    in.close();
    const QByteArray written = ForFile(page);
    if (KxRtxOle::Utility::FileWriteReplacing(
            path, [&written](QIODevice& out) { return out.write(written) != written.size(); }))
        return CatalogErrors::Fail(
            source, DvRtxExtra::FileErrorAccess,
            QCoreApplication::translate("ExportPage", "Impossibile scrivere il file %1.")
                .arg(path));
    return false;
}

qint32 UsualMode() {
    return static_cast<qint32>(0666 & ~CurrentUmask());
}

}  // namespace ExportPage
