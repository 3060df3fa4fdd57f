#include "platform/browser/PageClipboard.h"

#include <QFileInfo>
#include <QStringTokenizer>

namespace PageClipboard {

namespace {

// A line longer than this is no path the system would take.
constexpr qsizetype kLongestPath = 4096;

// Letters, digits and "+-." go before ":" in an address's scheme: "profile:" names no file.
bool InScheme(QChar c) {
    return c.isLetterOrNumber() || c == u'+' || c == u'-' || c == u'.';
}

bool HoldsFileAddress(const QString& text) {
    const QLatin1StringView scheme("file:");
    for (qsizetype at = text.indexOf(scheme, 0, Qt::CaseInsensitive); at >= 0;
         at = text.indexOf(scheme, at + scheme.size(), Qt::CaseInsensitive)) {
        if (at == 0 || !InScheme(text[at - 1]))
            return true;
    }
    return false;
}

bool HoldsFilePath(const QString& text) {
    for (QStringView line : QStringTokenizer(text, u'\n')) {
        line = line.trimmed();
        if (line.startsWith(u'/') && line.size() <= kLongestPath &&
            QFileInfo::exists(line.toString()))
            return true;
    }
    return false;
}

// The formats a copy for a page keeps: text, markup and pictures.
bool PageFormat(const QString& format) {
    return format == QLatin1String("text/plain") || format.startsWith(u"text/plain;") ||
           format == QLatin1String("text/html") || format.startsWith(u"image/") ||
           format == QLatin1String("application/x-qt-image");
}

}  // namespace

bool NamesFile(const QString& text) {
    return HoldsFileAddress(text) || HoldsFilePath(text);
}

std::unique_ptr<QMimeData> WithoutFiles(const QMimeData& data) {
    bool others = false;
    for (const QString& format : data.formats())
        others = others || !PageFormat(format);
    const bool hasText = data.hasText();
    const QString text = hasText ? data.text() : QString();
    const bool textNames = hasText && NamesFile(text);
    const bool hasHtml = data.hasHtml();
    const QString html = hasHtml ? data.html() : QString();
    const bool htmlNames = hasHtml && NamesFile(html);
    if (!others && !textNames && !htmlNames)
        return nullptr;
    auto kept = std::make_unique<QMimeData>();
    if (hasText && !textNames)
        kept->setText(text);
    if (hasHtml && !htmlNames)
        kept->setHtml(html);
    if (data.hasImage())
        kept->setImageData(data.imageData());
    return kept;
}

}  // namespace PageClipboard
