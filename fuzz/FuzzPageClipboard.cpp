// Feeds clipboards of any make to the paste guard, as a page the program does not trust would
// read them: text, text in a charset, markup, a picture, a file list, the selection's
// bookkeeping, with a file's path put in at the places the input marks (bare, its slashes as
// character references, as a "file:" address, or a folder's path with blanks in it). What the
// page is then handed (the guard's copy, or the clipboard as it is) reveals no path of those
// files and no "file:" address in any format it reads, and holds no picture when the clipboard
// named a file; a clipboard of harmless text is handed as it is; the drop guard judges alike.
//
// Input: a byte of formats, then up to three parts (text, text in UTF-8, markup) cut by 0xFF;
// in them 0x01 is the file's path, 0x02 the same with its slashes as "&#47;", 0x03 its "file:"
// address, 0x04 a folder's path with blanks.
#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QUrl>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/browser/PageClipboard.h"

namespace {

struct Files {
    QTemporaryDir scratch;
    QString file;
    QString folder;
    QByteArray picture = QByteArray("\x89PNG\r\n\x1a\nsegreto", 15);

    Files() {
        file = scratch.filePath(QStringLiteral("segreto.png"));
        folder = scratch.filePath(QStringLiteral("Le mie foto"));
        QFile out(file);
        if (!scratch.isValid() || !out.open(QIODevice::WriteOnly) ||
            out.write(picture) != picture.size() || !QDir().mkdir(folder))
            std::abort();
    }
};

const Files& TheFiles() {
    static const Files files;
    return files;
}

// A part of the input as text, its marks replaced; `marked` tells whether it holds any mark, a
// slash, an ampersand or "file" (what may name a file).
QString Expand(const QByteArray& part, bool& marked) {
    const Files& files = TheFiles();
    QString out;
    for (const char byte : part) {
        switch (byte) {
            case '\x01':
                out += files.file;
                marked = true;
                break;
            case '\x02':
                out += QString(files.file).replace(u'/', QStringLiteral("&#47;"));
                marked = true;
                break;
            case '\x03':
                out += QUrl::fromLocalFile(files.file).toString();
                marked = true;
                break;
            case '\x04':
                out += files.folder;
                marked = true;
                break;
            default:
                marked = marked || byte == '/' || byte == '&';
                out += QChar(static_cast<uchar>(byte));
        }
    }
    marked = marked || out.contains(QLatin1String("file"), Qt::CaseInsensitive);
    return out;
}

// The character references the marks and a reader's markup write, read as the engine does.
QString References(const QString& html) {
    QString out;
    for (qsizetype i = 0; i < html.size(); ++i) {
        if (html[i] == u'&' && i + 2 < html.size() && html[i + 1] == u'#') {
            const bool hex = html[i + 2] == u'x' || html[i + 2] == u'X';
            qsizetype j = i + (hex ? 3 : 2);
            uint code = 0;
            const qsizetype digits = j;
            while (j < html.size() && j - digits < 8 && html[j].unicode() < 128 &&
                   (hex ? std::isxdigit(html[j].unicode()) : std::isdigit(html[j].unicode()))) {
                code = code * (hex ? 16 : 10) + QString(html[j]).toUInt(nullptr, hex ? 16 : 10);
                ++j;
            }
            if (j > digits && code > 0 && code < 0xD800) {
                out += QChar(static_cast<char16_t>(code));
                i = j < html.size() && html[j] == u';' ? j : j - 1;
                continue;
            }
        }
        if (html.mid(i, 7) == u"&colon;" || html.mid(i, 5) == u"&sol;") {
            out += html[i + 1] == u'c' ? u':' : u'/';
            i += html[i + 1] == u'c' ? 6 : 4;
            continue;
        }
        out += html[i];
    }
    return out;
}

bool Glued(QChar c, const char* signs) {
    return c.isLetterOrNumber() || c.isMark() ||
           (c.unicode() != 0 && c.unicode() < 128 && std::strchr(signs, c.toLatin1()) != nullptr);
}

// Whether `path` stands in `text` as a path of its own: nothing of a word before it, and a
// blank, a line's end, a quote, a bracket or a sign of punctuation (or the end) after it.
bool Reveals(const QString& text, const QString& path) {
    for (qsizetype at = text.indexOf(path); at >= 0; at = text.indexOf(path, at + 1)) {
        const qsizetype after = at + path.size();
        const bool freeBefore =
            at == 0 || (text[at - 1].unicode() < 128 ? !Glued(text[at - 1], "/._-~%+@#$\\")
                                                     : text[at - 1].isSpace());
        const bool freeAfter = after == text.size() || text[after].isSpace() ||
                               (text[after].unicode() < 128 &&
                                std::strchr("\"'`<>()[]{},;:!?.|", text[after].toLatin1()) &&
                                text[after] != QChar(0)) ||
                               text[after].category() == QChar::Other_Control;
        if (freeBefore && freeAfter)
            return true;
    }
    return false;
}

bool HoldsAddress(QString text) {
    text.remove(u'\t').remove(u'\n').remove(u'\r');
    for (qsizetype at = text.indexOf(QLatin1String("file:"), 0, Qt::CaseInsensitive); at >= 0;
         at = text.indexOf(QLatin1String("file:"), at + 1, Qt::CaseInsensitive)) {
        if (at == 0 || !Glued(text[at - 1], "+-."))
            return true;
    }
    return false;
}

// What a page reads of `format` in `data`, as text; false for a format that is no text.
bool PageText(const QMimeData& data, const QString& format, QString& text) {
    if (!format.startsWith(QLatin1String("text/")))
        return false;
    const QByteArray bytes = data.data(format);
    const qsizetype charset = format.indexOf(QLatin1String("charset="));
    if (charset >= 0) {
        QStringDecoder decoder(format.mid(charset + 8).toLatin1().constData());
        text = decoder.isValid() ? decoder(bytes) : QString::fromLatin1(bytes);
    } else if (format.startsWith(QLatin1String("text/html"))) {
        QStringDecoder decoder = QStringDecoder::decoderForHtml(bytes);
        text = decoder.isValid() ? decoder(bytes) : QString::fromUtf8(bytes);
    } else {
        text = QString::fromUtf8(bytes);
    }
    if (format.startsWith(QLatin1String("text/html")))
        text = References(text);
    return true;
}

bool NamesSecret(const QString& text) {
    const Files& files = TheFiles();
    return Reveals(text, files.file) || Reveals(text, files.folder) || HoldsAddress(text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    const Files& files = TheFiles();
    const uchar flags = data[0];
    const QList<QByteArray> parts =
        QByteArray(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1))
            .split('\xFF');
    bool marked = false;
    const QString plain = Expand(parts.value(0), marked);
    const QString utf8 = Expand(parts.value(1), marked);
    const QString html = Expand(parts.value(2), marked);
    QMimeData clipboard;
    if (flags & 0x01)
        clipboard.setData(QStringLiteral("text/plain"), plain.toUtf8());
    if (flags & 0x02)
        clipboard.setData(QStringLiteral("text/plain;charset=utf-8"), utf8.toUtf8());
    if (flags & 0x04)
        clipboard.setData(QStringLiteral("text/html"), html.toUtf8());
    if (flags & 0x08)
        clipboard.setData(QStringLiteral("image/png"), files.picture);
    if (flags & 0x10)
        clipboard.setUrls({QUrl::fromLocalFile(files.file)});
    if (flags & 0x20)
        clipboard.setData(QStringLiteral("x-special/gnome-copied-files"),
                          "copy\n" + QUrl::fromLocalFile(files.file).toEncoded());
    if (flags & 0x40)
        clipboard.setData(QStringLiteral("TARGETS"), "\x01\x02\x03\x04");
    if (flags & 0x80)
        clipboard.setData(QStringLiteral("text/plain;charset=iso-8859-1"), plain.toLatin1());

    const std::unique_ptr<QMimeData> kept = PageClipboard::WithoutFiles(clipboard);
    const QMimeData& handed = kept ? *kept : clipboard;
    // The drop guard judges as the paste guard does.
    if (PageClipboard::Harmless(clipboard) != (kept == nullptr))
        std::abort();
    bool namedFile = (flags & 0x30) != 0;
    for (const QString& format : clipboard.formats()) {
        QString text;
        if (PageText(clipboard, format, text))
            namedFile = namedFile || NamesSecret(text);
    }
    for (const QString& format : handed.formats()) {
        QString text;
        if (PageText(handed, format, text)) {
            if (NamesSecret(text))
                std::abort();
        } else if (format.startsWith(QLatin1String("image/")) ||
                   format == QLatin1String("application/x-qt-image")) {
            if (namedFile)
                std::abort();
        } else if (format != QLatin1String("TARGETS")) {
            std::abort();
        }
    }
    // Harmless text goes to the page as it is.
    if (!marked && (flags & 0x30) == 0 && kept)
        std::abort();
    // What is kept is clean: looked at again, it goes as it is.
    if (kept && PageClipboard::WithoutFiles(*kept))
        std::abort();
    return 0;
}
