#include "tools/qrserve/RetrievalService.h"

#include <sys/stat.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QVariant>
#include <algorithm>
#include <chrono>
#include <functional>
#include <limits>

#include "client/database/CatalogErrors.h"
#include "client/database/CatalogGeneration.h"
#include "client/database/KeyOrder.h"
#include "client/database/KeyReference.h"
#include "client/database/LocalIndexReader.h"
#include "client/database/RecordTable.h"
#include "client/database/RemoteRequest.h"
#include "client/database/SearchLimits.h"
#include "client/database/qlcBrowse.h"
#include "client/database/qlcContext.h"
#include "client/database/qlcModuleBrowse.h"
#include "client/query/QueryArgRecord.h"
#include "client/query/QueryContext.h"
#include "client/query/QueryIndexCache.h"
#include "client/query/qlcModuleQueryRun.h"
#include "client/query/qlcModuleQueryStep.h"
#include "common/DvRtxExtra.h"
#include "platform/rtx/Bloom.h"
#include "platform/rtx/Constants.h"
#include "platform/rtx/Err.h"
#include "platform/rtx/ErrorNumbers.h"
#include "platform/rtx/UtilityBloom.h"
#include "platform/rtx/UtilityCodec.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/rtx/UtilityFiles.h"
#include "platform/rtx/UtilityPackets.h"
#include "platform/rtx/UtilityText.h"
#include "platform/session/Database.h"
#include "platform/session/Registry.h"
#include "platform/session/RemoteFileStore.h"
#include "platform/session/ServerErrors.h"
#include "platform/session/TcpTransport.h"

namespace {

using namespace RemoteRequest;
using KxRegSvr::ServerErrors::Number;
using KxRegSvr::ServerErrors::Refusal;
using KxRegSvr::ServerErrors::Wire;

const QString kSource = QStringLiteral("qrserve.Answer");

// Whether the pending error was worded here, from the request alone; one passed on from the
// readers may carry the server's paths and bytes of its files. Each thread answers its own.
thread_local bool ownText = false;

bool fail(qint32 number, const QString& text) {
    ownText = true;
    Err::Raise(number, kSource, text);
    DvRtxExtra::ErrorRecord(kSource);
    return true;
}

// The answer to a request for a file that is not served, whatever the reason: the peer learns
// nothing of what lies in the folder.
bool notServed(const QString& remotePath) {
    return fail(Number(Refusal::NotServed), Wire(Refusal::NotServed, {remotePath}));
}

bool passOn() {
    ownText = false;
    DvRtxExtra::ErrorRecord(kSource, 4);
    return true;
}

bool libraryError() {
    ownText = false;
    return CatalogErrors::FailLibrary(kSource);
}

// The fields of a request, read in order.
class Request final {
public:
    Request(const QByteArray& packet, qint32 command) : packet_(packet), command_(command) {}

    bool Text(QString& value) {
        QVariant field;
        if (next(field))
            return true;
        if (field.typeId() == QMetaType::QString) {
            value = field.toString();
            return false;
        }
        if (field.typeId() == QMetaType::QByteArray) {
            value = KxRtxOle::Utility::FromCp1252(field.toByteArray());
            return false;
        }
        return mismatch("a text");
    }

    // Text or bytes as bytes, one byte per character: a packet carried inside the packet.
    bool Bytes(QByteArray& value) {
        QVariant field;
        if (next(field))
            return true;
        if (field.typeId() == QMetaType::QByteArray) {
            value = field.toByteArray();
            return false;
        }
        if (field.typeId() == QMetaType::QString) {
            value = KxRtxOle::Utility::ToCp1252(field.toString());
            return false;
        }
        return mismatch("a text");
    }

    bool Long(qint32& value) {
        QVariant field;
        if (next(field))
            return true;
        if (field.typeId() != QMetaType::Int && field.typeId() != QMetaType::Short)
            return mismatch("a number");
        value = field.toInt();
        return false;
    }

private:
    bool next(QVariant& field) {
        ++field_;
        if (KxRtxOle::Utility::PacketRead(packet_, position_, field))
            return false;
        return fail(Number(Refusal::NoField),
                    Wire(Refusal::NoField, {QString::number(command_), QString::number(field_)}));
    }
    bool mismatch(const char* expected) {
        return fail(Number(Refusal::FieldType),
                    Wire(Refusal::FieldType, {QString::number(field_), QString::number(command_),
                                              QLatin1String(expected)}));
    }

    const QByteArray& packet_;
    qint32 command_;
    qsizetype position_ = 1;
    qint32 field_ = 0;
};

// The file of the database's folder that a client's path names by its last part; the file's
// name must be of the kind `marker` says ("_I." for index files, "" for any).
bool catalogPath(const KxRegSvr::Database& database, const QString& clientPath,
                 const QString& marker, QString& path) {
    const QString name = KxRtxOle::Utility::PathFileName(clientPath);
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") ||
        (!marker.isEmpty() && !name.contains(marker)))
        return fail(Number(Refusal::NotOfDatabase),
                    Wire(Refusal::NotOfDatabase, {clientPath, database.Name}));
    path = KxRtxOle::Utility::AddBackslash(database.Folder) + name;
    // A file of a catalogue generation is opened by its name, in the generation the request
    // reads (its link leads to the current one).
    const bool generationFile = CatalogGeneration::IsGenerationFile(path);
    // A link in the folder must not hand out what lies outside it.
    const QString real = QFileInfo(path).canonicalFilePath();
    const QString realFolder = QFileInfo(database.Folder).canonicalFilePath();
    if (!real.isEmpty() &&
        (realFolder.isEmpty() || !real.startsWith(realFolder + QLatin1Char('/'))))
        return fail(Number(Refusal::NotOfDatabase),
                    Wire(Refusal::NotOfDatabase, {clientPath, database.Name}));
    if (!real.isEmpty() && !generationFile)
        path = real;
    return false;
}

// The request's fields as text, for an error reply that names what was asked: each text cut
// short; bytes that are no text (a search's packed rows) by their number, so that the reply and
// the log read as words.
QString requestText(const QByteArray& packet) {
    constexpr qsizetype kShown = 80;
    QStringList fields;
    qsizetype position = 1;
    QVariant field;
    while (fields.size() < 8 && KxRtxOle::Utility::PacketRead(packet, position, field)) {
        if (field.typeId() == QMetaType::QString || field.typeId() == QMetaType::QByteArray) {
            const QString text = field.typeId() == QMetaType::QString
                                     ? field.toString()
                                     : KxRtxOle::Utility::FromCp1252(field.toByteArray());
            const bool words = std::none_of(text.cbegin(), text.cend(), [](QChar c) {
                return c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() < 0xA0);
            });
            if (words)
                fields.append(QLatin1Char('"') + text.left(kShown) +
                              (text.size() > kShown ? QStringLiteral("…") : QString()) +
                              QLatin1Char('"'));
            else
                fields.append(QStringLiteral("%1 bytes").arg(text.size()));
        } else {
            fields.append(field.toString().left(kShown));
        }
    }
    return fields.join(QStringLiteral(", "));
}

bool appendAll(QByteArray& packet, std::initializer_list<QVariant> fields) {
    for (const QVariant& field : fields) {
        if (KxRtxOle::Utility::PacketAppend(packet, field))
            return libraryError();
    }
    return false;
}

QVariant whole(qint32 value) {
    return QVariant::fromValue<qint32>(value);
}

// One key as a reply row: key number, text, count.
bool appendKey(LocalIndexReader& reader, qint32 keyNo, QByteArray& reply) {
    qint32 item = keyNo;
    QByteArray text;
    qint32 occs = 0;
    if (reader.LoadKey(item, text, occs, nullptr))
        return passOn();
    return appendAll(reply, {whole(keyNo), text, whole(occs)});
}

}  // namespace

RetrievalService::RetrievalService(KxRegSvr::Registry& registry, QString fileRoot, QString tempDir)
    : registry_(registry), fileRoot_(std::move(fileRoot)), tempDir_(std::move(tempDir)) {}

void RetrievalService::SetSearching(qint32 places, qint64 searchBudgetUs) {
    {
        const std::lock_guard<std::mutex> hold(cachesMutex_);
        caches_.clear();
        for (qint32 i = 0; i < std::max(places, 0); ++i)
            caches_.push_back(std::make_shared<QueryIndexCache>());
        idleCaches_ = caches_;
    }
    searchBudgetUs_ = std::max<qint64>(searchBudgetUs, 0);
}

void RetrievalService::Withhold(ServerSecrets::Sources files) {
    if (files.Registry.isEmpty())
        files.Registry = registry_.RegistryFile();
    withheld_.Clear();
    withheld_.Add({files.Ini, files.KeyFile, files.Registry, files.PrivateKey});
    withheld_.SetSecretSources(files);
}

bool RetrievalService::servedPath(const QString& remotePath, KxRegSvr::FolderFileStore& store,
                                  QString& path) {
    path = store.LocalPath(remotePath);
    if (path.isEmpty())
        return notServed(remotePath);
    return false;
}

bool RetrievalService::openServed(const QString& remotePath, const QString& path, bool quickOnly,
                                  std::unique_ptr<QFile>& file, bool& deferred, QString& why) {
    deferred = false;
    // The size comes first: a file that is not sent is not read either.
    // Room for the date and the packet's type and length bytes.
    constexpr qint64 kMost = KxRegSvr::TcpFrame::kMaxReplyBody - 1024;
    file = std::make_unique<QFile>(path);
    if (file->size() > kMost)
        return fail(Number(Refusal::FileTooLarge),
                    Wire(Refusal::FileTooLarge, {remotePath, QString::number(kMost)}));
    if (!file->open(QIODevice::ReadOnly))
        return fail(Number(Refusal::FileUnreadable),
                    Wire(Refusal::FileUnreadable, {remotePath, file->errorString()}));
    // What is sent is the file opened here, checked whole as it is now: one that changes under
    // the check is not sent.
    const qint64 size = file->size();
    if (size > kMost)
        return notServed(remotePath);
    if (quickOnly && size > kQuickCheckBytes && !withheld_.Known(*file, remotePath)) {
        deferred = true;
        return false;
    }
    why = withheld_.Withholds(*file, remotePath);
    if (!why.isEmpty() || file->size() != size)
        return notServed(remotePath);
    return false;
}

bool RetrievalService::ReadsFiles(qint32 command) {
    return command == KxRegSvr::TcpFrame::kFileGet || command == KxRegSvr::TcpFrame::kFileDate;
}

bool RetrievalService::Costly(qint32 command) {
    return command == QRC_QUERY || command == QRC_KEYSEEK;
}

namespace {

// The occurrences of the keys that the equality term `row` reads, counted past `most` only as
// far as `most` + 1; true when they cannot be told in a few reads (a term of too many keys). An
// index whose occurrences lead to another's keys reads about as many there again.
bool termReads(const qlcContext& context, QueryIndexCache& cache, const QString& dbName,
               const QueryArgRecord& row, qint64 most, qint64& reads) {
    constexpr qint32 kMostKeys = 64;
    const std::shared_ptr<qlcBrowse> browse = cache.Browse(context, row.Indexes, dbName);
    if (!browse)
        return true;
    const bool prefix = row.Trunc != QueryTruncNone;
    QString sought = KxRtxOle::Utility::TextToNul(row.Value);
    const qint32 first = qlcModule::BrowseSeek(
        context, *browse, sought, qlcModule::SeekNoAdjust | (prefix ? qlcModule::SeekPrefix : 0),
        dbName, qlcModule::SeekEqual, true);
    if (first == KxRtxOle::Constants::ErrorValue)
        return true;
    if (first <= 0)
        return false;
    QString form = KxRtxOle::Utility::TextToNul(row.Value);
    if (qlcModule::BrowseTranslDelimKey(*browse, form))
        return true;
    KeyOrder order(context, *browse, dbName, true);
    const qint32 keys = browse->BloSet.Size();
    for (qint32 k = first; k <= keys; ++k) {
        int sign = 0;
        if (k - first >= kMostKeys || order.Compare(k, form, prefix, sign))
            return true;
        if (sign != 0)
            break;
        qint32 key = k;
        QByteArray text;
        qint32 occs = 0;
        QString name = dbName;
        if (browse->LoadKey(key, text, occs, &name) ||
            (occs < 0 && KeyReference::Follow(context, *browse, dbName, kSource, key, occs)))
            return true;
        reads += occs;
        if (reads > most)
            return false;
    }
    return false;
}

// Whether the packed rows `rows` count at most `most`, read from their first value alone: a
// count written as a number, or as a short text (the rows' unpacking takes a number's text).
bool rowsAtMost(const QByteArray& rows, qint32 most) {
    constexpr qint32 kCountText = 32;
    qsizetype position = 1;
    KxRtxOle::Utility::PacketType type = KxRtxOle::Utility::PacketType::Empty;
    qint32 length = 0;
    if (!KxRtxOle::Utility::PacketSkip(rows, position, type, length) || length > kCountText)
        return false;
    position = 1;
    QVariant count;
    if (!KxRtxOle::Utility::PacketRead(rows, position, count))
        return false;
    // A number is read as it is (the packer writes one); only a text is made a number, which
    // costs ten times the rest of the look.
    const int typeId = count.typeId();
    bool number =
        typeId == QMetaType::Int || typeId == QMetaType::Short || typeId == QMetaType::Double;
    const double value = number ? count.toDouble() : count.toString().trimmed().toDouble(&number);
    // Unpacking rounds a count to the nearest whole number: one at most `most` stays so.
    return number && value <= most;
}

}  // namespace

bool RetrievalService::MayBeLight(qint32 command, const QByteArray& packet) {
    namespace U = KxRtxOle::Utility;
    if (command == QRC_KEYSEEK)
        return true;
    if (command != QRC_QUERY)
        return false;
    qsizetype position = 1;
    U::PacketType type = U::PacketType::Empty;
    qint32 length = 0;
    bool may = U::PacketSkip(packet, position, type, length) && length <= kNameBytes &&
               U::PacketSkip(packet, position, type, length) && length <= kNameBytes;
    const qsizetype rowsAt = position;
    may = may && U::PacketSkip(packet, position, type, length) && length <= kLightRowsBytes &&
          (type == U::PacketType::Bytes || type == U::PacketType::Text);
    // Rows as bytes tell their count in their first value; rows as text do once decoded, on the
    // judging thread, within the bytes above.
    if (may && type == U::PacketType::Bytes)
        may = rowsAtMost(QByteArray::fromRawData(packet.constData() + rowsAt + 4, length),
                         kLightRows);
    // A request that cannot be read is answered, and its failure told, where it runs.
    Err::Clear();
    U::ErrorClear();
    return may;
}

bool RetrievalService::Light(qint32 command, const QByteArray& packet, qint32 place, qint64* cost) {
    constexpr qint64 kJudgeUs = 50000;
    // The judging's clock runs from here: reading and cutting the rows are judging too.
    QDeadlineTimer stopAt{QDeadlineTimer::Forever};
    if (searchBudgetUs_ > 0)
        stopAt.setPreciseRemainingTime(0, std::min(kJudgeUs, searchBudgetUs_) * 1000);
    if (!MayBeLight(command, packet))
        return false;
    qsizetype position = 1;
    QVariant fields[3];
    for (QVariant& field : fields) {
        if (!KxRtxOle::Utility::PacketRead(packet, position, field)) {
            Err::Clear();
            KxRtxOle::Utility::ErrorClear();
            return false;
        }
    }
    const auto text = [](const QVariant& field) {
        return field.typeId() == QMetaType::QByteArray
                   ? KxRtxOle::Utility::FromCp1252(field.toByteArray())
                   : field.toString();
    };
    // A seek reads a few key blocks of one index; its text is made into a key first, at a cost
    // that grows with the text.
    if (command == QRC_KEYSEEK)
        return text(fields[2]).size() <= kLightTextChars;
    const QByteArray packed = fields[2].typeId() == QMetaType::QString
                                  ? KxRtxOle::Utility::ToCp1252(fields[2].toString())
                                  : fields[2].toByteArray();
    QueryArgs args;
    QueryArgs run;
    // The rows as the search will run them, cut by the very routine that cuts them there (the
    // words as stored, which are what is sought): a row of many words is many terms. Only as
    // many rows as a light search has are unpacked; cutting stops past the terms a light search
    // may have, and judging stops at its own short clock: a search that cannot be judged at once
    // is no light one.
    QueryContext context;
    context.Catalog.Registry = &registry_;
    context.Catalog.TempDir = tempDir_;
    context.WordsAsStored = true;
    const CacheLease lease(*this, place);
    context.IndexCache = lease.Cache();
    context.StopAt = stopAt;
    const QString dbName = text(fields[0]);
    // A long row is no small search, and making its words may cost more than judging should.
    const auto longRow = [](const QueryArgRecord& row) {
        return KxRtxOle::Utility::TextToNul(row.Value).size() > kLightTextChars;
    };
    bool light =
        rowsAtMost(packed, kLightRows) && !qlcModule::QueryArgUnpack(packed, args) &&
        std::none_of(args.begin(), args.end(), longRow) &&
        qlcModule::QueryRunRows(context, text(fields[1]), args, run, dbName, kLightTerms) == 0 &&
        std::all_of(run.begin() + 1, run.end(), [](const QueryArgRecord& row) {
            const QString value = KxRtxOle::Utility::TextToNul(row.Value);
            if (value.isEmpty())
                return true;
            // A range of keys reads every key in it; a short stem, every key
            // beginning so.
            if (row.Cmp != QueryCmpEqual)
                return false;
            if (!QueryTruncPrefix(row.Trunc))
                return true;
            const auto letters = std::count_if(value.cbegin(), value.cend(),
                                               [](QChar c) { return c.isLetterOrNumber(); });
            return letters >= kLightStem;
        });
    // Then what the terms read: the keys' counts are known before any occurrence is read, so
    // that a few words found in most of the catalogue are a heavy search.
    qint64 reads = 0;
    if (light) {
        const QueryIndexCache::Search scope(context.IndexCache.get());
        for (size_t r = 1; light && r < run.size(); ++r) {
            if (KxRtxOle::Utility::TextToNul(run[r].Value).isEmpty())
                continue;
            light = !termReads(context.Catalog, *context.IndexCache, dbName, run[r], lightReads_,
                               reads) &&
                    reads <= lightReads_ && !context.StopAt.hasExpired();
        }
    }
    if (cost != nullptr)
        *cost = reads;
    // A search that cannot be read or cut is answered, and its failure told, where it runs.
    Err::Clear();
    KxRtxOle::Utility::ErrorClear();
    return light;
}

RetrievalService::CacheLease::CacheLease(RetrievalService& service, qint32 place) {
    if (place < 0) {
        // Made on the service's own thread, the only one that uses it.
        if (!service.ownCache_)
            service.ownCache_ = std::make_shared<QueryIndexCache>();
        cache_ = service.ownCache_;
        return;
    }
    lender_ = &service;
    const std::lock_guard<std::mutex> hold(service.cachesMutex_);
    if (service.idleCaches_.empty()) {
        // Each place holds one at a time: more places than SetSearching named.
        service.caches_.push_back(std::make_shared<QueryIndexCache>());
        cache_ = service.caches_.back();
        return;
    }
    cache_ = std::move(service.idleCaches_.back());
    service.idleCaches_.pop_back();
}

RetrievalService::CacheLease::~CacheLease() {
    if (lender_ == nullptr)
        return;
    const std::lock_guard<std::mutex> hold(lender_->cachesMutex_);
    lender_->idleCaches_.push_back(std::move(cache_));
}

qint32 RetrievalService::MostRequestBytes(qint32 command) {
    // A field's type byte and length; a text's bytes at their most: a name or a path as a
    // system takes one (a workstation names its files by its own paths), a seek's text as many
    // characters as a search's row, each of at most three bytes in UTF-8; a number as a double.
    constexpr qint32 kField = 5;
    constexpr qint32 kName = kField + kNameBytes;
    constexpr qint32 kNumber = 9;
    constexpr qint32 kSeekText = kField + 3 * static_cast<qint32>(SearchLimits::CharsMost);
    // Every retrieval request ends with an empty value and the generation's name.
    constexpr qint32 kEnding = 1 + kName;
    switch (command) {
        case QRC_INDEXINFO:
            return 2 * kName + kEnding;
        case QRC_KEYLOAD:
        case QRC_TIDSLOAD:
        case QRC_RECORDREAD:
            return 2 * kName + kNumber + kEnding;
        case QRC_KEYLOADCACHE:
            return 2 * kName + (1 + kMostCacheKeys) * kNumber + kEnding;
        case QRC_KEYSEEK:
            return 2 * kName + kSeekText + 2 * kNumber + kEnding;
        case QRC_QUERY:
            return KxRegSvr::TcpFrame::kMaxRequestBody - 4;
        case KxRegSvr::TcpFrame::kFileDate:
        case KxRegSvr::TcpFrame::kFileGet:
            return kName;
        default:
            return 0;
    }
}

bool RetrievalService::RefusedAtHeader(qint32 command, qint64 bytes) {
    const qint32 most = MostRequestBytes(command);
    if (most == 0)
        return fail(Number(Refusal::NotServedHere),
                    Wire(Refusal::NotServedHere, {QString::number(command)}));
    if (bytes <= most)
        return false;
    // A seek's text past a row's length is told as a row's is, in words the reader knows.
    if (command == QRC_KEYSEEK) {
        ownText = true;
        return SearchLimits::RefuseRow(kSource, &registry_);
    }
    return fail(Number(Refusal::TooLarge),
                Wire(Refusal::TooLarge,
                     {QString::number(command), QString::number(bytes), QString::number(most)}));
}

bool RetrievalService::Answer(qint32 command, QByteArray& packet, QString& detail, qint32 place) {
    const bool retrieval = command >= QRC_FIRST && command <= QRC_LAST;
    // A row cache request of too many keys is refused on its count, before its keys are read.
    if (command == QRC_KEYLOADCACHE) {
        qsizetype position = 1;
        QVariant field;
        for (int i = 0; i < 3 && KxRtxOle::Utility::PacketRead(packet, position, field); ++i) {
        }
        const qint32 count = field.typeId() == QMetaType::Int ? field.toInt() : 0;
        if (count < 0 || count > kMostCacheKeys)
            return settle(command, {}, detail, [count] {
                return fail(Number(Refusal::KeyCount),
                            Wire(Refusal::KeyCount,
                                 {QString::number(QRC_KEYLOADCACHE), QString::number(count)}));
            });
    }
    QString asked;
    if (retrieval)
        (void)TakeGeneration(packet, asked);
    const QByteArray request = packet;
    return settle(command, request, detail, [&] {
        if (!retrieval)
            return dispatch(command, packet, place);
        // Every file the request opens is of the generation its session reads.
        CatalogPins pins;
        QString folder;
        QString given;
        bool named = false;
        bool counted = false;
        if (pinGeneration(packet, asked, pins, folder, given, named, counted))
            return true;
        // Its files are opened through the held descriptors: never closed under the request.
        const struct Leave {
            RetrievalService* service;
            const QString folder;
            const QString name;
            bool counted;
            ~Leave() {
                if (counted)
                    service->leaveGeneration(folder, name);
            }
        } leave{this, folder, given, counted};
        const CatalogPins::Use use(pins);
        if (dispatch(command, packet, place))
            return true;
        if (named && AppendGeneration(packet, given))
            return libraryError();
        return false;
    });
}

namespace {

qint64 steadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

bool RetrievalService::pinGeneration(const QByteArray& packet, const QString& asked,
                                     CatalogPins& pins, QString& folder, QString& given,
                                     bool& named, bool& counted) {
    named = false;
    counted = false;
    // The request's database; one the server does not know is the request's own failure.
    qsizetype position = 1;
    QVariant field;
    if (!KxRtxOle::Utility::PacketRead(packet, position, field))
        return false;
    const QString dbName = field.typeId() == QMetaType::QByteArray
                               ? KxRtxOle::Utility::FromCp1252(field.toByteArray())
                               : field.toString();
    if (!registry_.Databases().Exists(dbName))
        return false;
    const KxRegSvr::Database& db = *registry_.Databases().Item(dbName)->get();
    folder = CatalogGeneration::FolderOf(qlcModule::DatabaseFilePath(db, QStringLiteral("REC")));
    const qint64 now = steadyMs();
    const std::lock_guard<std::mutex> lock(generationsMutex_);
    const auto served = [&](const QString& name) {
        return std::find_if(
            generations_.begin(), generations_.end(),
            [&](const ServedGeneration& g) { return g.Folder == folder && g.Name == name; });
    };
    QString current = CatalogGeneration::Current(folder);
    if (!asked.isEmpty() && asked != current) {
        const auto found = served(asked);
        if (found == generations_.end() || pastHold(*found, current, now))
            return fail(kErrCatalogRenewed, Wire(Refusal::Renewed, {dbName}));
        ++found->InUse;
        counted = true;
        given = asked;
    } else {
        // Kept open from its first request on, so that a rebuild cannot take it from the
        // sessions that read it (a rebuild in between: the new one).
        if (!current.isEmpty() && !CatalogGeneration::Hold(folder, current))
            current = CatalogGeneration::Current(folder);
        if (!current.isEmpty() && CatalogGeneration::Hold(folder, current)) {
            const auto found = served(current);
            if (found == generations_.end())
                generations_.push_back({folder, current, 0, 1});
            else
                ++found->InUse;
            counted = true;
        }
        given = current;
    }
    pins.Pin(folder, given);
    named = true;
    return false;
}

bool RetrievalService::pastHold(ServedGeneration& generation, const QString& current,
                                qint64 now) const {
    if (generation.Name == current)
        return false;
    if (generation.ReplacedMs == 0)
        generation.ReplacedMs = now;
    return now - generation.ReplacedMs > holdMs_;
}

void RetrievalService::Sweep() {
    const qint64 now = steadyMs();
    std::vector<ServedGeneration> gone;
    {
        const std::lock_guard<std::mutex> lock(generationsMutex_);
        for (auto it = generations_.begin(); it != generations_.end();) {
            // The hold runs from the rebuild: sessions that go on reading cannot stretch it.
            if (pastHold(*it, CatalogGeneration::Current(it->Folder), now) && it->InUse == 0) {
                gone.push_back(*it);
                it = generations_.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (const ServedGeneration& generation : gone) {
        CatalogGeneration::Release(generation.Folder, generation.Name);
        for (auto it = readers_.begin(); it != readers_.end();) {
            if (it->second.Folder == generation.Folder && it->second.Generation == generation.Name)
                it = readers_.erase(it);
            else
                ++it;
        }
        std::vector<std::shared_ptr<QueryIndexCache>> caches;
        {
            const std::lock_guard<std::mutex> hold(cachesMutex_);
            caches = caches_;
        }
        if (ownCache_)
            caches.push_back(ownCache_);
        for (const std::shared_ptr<QueryIndexCache>& cache : caches)
            cache->Forget(generation.Name);
    }
}

void RetrievalService::leaveGeneration(const QString& folder, const QString& name) {
    const std::lock_guard<std::mutex> lock(generationsMutex_);
    for (ServedGeneration& generation : generations_)
        if (generation.Folder == folder && generation.Name == name && generation.InUse > 0)
            --generation.InUse;
}

QStringList RetrievalService::HeldGenerations(const QString& folder) {
    QStringList names;
    const std::lock_guard<std::mutex> lock(generationsMutex_);
    for (const ServedGeneration& generation : generations_)
        if (generation.Folder == folder)
            names.append(generation.Name);
    return names;
}

bool RetrievalService::AnswerFile(const QByteArray& request, FileReply& reply, QString& detail) {
    return AnswerFile(KxRegSvr::TcpFrame::kFileGet, request, false, reply, detail);
}

bool RetrievalService::AnswerFile(qint32 command, const QByteArray& request, bool quickOnly,
                                  FileReply& reply, QString& detail) {
    reply = {};
    // Why a file is withheld goes to the operator's log, never to the peer.
    QString why;
    const bool failed = settle(command, request, detail, [&] {
        if (command == KxRegSvr::TcpFrame::kFileDate)
            return fileDate(request, quickOnly, reply, why);
        if (command == KxRegSvr::TcpFrame::kFileGet)
            return fileGet(request, quickOnly, reply, why);
        return fail(Number(Refusal::NotServedHere),
                    Wire(Refusal::NotServedHere, {QString::number(command)}));
    });
    if (failed && !why.isEmpty() && detail.isEmpty())
        detail = QStringLiteral("withheld: ") + why;
    return failed;
}

bool RetrievalService::settle(qint32 command, const QByteArray& request, QString& detail,
                              const std::function<bool()>& work) {
    detail.clear();
    ownText = false;
    if (!work())
        return false;
    if (ownText)
        return true;
    // The reader's own words (the server's paths, bytes of its files) go to the operator only.
    const qint32 number = KxRtxOle::Utility::LastErrorNumber();
    detail = KxRtxOle::Utility::LastErrorDescription();
    Err::Clear();
    KxRtxOle::Utility::ErrorClear();
    return fail(number != 0 ? number : 20000,
                Wire(Refusal::Unanswered,
                     {QString::number(command), requestText(request), QString::number(number)}));
}

// The one place where a request is handed to its answer.
bool RetrievalService::dispatch(qint32 command, QByteArray& packet, qint32 place) {
    switch (command) {
        case QRC_INDEXINFO:
            return indexInfo(packet);
        case QRC_KEYLOAD:
            return keyLoad(packet);
        case QRC_KEYLOADCACHE:
            return keyLoadCache(packet);
        case QRC_TIDSLOAD:
            return tidsLoad(packet);
        case QRC_RECORDREAD:
            return recordRead(packet);
        case QRC_KEYSEEK:
            return keySeek(packet, place);
        case QRC_QUERY:
            return query(packet, place);
        case KxRegSvr::TcpFrame::kFileDate: {
            FileReply reply;
            QString why;
            if (fileDate(packet, false, reply, why))
                return true;
            packet = reply.Head;
            return false;
        }
        default:
            return fail(Number(Refusal::NotServedHere),
                        Wire(Refusal::NotServedHere, {QString::number(command)}));
    }
}

bool RetrievalService::database(const QString& name, KxRegSvr::Database*& found) {
    found = nullptr;
    if (!registry_.Databases().Exists(name))
        return fail(20016, registry_.MessageText(20016, name));
    found = registry_.Databases().Item(name)->get();
    return false;
}

RetrievalService::~RetrievalService() = default;

bool RetrievalService::indexReader(const QString& path, qint32 version, LocalIndexReader*& reader) {
    reader = nullptr;
    // The file as it is now in the request's generation: a catalogue built anew since (another
    // file under the same name) is opened again, and each generation has readers of its own.
    const QString generation = CatalogGeneration::Of(path);
    const QString key = path + u'\n' + generation;
    QString own;
    struct stat now {};
    if (CatalogGeneration::Resolve(path, own) != 0 ||
        ::stat(QFile::encodeName(own).constData(), &now) != 0)
        now = {};
    const QString signature = QStringLiteral("%1:%2:%3.%4:%5")
                                  .arg(now.st_dev)
                                  .arg(now.st_ino)
                                  .arg(now.st_mtim.tv_sec)
                                  .arg(now.st_mtim.tv_nsec)
                                  .arg(now.st_size);
    const auto found = readers_.find(key);
    if (found != readers_.end() && found->second.Signature == signature &&
        found->second.Version == version) {
        reader = found->second.Reader.get();
        return false;
    }
    if (found != readers_.end())
        readers_.erase(found);
    auto opened = std::make_unique<LocalIndexReader>();
    if (opened->Open(path, version))
        return true;
    // Few indexes are in use at a time; a server asked for many starts its list again.
    if (readers_.size() >= kMostReaders)
        readers_.clear();
    reader = opened.get();
    readers_[key] = OpenIndex{std::move(opened), signature, version,
                              CatalogGeneration::FolderOf(path), generation};
    return false;
}

bool RetrievalService::indexInfo(QByteArray& packet) {
    Request request(packet, QRC_INDEXINFO);
    QString dbName;
    QString indexName;
    KxRegSvr::Database* db = nullptr;
    QString path;
    if (request.Text(dbName) || request.Text(indexName) || database(dbName, db) ||
        catalogPath(*db, indexName, QStringLiteral("_I."), path))
        return true;
    LocalIndexReader* reader = nullptr;
    qint32 keys = 0;
    qint16 flags = 0;
    if (indexReader(path, db->Version, reader) || reader->LoadHeader(keys, flags))
        return passOn();
    QByteArray reply;
    if (appendAll(reply, {whole(keys), QVariant::fromValue<qint16>(flags)}))
        return true;
    packet = reply;
    return false;
}

bool RetrievalService::keyLoad(QByteArray& packet) {
    Request request(packet, QRC_KEYLOAD);
    QString dbName;
    QString indexName;
    qint32 keyNo = 0;
    KxRegSvr::Database* db = nullptr;
    QString path;
    if (request.Text(dbName) || request.Text(indexName) || request.Long(keyNo) ||
        database(dbName, db) || catalogPath(*db, indexName, QStringLiteral("_I."), path))
        return true;
    LocalIndexReader* reader = nullptr;
    if (indexReader(path, db->Version, reader))
        return passOn();
    QByteArray reply;
    if (appendAll(reply, {whole(1)}) || appendKey(*reader, keyNo, reply))
        return true;
    packet = reply;
    return false;
}

bool RetrievalService::keyLoadCache(QByteArray& packet) {
    Request request(packet, QRC_KEYLOADCACHE);
    QString dbName;
    QString indexName;
    qint32 count = 0;
    KxRegSvr::Database* db = nullptr;
    QString path;
    if (request.Text(dbName) || request.Text(indexName) || request.Long(count) ||
        database(dbName, db) || catalogPath(*db, indexName, QStringLiteral("_I."), path))
        return true;
    // A list asks for the keys of the rows it shows: a row is at least a character high.
    if (count < 0 || count > kMostCacheKeys)
        return fail(
            Number(Refusal::KeyCount),
            Wire(Refusal::KeyCount, {QString::number(QRC_KEYLOADCACHE), QString::number(count)}));
    LocalIndexReader* reader = nullptr;
    if (indexReader(path, db->Version, reader))
        return passOn();
    QByteArray reply;
    if (appendAll(reply, {whole(count)}))
        return true;
    for (qint32 i = 0; i < count; ++i) {
        qint32 keyNo = 0;
        if (request.Long(keyNo) || appendKey(*reader, keyNo, reply))
            return true;
    }
    packet = reply;
    return false;
}

bool RetrievalService::tidsLoad(QByteArray& packet) {
    Request request(packet, QRC_TIDSLOAD);
    QString dbName;
    QString indexName;
    qint32 keyNo = 0;
    KxRegSvr::Database* db = nullptr;
    QString path;
    if (request.Text(dbName) || request.Text(indexName) || request.Long(keyNo) ||
        database(dbName, db) || catalogPath(*db, indexName, QStringLiteral("_I."), path))
        return true;
    LocalIndexReader* reader = nullptr;
    qint32 item = keyNo;
    QByteArray text;
    qint32 count = 0;
    if (indexReader(path, db->Version, reader) || reader->LoadKey(item, text, count, nullptr))
        return passOn();
    // The block's size follows from the stored count: a reference by number holds one key
    // number, a reference by text -n holds 4n bytes of text.
    qint32 entries = count;
    if (count == std::numeric_limits<qint32>::min())
        entries = 1;
    else if (count < 0)
        entries = -count;
    QByteArray block;
    qint32 read = entries;
    if (reader->LoadOccs(keyNo, block, read))
        return passOn();
    QByteArray reply;
    if (appendAll(reply, {whole(keyNo), whole(entries), text, whole(count), block}))
        return true;
    packet = reply;
    return false;
}

bool RetrievalService::recordRead(QByteArray& packet) {
    Request request(packet, QRC_RECORDREAD);
    QString dbName;
    QString tableName;
    qint32 recNo = 0;
    KxRegSvr::Database* db = nullptr;
    QString path;
    if (request.Text(dbName) || request.Text(tableName) || request.Long(recNo) ||
        database(dbName, db) || catalogPath(*db, tableName, {}, path))
        return true;
    RecordTable table;
    const RecordLayout layout{db->Version, db->RecordsCompressed, db->RecordsTransformed, 0};
    QByteArray stored;
    if (table.Open(path) || table.ReadStored(recNo, layout, stored))
        return passOn();
    QByteArray reply;
    if (appendAll(reply, {stored}))
        return true;
    packet = reply;
    return false;
}

bool RetrievalService::keySeek(QByteArray& packet, qint32 place) {
    Request request(packet, QRC_KEYSEEK);
    QString dbName;
    QString browseName;
    QString text;
    qint32 flags = 0;
    qint32 mode = 0;
    KxRegSvr::Database* db = nullptr;
    if (request.Text(dbName) || request.Text(browseName) || request.Text(text) ||
        request.Long(flags) || request.Long(mode) || database(dbName, db))
        return true;
    // The text is made into a key before the search, at a cost that grows with it: bounded as a
    // search's row is, and timed as a search is.
    if (text.size() > SearchLimits::CharsMost) {
        ownText = true;
        return SearchLimits::RefuseRow(kSource, &registry_);
    }
    QDeadlineTimer stopAt(QDeadlineTimer::Forever);
    if (searchBudgetUs_ > 0)
        stopAt.setPreciseRemainingTime(0, searchBudgetUs_ * 1000);
    qlcContext context;
    context.Registry = &registry_;
    context.TempDir = tempDir_;
    // The index stays open for the next seek or search.
    const CacheLease lease(*this, place);
    QueryIndexCache& cache = *lease.Cache();
    const QueryIndexCache::Search scope(&cache);
    const std::shared_ptr<qlcBrowse> browse = cache.Browse(context, browseName, dbName);
    if (!browse)
        return passOn();
    // The client adjusts the answer to its own list: the search's result before adjustment.
    const qint32 found = qlcModule::BrowseSeek(context, *browse, text, flags, dbName, mode, true);
    if (found == KxRtxOle::Constants::ErrorValue)
        return passOn();
    if (stopAt.hasExpired())
        return tooCostly();
    QByteArray reply;
    if (appendAll(reply, {whole(found)}))
        return true;
    packet = reply;
    return false;
}

bool RetrievalService::query(QByteArray& packet, qint32 place) {
    // The budget runs from the request's start: reading and cutting its rows count too.
    QDeadlineTimer stopAt(QDeadlineTimer::Forever);
    if (searchBudgetUs_ > 0)
        stopAt.setPreciseRemainingTime(0, searchBudgetUs_ * 1000);
    Request request(packet, QRC_QUERY);
    QString dbName;
    QString queryName;
    QByteArray packedRows;
    KxRegSvr::Database* db = nullptr;
    if (request.Text(dbName) || request.Text(queryName) || request.Bytes(packedRows) ||
        database(dbName, db))
        return true;
    QueryArgs args;
    if (qlcModule::QueryArgUnpack(packedRows, args))
        return passOn();
    // The form's hidden fields, word lists and stop words are the server's business: the rows
    // run here as a local search of the server's own catalogue would run them.
    QueryContext context;
    context.Catalog.Registry = &registry_;
    context.Catalog.TempDir = tempDir_;
    context.StopAt = stopAt;
    KxRtxOle::Bloom result;
    qint32 hits = 0;
    {
        // Opening an index costs many times a search over it: they stay open for the next
        // search, given back as soon as this one no longer reads them.
        const CacheLease lease(*this, place);
        context.IndexCache = lease.Cache();
        hits = qlcModule::QueryRun(context, queryName, args, result, dbName, nullptr, 0);
        context.IndexCache.reset();
    }
    if (hits == qlcModule::QueryCancelled)
        return tooCostly();
    // A row too long is refused from the request alone, in the registry's words, as a seek's
    // text too long is.
    if (hits < 0 && KxRtxOle::Utility::LastErrorNumber() == kErrSearchRowTooLong) {
        Err::Clear();
        KxRtxOle::Utility::ErrorClear();
        ownText = true;
        return SearchLimits::RefuseRow(kSource, &registry_);
    }
    if (hits < 0)
        return passOn();
    QByteArray rows;
    QByteArray setText;
    if (qlcModule::QueryArgPack(rows, args) || KxRtxOle::Utility::BloomToText(result, setText) < 0)
        return libraryError();
    // The set's size travels too: the workstation need not open the form's index to learn it.
    QByteArray reply;
    if (appendAll(reply, {whole(hits), rows, setText, whole(result.Size())}))
        return true;
    packet = reply;
    return false;
}

bool RetrievalService::tooCostly() const {
    return fail(kErrSearchTooCostly,
                Wire(Refusal::TooCostly,
                     {QString::number(static_cast<double>(searchBudgetUs_) / 1e6, 'g', 3)}));
}

bool RetrievalService::fileDate(const QByteArray& packet, bool quickOnly, FileReply& reply,
                                QString& why) {
    Request request(packet, KxRegSvr::TcpFrame::kFileDate);
    QString remotePath;
    if (request.Text(remotePath))
        return true;
    if (fileRoot_.isEmpty())
        return fail(Number(Refusal::NoFiles), Wire(Refusal::NoFiles, {}));
    KxRegSvr::FolderFileStore store(fileRoot_);
    QString path;
    QDateTime date;
    if (servedPath(remotePath, store, path))
        return true;
    if (store.FileDate(remotePath, date))
        return libraryError();
    // Only the date of a file that would be served: the answer tells nothing of the others.
    std::unique_ptr<QFile> file;
    if (openServed(remotePath, path, quickOnly, file, reply.Deferred, why) || reply.Deferred)
        return !reply.Deferred;
    return appendAll(reply.Head, {KxRegSvr::TcpFrame::DateText(date)});
}

bool RetrievalService::fileGet(const QByteArray& packet, bool quickOnly, FileReply& reply,
                               QString& why) {
    Request request(packet, KxRegSvr::TcpFrame::kFileGet);
    QString remotePath;
    if (request.Text(remotePath))
        return true;
    if (fileRoot_.isEmpty())
        return fail(Number(Refusal::NoFiles), Wire(Refusal::NoFiles, {}));
    KxRegSvr::FolderFileStore store(fileRoot_);
    QString path;
    QDateTime date;
    if (servedPath(remotePath, store, path))
        return true;
    if (store.FileDate(remotePath, date))
        return libraryError();
    std::unique_ptr<QFile> file;
    if (openServed(remotePath, path, quickOnly, file, reply.Deferred, why) || reply.Deferred)
        return !reply.Deferred;
    reply.Size = file->size();
    reply.Head.clear();
    if (appendAll(reply.Head, {KxRegSvr::TcpFrame::DateText(date)}))
        return true;
    reply.Head += KxRtxOle::Utility::PacketBytesHead(static_cast<qint32>(reply.Size));
    reply.File = std::move(file);
    return false;
}
