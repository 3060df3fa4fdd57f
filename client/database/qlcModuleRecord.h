#pragma once

#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>

class qlcRecord;
struct qlcContext;

namespace KxRegSvr {
class Format;
}

// The procedures of the record sets: opening, paging and closing them, flushing and restoring,
// and the field getter. Boolean results are failure flags (true = failed) with the reason
// recorded under "qlcModule.<procedure>"; a database name "" stands for the session's current
// database. A record set works with the session and temp folder of its own context, which
// RecordOpen gives it.
namespace qlcModule {

// Open flag of RecordOpen: the caller fills BloSet itself; no pair file is read.
inline constexpr qint32 RecordOpenNoSets = 0x1;

// Flags of RecordFieldLoad; other bits go unchanged to the session's post-processing and cook
// operations.
inline constexpr qint32 FieldRaw = 0x1;          // the value as stored, nothing else
inline constexpr qint32 FieldNamePrefix = 0x80;  // a name selects by its leading characters
inline constexpr qint32 FieldNoEscape = 0x800;   // no HTML escaping; the rest still runs
inline constexpr qint32 FieldCooked = 0x1000;    // the session's cook operation instead
// Flag of a field definition whose value is HTML: it is not escaped.
inline constexpr qint32 FieldDefHtml = 0x8;

// --- Opening, paging and closing ------------------------------------------------------------

// Opens table `Name` of database `DbName` as a record set: checks its definitions, loads its
// templates for the reader's language, chooses the display format (a `RecFormat` of 0 receives
// the table's default), the font and the files' path, loads BloSet and BloSelected from the
// pair file `TidFile` (unless RecordOpenNoSets) and opens the table files. `Record` is created
// when null, else closed first and reused; any failure leaves it closed (except a failed format
// choice, after which no files are open).
[[nodiscard]] bool RecordOpen(const qlcContext& Context, const QString& Name, qint32 Flags,
                              std::shared_ptr<qlcRecord>& Record, const QString& TidFile,
                              qint32& RecFormat, const QString& DbName = {});
// Loads the record set's templates (record and availability) again for the reader's language,
// as RecordOpen did: a language changed since the set opened shows its next pages in the new one.
[[nodiscard]] bool RecordTemplatesLoad(qlcRecord& Record);
// Opens the table files of the record set, in the set's own database.
[[nodiscard]] bool RecordOpenFiles(qlcRecord& Record);
// Makes record `RecNo` (none: RecordNum) current and reads it. The number must lie within
// 1..BloSet's size (error 20008); it need not be a member.
[[nodiscard]] bool RecordLoad(qlcRecord& Record, qint32 Flags, std::optional<qint32> RecNo,
                              QString& DbName, QByteArray* RetBuff = nullptr,
                              QByteArray* Bid = nullptr);
// Moves to the next or previous member of BloSet; at either end nothing changes and the result
// is success.
[[nodiscard]] bool RecordNext(qlcRecord& Record, QString& DbName);
[[nodiscard]] bool RecordPrevious(qlcRecord& Record, QString& DbName);
// Terminates the record set, first saving BloSet and BloSelected to TidFile when `Save` is
// given and true (a failed save leaves the set open).
[[nodiscard]] bool RecordClose(qlcRecord& Record, std::optional<bool> Save = std::nullopt);

// --- Flush and restore ------------------------------------------------------------------------

// Puts the sets into BackupFile and the fields into FieldsFile (new ".TMP" files of the temp
// folder), empties sets and fields and closes the table files. A set that is flushed already is
// left as it is, so its backup keeps the state worth restoring.
[[nodiscard]] bool RecordFlush(qlcRecord& Record);
// Brings a flushed record set back as it was (error 20024 "Not saved." when it never was).
[[nodiscard]] bool RecordRestore(qlcRecord& Record);

// --- Fields -------------------------------------------------------------------------------------

// The field getter: selects a field of the current record by position (`Ordinal`), internal
// code (`Tag`), configured name (`Name`) or semantic code (`Alias`), the first that is given
// and not 0 or "", counting the `OccNum`-th match within positions StartWith..EndWith, and puts
// its value into `Value`, processed as `Flags` say: as stored (FieldRaw), cooked (FieldCooked),
// or HTML-escaped (unless FieldNoEscape or the field's definition says HTML), post-processed
// and normalised. Returns the position found, 0 when none matches (or the cook operation
// declined), -1 on failure (error 20018 for a negative selector or none). The in/out arguments
// that are given receive the position, the code and the configured name found, except after a
// failure or a declined cook.
[[nodiscard]] qint32 RecordFieldLoad(
    qlcRecord& Record, QByteArray& Value, qint32* Ordinal = nullptr, qint32* Tag = nullptr,
    QString* Name = nullptr, std::optional<qint32> Alias = std::nullopt,
    std::optional<qint32> OccNum = std::nullopt, std::optional<qint32> Flags = std::nullopt,
    std::optional<qint32> StartWith = std::nullopt, std::optional<qint32> EndWith = std::nullopt,
    const QString& DbName = {});

// The internal field code of the format's cooked text for the logged-on user's language; 0 when
// none (or on failure, recorded).
[[nodiscard]] qint32 RecordFormatCookTag(const qlcContext& Context, const KxRegSvr::Format& Format);

}  // namespace qlcModule
