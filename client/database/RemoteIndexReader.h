#pragma once

#include <QString>
#include <functional>

#include "client/database/IndexReader.h"

class qlcBrowse;
namespace KxRegSvr {
class Registry;
}

// The reads of a remotely served index, each put to the retrieval server as one request
// (QRC_INDEXINFO, QRC_KEYLOAD, QRC_KEYLOADCACHE, QRC_TIDSLOAD) and answered with the values the
// local reader would give. Every read connects, and disconnects when it ends, whatever the
// outcome. The index is named by the browse list's IndexName at each request.
class RemoteIndexReader final : public IndexReader {
public:
    // `registry` and `browse` must outlive the reader (the browse list owns it).
    RemoteIndexReader(KxRegSvr::Registry& registry, QString dbName, const qlcBrowse& browse);

    [[nodiscard]] bool LoadHeader(qint32& keys, qint16& sortFlags) override;
    // Without a cache one QRC_KEYLOAD; the last row of the reply wins, and a reply without rows
    // leaves the outputs as they were. With a cache that is not filled, one QRC_KEYLOADCACHE for
    // all its rows; the cache counts as filled only when every row was answered, and a key whose
    // row got no answer fails. A filled cache answers alone.
    [[nodiscard]] bool LoadKey(qint32& itemNo, QByteArray& value, qint32& occs,
                               qlcBrowseCache* cache) override;
    // The count and the block the server gives for key `lastAccessed`; a block whose size does
    // not match the count fails.
    [[nodiscard]] bool LoadOccs(qint32 lastAccessed, QByteArray& block, qint32& occs) override;
    void Close() override {}

    // Makes qlcBrowse create this reader for remotely served indexes.
    static void Install();
    // Puts a logged-on session whose registry names a retrieval server on it, as the program's
    // logon does: the TCP transport at the address of the INI file's section "QRSERVER", and
    // this reader for the remote indexes; `waiting` is told of each wait for the server
    // (TcpSettings::Waiting). A session without a server is left alone.
    static void InstallForSession(KxRegSvr::Registry& registry, const QString& iniFile,
                                  std::function<void(bool waiting)> waiting = {});

private:
    bool loadCache(qlcBrowseCache& cache, qint32 itemNo, bool& answered);

    KxRegSvr::Registry& registry_;
    QString dbName_;
    const qlcBrowse& browse_;
};
