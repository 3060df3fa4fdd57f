#include "tools/mkcatalog/CatalogBuilder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#if defined(__GLIBC__)
#endif

#include "client/database/CatalogErrors.h"
#include "client/database/CatalogWriter.h"
#include "tools/mkcatalog/FieldCodes.h"
#include "tools/mkcatalog/FieldLayout.h"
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

// Indexes are written with their occurrence blocks apart, so that a range of keys reads its
// record numbers in one sweep.
constexpr qint16 kSortFlags = 0x200;

}  // namespace

struct CatalogBuilder::State {
    CatalogWriter::RecordTableWriter table;
    std::array<IndexBuilder, kIndexCount> indexes;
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
    return QDir(options_.OutputFolder)
        .filePath(options_.FilePrefix + QStringLiteral("_I.") +
                  QLatin1String(kIndexes[static_cast<size_t>(index)].Code));
}

bool CatalogBuilder::Begin() {
    if (!QDir().mkpath(options_.OutputFolder))
        return Fail(kBegin, 75,
                    QStringLiteral("Path/File access error: %1").arg(options_.OutputFolder));
    if (state_->table.Open(TableName(), options_.Layout))
        return PassOn(kBegin);
    state_->open = true;
    return false;
}

bool CatalogBuilder::AddFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Fail(kAddFile, 53, QStringLiteral("File not found: %1").arg(path));
    // Mapped when the system allows it: inputs of a hundred thousand records need no copy.
    QByteArray data;
    if (uchar* map = file.size() > 0 ? file.map(0, file.size()) : nullptr)
        data = QByteArray::fromRawData(reinterpret_cast<const char*>(map), file.size());
    else
        data = file.readAll();
    if (data.size() != file.size())
        return Fail(kAddFile, 57, QStringLiteral("Device I/O error: %1").arg(path));
    if (AddData(data, QFileInfo(path).fileName()))
        return PassOn(kAddFile);
    return false;
}

bool CatalogBuilder::AddData(const QByteArray& data, const QString& source) {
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
    for (;;) {
        const Iso2709Reader::Status status = s.reader.Next(raw, reason, offset);
        if (status == Iso2709Reader::Status::End)
            break;
        ++number;
        ++summary_.Read;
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
        const FieldArray fields = BuildFieldArray(stored);
        if (s.table.Append(fields, static_cast<qint32>(fields.size() - 1)))
            return PassOn(kAddData);
        summary_.Text.Transliterated += counts.Transliterated;
        summary_.Text.Dropped += counts.Dropped;
        ++summary_.Written;

        const qint32 recNo = s.table.Count();
        ExtractKeys(fields, s.keys);
        for (int index = 0; index < kIndexCount; ++index) {
            if (index == RecordList)
                continue;
            for (const QByteArray& key : s.keys[static_cast<size_t>(index)])
                s.indexes[static_cast<size_t>(index)].Add(key, recNo);
        }
        const MarcField* id = stored.Find("001");
        s.indexes[RecordList].AddUnique(
            RecordListKey(s.keys[RecordList].front(), id != nullptr ? id->Data.trimmed() : "",
                          recNo),
            recNo);
    }
    if (options_.Progress)
        options_.Progress(summary_.Read, s.reader.Size(), s.reader.Size());
    s.reader.SetData({});
    return false;
}

bool CatalogBuilder::Finish() {
    if (!state_->open)
        return Fail(kFinish, 91, QStringLiteral("The catalogue has not been begun."));
    state_->open = false;
    for (int index = 0; index < kIndexCount; ++index) {
        IndexBuilder& builder = state_->indexes[static_cast<size_t>(index)];
        summary_.Keys[static_cast<size_t>(index)] = builder.Keys();
        if (CatalogWriter::WriteIndex(IndexPath(index), builder.Finish(), options_.Layout.Version,
                                      kSortFlags))
            return PassOn(kFinish);
    }
    if (state_->table.Finish())
        return PassOn(kFinish);
    return false;
}

}  // namespace MkCatalog
