#pragma once

#include <QString>
#include <memory>

#include "client/database/RemoteRequest.h"
#include "platform/rtx/SortTable.h"

class qlcBrowse;
class qlcBrowseCache;
struct qlcContext;

namespace KxRtxOle {
class Bloom;
}
namespace KxRegSvr {
class StemField;
}

// The procedures of the browse lists: opening, filtering and closing them, the selection and
// the record-number sets built from it, flushing and restoring, key texts and the key search.
// Whole-number results are 0 on success and -1 on failure, with the reason recorded under
// "qlcModule.<procedure>"; Boolean results are failure flags. A database name "" stands for the
// session's current database.
namespace qlcModule {

// Filter flags of BrowseOpen, BrowseFilter and the filter definitions.
inline constexpr qint32 FilterAtOpen = 0x1;      // a configured filter applies at opening
inline constexpr qint32 FilterWiden = 0x4;       // key set OR the files' union
inline constexpr qint32 FilterCombine = 0x8;     // Bloom::Combine of the key set with the union
inline constexpr qint32 FilterKeepState = 0x10;  // save the pre-filter state first
// Without FilterWiden and FilterCombine the key set is restricted (AND).

// Collect flags of BrowseTidsLoad.
inline constexpr qint32 CollectSelection = 0x8;  // walk the selection instead of the key set
inline constexpr qint32 CollectAnd = 0x10;
inline constexpr qint32 CollectXor = 0x20;
inline constexpr qint32 CollectExclude = 0x40;  // the first key's numbers less the others'

// Merge modes of BrowseMergeTids; any other value merges by OR.
inline constexpr qint32 MergeAnd = 1;
inline constexpr qint32 MergeOr = 2;
inline constexpr qint32 MergeXor = 3;
inline constexpr qint32 MergeExclude = 4;

// Key text flags of BrowseKeyLoad; without KeyRaw, KeyCompare and KeyHtml: the display form.
inline constexpr qint32 KeyRaw = 0x1;
inline constexpr qint32 KeyCompare = 0x2;
inline constexpr qint32 KeyNoConversion = 0x4;
inline constexpr qint32 KeyHtml = 0x400;

// Flush flags.
inline constexpr qint32 FlushKeepFiles = 0x1;
inline constexpr qint32 FlushPreFilter = 0x2;  // SecFilterFile instead of BackupFile
inline constexpr qint32 FlushKeepSets = 0x4;

// Seek flags and modes.
inline constexpr qint32 SeekNoTranslation = 0x1;
inline constexpr qint32 SeekReturnKey = 0x2;  // the comparison form goes back into KeyVal
inline constexpr qint32 SeekPrefix = 0x80;
inline constexpr qint32 SeekNoAdjust = 0x200;
inline constexpr qint32 SeekLastEqual = 0x80000;
inline constexpr qint32 SeekLess = 0;
inline constexpr qint32 SeekAtMost = 1;
inline constexpr qint32 SeekEqual = 2;
inline constexpr qint32 SeekAtLeast = 3;
inline constexpr qint32 SeekGreater = 4;

// The QRC_KEYSEEK request of the remote retrieval server.
using RemoteRequest::QRC_KEYSEEK;

// --- Opening and closing ------------------------------------------------------------------

// Opens the list of browse `BrowseName` of database `DbName` into `Browse` (closed first): its
// index files, a key set of every key, an empty selection; then the explicit filter lists
// `FilterFiles` and `FilterFiles2` and the browse's configured filters. A failed open leaves
// the list closed.
[[nodiscard]] qint16 BrowseOpen(const qlcContext& Context, const QString& BrowseName, qint32 Flags,
                                qlcBrowse& Browse, const QString& FilterFiles = {},
                                const QString& DbName = {}, const QString& FilterFiles2 = {});
// The same, creating the list when `Browse` is null.
[[nodiscard]] qint16 BrowseOpen(const qlcContext& Context, const QString& BrowseName, qint32 Flags,
                                std::shared_ptr<qlcBrowse>& Browse, const QString& FilterFiles = {},
                                const QString& DbName = {}, const QString& FilterFiles2 = {});
// The header of a browse's index (key count before any filter, sort flags, sort tables), read
// through a private list.
[[nodiscard]] qint16 BrowseInfoLoad(const qlcContext& Context, const QString& BrowseName,
                                    const QString& DbName, qint32& Keys, qint16& SortFlags,
                                    KxRtxOle::SortTables& SortTables);
// Combines the key set with the union of the set files listed in `FilterFiles` (";"
// separated) as `Flags` say, and clears the selection.
[[nodiscard]] qint16 BrowseFilter(const qlcContext& Context, qlcBrowse& Browse, QString FilterFiles,
                                  qint32 Flags);
// The set of filter file `Path` of database `DbName`, from a local copy when the database is
// served remotely.
[[nodiscard]] qint16 FilterFileLoad(const qlcContext& Context, const QString& DbName,
                                    const QString& Path, KxRtxOle::Bloom& Set);
[[nodiscard]] qint16 BrowseClose(qlcBrowse& Browse);
// Reopens the index files of a list that is set up.
[[nodiscard]] qint16 BrowseOpenFiles(qlcBrowse& Browse);

// --- Selection and record-number sets -----------------------------------------------------

// The occurrences of the members of the key set (the selection with CollectSelection) from
// `FirstKey` to `LastKey`, combined as `Flags` say, as a set of the extent of the target browse
// (the browse that the list's ActionArg names). Into `Tids` when given (no file written), else
// saved to `FileName` (a new temporary ".TMP" file when empty, whose name comes back).
[[nodiscard]] qint16 BrowseTidsLoad(const qlcContext& Context, qlcBrowse& Browse, qint32 FirstKey,
                                    qint32 LastKey, qint32 Flags, QString& FileName,
                                    const QString& DbName = {}, KxRtxOle::Bloom* Tids = nullptr);
// The occurrences of every selected key merged by `Mode` into the set file `FileName`.
[[nodiscard]] qint16 BrowseMergeTids(const qlcContext& Context, qlcBrowse& Browse, qint32 Mode,
                                     QString& FileName, const QString& DbName = {});
// Key `KeyNo` (1 to the index size) in the form `Flags` ask, with its stored occurrence count
// (negative for a reference to another key). A remote read may rewrite `KeyNo`.
[[nodiscard]] qint16 BrowseKeyLoad(const qlcContext& Context, qlcBrowse& Browse, qint32& KeyNo,
                                   qint32 Flags, QString& Key, qint32& Occs,
                                   const QString& DbName = {}, qlcBrowseCache* Cache = nullptr);
// Checks (`Check` non-zero) the listed keys from `FirstKey` to `LastKey`, or unchecks them.
[[nodiscard]] qint16 BrowseRangeSelect(qlcBrowse& Browse, qint32 FirstKey, qint32 LastKey,
                                       qint32 Check);
// Adds every listed key to the selection (`All` non-zero) or empties it.
[[nodiscard]] qint16 BrowseSelectAll(qlcBrowse& Browse, qint16 All);
// Saves the selection (key numbers) to `FileName`, a new temporary ".TMP" file when empty.
[[nodiscard]] qint16 BrowseExtract(const qlcContext& Context, qlcBrowse& Browse, QString& FileName);

// --- Flush and restore --------------------------------------------------------------------

// Saves the key set and the selection to BackupFile (SecFilterFile with FlushPreFilter) and,
// unless `Flags` keep them, releases the sets and closes the files. A list that is flushed
// already (Flushed) keeps that backup; a pre-filter flush of it saves the backup's state
// when its sets were released. Only files inside the temp folder are ever deleted.
[[nodiscard]] qint16 BrowseFlush(const qlcContext& Context, qlcBrowse& Browse, qint32 Flags);
// Rebuilds a list from its pre-filter state (`Reopened` true) or reloads it from its backup
// (`Reopened` false). The saved state is deleted once the list is back, and kept when the
// restore fails.
[[nodiscard]] qint16 BrowseRestore(const qlcContext& Context, qlcBrowse& Browse, qint32 Reserved,
                                   bool& Reopened);

// --- Key search and comparison form -------------------------------------------------------

// The key number that `Mode` and `Flags` pick for `KeyVal` in the whole index, adjusted to the
// list's key set unless `Raw` (a served list always adjusts); 0 when none;
// KxRtxOle::Constants::ErrorValue on failure. With SeekReturnKey `KeyVal` comes back in its
// comparison form, served or not.
[[nodiscard]] qint32 BrowseSeek(const qlcContext& Context, qlcBrowse& Browse, QString& KeyVal,
                                qint32 Flags, const QString& DbName, qint32 Mode, bool Raw = false);
// `KeyVal` in the comparison form of the list's index, taken in its stored form first (a value
// typed in another script compares romanised, as the catalogue holds it); true on failure.
[[nodiscard]] bool BrowseTranslDelimKey(qlcBrowse& Browse, QString& KeyVal);
// `KeyVal` prepared as the stem field says (translation table, fixed width, "_" and blanks);
// true on failure, the text then as it was.
[[nodiscard]] bool BrowseTransStemField(const qlcContext& Context, const KxRegSvr::StemField& Field,
                                        QString& KeyVal);

}  // namespace qlcModule
