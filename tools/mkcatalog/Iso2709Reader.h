#pragma once

#include <QByteArray>
#include <QString>
#include <memory>

#include "client/marclayout/MarcRecord.h"

namespace MkCatalog {

// Takes ISO 2709 records one by one out of a file's bytes. Each record's structure (leader,
// directory, field and record terminators) is checked before YAZ reads it, so that a damaged
// record is refused with a reason instead of being half read; the reader then goes on with the
// next record. Texts come back as the file holds them: decoding is the caller's business.
class Iso2709Reader final {
public:
    enum class Status { Record, Rejected, End };

    Iso2709Reader();
    ~Iso2709Reader();
    Iso2709Reader(const Iso2709Reader&) = delete;
    Iso2709Reader& operator=(const Iso2709Reader&) = delete;

    // Starts over on `data`.
    void SetData(QByteArray data);

    // The next record. `offset` receives the byte where it starts in the data; `reason` why it
    // was refused. Line ends and blanks between records are passed over.
    Status Next(MarcRecord& record, QString& reason, qint64& offset);

    // Bytes consumed so far.
    qint64 Position() const { return pos_; }
    qint64 Size() const { return data_.size(); }

private:
    // Whether a sound record (a length that ends at a record terminator) starts at `at`.
    bool plausibleStart(qint64 at) const;
    // Where reading goes on after a damaged record that starts before `from`.
    qint64 nextStart(qint64 from) const;
    // "" when the record of `length` bytes at `at` is sound ISO 2709 with UNIMARC's leader
    // values, else why not.
    QString checkStructure(qint64 at, qint64 length) const;
    // Reads a sound record through YAZ; "" or why it failed.
    QString readWithYaz(qint64 at, qint64 length, MarcRecord& record);

    struct Yaz;
    std::unique_ptr<Yaz> yaz_;
    QByteArray data_;
    qint64 pos_ = 0;
};

}  // namespace MkCatalog
