/*
 * Turns the fields of one record into the copies table, for the old and the new layout alike. Both
 * collecting entry points end in the same routine: it finds where each copy group starts, derives
 * where it ends, and inside a group reads library, shelf mark and then one inventory number after
 * another. The layouts differ in the codes searched for and in how the values of a number are
 * stored: as plain fields in the old one, as a key field followed by its value in the new one. The
 * filter lists belong to the caller and are changed on the way.
 */
#include "client/loans/qlcModuleLoanFields.h"

#include <vector>

#include "client/database/qlcModuleRecord.h"
#include "client/database/qlcRecord.h"
#include "common/DvRtxExtra.h"
#include "platform/rtx/UtilityCodec.h"
#include "platform/session/Registry.h"

namespace qlcModule {

namespace {

// Internal field codes of a copy group (new layout).
constexpr qint32 kCopyStart = 191;
constexpr qint32 kCopyLibrary = 192;
constexpr qint32 kCopyShelf = 193;
constexpr qint32 kCopyInventory = 194;
// A pair is two neighbouring fields: one with this code, whose value is the key, then the field
// that holds the value.
constexpr qint32 kCopyPairKey = 197;
// Semantic codes of the old layout.
constexpr qint32 kOldStart = 20;
constexpr qint32 kOldLibrary = 15;
constexpr qint32 kOldShelf = 11;
constexpr qint32 kOldInventory = 13;
constexpr qint32 kOldNote = 23;
constexpr qint32 kOldValue1 = 22;
constexpr qint32 kOldValue2 = 26;
// A library whose copies are left out of the table (LibraryDef::Flags).
constexpr qint32 kLibrarySkipped = 0x8;
constexpr QChar kTab = u'\t';
// Brackets the old layout's note inside the text until the last pass of Collect takes note and
// marks out again.
constexpr QChar kMark = QChar(1);
const QString kFieldsCrLf = QStringLiteral("\r\n");

// How a field is looked for: by internal code or by semantic code.
struct Finder {
    qlcRecord& record;
    const QString& dbName;
    bool semantic;

    // The first field `code` within first..last: its position (0 none, negative failure).
    qint32 operator()(qint32 code, qint32 first, qint32 last, QString& value) const {
        QByteArray raw;
        // The code travels by one route: through the tag pointer when it is internal, through the
        // optional argument when it is semantic.
        qint32 tag = semantic ? 0 : code;
        const qint32 found =
            RecordFieldLoad(record, raw, nullptr, semantic ? nullptr : &tag, nullptr,
                            semantic ? std::optional<qint32>(code) : std::nullopt, std::nullopt,
                            FieldRaw, first, last, dbName);
        // A missing field empties the value, so nothing from an earlier search is left in it.
        value = found > 0 ? KxRtxOle::Utility::FromCp1252(raw) : QString();
        return found;
    }
};

// A non-empty filter list gets a TAB at each end, so that every item stands between two.
void WrapList(QString& list) {
    if (list.isEmpty())
        return;
    // Each end is tested by itself, so "A" becomes TAB A TAB, while a shelf or inventory list that
    // is a single TAB stays one and stops the table at the first group.
    if (!list.startsWith(kTab))
        list.prepend(kTab);
    if (!list.endsWith(kTab))
        list.append(kTab);
}

// True when `value` is an item of `list`; a consumed list loses it and one of its TABs.
bool InList(QString& list, const QString& value, bool consume) {
    // The TABs on both sides make the match whole and case-sensitive: "12" is not found in TAB 123
    // TAB.
    const QString item = kTab + value + kTab;
    const qsizetype at = list.indexOf(item);
    if (at < 0)
        return false;
    // Taking "A" out of TAB A TAB B TAB removes two characters from position 1 and leaves TAB B
    // TAB; taking "B" out next leaves the single TAB. One occurrence goes at a time, so an item
    // listed twice can be matched twice.
    if (consume)
        list.remove(at + 1, value.size() + 1);
    return true;
}

// An empty list means no filter and is not a single TAB, so it does not stop the table.
bool IsSingleTab(const QString& list) {
    return list.size() == 1 && list[0] == kTab;
}

// The end of each copy group: the field before the next group's start, the record's last field
// for the last group.
std::vector<std::pair<qint32, qint32>> GroupsOf(const std::vector<qint32>& starts, qint32 count) {
    // Starts 3 and 10 in a record of 15 fields give the groups 3..9 and 10..15.
    std::vector<std::pair<qint32, qint32>> groups;
    for (size_t k = 0; k < starts.size(); ++k)
        groups.emplace_back(starts[k], k + 1 < starts.size() ? starts[k + 1] - 1 : count);
    return groups;
}

// The whole copies table, for either layout.
bool Collect(qlcRecord& record, QString& text, QString& shelfList, QString& invList,
             QString& libList, const QString& dbName, qint32 copyNo, const QString& kind,
             bool oldLayout) {
    const QString source = oldLayout ? QStringLiteral("qlcModule.LoanFieldsCollect_v1")
                                     : QStringLiteral("qlcModule.LoanFieldsCollect");
    const Finder find{record, dbName, oldLayout};
    const qint32 start = oldLayout ? kOldStart : kCopyStart;
    const qint32 libraryCode = oldLayout ? kOldLibrary : kCopyLibrary;
    const qint32 shelfCode = oldLayout ? kOldShelf : kCopyShelf;
    const qint32 inventoryCode = oldLayout ? kOldInventory : kCopyInventory;
    const qint32 count = record.FieldsCount();
    auto failed = [&] {
        DvRtxExtra::ErrorRecord(source, 4);
        return true;
    };

    text.clear();
    std::vector<qint32> starts;
    QString ignored;
    for (qint32 from = 1;;) {
        const qint32 found = find(start, from, count, ignored);
        if (found < 0)
            return failed();
        if (found == 0)
            break;
        starts.push_back(found);
        // Past the start just found, or the same field would be found again without end.
        from = found + 1;
    }
    // Having no copy group is not a failure: the text stays empty and the lists are left as they
    // came.
    if (starts.empty())
        return false;

    WrapList(shelfList);
    WrapList(invList);
    WrapList(libList);
    bool libraryTested = false;
    // Once set it stays set for the later groups too, and from then on a serial's note column is
    // left empty.
    bool emptyInventory = false;
    const bool serial = kind.compare(QLatin1String("S"), Qt::CaseInsensitive) == 0;
    const KxRegSvr::LibraryDefs* libraries =
        record.Context().Registry != nullptr ? &record.Context().Registry->Libraries() : nullptr;

    const auto groups = GroupsOf(starts, count);
    for (size_t k = 0; k < groups.size(); ++k) {
        // Checked at the start of a group, so the group that used up the shelf list is still read.
        if (IsSingleTab(invList) || IsSingleTab(shelfList))
            break;
        // CopyNo counts from 1 and k from 0: for copy 2 the group at k 0 is passed over, k 1 is
        // read and k 2 ends the loop.
        if (copyNo > 0 && static_cast<qint32>(k) + 1 < copyNo)
            continue;
        if (copyNo > 0 && static_cast<qint32>(k) + 1 > copyNo)
            break;
        const auto [groupStart, groupEnd] = groups[k];

        QString library;
        const qint32 libraryAt = find(libraryCode, groupStart, groupEnd, library);
        if (libraryAt < 0)
            return failed();
        if (libraryAt == 0)
            continue;
        if (!libraryTested) {
            // Only the copies before the first kept one are tested for an excluded library.
            if (libraries != nullptr && libraries->Exists(library)) {
                const auto* def = libraries->Item(library);
                if (def != nullptr && *def && ((*def)->Flags & kLibrarySkipped) != 0)
                    continue;
            }
            // Set before the filters below, so a library that passes here ends the test even if
            // LibList then drops the copy.
            libraryTested = true;
        }
        if (!libList.isEmpty() && !InList(libList, library, false))
            continue;
        // Blanks are trimmed for the output; the filter lists are compared with the value as
        // loaded.
        QString head = library.trimmed() + kTab;

        QString shelf;
        if (find(shelfCode, groupStart, groupEnd, shelf) < 0)
            return failed();
        // A matching shelf mark is used up by this group, so two groups with the same mark need it
        // listed twice. With a list given, a group without a shelf mark is dropped unless the list
        // holds an empty item.
        if (!shelfList.isEmpty() && !InList(shelfList, shelf, true))
            continue;
        head += shelf.trimmed() + kTab;

        bool firstSearch = true;
        for (qint32 from = groupStart;;) {
            QString inventory;
            const qint32 inventoryAt = find(inventoryCode, from, groupEnd, inventory);
            if (inventoryAt < 0)
                return failed();
            if (inventoryAt == 0) {
                if (firstSearch && invList.isEmpty())
                    emptyInventory = true;
                break;
            }
            firstSearch = false;
            // Moved on before the continues below, so that a refused or empty number is not read
            // again.
            from = inventoryAt + 1;
            bool last = false;
            if (!invList.isEmpty()) {
                if (!InList(invList, inventory, true))
                    continue;
                last = IsSingleTab(invList);
            }
            if (inventory.isEmpty()) {
                emptyInventory = true;
                if (last)
                    break;
                continue;
            }
            // The values that go with this inventory number lie before the next one: reading on
            // to the group's end would lend a copy the values of the next.
            QString next;
            const qint32 nextAt = find(inventoryCode, from, groupEnd, next);
            if (nextAt < 0)
                return failed();
            // Numbers at fields 12 and 20 of a group ending at 30 read their values from 13..19
            // and from 21..30.
            const qint32 valuesEnd = nextAt > 0 ? nextAt - 1 : groupEnd;

            QString line = head + inventory + kTab;
            if (oldLayout) {
                QString note;
                QString value1;
                QString value2;
                if (find(kOldNote, from, valuesEnd, note) < 0 ||
                    find(kOldValue1, from, valuesEnd, value1) < 0 ||
                    find(kOldValue2, from, valuesEnd, value2) < 0)
                    return failed();
                if (!emptyInventory) {
                    // The TAB after the number goes because the two marks become two TABs in the
                    // last pass; both branches thus end up with the same two TABs.
                    line.chop(1);
                    line += kMark + note.trimmed() + kMark;
                } else {
                    line += kTab;
                }
                line += value1 + kTab + value2 + kTab;
            } else {
                QString pairs[3];
                for (qint32 p = 0; p < 3; ++p) {
                    if (from > valuesEnd)
                        break;
                    // Keys e5, e6 and e7 in turn; one that is missing leaves its column empty.
                    if (LoanLoadField(record, QStringLiteral("e") + QString::number(5 + p),
                                      pairs[p], from, valuesEnd, FieldRaw, dbName) < 0)
                        return failed();
                }
                const QString note = serial && !emptyInventory ? pairs[2] : QString();
                line += note + kTab + pairs[0] + kTab + pairs[1] + kTab + pairs[2] + kTab;
            }
            text += line + kFieldsCrLf;
            if (last)
                break;
        }
    }

    if (oldLayout) {
        // The note stood between two marks: the old layout's table leaves that column empty.
        QString cleaned;
        cleaned.reserve(text.size());
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text[i] != kMark) {
                cleaned += text[i];
                continue;
            }
            const qsizetype close = text.indexOf(kMark, i + 1);
            if (close < 0) {
                cleaned += kTab;
                continue;
            }
            // "12", mark, "note", mark, "x" becomes "12", TAB, TAB, "x": the note itself is
            // dropped, and i jumps to the closing mark.
            cleaned += QString(2, kTab);
            i = close;
        }
        text = cleaned;
    }
    return false;
}

}  // namespace

bool LoanFieldsCollect(qlcRecord& Record, QString& Text, qint32 Flags, QString& ShelfList,
                       QString& InvList, QString& LibList, const QString& DbName, qint32 CopyNo,
                       const QString& Kind) {
    // CopyNo and Kind end here for the old layout, whose groups are not limited to a single copy.
    if (Record.Version <= 256)
        return LoanFieldsCollect_v1(Record, Text, Flags, ShelfList, InvList, LibList, DbName);
    return Collect(Record, Text, ShelfList, InvList, LibList, DbName, CopyNo, Kind, false);
}

// Does not test the version, so a direct caller must know that the record has the old layout.
bool LoanFieldsCollect_v1(qlcRecord& Record, QString& Text, qint32, QString& ShelfList,
                          QString& InvList, QString& LibList, const QString& DbName) {
    return Collect(Record, Text, ShelfList, InvList, LibList, DbName, 0, {}, true);
}

qint32 LoanLoadField(qlcRecord& Record, const QString& Key, QString& Value, qint32 First,
                     qint32 Last, qint32 Flags, const QString& DbName) {
    Value.clear();
    const qint32 count = Record.FieldsCount();
    // With 15 fields, a Last of 0 or 20 becomes 15, and 9 stays 9.
    const qint32 last = Last <= 0 || Last > count ? count : Last;
    const QByteArray key = KxRtxOle::Utility::ToCp1252(Key);
    for (qint32 i = std::max(First, 1); i <= last; ++i) {
        if (Record.FieldTag(i) != kCopyPairKey || Record.FieldValue(i) != key)
            continue;
        QByteArray raw;
        // The value is the field right after the key; the range limits where the key may lie, not
        // the value. The first matching key ends the search, even when nothing can be loaded after
        // it.
        qint32 ordinal = i + 1;
        const qint32 found =
            RecordFieldLoad(Record, raw, &ordinal, nullptr, nullptr, std::nullopt, std::nullopt,
                            Flags, std::nullopt, std::nullopt, DbName);
        if (found < 0) {
            DvRtxExtra::ErrorRecord(QStringLiteral("qlcModule.LoanLoadField"), 4);
            return -1;
        }
        Value = found > 0 ? KxRtxOle::Utility::FromCp1252(raw) : QString();
        return found;
    }
    return 0;
}

}  // namespace qlcModule
