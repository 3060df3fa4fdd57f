#pragma once

#include <QDir>
#include <memory>

#include "FuzzFolder.h"
#include "client/database/CatalogWriter.h"
#include "platform/session/Database.h"
#include "platform/session/Registry.h"
#include "tools/qrserve/RetrievalService.h"

// The retrieval service of the targets that put requests to the server: a catalogue "DB" of
// three keys in the index "TIT" (the browse "TITLES") and a files folder with one page, in the
// fuzz scratch folder; null when they cannot be made.
namespace FuzzService {

using CatalogWriter::IndexKey;

inline RetrievalService* Get() {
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

}  // namespace FuzzService
