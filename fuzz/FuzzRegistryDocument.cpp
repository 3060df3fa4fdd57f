// Feeds arbitrary registry documents (the configuration file, which a remote terminal also
// downloads from its server) to the registry loader, beside the demo's pages and files so that
// references can resolve: each document is loaded whole or refused with a message.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdlib>

#include "FuzzFolder.h"
#include "platform/session/RegistryData.h"
#include "platform/session/RegistryLoader.h"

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
    return 0;
}
