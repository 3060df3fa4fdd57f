// Feeds arbitrary pages (Windows-1252, as the program writes them for its panes) to the export's
// rewriting for a file the reader takes away: the result is UTF-8 that declares itself so, and
// holds no "DVQ:" link, which would mean nothing outside the program.
#include <QByteArray>
#include <QRegularExpression>
#include <QStringDecoder>
#include <cstdlib>

#include "client/output/ExportPage.h"
#include "platform/rtx/UtilityErrors.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray page(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QByteArray file = ExportPage::ForFile(page);
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(file);
    if (utf8.hasError())
        std::abort();
    static const QRegularExpression link(
        QStringLiteral(R"(<a\b[^>]*?\bhref\s*=\s*(["'])\s*dvq:[^"']*\1[^>]*>(.*?)</a\s*>)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression charset(QStringLiteral("charset\\s*=\\s*[\"']?utf-8"),
                                            QRegularExpression::CaseInsensitiveOption);
    if (text.contains(link) || !text.contains(charset))
        std::abort();
    KxRtxOle::Utility::ErrorClear();
    return 0;
}
