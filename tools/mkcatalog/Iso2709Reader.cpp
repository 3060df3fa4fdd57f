/*
 * Walks a block of ISO 2709 data held in memory and turns its UNIMARC records, one per call, into
 * a leader and a list of fields. SetData comes first; each Next then passes over filler bytes,
 * frames a record by the length in its leader, checks the structure byte by byte and only then
 * lets YAZ parse it. The position in the data is the state that carries from call to call, and it
 * moves on after a rejected record too, so a caller can report the reason and go on. Damaged
 * framing is handled by searching ahead for a plausible leader or the next record terminator.
 */
#include "tools/mkcatalog/Iso2709Reader.h"

#include <yaz/marcdisp.h>
#include <yaz/wrbuf.h>

#include <cstring>

namespace MkCatalog {
namespace {

constexpr char kRecordEnd = 0x1D;
constexpr char kFieldEnd = 0x1E;
constexpr char kSubfield = 0x1F;
constexpr qint64 kLeaderSize = 24;
// A directory entry is a 3-digit tag, a 4-digit field length and a 5-digit start.
constexpr qint64 kEntrySize = 12;

// Accepts ASCII digits alone, with no sign or blank, and needs `n` readable bytes at `p`. On
// false, `value` holds whatever was read before the bad byte. Callers ask for 5 digits at most, so
// the sum cannot overflow.
bool digits(const char* p, qint64 n, qint64& value) {
    value = 0;
    for (qint64 i = 0; i < n; ++i) {
        if (p[i] < '0' || p[i] > '9')
            return false;
        value = value * 10 + (p[i] - '0');
    }
    return true;
}

// Bytes from 0x80 up fail whether char is signed (they are negative) or unsigned (they exceed
// 0x7E).
bool printable(char c) {
    return c >= 0x20 && c <= 0x7E;
}

// Makes raw bytes fit for a message: a subfield delimiter, for one, comes out as \x1f.
QString shown(const char* p, qint64 n) {
    QString out;
    for (qint64 i = 0; i < n; ++i)
        out += printable(p[i])
                   ? QChar::fromLatin1(p[i])
                   : QStringLiteral("\\x%1").arg(static_cast<uchar>(p[i]), 2, 16, QLatin1Char('0'));
    return out;
}

}  // namespace

// Both live as long as the reader and serve one record after another.
struct Iso2709Reader::Yaz {
    yaz_marc_t marc = nullptr;
    WRBUF line = nullptr;
};

Iso2709Reader::Iso2709Reader() : yaz_(std::make_unique<Yaz>()) {
    yaz_->marc = yaz_marc_create();
    // The line form with the ISO 2709 delimiters as separators: values cannot hold them, so
    // the text that YAZ gives back splits without ambiguity.
    yaz_marc_xml(yaz_->marc, YAZ_MARC_LINE);
    yaz_marc_subfield_str(yaz_->marc, "\x1F");
    yaz_marc_endline_str(yaz_->marc, "\x1E");
    yaz_->line = wrbuf_alloc();
}

// The C handles need their own release calls; yaz_ itself then frees only the struct around them.
Iso2709Reader::~Iso2709Reader() {
    wrbuf_destroy(yaz_->line);
    yaz_marc_destroy(yaz_->marc);
}

// Offsets that Next reports count from the start of this data.
void Iso2709Reader::SetData(QByteArray data) {
    data_ = std::move(data);
    pos_ = 0;
}

// On Rejected, `reason` says why and `record` may be partly filled; on Record, `reason` is empty;
// on End, neither is touched.
Iso2709Reader::Status Iso2709Reader::Next(MarcRecord& record, QString& reason, qint64& offset) {
    const char* d = data_.constData();
    const qint64 size = data_.size();
    while (pos_ < size && (d[pos_] == '\n' || d[pos_] == '\r' || d[pos_] == ' ' ||
                           d[pos_] == '\0' || d[pos_] == 0x1A))
        ++pos_;
    // Taken after the filler, so that it points at the first byte of the leader.
    offset = pos_;
    if (pos_ >= size)
        return Status::End;

    const qint64 left = size - pos_;
    qint64 length = 0;
    if (left < 5 || !digits(d + pos_, 5, length)) {
        reason = QStringLiteral("bad leader: the record length \"%1\" is not a number")
                     .arg(shown(d + pos_, qMin<qint64>(left, 5)));
        // Starting one byte on guarantees progress, even when no later leader is found.
        pos_ = nextStart(pos_ + 1);
        return Status::Rejected;
    }
    // The order matters: the length must lie within 1 and the bytes left before it is used to look
    // up the last byte.
    if (length > left || length < 1 || d[pos_ + length - 1] != kRecordEnd) {
        // Where the search lands picks the message. With a terminator at byte 59 of the record and
        // no leader before it, `next` is 60 bytes on: an announced 100 gives "ends after 60",
        // while an announced 40 gives "does not end at a record terminator". A length past the end
        // of the file with nothing found before it is a cut-off file.
        const qint64 next = nextStart(pos_ + 1);
        if (next >= size && length > left)
            reason = QStringLiteral(
                         "truncated record: the leader announces %1 bytes, %2 "
                         "remain in the file")
                         .arg(length)
                         .arg(left);
        else if (next < pos_ + length)
            reason = QStringLiteral(
                         "truncated record: the leader announces %1 bytes, the "
                         "record ends after %2")
                         .arg(length)
                         .arg(next - pos_);
        else
            reason = QStringLiteral("the record length %1 does not end at a record terminator")
                         .arg(length);
        pos_ = next;
        return Status::Rejected;
    }

    const qint64 at = pos_;
    // The frame holds, so a record refused by the checks below is passed over whole, without a
    // search.
    pos_ += length;
    reason = checkStructure(at, length);
    // readWithYaz relies on the checked structure: it reads the base address again without testing
    // it.
    if (reason.isEmpty())
        reason = readWithYaz(at, length, record);
    return reason.isEmpty() ? Status::Record : Status::Rejected;
}

// Asks for more than five digits, since field text can hold those too: the length must also end on
// a record terminator and the base address be numeric. Whether that address fits is left to
// checkStructure.
bool Iso2709Reader::plausibleStart(qint64 at) const {
    const char* d = data_.constData();
    qint64 length = 0;
    qint64 base = 0;
    return at + kLeaderSize <= data_.size() && digits(d + at, 5, length) && length > kLeaderSize &&
           length <= data_.size() - at && d[at + length - 1] == kRecordEnd &&
           digits(d + at + 12, 5, base);
}

qint64 Iso2709Reader::nextStart(qint64 from) const {
    // A damaged record ends at its own terminator at the latest; a record cut short may have
    // the next one start inside what its length claims, so look for a sound leader up to there.
    const char* d = data_.constData();
    const qint64 size = data_.size();
    const char* end = from < size
                          ? static_cast<const char*>(std::memchr(d + from, kRecordEnd, size - from))
                          : nullptr;
    // Just past the terminator, or the end of the data when there is none. This position is
    // returned untested; the next call of Next judges what stands there.
    const qint64 limit = end != nullptr ? end - d + 1 : size;
    for (qint64 at = from; at < limit; ++at)
        if (plausibleStart(at))
            return at;
    return limit;
}

// Gives the first fault found, or an empty string when the record passes.
QString Iso2709Reader::checkStructure(qint64 at, qint64 length) const {
    const char* r = data_.constData() + at;
    // The least is 24 bytes of leader, the directory's field terminator and the record terminator:
    // 26.
    if (length < kLeaderSize + 2)
        return QStringLiteral("a record of %1 bytes is too short for a leader").arg(length);
    if (r[10] != '2' || r[11] != '2')
        return QStringLiteral(
                   "not a UNIMARC record: indicator length \"%1\" and subfield "
                   "identifier length \"%2\" (UNIMARC has 2 and 2)")
            .arg(shown(r + 10, 1), shown(r + 11, 1));
    // The map states the digits of length (4) and start (5) in an entry, the widths that the loop
    // below reads.
    if (std::memcmp(r + 20, "450", 3) != 0)
        return QStringLiteral(
                   "not a UNIMARC record: directory entry map \"%1\" (UNIMARC has "
                   "450)")
            .arg(shown(r + 20, 3));
    qint64 base = 0;
    if (!digits(r + 12, 5, base))
        return QStringLiteral("bad leader: the base address \"%1\" is not a number")
            .arg(shown(r + 12, 5));
    // Three entries put the base at 24 + 36 + 1 = 61, and (61 - 25) % 12 is 0; a base of 60 leaves
    // 11 and is refused. The upper bound keeps room for the record terminator.
    if (base < kLeaderSize + 1 || base > length - 1 || (base - kLeaderSize - 1) % kEntrySize != 0)
        return QStringLiteral(
                   "bad leader: the base address %1 does not fit a directory of "
                   "12-byte entries in %2 bytes")
            .arg(base)
            .arg(length);
    if (r[base - 1] != kFieldEnd)
        return QStringLiteral("bad directory: no field terminator at its end (byte %1)")
            .arg(base - 1);
    const qint64 entries = (base - kLeaderSize - 1) / kEntrySize;
    if (entries == 0)
        return QStringLiteral("the record has no fields");

    const qint64 dataSize = length - 1 - base;  // up to the record terminator
    for (qint64 i = 0; i < entries; ++i) {
        const char* e = r + kLeaderSize + i * kEntrySize;
        const qint64 n = i + 1;
        qint64 tag = 0;
        qint64 fieldLength = 0;
        qint64 start = 0;
        if (!digits(e, 3, tag))
            return QStringLiteral("bad directory entry %1: the tag \"%2\" is not numeric")
                .arg(n)
                .arg(shown(e, 3));
        const QString tagText = QString::fromLatin1(e, 3);
        if (!digits(e + 3, 4, fieldLength) || !digits(e + 7, 5, start))
            return QStringLiteral(
                       "bad directory entry %1 (tag %2): \"%3\" is not a length "
                       "and a start")
                .arg(n)
                .arg(tagText, shown(e + 3, 9));
        // Starts count from the base address, and a length includes the field terminator, hence at
        // least 1. In 50 bytes of data, 10 bytes from 40 fit and 11 do not.
        if (fieldLength < 1 || start + fieldLength > dataSize)
            return QStringLiteral(
                       "bad directory entry %1 (tag %2): %3 bytes from %4 do not "
                       "lie in the %5 bytes of data")
                .arg(QString::number(n), tagText, QString::number(fieldLength),
                     QString::number(start), QString::number(dataSize));
        const char* f = r + base + start;
        if (f[fieldLength - 1] != kFieldEnd)
            return QStringLiteral(
                       "bad directory entry %1 (tag %2): the field does not end "
                       "with a field terminator")
                .arg(n)
                .arg(tagText);
        const qint64 body = fieldLength - 1;
        // readWithYaz cuts YAZ's text at field terminators, so one inside a field would split it
        // in two.
        for (qint64 k = 0; k < body; ++k) {
            if (f[k] == kFieldEnd || f[k] == kRecordEnd || f[k] == '\0')
                return QStringLiteral("field %1 (directory entry %2) holds a %3 at byte %4")
                    .arg(tagText, QString::number(n),
                         f[k] == '\0'        ? QStringLiteral("NUL")
                         : f[k] == kFieldEnd ? QStringLiteral("field terminator")
                                             : QStringLiteral("record terminator"),
                         QString::number(k));
        }
        // Control fields have no indicators or subfields, so the remaining checks do not apply; an
        // empty one passes.
        if (tagText.startsWith(QLatin1String("00"))) {
            if (std::memchr(f, kSubfield, static_cast<size_t>(body)) != nullptr)
                return QStringLiteral("control field %1 holds a subfield delimiter").arg(tagText);
            continue;
        }
        if (body < 2)
            return QStringLiteral("field %1 (directory entry %2) has no indicators")
                .arg(tagText, QString::number(n));
        if (!printable(f[0]) || !printable(f[1]))
            return QStringLiteral("field %1 has the indicators \"%2\"").arg(tagText, shown(f, 2));
        // A body of just the two indicators is accepted, as a field without subfields.
        if (body > 2 && f[2] != kSubfield)
            return QStringLiteral("field %1 has text before its first subfield").arg(tagText);
        for (qint64 k = 2; k < body; ++k) {
            if (f[k] != kSubfield)
                continue;
            // A code with no value after it passes; a delimiter at the field's end or right before
            // another does not.
            if (k + 1 >= body || f[k + 1] == kSubfield)
                return QStringLiteral("field %1 has a subfield without a code").arg(tagText);
            if (!printable(f[k + 1]) || f[k + 1] == ' ')
                return QStringLiteral("field %1 has the subfield code \"%2\"")
                    .arg(tagText, shown(f + k + 1, 1));
        }
    }
    return {};
}

// Returns an empty string on success. The length came from five digits, so it fits an int.
QString Iso2709Reader::readWithYaz(qint64 at, qint64 length, MarcRecord& record) {
    const char* r = data_.constData() + at;
    if (yaz_marc_read_iso2709(yaz_->marc, r, static_cast<int>(length)) <= 0)
        return QStringLiteral("YAZ cannot read the record");
    // Drops the text of the record before, which would otherwise precede this one's.
    wrbuf_rewind(yaz_->line);
    if (yaz_marc_write_line(yaz_->marc, yaz_->line) != 0)
        return QStringLiteral("YAZ cannot read the record");
    const char* p = wrbuf_buf(yaz_->line);
    const char* const end = p + wrbuf_len(yaz_->line);

    // The leader as the file has it: YAZ may touch positions it does not read.
    record.Leader = QByteArray(r, kLeaderSize);
    record.Fields.clear();
    // YAZ's text opens with the leader on a line of its own, which is skipped here.
    const char* line = static_cast<const char*>(std::memchr(p, '\n', end - p));
    if (line == nullptr)
        return QStringLiteral("YAZ gave no leader");
    p = line + 1;
    while (p < end) {
        const char* stop = static_cast<const char*>(std::memchr(p, kFieldEnd, end - p));
        if (stop == nullptr)
            break;  // the closing line end
        // A field comes as tag, blank and content: the tag at 0 to 2, the blank at 3, then control
        // data or two indicators from 4, and subfields from 6.
        if (stop - p < 4 || p[3] != ' ')
            return QStringLiteral("YAZ gave an unexpected field \"%1\"").arg(shown(p, stop - p));
        MarcField field;
        field.Tag = QByteArray(p, 3);
        if (field.IsControl()) {
            field.Data = QByteArray(p + 4, stop - p - 4);
        } else {
            if (stop - p < 6)
                return QStringLiteral("YAZ gave field %1 without indicators")
                    .arg(QString::fromLatin1(field.Tag));
            field.Indicators = QByteArray(p + 4, 2);
            const char* s = p + 6;
            while (s < stop) {
                // Each subfield is the delimiter, its code, a blank and its value.
                const char* next =
                    static_cast<const char*>(std::memchr(s + 1, kSubfield, stop - s - 1));
                // The last subfield runs to the end of the field.
                if (next == nullptr)
                    next = stop;
                if (*s != kSubfield || next - s < 3 || s[2] != ' ')
                    return QStringLiteral("YAZ gave an unexpected subfield in field %1")
                        .arg(QString::fromLatin1(field.Tag));
                // The value starts after delimiter, code and blank: a subfield of 7 bytes has a
                // value of 4, one of 3 bytes an empty value.
                field.Subfields.push_back({QByteArray(s + 1, 1), QByteArray(s + 3, next - s - 3)});
                s = next;
            }
        }
        record.Fields.push_back(std::move(field));
        p = stop + 1;
    }
    // Counting against the directory catches a field that YAZ dropped or added without reporting
    // an error.
    const qint64 base = QByteArray(r + 12, 5).toLongLong();
    const auto entries = static_cast<size_t>((base - kLeaderSize - 1) / kEntrySize);
    if (record.Fields.size() != entries)
        return QStringLiteral("YAZ read %1 fields where the directory lists %2")
            .arg(record.Fields.size())
            .arg(entries);
    return {};
}

}  // namespace MkCatalog
