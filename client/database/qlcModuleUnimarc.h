#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

class qlcBrowse;
class qlcRecord;
struct qlcContext;

namespace KxRegSvr {
class StemDef;
}

// UNIMARC questions asked of any record: its main responsibility, the subfields of its ISBD
// areas, its links and hierarchical level; and the stem search of a browse list. Records of
// version 256 or lower are read through the field definitions by semantic code, newer ones by
// the fixed internal field codes (docs/fields.md). Errors are recorded under
// "qlcModule.<procedure>".
namespace qlcModule {

// The record's main responsibility (arguments as RecordFieldLoad). Returns the position of the
// field whose text is in `Value`, 0 when there is none, -1 on failure.
[[nodiscard]] qint32 RecordRespLoad(qlcRecord& Record, QByteArray& Value, qint32* Ordinal = nullptr,
                                    qint32* Tag = nullptr, QString* Name = nullptr,
                                    std::optional<qint32> Alias = std::nullopt,
                                    std::optional<qint32> OccNum = std::nullopt,
                                    std::optional<qint32> Flags = std::nullopt,
                                    std::optional<qint32> StartWith = std::nullopt,
                                    std::optional<qint32> EndWith = std::nullopt,
                                    const QString& DbName = {});
// The same for a record of version 256 or lower: the caller's selection first, else the first
// heading (semantic 7) from occurrence OccNum on whose role (semantic 29) begins with "P".
[[nodiscard]] qint32 RecordRespLoad_v1(
    qlcRecord& Record, QByteArray& Value, qint32* Ordinal = nullptr, qint32* Tag = nullptr,
    QString* Name = nullptr, std::optional<qint32> Alias = std::nullopt,
    std::optional<qint32> OccNum = std::nullopt, std::optional<qint32> Flags = std::nullopt,
    std::optional<qint32> StartWith = std::nullopt, std::optional<qint32> EndWith = std::nullopt,
    const QString& DbName = {});

// The raw text of occurrence `OccNum` of subfield `Subfield` of ISBD area `Tag` (200, 205 …
// 230). A `Format` of 0 stands for the record set's format (written back for records of
// version 256 or lower, whose text comes from the format's cooked ISBD field and the position
// rules, semantic 31). Returns 0 (the value may be empty) or -1 on failure.
[[nodiscard]] qint16 RecordIsbdFieldLoad(qlcRecord& Record, QByteArray& Value, qint32& Tag,
                                         quint8& Subfield, std::optional<qint32> OccNum,
                                         qint32& Format, const QString& DbName = {});
[[nodiscard]] qint16 RecordIsbdFieldLoad_v1(qlcRecord& Record, QByteArray& Value, qint32& Tag,
                                            quint8& Subfield, std::optional<qint32> OccNum,
                                            qint32& Format, const QString& DbName = {});

// The identifier (code 147) of the link whose fields follow position `Position`: its position,
// 0 when a field of code 144, 148, 149 or 150 comes first (`Identifier` then "") or when the
// fields end (`Identifier` unchanged); -1 on failure.
[[nodiscard]] qint32 LinkBid(qlcRecord& Record, qint32 Position, QByteArray& Identifier);

// The record's hierarchical level ("0", "1" or "2") worked out from its 461, 463 and 464 links,
// opening the record a 463 link points to through the browse list that the configuration patch
// "464" names. `Level` and `Nature` come in as the record's fields 4 and 3. True on failure.
[[nodiscard]] bool RecordGetHierLevel(qlcRecord& Record, const QString& DbName, QByteArray& Level,
                                      QByteArray& Nature);

// Result codes of BrowseStemFind.
inline constexpr qint32 StemEmpty = 0;
inline constexpr qint32 StemFound = 1;
inline constexpr qint32 StemWords = 2;
inline constexpr qint32 StemWordMissing = 3;
inline constexpr qint32 StemAllWords = 4;

// The find-key command of a browse list: seeks the text composed from the stem fields as one
// key (a prefix unless `ExactMatch`), or, with word search, each word (a trailing "*" takes
// every key that begins with it), selecting the keys found. Returns one of the codes above,
// -1 on failure. `Stem` may be null.
[[nodiscard]] qint32 BrowseStemFind(const qlcContext& Context, qlcBrowse& Browse,
                                    const KxRegSvr::StemDef* Stem, QString& KeyVal, qint32& KeyNo,
                                    bool NoWords, bool ByFields, bool ContinueWords,
                                    bool ExactMatch, const QString& DbName = {});

}  // namespace qlcModule
