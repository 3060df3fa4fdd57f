#include "client/mainwindow/QueryBackFile.h"

#include <QCoreApplication>
#include <QtEndian>
#include <limits>

#include "client/navigation/NavigationErrors.h"
#include "common/DvRtxExtra.h"
#include "common/DvRtxExtraFiles.h"
#include "common/RunTime.h"
#include "platform/rtx/Err.h"
#include "platform/rtx/ErrorNumbers.h"
#include "platform/rtx/UtilityCodec.h"

namespace {

const QString kQuerySave = QStringLiteral("MainFrm.QuerySave");
const QString kQueryLoad = QStringLiteral("MainFrm.QueryLoad");
// The first Int32 of a file in the UTF-8 layout. A file of the older Windows-1252 layout begins
// with its form name's length, which is never negative.
constexpr qint32 kUtf8Layout = -2;

template <typename T>
void put(QByteArray& out, T value) {
    char bytes[sizeof(T)];
    qToLittleEndian(value, bytes);
    out.append(bytes, sizeof(T));
}

// A text in UTF-8 with its length in bytes in front; false when it is too long for an Int32.
bool putText(QByteArray& out, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    if (bytes.size() > std::numeric_limits<qint32>::max())
        return false;
    put<qint32>(out, static_cast<qint32>(bytes.size()));
    out.append(bytes);
    return true;
}

bool putRecord(QByteArray& out, const QueryArgRecord& r) {
    put<qint32>(out, r.FieldNo);
    put<qint32>(out, r.Conj);
    put<qint32>(out, r.Cmp);
    put<qint32>(out, r.Trunc);
    if (!putText(out, r.Value))
        return false;
    put<qint32>(out, r.Hits);
    put<qint32>(out, r.Total);
    if (!putText(out, r.Indexes))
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

    // Takes the UTF-8 layout's mark when the file begins with it; else the file is of the
    // Windows-1252 layout, its texts' lengths in front of a row's texts 16 bits wide.
    void readLayout() {
        if (bytes_.size() >= 4 && qFromLittleEndian<qint32>(bytes_.constData()) == kUtf8Layout) {
            position_ = 4;
            utf8_ = true;
        }
    }

    template <typename T>
    bool get(T& value) {
        if (bytes_.size() - position_ < static_cast<qsizetype>(sizeof(T)))
            return false;
        value = qFromLittleEndian<T>(bytes_.constData() + position_);
        position_ += sizeof(T);
        return true;
    }

    // A text of the file's layout; `rowText` for the texts of a row.
    bool getText(QString& text, bool rowText = false) {
        qint32 length = 0;
        if (utf8_ || !rowText) {
            if (!get(length))
                return false;
        } else {
            qint16 narrow = 0;
            if (!get(narrow))
                return false;
            length = narrow;
        }
        if (length < 0 || bytes_.size() - position_ < length)
            return false;
        const QByteArray bytes = bytes_.mid(position_, length);
        text = utf8_ ? QString::fromUtf8(bytes) : KxRtxOle::Utility::FromCp1252(bytes);
        position_ += length;
        return true;
    }

    bool getRecord(QueryArgRecord& r) {
        return get(r.FieldNo) && get(r.Conj) && get(r.Cmp) && get(r.Trunc) &&
               getText(r.Value, true) && get(r.Hits) && get(r.Total) && getText(r.Indexes, true) &&
               get(r.RemoteTag) && get(r.Chained) && get(r.Reserved) && get(r.DropEnabled) &&
               get(r.BrowseEnabled) && get(r.ListIndex) && get(r.Hidden);
    }

    qsizetype position() const { return position_; }

private:
    const QByteArray& bytes_;
    qsizetype position_ = 0;
    bool utf8_ = false;
};

}  // namespace

namespace QueryBackFile {

bool Compose(const QueryBackFileData& Data, QByteArray& Bytes) {
    Bytes.clear();
    if (Data.LowBound != 0 && Data.LowBound != 1) {
        return NavigationErrors::Fail(
            kQuerySave, kErrSubscript,
            QCoreApplication::translate("QueryBackFile",
                                        "Indice non compreso nell'intervallo: righe da %1.")
                .arg(Data.LowBound));
    }
    QByteArray out;
    put<qint32>(out, kUtf8Layout);
    if (!putText(out, Data.FormName) || !putText(out, Data.FormBrowse))
        return NavigationErrors::Fail(kQuerySave, RunTime::ErrOverflow,
                                      QCoreApplication::translate("QueryBackFile", "Overflow."));
    put<qint32>(out, Data.HitCount);
    put<qint16>(out, Data.ComboFlag);
    // An array without rows is stored as the empty range 1 to 0, which reads back as such.
    const qint32 high = QueryArgCount(Data.Records);
    const qint32 low = Data.Records.empty() ? 1 : Data.LowBound;
    put<qint32>(out, low);
    put<qint32>(out, high);
    for (qint32 i = low; i <= high; ++i) {
        if (!putRecord(out, Data.Records[static_cast<size_t>(i)])) {
            return NavigationErrors::Fail(
                kQuerySave, RunTime::ErrOverflow,
                QCoreApplication::translate("QueryBackFile",
                                            "Overflow: un testo della riga %1 è troppo lungo.")
                    .arg(i));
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
        return NavigationErrors::Fail(
            kQueryLoad, DvRtxExtra::FileErrorPastEnd,
            QCoreApplication::translate("QueryBackFile",
                                        "Lettura oltre la fine del file (byte %1 di %2).")
                .arg(in.position())
                .arg(Bytes.size()));
    };
    in.readLayout();
    if (!in.getText(read.FormName) || !in.getText(read.FormBrowse) || !in.get(read.HitCount) ||
        !in.get(read.ComboFlag) || !in.get(read.LowBound) || !in.get(high)) {
        return cutShort();
    }
    if ((read.LowBound != 0 && read.LowBound != 1) || high < read.LowBound - 1) {
        return NavigationErrors::Fail(
            kQueryLoad, kErrSubscript,
            QCoreApplication::translate("QueryBackFile",
                                        "Indice non compreso nell'intervallo: righe da %1 a %2.")
                .arg(read.LowBound)
                .arg(high));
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
