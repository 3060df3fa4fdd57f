// Feeds arbitrary registry documents (the configuration file, which a remote terminal also
// downloads from its server) to the registry loader, beside the demo's pages and files so that
// references can resolve: each document is loaded whole or refused with a message. A loaded
// document's values are then used as the program uses them: the numbers that go into page
// arithmetic stay within their bounds, the image pages of each table are walked as the image
// viewer walks them, and each sort table and word translation is applied to a text.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <algorithm>
#include <cstdlib>

#include "FuzzFolder.h"
#include "platform/rtx/SortTable.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/session/RegistryData.h"
#include "platform/session/RegistryLoader.h"
#include "platform/session/TableDef.h"
#include "platform/session/TranslationTable.h"

namespace {

// A folder holding links to everything beside the demo's registry but the registry itself.
QString RegistryFolder() {
    const QString folder = FuzzFolder::Dir().filePath(QStringLiteral("registry-document"));
    QDir().mkpath(folder);
    const QDir demo(QStringLiteral(QR_SOURCE_DIR "/demo/registry"));
    for (const QFileInfo& entry : demo.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
        if (entry.fileName() != QLatin1String("registry.json"))
            QFile::link(entry.absoluteFilePath(), folder + u'/' + entry.fileName());
    }
    return folder;
}

// Forty image names, as a record's field may list them.
const QString& ImageNames() {
    static const QString names = [] {
        QStringList list;
        for (int n = 1; n <= 40; ++n)
            list.append(QStringLiteral("%1.jpg").arg(n));
        return list.join(u';');
    }();
    return names;
}

// The image viewer's walk through a table's thumbnail pages: each page shows at most the
// table's count, and the walk ends at the last image.
void WalkImagePages(KxRegSvr::TableDef& table) {
    const qint32 perPage = table.ImagesPerPage;
    qint32 first = 1;
    for (qint32 page = 1; page <= 64; ++page) {
        QString output;
        qint32 total = 0;
        bool error = false;
        table.ImageListBuild(ImageNames(), output, true, perPage, first, total, 0, error);
        if (error)
            return;
        const qsizetype shown = output.count(QChar(0));
        if (shown > total || (perPage > 0 && shown > perPage))
            std::abort();
        if (perPage == 0)
            return;
        first = page * perPage;
        if (first >= total)
            return;
        ++first;
    }
}

void Use(const KxRegSvr::RegistryData& data, const QString& sample) {
    for (const std::shared_ptr<KxRegSvr::Database>& database : data.Databases) {
        if (!database)
            continue;
        for (const std::shared_ptr<KxRegSvr::TableDef>& table : database->Tables) {
            if (!table)
                continue;
            // The frameset gives the other page 100 less these; the thumbnail pages multiply.
            if (table->FrameSize < 0 || table->FrameSize > 100 || table->LoanFrameSize < 0 ||
                table->LoanFrameSize > 100 || table->ImagesPerPage < 0 ||
                table->ImagesPerPage > KxRegSvr::TableDef::kMaxImagesPerPage)
                std::abort();
            WalkImagePages(*table);
            QString message;
            (void)table->LoanTableEnabled(sample.left(8), sample.mid(8, 8), data.DefaultLanguage(),
                                          message);
        }
        for (const auto& sort : database->SortTables) {
            QString text = sample;
            if (sort)
                sort->Apply(text);
        }
        for (const std::shared_ptr<KxRegSvr::TranslationTable>& words :
             database->TranslationTables) {
            QString text = sample;
            if (words)
                words->Apply(text);
        }
    }
    KxRtxOle::Utility::ErrorClear();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!FuzzFolder::Dir().isValid())
        return 0;
    static const QString path = RegistryFolder() + QStringLiteral("/registry.json");
    if (!FuzzFolder::Write(path, reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)))
        return 0;
    QString error;
    const std::unique_ptr<KxRegSvr::RegistryData> loaded =
        KxRegSvr::RegistryLoader::Load(path, {}, error);
    // Refused, with its reason, or loaded with none.
    if ((loaded == nullptr) == error.isEmpty())
        std::abort();
    if (loaded != nullptr)
        Use(*loaded, QString::fromUtf8(reinterpret_cast<const char*>(data),
                                       static_cast<qsizetype>(std::min<size_t>(size, 256))));
    return 0;
}
