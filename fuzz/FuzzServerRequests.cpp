// Feeds arbitrary requests to the retrieval server's service, over a small catalogue and a
// files folder: the first byte picks the command, the rest is the request packet. Every request
// is answered or refused; none may read outside the folders or allocate by a count it does not
// carry.
#include <QDir>
#include <cstdlib>
#include <memory>

#include "FuzzFolder.h"
#include "client/database/CatalogWriter.h"
#include "client/database/RemoteRequest.h"
#include "platform/rtx/Err.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/session/Database.h"
#include "platform/session/Registry.h"
#include "platform/session/TcpTransport.h"
#include "tools/qrserve/RetrievalService.h"

namespace {

using CatalogWriter::IndexKey;

RetrievalService* service() {
    static KxRegSvr::Registry registry;
    // Never destroyed: it keeps catalogue files open, and the table of open files goes before
    // it at the end of the program.
    static RetrievalService* made = []() -> RetrievalService* {
        const QDir root(FuzzFolder::Dir().path());
        if (!root.mkpath("db") || !root.mkpath("files/pages"))
            return nullptr;
        const std::vector<IndexKey> keys = {IndexKey::WithRecords("ALFA", {3, 9}),
                                            IndexKey::ReferenceByNumber("ALPHA", 1),
                                            IndexKey::WithRecords("BETA", {})};
        if (CatalogWriter::WriteIndex(root.filePath("db/DB_I.TIT"), keys, 800, 0) ||
            !FuzzFolder::Write(root.filePath("files/pages/a.htm"), "<p>a</p>", 8))
            return nullptr;
        auto db = std::make_shared<KxRegSvr::Database>();
        db->Name = "DB";
        db->Folder = root.filePath("db") + "/";
        db->FilePrefix = "DB";
        // The index as a browse list reads it, for the key search.
        auto index = std::make_shared<KxRegSvr::IndexDef>();
        index->Name = "TIT";
        index->Code = "TIT";
        auto browse = std::make_shared<KxRegSvr::BrowseDef>();
        browse->Name = "TITLES";
        browse->IndexName = "TIT";
        if (db->Indexes.Add(index, "TIT") || db->Browses.Add(browse, "TITLES") ||
            registry.Databases().Add(db, "DB"))
            return nullptr;
        return new RetrievalService(registry, root.filePath("files"), root.filePath("db"));
    }();
    return made;
}

constexpr qint32 kCommands[] = {
    RemoteRequest::QRC_INDEXINFO, RemoteRequest::QRC_KEYLOAD,    RemoteRequest::QRC_KEYLOADCACHE,
    RemoteRequest::QRC_TIDSLOAD,  RemoteRequest::QRC_RECORDREAD, KxRegSvr::TcpFrame::kFileDate,
    KxRegSvr::TcpFrame::kFileGet, RemoteRequest::QRC_KEYSEEK,    RemoteRequest::QRC_QUERY};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || !FuzzFolder::Dir().isValid() || service() == nullptr)
        return 0;
    const qint32 command = kCommands[data[0] % std::size(kCommands)];
    QByteArray packet(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    QString detail;
    if (command == KxRegSvr::TcpFrame::kFileGet) {
        RetrievalService::FileReply reply;
        if (!service()->AnswerFile(packet, reply, detail) &&
            (reply.File == nullptr || reply.File->size() != reply.Size))
            std::abort();
    } else {
        (void)service()->Answer(command, packet, detail);
    }
    Err::Clear();
    KxRtxOle::Utility::ErrorClear();
    return 0;
}
