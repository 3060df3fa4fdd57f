/*
 * Fetches the text of one ISBD subfield, picked by area, subfield letter and occurrence, by one of
 * two routes that depend on the record's Version. Above 256 the field array is walked directly, as
 * each area is stored there as a start field followed by letters and values. Up to 256 the cooked
 * ISBD text and its rules are read through RecordFieldLoad, and GetIsbdField takes the subfield
 * out of them. The first route answers an absent subfield with an empty Value and 0; only the
 * second returns -1.
 */
#include <algorithm>

#include "client/database/CatalogErrors.h"
#include "client/database/Uni2TagInc.h"
#include "client/database/qlcModuleRecord.h"
#include "client/database/qlcModuleRecordInternal.h"
#include "client/database/qlcModuleUnimarc.h"
#include "client/database/qlcRecord.h"
#include "platform/rtx/UtilityCodec.h"
#include "platform/session/Database.h"
#include "platform/session/Format.h"
#include "platform/session/Registry.h"
#include "platform/session/TableDef.h"

namespace qlcModule {

namespace {

const QString kIsbdLoadV1 = QStringLiteral("qlcModule.RecordIsbdFieldLoad_v1");

// A semantic code, so it is passed to the getter as Alias and not as Tag.
constexpr qint32 kSemanticRules = 31;

// The group start code and the subfield-letter code of each ISBD area of the newer records.
// Between a letter field and the next one stands the subfield's value, whose code lies
// between the two (docs/fields.md).
struct IsbdArea {
    // The area as the caller names it; the other two members are internal codes of the record.
    qint32 Tag;
    qint32 Start;
    qint32 Letter;
};
// The ranges do not overlap, so a code outside Start..Letter is enough to show that a group has
// ended. For area 200 the values carry 108 or 109.
constexpr IsbdArea kAreas[] = {{200, 107, 110}, {205, 111, 113}, {206, 114, 116}, {207, 117, 119},
                               {208, 120, 122}, {210, 123, 126}, {211, 127, 129}, {215, 130, 132},
                               {225, 133, 135}, {230, 136, 138}};

}  // namespace

qint16 RecordIsbdFieldLoad(qlcRecord& Record, QByteArray& Value, qint32& Tag, quint8& Subfield,
                           std::optional<qint32> OccNum, qint32& Format, const QString& DbName) {
    if (Record.Version <= 256)
        return RecordIsbdFieldLoad_v1(Record, Value, Tag, Subfield, OccNum, Format, DbName);
    Value.clear();
    const auto area = std::find_if(std::begin(kAreas), std::end(kAreas),
                                   [&](const IsbdArea& a) { return a.Tag == Tag; });
    // An area that is not in the table is no failure: the caller gets the empty Value.
    if (area == std::end(kAreas))
        return 0;
    const qint32 occurrence = std::max(OccNum.value_or(1), 1);
    const FieldArray& fields = Record.Fields();
    const qint32 last =
        std::min<qint32>(Record.FieldsCount(), static_cast<qint32>(fields.size()) - 1);
    // Subfield is a character code, 97 for "a", while the stored letter is a one-byte value.
    const QByteArray letter(1, static_cast<char>(Subfield));
    // Counted over all groups of the area, so the second "a" may stand in a later group than the
    // first.
    qint32 matches = 0;
    for (qint32 start = 1; start <= last; ++start) {
        if (fields[static_cast<size_t>(start)].Tag != area->Start)
            continue;
        // With the codes 107, 110 "a", 108, 110 "e", 109 and a request for area 200, "e", the walk
        // passes the first pair, matches at position 4 and takes the value at position 5.
        for (qint32 p = start + 1; p <= last; ++p) {
            const FieldEntry& field = fields[static_cast<size_t>(p)];
            if (field.Tag == area->Letter) {
                if (field.Value == letter && ++matches == occurrence) {
                    // A letter followed at once by another letter, or by the end of the group, has
                    // no value; it still counts as the match and gives an empty Value.
                    const qint32 next = p + 1;
                    if (next <= last && fields[static_cast<size_t>(next)].Tag > area->Start &&
                        fields[static_cast<size_t>(next)].Tag < area->Letter)
                        Value = fields[static_cast<size_t>(next)].Value;
                    return 0;
                }
                continue;
            }
            // The subfields' values belong to the group; anything else ends it.
            if (field.Tag <= area->Start || field.Tag >= area->Letter)
                break;
        }
    }
    return 0;
}

qint16 RecordIsbdFieldLoad_v1(qlcRecord& Record, QByteArray& Value, qint32& Tag, quint8& Subfield,
                              std::optional<qint32> OccNum, qint32& Format, const QString& DbName) {
    Value.clear();
    const qlcContext& context = Record.Context();
    KxRegSvr::Database* database = nullptr;
    if (ResolveDatabase(context, kIsbdLoadV1, DbName, database))
        return -1;
    // The record's own format is also handed back through the argument, even if a later step
    // fails.
    if (Format == 0)
        Format = Record.Format;
    const auto* table = database->Tables.Item(Record.Name);
    if (table == nullptr || !*table) {
        FailLibrary(kIsbdLoadV1);
        return -1;
    }
    const auto* format = (*table)->Formats.Item(QString::number(Format));
    if (format == nullptr || !*format) {
        FailLibrary(kIsbdLoadV1);
        return -1;
    }
    qint32 occurrence = std::max(OccNum.value_or(1), 1);

    // A cook tag of 0 selects nothing, and the getter reports that as a failure.
    qint32 cookTag = RecordFormatCookTag(context, **format);
    QByteArray isbd;
    if (RecordFieldLoad(Record, isbd, nullptr, &cookTag, nullptr, std::nullopt, std::nullopt,
                        FieldRaw, std::nullopt, std::nullopt, DbName) < 0) {
        CatalogErrors::PassOn(kIsbdLoadV1);
        return -1;
    }
    // A record without the rules field makes the getter return 0, not -1, so the work goes on with
    // empty rules.
    QByteArray rules;
    if (RecordFieldLoad(Record, rules, nullptr, nullptr, nullptr, kSemanticRules, std::nullopt,
                        FieldRaw, std::nullopt, std::nullopt, DbName) < 0) {
        CatalogErrors::PassOn(kIsbdLoadV1);
        return -1;
    }
    QByteArray text;
    if (Uni2TagInc::GetIsbdField(isbd, rules, Tag, Subfield, occurrence, text)) {
        CatalogErrors::PassOn(kIsbdLoadV1);
        return -1;
    }
    // Stored text is Windows-1252 as everywhere else: read as Latin-1, "\x9C" ("\u0153") would
    // pass for a control code and be dropped.
    Value = KxRtxOle::Utility::ToCp1252(
        context.Registry->ConvertText(KxRtxOle::Utility::FromCp1252(text)));
    return 0;
}

}  // namespace qlcModule
