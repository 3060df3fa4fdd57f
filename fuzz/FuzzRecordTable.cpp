// Feeds arbitrary record tables and fields caches to their readers. Layout of an input: a mode
// byte (bit 0 old layout, bit 1 compressed, bit 2 transformed, bit 3 values as stored), the
// address file's length L (4 bytes), the L bytes of the address file, then the record file. The
// same bytes are also read as a record in stored form and as a fields cache. Each read succeeds
// or fails with a recorded error; none reads or allocates past what the files hold.
#include <QDir>
#include <algorithm>
#include <cstdlib>

#include "FuzzFolder.h"
#include "FuzzInput.h"
#include "client/database/RecordTable.h"
#include "client/database/qlcRecord.h"
#include "platform/rtx/Err.h"
#include "platform/rtx/UtilityErrors.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 5 || !FuzzFolder::Dir().isValid())
        return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const quint8 mode = static_cast<quint8>(bytes.at(0));
    RecordLayout layout;
    layout.Version = (mode & 1) != 0 ? 798 : 800;
    layout.Compressed = (mode & 2) != 0;
    layout.Transformed = (mode & 4) != 0;
    const qint32 flags = (mode & 8) != 0 ? 1 : 0;
    const qint64 split = std::clamp<qint64>(FuzzInput::Int32At(data + 1), 0, bytes.size() - 5);
    const QByteArray dbi = bytes.mid(5, split);
    const QByteArray dbr = bytes.mid(5 + split);

    RecordImage image;
    (void)RecordTable::Decode(bytes.mid(5), layout, flags, 200, image);

    static const QString table = FuzzFolder::Dir().filePath(QStringLiteral("TABLE"));
    if (FuzzFolder::Write(RecordTable::AddressFile(table), dbi.constData(), dbi.size()) &&
        FuzzFolder::Write(RecordTable::RecordFile(table), dbr.constData(), dbr.size())) {
        qint32 count = 0;
        RecordTable records;
        if (!RecordTable::RecordCount(RecordTable::AddressFile(table), QStringLiteral("fuzz"),
                                      count) &&
            !records.Open(table)) {
            for (qint32 recNo = 1; recNo <= std::min(count, 8); ++recNo) {
                RecordImage record;
                (void)records.Read(recNo, layout, flags, 200, record);
            }
            (void)records.Read(count + 1, layout, flags, 0, image);
            records.Close();
        }
    }

    static const QString cache = FuzzFolder::Dir().filePath(QStringLiteral("FIELDS.QFC"));
    if (FuzzFolder::Write(cache, bytes.constData() + 5, bytes.size() - 5)) {
        qlcRecord record;
        record.FieldsFile = cache;
        if (!record.Load()) {
            // A cache read is one the record set writes again and reads back alike.
            static const QString again = FuzzFolder::Dir().filePath(QStringLiteral("AGAIN.QFC"));
            record.FieldsFile = again;
            qlcRecord back;
            back.FieldsFile = again;
            if (!record.Save() && (back.Load() || back.FieldsCount() != record.FieldsCount()))
                std::abort();
        }
    }
    Err::Clear();
    KxRtxOle::Utility::ErrorClear();
    return 0;
}
