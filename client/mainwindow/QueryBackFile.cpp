#include "client/mainwindow/QueryBackFile.h"

#include <QtEndian>
#include <limits>

#include "common/DvRtxExtra.h"
#include "common/DvRtxExtraFiles.h"
#include "common/RunTime.h"
#include "platform/rtx/Err.h"
#include "platform/rtx/UtilityCodec.h"

namespace {

const QString kQuerySave = QStringLiteral("MainFrm.QuerySave");
const QString kQueryLoad = QStringLiteral("MainFrm.QueryLoad");
constexpr qint32 kErrSubscript = 9;

bool fail(const QString& source, qint32 number, const QString& text) {
    Err::Raise(number, source, text);
    DvRtxExtra::ErrorRecord(source);
    return true;
}

template <typename T>
void put(QByteArray& out, T value) {
    char bytes[sizeof(T)];
    qToLittleEndian(value, bytes);
    out.append(bytes, sizeof(T));
}

// A text with a length of `LengthType` in front; false when it is too long for it.
template <typename LengthType>
bool putText(QByteArray& out, const QString& text) {
    const QByteArray bytes = KxRtxOle::Utility::ToCp1252(text);
    if (bytes.size() > std::numeric_limits<LengthType>::max())
        return false;
    put<LengthType>(out, static_cast<LengthType>(bytes.size()));
    out.append(bytes);
    return true;
}

bool putRecord(QByteArray& out, const QueryArgRecord& r) {
    put<qint32>(out, r.FieldNo);
    put<qint32>(out, r.Conj);
    put<qint32>(out, r.Cmp);
    put<qint32>(out, r.Trunc);
    if (!putText<qint16>(out, r.Value))
        return false;
    put<qint32>(out, r.Hits);
    put<qint32>(out, r.Total);
    if (!putText<qint16>(out, r.Indexes))
        return false;
    put<qint32>(out, r.RemoteTag);
    put<qint16>(out, r.Chained);
    put<qint16>(out, r.Reserved);
    put<qint16>(out, r.DropEnabled);
    put<qint16>(out, r.BrowseEnabled);
    put<qint32>(out, r.ListIndex);
    put<qint16>(out, r.Hidden);
    return true;
}

// Reads the file front to back; every read fails at the end of the bytes.
class Reader final {
public:
    explicit Reader(const QByteArray& bytes) : bytes_(bytes) {}

    template <typename T>
    bool get(T& value) {
        if (bytes_.size() - position_ < static_cast<qsizetype>(sizeof(T)))
            return false;
        value = qFromLittleEndian<T>(bytes_.constData() + position_);
        position_ += sizeof(T);
        return true;
    }

    template <typename LengthType>
    bool getText(QString& text) {
        LengthType length = 0;
        if (!get(length) || length < 0 || bytes_.size() - position_ < length)
            return false;
        text = KxRtxOle::Utility::FromCp1252(bytes_.mid(position_, length));
        position_ += length;
        return true;
    }

    bool getRecord(QueryArgRecord& r) {
        return get(r.FieldNo) && get(r.Conj) && get(r.Cmp) && get(r.Trunc) &&
               getText<qint16>(r.Value) && get(r.Hits) && get(r.Total) &&
               getText<qint16>(r.Indexes) && get(r.RemoteTag) && get(r.Chained) &&
               get(r.Reserved) && get(r.DropEnabled) && get(r.BrowseEnabled) && get(r.ListIndex) &&
               get(r.Hidden);
    }

    qsizetype position() const { return position_; }

private:
    const QByteArray& bytes_;
    qsizetype position_ = 0;
};

}  // namespace

namespace QueryBackFile {

bool Compose(const QueryBackFileData& Data, QByteArray& Bytes) {
    Bytes.clear();
    if (Data.LowBound != 0 && Data.LowBound != 1) {
        return fail(kQuerySave, kErrSubscript,
                    QStringLiteral("Subscript out of range: rows from %1.").arg(Data.LowBound));
    }
    QByteArray out;
    if (!putText<qint32>(out, Data.FormName) || !putText<qint32>(out, Data.FormBrowse))
        return fail(kQuerySave, RunTime::ErrOverflow, QStringLiteral("Overflow."));
    put<qint32>(out, Data.HitCount);
    put<qint16>(out, Data.ComboFlag);
    // An array without rows is stored as the empty range 1 to 0, which reads back as such.
    const qint32 high = QueryArgCount(Data.Records);
    const qint32 low = Data.Records.empty() ? 1 : Data.LowBound;
    put<qint32>(out, low);
    put<qint32>(out, high);
    for (qint32 i = low; i <= high; ++i) {
        if (!putRecord(out, Data.Records[static_cast<size_t>(i)])) {
            return fail(kQuerySave, RunTime::ErrOverflow,
                        QStringLiteral("Overflow: a text of row %1 is too long.").arg(i));
        }
    }
    Bytes = std::move(out);
    return false;
}

bool Parse(const QByteArray& Bytes, QueryBackFileData& Data) {
    Reader in(Bytes);
    QueryBackFileData read;
    qint32 high = 0;
    const auto cutShort = [&] {
        return fail(kQueryLoad, DvRtxExtra::FileErrorPastEnd,
                    QStringLiteral("Input past end of file (byte %1 of %2).")
                        .arg(in.position())
                        .arg(Bytes.size()));
    };
    if (!in.getText<qint32>(read.FormName) || !in.getText<qint32>(read.FormBrowse) ||
        !in.get(read.HitCount) || !in.get(read.ComboFlag) || !in.get(read.LowBound) ||
        !in.get(high)) {
        return cutShort();
    }
    if ((read.LowBound != 0 && read.LowBound != 1) || high < read.LowBound - 1) {
        return fail(
            kQueryLoad, kErrSubscript,
            QStringLiteral("Subscript out of range: rows %1 to %2.").arg(read.LowBound).arg(high));
    }
    // Rows are added as they are read, never reserved from the bounds: a damaged bound must not
    // make the reader allocate what the file cannot hold.
    if (high >= 1 || read.LowBound == 0)
        read.Records.emplace_back();
    for (qint32 i = read.LowBound; i <= high; ++i) {
        QueryArgRecord& row = i == 0 ? read.Records.front() : read.Records.emplace_back();
        if (!in.getRecord(row))
            return cutShort();
    }
    Data = std::move(read);
    return false;
}

}  // namespace QueryBackFile
