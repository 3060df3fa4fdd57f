#include "client/output/ExportPage.h"

#include <sys/stat.h>
#include <QCoreApplication>
#include <QFile>
#include <algorithm>
#include <vector>

#include "client/database/CatalogErrors.h"
#include "common/DvRtxExtraFiles.h"
#include "platform/browser/MetaCharset.h"
#include "platform/rtx/UtilityCodec.h"
#include "platform/rtx/UtilityFiles.h"

namespace ExportPage {

namespace {

const QByteArray kUtf8 = QByteArrayLiteral("utf-8");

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

// Letters, digits and "_", as a pattern's word boundary counts them.
bool IsAsciiWordChar(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') ||
           u == u'_';
}

bool IsAsciiBlank(QChar c) {
    const char16_t u = c.unicode();
    return u == u' ' || (u >= u'\t' && u <= u'\r');
}

// Whether `lower` (ASCII lower case) stands at `at` in `text`, in any case.
bool AsciiAt(const QString& text, qsizetype at, QLatin1StringView lower) {
    if (at < 0 || at + lower.size() > text.size())
        return false;
    for (qsizetype k = 0; k < lower.size(); ++k) {
        const char16_t u = text[at + k].unicode();
        const char16_t folded = (u >= u'A' && u <= u'Z') ? static_cast<char16_t>(u + 32) : u;
        if (folded != static_cast<char16_t>(lower[k].unicode()))
            return false;
    }
    return true;
}

qsizetype SkipBlanks(const QString& text, qsizetype at) {
    while (at < text.size() && IsAsciiBlank(text[at]))
        ++at;
    return at;
}

// Where the quote of a program's address (`href = "dvq:...`) that starts at `at` stands; -1 when
// none starts there.
qsizetype ProgramHrefQuote(const QString& text, qsizetype at) {
    if ((at > 0 && IsAsciiWordChar(text[at - 1])) || !AsciiAt(text, at, QLatin1StringView("href")))
        return -1;
    qsizetype p = SkipBlanks(text, at + 4);
    if (p >= text.size() || text[p] != u'=')
        return -1;
    p = SkipBlanks(text, p + 1);
    if (p >= text.size() || (text[p] != u'"' && text[p] != u'\''))
        return -1;
    return AsciiAt(text, SkipBlanks(text, p + 1), QLatin1StringView("dvq:")) ? p : -1;
}

// `text` with each link to the program ("<a ... href="dvq:...">...</a>") replaced by its own
// text, in one pass: a link's tag is "<a" up to the first ">", and it is the program's when an
// address "dvq:" starts in it; the tag then runs past its address, to the end of the page if the
// address is never closed. A link's end takes off the last link still open, nested ones in turn.
// Where a tag taken out leaves a "<" before an "a", the two make a tag of their own.
QString WithoutProgramLinks(const QString& text) {
    const qsizetype n = text.size();
    QString out;
    out.reserve(n);
    // The links open so far, innermost last: whether each is the program's.
    std::vector<bool> open;
    // The first ">" and the first program's address at or after where the last search began:
    // the tags are looked at in order, so each search goes on from the last one.
    qsizetype gt = -1;
    qsizetype href = -1;
    const auto firstGt = [&](qsizetype from) {
        if (gt < from) {
            gt = text.indexOf(u'>', from);
            if (gt < 0)
                gt = n;
        }
        return gt;
    };
    const auto firstHref = [&](qsizetype from) {
        if (href < from) {
            href = from;
            while (href < n && ProgramHrefQuote(text, href) < 0)
                ++href;
        }
        return href;
    };
    bool tookOut = false;
    qsizetype i = 0;
    while (i < n) {
        const bool leftOpen = tookOut && out.endsWith(u'<');
        tookOut = false;
        // The tag's attributes start at `body`.
        qsizetype body = -1;
        if (text[i] == u'<' && AsciiAt(text, i + 1, QLatin1StringView("a")))
            body = i + 2;
        else if (leftOpen && AsciiAt(text, i, QLatin1StringView("a")))
            body = i + 1;
        if (body > 0 && (body >= n || !IsAsciiWordChar(text[body]))) {
            const qsizetype address = firstHref(body);
            if (address < firstGt(body)) {
                const qsizetype quote = ProgramHrefQuote(text, address);
                const qsizetype closed = text.indexOf(text[quote], quote + 1);
                const qsizetype end = closed < 0 ? -1 : text.indexOf(u'>', closed + 1);
                if (body == i + 1)
                    out.chop(1);
                open.push_back(true);
                i = end < 0 ? n : end + 1;
                tookOut = true;
                continue;
            }
            open.push_back(false);
        }
        if (text[i] == u'<' && AsciiAt(text, i + 1, QLatin1StringView("/a"))) {
            const qsizetype end = SkipBlanks(text, i + 3);
            if (end < n && text[end] == u'>') {
                const bool program = !open.empty() && open.back();
                if (!open.empty())
                    open.pop_back();
                if (program) {
                    i = end + 1;
                    tookOut = true;
                    continue;
                }
            }
        }
        out.append(text[i]);
        ++i;
    }
    return out;
}

}  // namespace

QByteArray ForFile(const QByteArray& page) {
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
    const QByteArray meta = QByteArrayLiteral("<meta charset=\"utf-8\">");
    const MetaCharset::Scan first = MetaCharset::Prescan(file, MetaCharset::kPrescanBytes);
    if (!first.declarations.empty())
        return file;
    const QByteArray head = QByteArrayLiteral("<head>");
    const qsizetype room = MetaCharset::kPrescanBytes - meta.size();
    if (first.headEnd >= 0 && first.headEnd <= room)
        file.insert(first.headEnd, meta);
    else if (first.htmlEnd >= 0 && first.htmlEnd <= room - head.size())
        file.insert(first.htmlEnd, head + meta + "</head>");
    else if (first.doctypeEnd >= 0 && first.doctypeEnd <= room)
        file.insert(first.doctypeEnd, meta);
    else
        file.prepend(meta);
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
