/*
 * Finds the text of a record's main responsibility and returns the position of the field that
 * holds it. Records of version above 256 are scanned directly for a heading group tagged 700, 710
 * or 720, and the text found is then loaded through RecordFieldLoad. Older records go to
 * RecordRespLoad_v1, which tries the caller's own selection and then pairs headings with roles by
 * occurrence number. Both paths return 0 when nothing fits.
 */
#include <algorithm>

#include "client/database/CatalogErrors.h"
#include "client/database/qlcModuleRecord.h"
#include "client/database/qlcModuleUnimarc.h"
#include "client/database/qlcRecord.h"
#include "platform/rtx/UtilityErrors.h"

namespace qlcModule {

namespace {

const QString kRespLoad = QStringLiteral("qlcModule.RecordRespLoad");

// Internal codes of a heading group in records of version above 256.
constexpr qint32 kHeadingStart = 177;
constexpr qint32 kHeadingTag = 178;
constexpr qint32 kHeadingText = 179;
constexpr qint32 kHeadingRelator = 206;
// Semantic codes of the older records.
constexpr qint32 kSemanticHeading = 7;
constexpr qint32 kSemanticRole = 29;

// The trimmed value must be a whole number: " 700 " passes, while "700a" or an empty value makes
// toInt report failure and gives false.
bool isMainResponsibility(const QByteArray& tag) {
    bool ok = false;
    const qint32 number = tag.trimmed().toInt(&ok);
    return ok && (number == 700 || number == 710 || number == 720);
}

}  // namespace

qint32 RecordRespLoad(qlcRecord& Record, QByteArray& Value, qint32* Ordinal, qint32* Tag,
                      QString* Name, std::optional<qint32> Alias, std::optional<qint32> OccNum,
                      std::optional<qint32> Flags, std::optional<qint32> StartWith,
                      std::optional<qint32> EndWith, const QString& DbName) {
    if (Record.Version <= 256)
        return RecordRespLoad_v1(Record, Value, Ordinal, Tag, Name, Alias, OccNum, Flags, StartWith,
                                 EndWith, DbName);
    Value.clear();
    const FieldArray& fields = Record.Fields();
    // The count is capped at the last index of the array, so an empty array gives -1 and neither
    // loop runs.
    const qint32 last =
        std::min<qint32>(Record.FieldsCount(), static_cast<qint32>(fields.size()) - 1);
    auto code = [&](qint32 p) { return fields[static_cast<size_t>(p)].Tag; };

    qint32 answer = 0;
    for (qint32 start = 1; start <= last && answer == 0; ++start) {
        if (code(start) != kHeadingStart)
            continue;
        // A text counts only if nothing but accepted tags and relators stands between it and the
        // start code. Codes 177, 178 with "700", 206 and 179 at positions 4 to 7 give 7; with
        // "701" the walk stops at 5 and the outer loop seeks the next start.
        for (qint32 p = start + 1; p <= last; ++p) {
            const qint32 c = code(p);
            if (c == kHeadingTag && isMainResponsibility(fields[static_cast<size_t>(p)].Value))
                continue;
            if (c == kHeadingRelator)
                continue;
            if (c == kHeadingText)
                answer = p;
            break;
        }
    }
    if (answer == 0)
        return 0;
    qint32 position = answer;
    const qint32 found = RecordFieldLoad(Record, Value, &position, nullptr, nullptr, std::nullopt,
                                         std::nullopt, Flags, std::nullopt, std::nullopt, DbName);
    if (found < 0)
        CatalogErrors::PassOn(kRespLoad);
    return found;
}

qint32 RecordRespLoad_v1(qlcRecord& Record, QByteArray& Value, qint32* Ordinal, qint32* Tag,
                         QString* Name, std::optional<qint32> Alias, std::optional<qint32> OccNum,
                         std::optional<qint32> Flags, std::optional<qint32> StartWith,
                         std::optional<qint32> EndWith, const QString& DbName) {
    const qint32 selected = RecordFieldLoad(Record, Value, Ordinal, Tag, Name, Alias, OccNum, Flags,
                                            StartWith, EndWith, DbName);
    if (selected != 0) {
        if (selected < 0)
            CatalogErrors::PassOn(QStringLiteral("qlcModule.RecordRespLoad_v1"));
        return selected;
    }
    // The first heading whose role marks it principal; a failed lookup counts as none found.
    for (qint32 n = std::max(OccNum.value_or(1), 1);; ++n) {
        // The heading waits in a local until its role is known, so a rejected one never reaches
        // Value.
        QByteArray heading;
        QByteArray role;
        KxRtxOle::Utility::ExitBlock block;
        const qint32 position =
            RecordFieldLoad(Record, heading, nullptr, nullptr, nullptr, kSemanticHeading, n, Flags,
                            StartWith, EndWith, DbName);
        // Heading n and role n form a pair, so a missing role ends the search even if later
        // headings exist.
        if (position <= 0 || RecordFieldLoad(Record, role, nullptr, nullptr, nullptr, kSemanticRole,
                                             n, Flags, StartWith, EndWith, DbName) <= 0) {
            Value.clear();
            return 0;
        }
        if (role.startsWith('P')) {
            Value = heading;
            return position;
        }
    }
}

}  // namespace qlcModule
