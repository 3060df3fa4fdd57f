#include "tools/mkcatalog/CatalogBuilder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>
#include <cstdio>

#include "client/database/CatalogErrors.h"
#include "client/database/CatalogWriter.h"
#include "tools/mkcatalog/FieldCodes.h"
#include "tools/mkcatalog/FieldLayout.h"
#include "tools/mkcatalog/IndexRuns.h"
#include "tools/mkcatalog/Iso2709Reader.h"
#include "tools/mkcatalog/Unimarc.h"

namespace MkCatalog {
namespace {

using CatalogErrors::Fail;
using CatalogErrors::PassOn;

const QString kBegin = QStringLiteral("CatalogBuilder.Begin");
const QString kAddFile = QStringLiteral("CatalogBuilder.AddFile");
const QString kAddData = QStringLiteral("CatalogBuilder.AddData");
const QString kFinish = QStringLiteral("CatalogBuilder.Finish");

// The share of the memory that the index runs hold before they go to files; the rest is for the
// program, the input being read and the record being built.
constexpr qint64 kRunShare = 2;
// A mapped input gives back the pages already read every so many bytes.
constexpr qint64 kReleaseEvery = qint64{4} << 20;

}  // namespace

struct CatalogBuilder::State {
    CatalogWriter::RecordTableWriter table;
    std::unique_ptr<QTemporaryDir> staging;
    std::vector<std::unique_ptr<IndexRuns>> indexes;
    Iso2709Reader reader;
    TextDecoder decoder;
    RecordKeys keys;
    bool open = false;
};

CatalogBuilder::CatalogBuilder(BuildOptions options)
    : options_(std::move(options)), state_(std::make_unique<State>()) {}

CatalogBuilder::~CatalogBuilder() = default;

QString CatalogBuilder::TableName() const {
    return QDir(options_.OutputFolder).filePath(options_.FilePrefix + options_.TableCode);
}

QString CatalogBuilder::IndexPath(int index) const {
    return QDir(options_.OutputFolder).filePath(fileName(index, QLatin1Char('I')));
}

QString CatalogBuilder::fileName(int index, QChar kind) const {
    return options_.FilePrefix + QLatin1Char('_') + kind + QLatin1Char('.') +
           QLatin1String(kIndexes[static_cast<size_t>(index)].Code);
}

bool CatalogBuilder::interrupted(const QString& source) const {
    if (options_.Interrupted == nullptr || *options_.Interrupted == 0)
        return false;
    return Fail(source, 18,
                QStringLiteral("User interrupt occurred: the catalogue is left as it was."));
}

bool CatalogBuilder::Begin() {
    if (!QDir().mkpath(options_.OutputFolder))
        return Fail(kBegin, 75,
                    QStringLiteral("Path/File access error: %1").arg(options_.OutputFolder));
    // The new catalogue and its runs stay apart until it is whole.
    State& s = *state_;
    s.staging = std::make_unique<QTemporaryDir>(
        QDir(options_.OutputFolder).filePath(QStringLiteral(".mkcatalog-XXXXXX")));
    if (!s.staging->isValid())
        return Fail(kBegin, 75,
                    QStringLiteral("Path/File access error: %1").arg(options_.OutputFolder));
    const QString staging = s.staging->path();
    s.indexes.clear();
    for (int index = 0; index < kIndexCount; ++index)
        s.indexes.push_back(std::make_unique<IndexRuns>(
            staging, QLatin1String(kIndexes[static_cast<size_t>(index)].Code),
            index == RecordList));
    if (s.table.Open(QDir(staging).filePath(options_.FilePrefix + options_.TableCode),
                     options_.Layout))
        return PassOn(kBegin);
    s.open = true;
    return false;
}

bool CatalogBuilder::AddFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Fail(kAddFile, 53, QStringLiteral("File not found: %1").arg(path));
    // Mapped when the system allows it: inputs of a hundred thousand records need no copy.
    QByteArray data;
    uchar* map = file.size() > 0 ? file.map(0, file.size()) : nullptr;
    if (map != nullptr)
        data = QByteArray::fromRawData(reinterpret_cast<const char*>(map), file.size());
    else
        data = file.readAll();
    if (data.size() != file.size())
        return Fail(kAddFile, 57, QStringLiteral("Device I/O error: %1").arg(path));
    if (addRecords(data, QFileInfo(path).fileName(), map != nullptr))
        return PassOn(kAddFile);
    return false;
}

bool CatalogBuilder::AddData(const QByteArray& data, const QString& source) {
    return addRecords(data, source, false);
}

bool CatalogBuilder::addRecords(const QByteArray& data, const QString& source, bool mapped) {
    if (!state_->open)
        return Fail(kAddData, 91, QStringLiteral("The catalogue has not been begun."));
    State& s = *state_;
    s.reader.SetData(data);
    MarcRecord raw;
    MarcRecord stored;
    QString reason;
    qint64 offset = 0;
    qint64 number = 0;
    const auto reject = [&]() {
        ++summary_.Rejected;
        if (summary_.Rejections.size() < BuildSummary::kMaxListed)
            summary_.Rejections.push_back({source, number, offset, reason});
    };
    // The pages of a mapped input that were read count as the program's memory until they are
    // given back.
    const qint64 page = sysconf(_SC_PAGESIZE);
    const auto base = reinterpret_cast<quintptr>(data.constData());
    qint64 released = 0;
    const auto release = [&](qint64 upTo) {
        const qint64 start = ((static_cast<qint64>(base) + released + page - 1) / page) * page;
        const qint64 end = ((static_cast<qint64>(base) + upTo) / page) * page;
        if (end > start)
            madvise(reinterpret_cast<void*>(start), static_cast<size_t>(end - start),
                    MADV_DONTNEED);
        released = upTo;
    };
    const qint64 runMemory = std::max<qint64>(options_.Memory / kRunShare, 1);
    for (;;) {
        const Iso2709Reader::Status status = s.reader.Next(raw, reason, offset);
        if (status == Iso2709Reader::Status::End)
            break;
        ++number;
        ++summary_.Read;
        if (interrupted(kAddData))
            return true;
        if (mapped && s.reader.Position() - released >= kReleaseEvery)
            release(s.reader.Position());
        if (options_.Progress && options_.ProgressEvery > 0 &&
            summary_.Read % options_.ProgressEvery == 0)
            options_.Progress(summary_.Read, s.reader.Position(), s.reader.Size());
        if (status == Iso2709Reader::Status::Rejected) {
            reject();
            continue;
        }
        reason = CheckUnimarc(raw);
        // The counts of a refused record's text are not kept.
        TextCounts counts;
        if (reason.isEmpty())
            reason = s.decoder.ToStored(raw, stored, counts);
        if (!reason.isEmpty()) {
            reject();
            continue;
        }
        if (s.table.Count() >= kMaxRecords)
            return Fail(
                kAddData, 6,
                QStringLiteral("Overflow: a catalogue holds at most %1 records.").arg(kMaxRecords));
        const FieldArray fields = BuildFieldArray(stored);
        if (s.table.Append(fields, static_cast<qint32>(fields.size() - 1)))
            return PassOn(kAddData);
        summary_.Text.Add(counts);
        if (counts.LeftOut > 0) {
            ++summary_.RecordsLeftOut;
            if (summary_.LeftOut.size() < BuildSummary::kMaxListed)
                summary_.LeftOut.push_back({source, number, counts.LeftOut});
        }
        ++summary_.Written;

        const qint32 recNo = s.table.Count();
        ExtractKeys(fields, s.keys);
        for (int index = 0; index < kIndexCount; ++index) {
            if (index == RecordList)
                continue;
            for (const QByteArray& key : s.keys[static_cast<size_t>(index)])
                s.indexes[static_cast<size_t>(index)]->Add(key, recNo);
        }
        const MarcField* id = stored.Find("001");
        s.indexes[RecordList]->Add(RecordListKey(s.keys[RecordList].front(),
                                                 id != nullptr ? id->Data.trimmed() : "", recNo),
                                   recNo);
        // Runs go to files between records, never within one.
        qint64 held = 0;
        for (const std::unique_ptr<IndexRuns>& index : s.indexes)
            held += index->Held();
        if (held > runMemory) {
            for (const std::unique_ptr<IndexRuns>& index : s.indexes)
                if (index->Spill())
                    return PassOn(kAddData);
        }
    }
    if (options_.Progress)
        options_.Progress(summary_.Read, s.reader.Size(), s.reader.Size());
    s.reader.SetData({});
    if (mapped)
        release(data.size());
    return false;
}

bool CatalogBuilder::Finish() {
    if (!state_->open)
        return Fail(kFinish, 91, QStringLiteral("The catalogue has not been begun."));
    State& s = *state_;
    s.open = false;
    // Whatever happens below, a failed build leaves nothing of itself.
    const std::unique_ptr<QTemporaryDir> staging = std::move(s.staging);
    if (summary_.Written == 0)
        return Fail(kFinish, 5,
                    QStringLiteral("No record was written: the catalogue is left as it was."));
    for (int index = 0; index < kIndexCount; ++index) {
        IndexRuns& runs = *s.indexes[static_cast<size_t>(index)];
        if (interrupted(kFinish) ||
            runs.Write(QDir(staging->path()).filePath(fileName(index, QLatin1Char('I'))),
                       options_.Layout.Version, options_.Memory / kRunShare))
            return PassOn(kFinish);
        summary_.Keys[static_cast<size_t>(index)] = runs.Keys();
    }
    s.indexes.clear();
    if (s.table.Finish() || interrupted(kFinish))
        return PassOn(kFinish);
    if (moveIn(staging->path()))
        return PassOn(kFinish);
    return false;
}

bool CatalogBuilder::moveIn(const QString& folder) const {
    const QString table = options_.FilePrefix + options_.TableCode;
    QStringList names{RecordTable::RecordFile(table), RecordTable::AddressFile(table)};
    for (int index = 0; index < kIndexCount; ++index)
        names << fileName(index, QLatin1Char('L')) << fileName(index, QLatin1Char('I'));
    // Each move replaces a file at once; signals that would end the program wait until all are
    // done, so that the catalogue is never left half old and half new by them.
    sigset_t held;
    sigset_t before;
    sigemptyset(&held);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
        sigaddset(&held, signal);
    pthread_sigmask(SIG_BLOCK, &held, &before);
    const QDir from(folder);
    bool failed = false;
    for (const QString& name : names) {
        const QByteArray source = QFile::encodeName(from.filePath(name));
        const QByteArray target = QFile::encodeName(QDir(options_.OutputFolder).filePath(name));
        if (std::rename(source.constData(), target.constData()) != 0) {
            failed =
                Fail(kFinish, 75,
                     QStringLiteral("Path/File access error: %1").arg(QFile::decodeName(target)));
            break;
        }
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return failed;
}

}  // namespace MkCatalog
