#pragma once

#include <QByteArray>
#include <QString>
#include <QtEndian>

class QFile;

// One catalogue file opened for reading through the program's file table (binary, read access,
// shared), mapped into memory when the system allows it and read piece by piece otherwise. Every
// read is checked against the size the file had when it was opened, so a damaged address or count
// can never read outside it.
class CatalogFile final {
public:
    CatalogFile() = default;
    ~CatalogFile();
    CatalogFile(const CatalogFile&) = delete;
    CatalogFile& operator=(const CatalogFile&) = delete;

    // 0 when open, else the file routine's error number (53 not found, 70 held or denied …).
    // Reopening closes the previous file first.
    [[nodiscard]] qint32 Open(const QString& path);
    void Close();

    bool IsOpen() const { return file_ != nullptr; }
    // The file's number in the program's file table; 0 while closed.
    qint32 FileNumber() const { return number_; }
    bool IsMapped() const { return map_ != nullptr; }
    qint64 Size() const { return size_; }
    const QString& Path() const { return path_; }

    // Whether the bytes [offset, offset + length) lie inside the file.
    bool Contains(qint64 offset, qint64 length) const {
        return file_ != nullptr && offset >= 0 && length >= 0 && offset <= size_ &&
               length <= size_ - offset;
    }

    // Bounds-checked reads at a 0-based byte offset, little-endian; false (and nothing read)
    // when the bytes do not lie inside the file.
    [[nodiscard]] bool Read(qint64 offset, qint64 length, char* out) const;
    // The array form reuses the storage of `out` where it can; `out` is unchanged on failure.
    [[nodiscard]] bool Read(qint64 offset, qint64 length, QByteArray& out) const;
    // Inline where the file is mapped: a key's length and count are read for every key touched.
    [[nodiscard]] bool ReadInt16(qint64 offset, qint16& value) const {
        if (const char* at = MappedAt(offset, 2)) {
            value = qFromLittleEndian<qint16>(at);
            return true;
        }
        return readInt16(offset, value);
    }
    [[nodiscard]] bool ReadInt32(qint64 offset, qint32& value) const {
        if (const char* at = MappedAt(offset, 4)) {
            value = qFromLittleEndian<qint32>(at);
            return true;
        }
        return readInt32(offset, value);
    }
    // The mapped bytes [offset, offset + length), valid while the file stays open; null when the
    // file is not mapped or they do not lie inside it.
    const char* MappedAt(qint64 offset, qint64 length) const {
        return map_ != nullptr && Contains(offset, length)
                   ? reinterpret_cast<const char*>(map_ + offset)
                   : nullptr;
    }

    // Whether files opened from now on are mapped (the default); off, every read goes through
    // the file, which tests use to run both roads over the same files.
    static void SetMapping(bool on);

    // The standard text of an error number that Open returns.
    static QString ErrorText(qint32 number);

private:
    [[nodiscard]] bool readInt16(qint64 offset, qint16& value) const;
    [[nodiscard]] bool readInt32(qint64 offset, qint32& value) const;

    qint32 number_ = 0;
    QFile* file_ = nullptr;  // owned by the file table
    QString path_;
    const uchar* map_ = nullptr;
    qint64 size_ = 0;
};
