#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "tools/qrserve/WithheldFiles.h"

class LocalIndexReader;
class QueryIndexCache;
namespace KxRegSvr {
class Database;
class FolderFileStore;
class Registry;
}  // namespace KxRegSvr

// Answers the requests of retrieval clients from the catalogue files of a local session: the
// index, key and occurrence reads, the record reads and the key search, each with the values the
// client's own local read would give, and the dates and contents of the remote configuration
// files under one folder. Peers name files by paths of their own: only the last part of such a
// path is used, inside the database's folder or the files folder.
//
// The costly requests (searches and key seeks) may be answered on other threads than the
// server's, each with a place of its own (its number, from 0). The indexes a search opened stay
// open for the next one, whichever thread runs it: a search borrows the open indexes that the
// last one gave back. Every other request is answered on the thread that made the service.
class RetrievalService final {
public:
    // `registry` is a logged-on session whose databases are local; `fileRoot` the folder of the
    // configuration files ("" = none served); `tempDir` where browse lists may put files.
    RetrievalService(KxRegSvr::Registry& registry, QString fileRoot, QString tempDir);
    ~RetrievalService();
    RetrievalService(const RetrievalService&) = delete;
    RetrievalService& operator=(const RetrievalService&) = delete;

    // `places` threads answer the costly requests (places 0 to places - 1); a search that runs
    // longer than `searchBudgetUs` microseconds (0: no bound) is stopped and answered with error
    // kErrSearchTooCostly. Called before the first request.
    void SetSearching(qint32 places, qint64 searchBudgetUs);

    // How long a replaced generation of a catalogue stays served after the rebuild that replaced
    // it, whatever its sessions ask: they go on reading it for that long, then hear that the
    // catalogue was renewed. The default is kGenerationHoldMs.
    static constexpr qint64 kGenerationHoldMs = 300000;
    void SetGenerationHold(qint64 ms) { holdMs_ = ms; }
    // Closes every file of the generations replaced longer than the hold time ago (a request
    // that reads one now ends first). Called on the service's own thread, now and then: a
    // rebuild is seen at the first call after it.
    void Sweep();
    // The generations of `folder`'s catalogue whose files the server keeps open.
    QStringList HeldGenerations(const QString& folder);

    // Files the server uses itself (its INI file, the key file, its TLS key; the session's
    // registry file when `files` names none): never served, wherever they lie and by whatever
    // name, and neither is any file that holds one of their secrets or is of a kind the
    // terminals do not fetch (WithheldFiles, ServedKind).
    void Withhold(ServerSecrets::Sources files);

    // Whether request `command` may cost far more than a read: such requests go to the places.
    static bool Costly(qint32 command);
    // Whether the costly request `command` with `packet` costs little: a key seek of a short
    // text, or a search that may be light (MayBeLight) and that, cut into the terms it runs
    // (qlcModule::QueryRunRows: word fields cut into words, values split at " || " and " && ",
    // stop words dropped), has at most three terms, each an equality, none truncated to a stem
    // of fewer than three letters or digits, whose keys hold no more than the light reads'
    // occurrences all told (their counts, read before any occurrence is). Judged on the thread of
    // `place` (-1: the service's own), within a short time of its own that counts from
    // the call, reading the rows included: a search not judged in time is no light one. `cost`,
    // when given, receives what a light one reads (its terms' occurrences), by which the light
    // ones are ordered.
    [[nodiscard]] bool Light(qint32 command, const QByteArray& packet, qint32 place = -1,
                             qint64* cost = nullptr);
    // The most terms of a light search, and the fewest letters or digits of a light stem.
    static constexpr qint32 kLightTerms = 3;
    static constexpr qsizetype kLightStem = 3;
    // The longest seek text or row value of a light request, in characters.
    static constexpr qsizetype kLightTextChars = 256;
    // The most rows a light search has: a query page holds a row for each field of its form and
    // numbers them in two digits.
    static constexpr qint32 kLightRows = 99;
    // The bytes a light search's rows take at most: kLightRows rows, each of seven numbers and
    // a flag (nine bytes each at most), a value of kLightTextChars characters and its end (three
    // bytes each in UTF-8) and an index name as long as a name may be, after their count.
    static constexpr qint32 kNameBytes = 4096;
    static constexpr qint32 kLightRowBytes =
        8 * 9 + 5 + 3 * static_cast<qint32>(kLightTextChars + 1) + 5 + kNameBytes;
    static constexpr qint32 kLightRowsBytes = 9 + kLightRows * kLightRowBytes;
    // Whether the costly request `command` with `packet` may be light, told from its first
    // bytes in a few steps, nothing in it unpacked, converted or copied: a key seek (its header
    // bounds it), or a search whose database and form are named in at most kNameBytes each and
    // whose rows take at most kLightRowsBytes, their count (when they travel as bytes) at most
    // kLightRows. A search that may not is heavy without being judged. Any thread.
    [[nodiscard]] static bool MayBeLight(qint32 command, const QByteArray& packet);
    // The occurrences a light search may read (kLightReads by default): all its terms' together,
    // a few milliseconds of work (a search reading 90,000 takes about 4 ms on the catalogue of
    // 199,160 records).
    static constexpr qint64 kLightReads = 60000;
    void SetLightReads(qint64 occurrences) { lightReads_ = occurrences; }

    // The most keys a row cache request may ask for: far more rows than any list shows.
    static constexpr qint32 kMostCacheKeys = 1024;

    // The largest packet that request `command` may need (its names, numbers and texts at their
    // longest, the generation after them); 0 for a request not served. A search's rows are
    // bounded only by the frame's body (TcpFrame::kMaxRequestBody).
    static qint32 MostRequestBytes(qint32 command);
    // Whether a request `command` whose packet is `bytes` long is refused on its frame's header,
    // before its packet is read: a request not served, or a packet larger than the request may
    // need. True with the refusal as the pending error of the calling thread.
    [[nodiscard]] bool RefusedAtHeader(qint32 command, qint64 bytes);

    // Answers `command` with the request in `packet`; the reply replaces it. True on failure,
    // with the reason as the pending error (of the calling thread), worded from the request
    // alone; what the server met (its paths, bytes of its files) goes to `detail`, for the
    // server's own log. Every request but the transfer of a file. A costly request names the
    // place it runs in (`place`, each place used by one thread at a time); -1 is the service's
    // own thread.
    [[nodiscard]] bool Answer(qint32 command, QByteArray& packet, QString& detail,
                              qint32 place = -1);

    // The transfer of a file, sent in pieces: the reply's packet is `Head` followed by the
    // `Size` bytes that `File` (open) holds. A file's date is `Head` alone.
    struct FileReply {
        QByteArray Head;
        std::unique_ptr<QFile> File;
        qint64 Size = 0;
        // Not answered: the file's check is long (AnswerFile's `quickOnly`).
        bool Deferred = false;
    };
    // Whether request `command` reads a served file whole (its check for secrets): such requests
    // are answered off the server's event loop. Any thread may answer them.
    static bool ReadsFiles(qint32 command);
    // Answers the file request `request` (TcpFrame::kFileGet) as Answer does.
    [[nodiscard]] bool AnswerFile(const QByteArray& request, FileReply& reply, QString& detail);
    // A file check that reads at most this much is short.
    static constexpr qint64 kQuickCheckBytes = qint64{2} << 20;
    // Answers the file request `command` (TcpFrame::kFileGet or kFileDate) as Answer does. With
    // `quickOnly`, a file whose check would read more than kQuickCheckBytes and whose verdict is
    // not known for the file as it is now is not read: false, with `reply.Deferred`, and the
    // request is to be answered again without `quickOnly`, where a long check keeps no short
    // request waiting.
    [[nodiscard]] bool AnswerFile(qint32 command, const QByteArray& request, bool quickOnly,
                                  FileReply& reply, QString& detail);

private:
    bool dispatch(qint32 command, QByteArray& packet, qint32 place);
    // The generation that the retrieval request in `packet` reads: `asked` (the one its session
    // read first, "" at a session's first request) while it is served, else the current one;
    // pinned in `pins`, given in `given`. True (error kErrCatalogRenewed) for a generation that
    // is no longer served; false with nothing pinned for a database the server does not know.
    // `folder` is the database's; `counted` when the request now counts as a user of the
    // generation (leaveGeneration ends it).
    bool pinGeneration(const QByteArray& packet, const QString& asked, class CatalogPins& pins,
                       QString& folder, QString& given, bool& named, bool& counted);
    // The end of a request that pinGeneration counted in `folder`'s generation `name`.
    void leaveGeneration(const QString& folder, const QString& name);
    // Open indexes lent to one costly request for its run: those that the last request gave
    // back, on whatever place it ran (a terminal's searches go from thread to thread as the pool
    // finds them idle, and indexes opened anew for each thread cost many times the search, their
    // pages read afresh). Place -1 (the service's own thread) keeps indexes of its own.
    class CacheLease final {
    public:
        CacheLease(RetrievalService& service, qint32 place);
        ~CacheLease();
        CacheLease(const CacheLease&) = delete;
        CacheLease& operator=(const CacheLease&) = delete;
        const std::shared_ptr<QueryIndexCache>& Cache() const { return cache_; }

    private:
        RetrievalService* lender_ = nullptr;  // null: the service's own, not lent
        std::shared_ptr<QueryIndexCache> cache_;
    };
    bool database(const QString& name, KxRegSvr::Database*& found);
    // The index file `path` open for reading: kept open between requests while the file stays
    // the same one.
    bool indexReader(const QString& path, qint32 version, LocalIndexReader*& reader);
    bool indexInfo(QByteArray& packet);
    bool keyLoad(QByteArray& packet);
    bool keyLoadCache(QByteArray& packet);
    bool tidsLoad(QByteArray& packet);
    bool recordRead(QByteArray& packet);
    bool keySeek(QByteArray& packet, qint32 place);
    // Fails with kErrSearchTooCostly, the budget in its text.
    bool tooCostly() const;
    bool query(QByteArray& packet, qint32 place);
    // `quickOnly`, `reply.Deferred` and `why` (for the operator) as AnswerFile says.
    bool fileDate(const QByteArray& packet, bool quickOnly, FileReply& reply, QString& why);
    bool fileGet(const QByteArray& packet, bool quickOnly, FileReply& reply, QString& why);
    // The served file that `remotePath` names: its path in the files folder, or failure for a
    // path that leaves it or names a file the server keeps to itself.
    bool servedPath(const QString& remotePath, KxRegSvr::FolderFileStore& store, QString& path);
    // The served file at `path` open in `file`: refused when it is larger than a reply takes
    // (before anything of it is read) or is withheld, with why in `why`. Reads it whole: never on
    // the server's event loop. With `quickOnly`, a long check is left undone (`deferred`).
    bool openServed(const QString& remotePath, const QString& path, bool quickOnly,
                    std::unique_ptr<QFile>& file, bool& deferred, QString& why);
    // Runs `work`; a failure the readers worded is reworded from the request alone.
    bool settle(qint32 command, const QByteArray& request, QString& detail,
                const std::function<bool()>& work);

    struct OpenIndex {
        std::unique_ptr<LocalIndexReader> Reader;
        QString Signature;  // device, inode, modification time and size of the index file
        qint32 Version = 0;
        QString Folder;      // of the catalogue
        QString Generation;  // the catalogue's generation it reads
    };
    static constexpr size_t kMostReaders = 32;

    KxRegSvr::Registry& registry_;
    QString fileRoot_;
    QString tempDir_;
    std::map<QString, OpenIndex> readers_;
    // The service's own thread's open indexes; those lent to the places (every one made, and
    // those not lent now, the one given back last at the end), under the mutex.
    std::shared_ptr<QueryIndexCache> ownCache_;
    std::mutex cachesMutex_;
    std::vector<std::shared_ptr<QueryIndexCache>> caches_;
    std::vector<std::shared_ptr<QueryIndexCache>> idleCaches_;
    qint64 searchBudgetUs_ = 0;
    qint64 lightReads_ = kLightReads;
    // The generations held open (CatalogGeneration::Hold) and since when each is replaced.
    struct ServedGeneration {
        QString Folder;
        QString Name;
        qint64 ReplacedMs = 0;  // when the server first saw another generation current; 0: never
        qint32 InUse = 0;       // requests answering from it now: never released under them
    };
    // Whether `generation` (under the mutex) was replaced longer than the hold time ago; notes
    // its replacement at `now` when it is not `current` and none was noted yet.
    bool pastHold(ServedGeneration& generation, const QString& current, qint64 now) const;
    std::mutex generationsMutex_;
    std::vector<ServedGeneration> generations_;
    qint64 holdMs_ = kGenerationHoldMs;
    WithheldFiles withheld_;
};
