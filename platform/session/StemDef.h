#pragma once

#include <QString>
#include <memory>

#include "platform/rtx/Collection.h"
#include "platform/session/FontDef.h"
#include "platform/session/TextTable.h"

namespace KxRegSvr {

// One input field of a stem (key search) definition. A new object is usable as it is: the query
// runner makes one to carry only a translation table's name.
class StemField final {
public:
    KxRegSvr::Captions Captions;
    qint32 Code = 0;   // input flags; 1 = digits only
    QString Value;     // initial text
    qint32 Flags = 0;  // transform bits; 0x20 = focus field
    bool Hidden = false;
    qint32 MaxLength = 0;  // 0 or less = no limit
    QString FillText;      // its length is the field's width; its characters pad a shorter text
    // Translation table of the current database applied to the text; "" = none. The query
    // runner's `Translation` is this member.
    QString TranslationName;
};

using StemFields = KxRtxOle::Collection<std::shared_ptr<StemField>>;

// How the reader searches a key in a browse list: prompt, font and search fields.
class StemDef final {
public:
    QString Name;
    StemFields Fields;
    FontDef Font;
    KxRegSvr::Captions Captions;  // the prompt
    KxRegSvr::Captions Title;     // the find dialog's caption
    qint32 TypeAheadDelay = 0;    // seconds
    qint32 WordSearch = 0;        // non-zero: several words are searched word by word
};

using StemDefs = KxRtxOle::Collection<std::shared_ptr<StemDef>>;

}  // namespace KxRegSvr
