// Feeds arbitrary pages downloaded from a retrieval server (the page's served path on the first
// line, then its bytes) to the reading of the files it names: every part is a relative path that
// stays below the page cache however it is joined to it, named once, and never an address with a
// scheme.
#include <QDir>
#include <QSet>
#include <cstdlib>

#include "client/startup/qlcModuleRemoteFiles.h"
#include "platform/rtx/UtilityErrors.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const qsizetype newline = input.indexOf('\n');
    const QString pagePath =
        QString::fromUtf8(newline < 0 ? input : input.left(newline)).left(1000);
    const QByteArray page = newline < 0 ? QByteArray() : input.mid(newline + 1);
    const QStringList parts = qlcModule::PageParts(pagePath, page);

    const QString cache = QStringLiteral("/cache/Pages");
    QSet<QString> seen;
    for (const QString& part : parts) {
        // A colon can only come from the page's own path, never from what the page names.
        if (part.isEmpty() || part.startsWith(u'/') || part.contains(u'\\') ||
            (part.contains(u':') && !pagePath.contains(u':')) || seen.contains(part))
            std::abort();
        seen.insert(part);
        const QString joined = QDir::cleanPath(cache + u'/' + part);
        if (!joined.startsWith(cache + u'/') || joined != cache + u'/' + part)
            std::abort();
    }
    KxRtxOle::Utility::ErrorClear();
    return 0;
}
