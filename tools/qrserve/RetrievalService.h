#pragma once

#include <QByteArray>
#include <QString>

namespace KxRegSvr {
class Database;
class Registry;
}  // namespace KxRegSvr

// Answers the requests of retrieval clients from the catalogue files of a local session: the
// index, key and occurrence reads, the record reads and the key search, each with the values the
// client's own local read would give, and the dates and contents of the remote configuration
// files under one folder. Peers name files by paths of their own: only the last part of such a
// path is used, inside the database's folder or the files folder.
class RetrievalService final {
public:
    // `registry` is a logged-on session whose databases are local; `fileRoot` the folder of the
    // configuration files ("" = none served); `tempDir` where browse lists may put files.
    RetrievalService(KxRegSvr::Registry& registry, QString fileRoot, QString tempDir);

    // Answers `command` with the request in `packet`; the reply replaces it. True on failure,
    // with the reason as the pending error, worded from the request alone; what the server met
    // (its paths, bytes of its files) goes to `detail`, for the server's own log.
    [[nodiscard]] bool Answer(qint32 command, QByteArray& packet, QString& detail);

private:
    bool dispatch(qint32 command, QByteArray& packet);
    bool database(const QString& name, KxRegSvr::Database*& found);
    bool indexInfo(QByteArray& packet);
    bool keyLoad(QByteArray& packet);
    bool keyLoadCache(QByteArray& packet);
    bool tidsLoad(QByteArray& packet);
    bool recordRead(QByteArray& packet);
    bool keySeek(QByteArray& packet);
    bool fileDate(QByteArray& packet);
    bool fileGet(QByteArray& packet);

    KxRegSvr::Registry& registry_;
    QString fileRoot_;
    QString tempDir_;
};
