#include "client/database/RemoteIndexReader.h"

#include <QCoreApplication>

#include <functional>
#include <limits>
#include <optional>
#include <vector>

#include "client/database/CatalogErrors.h"
#include "client/database/RecordTable.h"
#include "client/database/RemoteRequest.h"
#include "client/database/qlcBrowse.h"
#include "client/database/qlcBrowseCache.h"
#include "platform/rtx/OutsideNumber.h"
#include "platform/session/Registry.h"
#include "platform/session/TcpTransport.h"

namespace {

using CatalogErrors::Fail;
using CatalogErrors::PassOn;
using namespace RemoteRequest;

using namespace IndexReaderSources;

struct Row {
    qint32 KeyNo = 0;
    QByteArray Value;
    qint32 Occs = 0;
};

// How many record numbers the block of a key with stored count `count` holds.
qint64 blockEntries(qint32 count) {
    if (count == std::numeric_limits<qint32>::min())
        return 1;  // a reference by number
    return count < 0 ? -qint64{count} : qint64{count};
}

// The row count and the rows of a QRC_KEYLOAD or QRC_KEYLOADCACHE reply, each handed to `take`
// as it is read.
bool readRows(Reply& reply, qint32 most, const std::function<void(Row&& row)>& take) {
    qint32 count = 0;
    if (reply.Long(count))
        return true;
    if (count < 0 || count > most)
        return FailReply(reply.Source(), QCoreApplication::translate(
                                             "RemoteIndexReader",
                                             "Il server di ricerca ha risposto alla richiesta "
                                             "%1 con %2 righe, dove ne possono stare da 0 a %3.")
                                             .arg(reply.Command())
                                             .arg(count)
                                             .arg(most));
    // Nothing is reserved from the count: a peer's count must not size memory that its reply
    // does not carry.
    for (qint32 i = 0; i < count; ++i) {
        Row row;
        if (reply.Long(row.KeyNo) || reply.Bytes(row.Value) || reply.Long(row.Occs))
            return true;
        // The key's count is shown beside it in the list: one that no record set holds is the
        // server's damage.
        if (blockEntries(row.Occs) > kMaxRecordSet)
            return FailReply(reply.Source(),
                             QCoreApplication::translate(
                                 "RemoteIndexReader",
                                 "Il server di ricerca ha dato alla chiave %1 il conteggio %2.")
                                 .arg(row.KeyNo)
                                 .arg(row.Occs));
        take(std::move(row));
    }
    return false;
}

}  // namespace

RemoteIndexReader::RemoteIndexReader(KxRegSvr::Registry& registry, QString dbName,
                                     const qlcBrowse& browse)
    : registry_(registry), dbName_(std::move(dbName)), browse_(browse) {}

void RemoteIndexReader::Install() {
    qlcBrowse::SetRemoteReaderFactory(
        [](KxRegSvr::Registry& registry, const QString& dbName, const qlcBrowse& browse) {
            return std::make_unique<RemoteIndexReader>(registry, dbName, browse);
        });
}

void RemoteIndexReader::InstallForSession(KxRegSvr::Registry& registry, const QString& iniFile,
                                          std::function<void(bool waiting)> waiting) {
    if (registry.RemoteServer().isEmpty())
        return;
    KxRegSvr::TcpSettings settings = KxRegSvr::TcpSettings::FromIni(iniFile);
    settings.Waiting = std::move(waiting);
    KxRegSvr::InstallTcpRemote(registry, settings);
    Install();
}

bool RemoteIndexReader::LoadHeader(qint32& keys, qint16& sortFlags) {
    QByteArray packet;
    if (Append(packet, {dbName_, browse_.IndexName}, kLoadHeader) ||
        Exchange(registry_, QRC_INDEXINFO, packet, kLoadHeader))
        return true;
    Reply reply(packet, QRC_INDEXINFO, kLoadHeader);
    qint32 count = 0;
    qint16 flags = 0;
    if (reply.Long(count) || reply.Integer(flags))
        return true;
    // The count sizes the list's sets: it is checked before anything is allocated for it.
    if (!OutsideNumber::Within(count, 0, kMaxIndexKeys))
        return FailReply(
            kLoadHeader,
            QCoreApplication::translate(
                "RemoteIndexReader",
                "Il server di ricerca ha dato all'indice \"%1\" un numero di chiavi di %2.")
                .arg(browse_.IndexName, QString::number(count)));
    keys = count;
    sortFlags = flags;
    return false;
}

bool RemoteIndexReader::LoadKey(qint32& itemNo, QByteArray& value, qint32& occs,
                                qlcBrowseCache* cache) {
    if (cache == nullptr) {
        QByteArray packet;
        if (Append(packet, {dbName_, browse_.IndexName, QVariant::fromValue<qint32>(itemNo)},
                   kLoadKey) ||
            Exchange(registry_, QRC_KEYLOAD, packet, kLoadKey))
            return true;
        Reply reply(packet, QRC_KEYLOAD, kLoadKey);
        // Each row in turn takes the caller's place: only the last one is kept, however many
        // the server sends.
        std::optional<Row> last;
        if (readRows(reply, std::numeric_limits<qint32>::max(),
                     [&last](Row&& row) { last = std::move(row); }))
            return true;
        if (last) {
            itemNo = last->KeyNo;
            value = std::move(last->Value);
            occs = last->Occs;
        }
        return false;
    }

    if (!cache->Filled) {
        bool answered = true;
        if (loadCache(*cache, itemNo, answered))
            return true;
        if (!answered)
            return FailReply(kLoadKey, QCoreApplication::translate(
                                           "RemoteIndexReader",
                                           "Il server di ricerca ha lasciato senza risposta la "
                                           "chiave %1 della memoria delle righe.")
                                           .arg(itemNo));
    }
    qint32 key = itemNo;
    QByteArray text;
    qint32 count = 0;
    if (cache->RowGet(key, text, count))
        return PassOn(kLoadKey);
    itemNo = key;
    value = text;
    occs = count;
    return false;
}

bool RemoteIndexReader::loadCache(qlcBrowseCache& cache, qint32 itemNo, bool& answered) {
    const qint32 count = cache.Rows.Count();
    QByteArray packet;
    if (Append(packet, {dbName_, browse_.IndexName, QVariant::fromValue<qint32>(count)}, kLoadKey))
        return true;
    for (qint32 i = 1; i <= count; ++i) {
        if (Append(packet, {QVariant::fromValue<qint32>(cache.Rows.Item(i)->KeyNo)}, kLoadKey))
            return true;
    }
    if (Exchange(registry_, QRC_KEYLOADCACHE, packet, kLoadKey))
        return true;
    Reply reply(packet, QRC_KEYLOADCACHE, kLoadKey);
    std::vector<Row> rows;
    if (readRows(reply, count, [&rows](Row&& row) { rows.push_back(std::move(row)); }))
        return true;

    // The row of `itemNo` when the cache has one, before the reply may renumber it.
    const QString key = QString::number(itemNo);
    const qlcBrowseCacheItem* own = cache.Rows.Exists(key) ? cache.Rows.Item(key) : nullptr;
    for (qint32 i = 1; i <= static_cast<qint32>(rows.size()); ++i) {
        qlcBrowseCacheItem* item = cache.Rows.Item(i);
        const Row& row = rows[static_cast<size_t>(i - 1)];
        item->KeyNo = row.KeyNo;
        item->Value = row.Value;
        item->Occs = row.Occs;
    }
    // A short reply leaves rows with what the list put there, which are no keys of the index:
    // the cache is asked again rather than trusted.
    cache.Filled = static_cast<qint32>(rows.size()) == count;
    answered = true;
    if (own != nullptr && !cache.Filled) {
        answered = false;
        for (qint32 i = 1; i <= static_cast<qint32>(rows.size()); ++i)
            answered = answered || cache.Rows.Item(i) == own;
    }
    return false;
}

bool RemoteIndexReader::LoadOccs(qint32 lastAccessed, QByteArray& block, qint32& occs) {
    QByteArray packet;
    if (Append(packet, {dbName_, browse_.IndexName, QVariant::fromValue<qint32>(lastAccessed)},
               kLoadOccs) ||
        Exchange(registry_, QRC_TIDSLOAD, packet, kLoadOccs))
        return true;
    Reply reply(packet, QRC_TIDSLOAD, kLoadOccs);
    qint32 count = 0;
    QByteArray bytes;
    if (reply.Skip() || reply.Skip() || reply.Skip() || reply.Long(count) || reply.Bytes(bytes))
        return true;
    // The readers of the block trust the count: the two must agree.
    if (bytes.size() != 4 * blockEntries(count))
        return FailReply(kLoadOccs, QCoreApplication::translate(
                                        "RemoteIndexReader",
                                        "Il server di ricerca ha mandato %1 byte di occorrenze per "
                                        "la chiave %2, il cui conteggio %3 ne richiede %4.")
                                        .arg(bytes.size())
                                        .arg(lastAccessed)
                                        .arg(count)
                                        .arg(4 * blockEntries(count)));
    occs = count;
    block = bytes;
    return false;
}
