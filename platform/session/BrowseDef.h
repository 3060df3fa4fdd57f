#pragma once

#include <QString>
#include <memory>

#include "platform/rtx/Collection.h"
#include "platform/session/FilterDef.h"
#include "platform/session/FontDef.h"
#include "platform/session/ViewDef.h"

namespace KxRegSvr {

// A browse (index list) definition, keyed by Name in `Database::Browses`.
class BrowseDef final : public ViewDef {
public:
    QString IndexName;  // the index definition the list reads
    // ActionRecords: the keys point into the record table that ActionArg names; otherwise into
    // the browse that ActionArg names.
    static constexpr qint32 ActionRecords = 4;
    // 2 and 8: a key opens the browse ActionArg restricted to the key's occurrences; 29: the
    // key's text is sought in the browse ActionArg, whose own Action then opens it at once.
    static constexpr qint32 ActionKeysOf = 2;
    static constexpr qint32 ActionKeysOfInternal = 8;
    static constexpr qint32 ActionKeyLink = 29;
    qint32 Action = ActionRecords;
    QString ActionArg;
    bool AutoOpen = false;

    // Whether opening a key of this list goes on to open a key of `next` (the browse ActionArg
    // names) with no reader between: a key link always does, and a list of a key's occurrences
    // does when that list opens its only key by itself.
    bool GoesOnAlone(const BrowseDef& next) const {
        return Action == ActionKeyLink ||
               ((Action == ActionKeysOf || Action == ActionKeysOfInternal) && next.AutoOpen);
    }
    FilterDefs Filters;  // the browse's filters in order (Name and Flags)
    KxRegSvr::Captions FilterCaptions;
    FontDef Font;
    qint32 DisplayFlags = 0;  // 1 check boxes, 2 fold icons, 4 cursor column
    // Pixels before the key text. The list keeps its margins in 16 bits, and a margin wider
    // than any screen leaves no room for the keys.
    qint32 LeftMargin = 0;
    static constexpr qint32 kMaxLeftMargin = 4096;
    // Blank rows under each key. A key keeps its rows in a 16-bit count, and more blank rows
    // than a screen holds only push the keys apart out of sight.
    qint32 SpacingRows = 0;
    static constexpr qint32 kMaxSpacingRows = 100;
    qint32 ShowOccurrences = 0;
    bool ScrollBar = false;
    QString SetOpsName;
    QString StemName;
    qint32 StemAlign = 0;  // 1 = input box above the rows
    bool StemFocus = false;
    bool StemVisible = false;
    bool SeekAsYouType = false;
    bool FindOnKey = false;
    QString SortName;  // sort definition (Database::SortDefs)
    QString TipsName;

    // Other Parts' names for the same settings.
    const QString& Table() const { return IndexName; }
    qint32 LinkType() const { return Action; }
    const QString& LinkedTable() const { return ActionArg; }
};

using BrowseDefs = KxRtxOle::Collection<std::shared_ptr<BrowseDef>>;

}  // namespace KxRegSvr
