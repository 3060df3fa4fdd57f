#include "client/output/ExportPage.h"

#include <sys/stat.h>
#include <QCoreApplication>
#include <QFile>
#include <algorithm>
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
    bool inside = false;
    if (first.declarations.empty()) {
        const QByteArray head = QByteArrayLiteral("<head>");
        const qsizetype room = MetaCharset::kPrescanBytes - meta.size();
        inside = true;
        if (first.headEnd >= 0 && first.headEnd <= room)
            file.insert(first.headEnd, meta);
        else if (first.htmlEnd >= 0 && first.htmlEnd <= room - head.size())
            file.insert(first.htmlEnd, head + meta + "</head>");
        else if (first.doctypeEnd >= 0 && first.doctypeEnd <= room)
            file.insert(first.doctypeEnd, meta);
        else {
            file.prepend(meta);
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
