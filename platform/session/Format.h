#pragma once

#include <QString>
#include <memory>

#include "platform/rtx/Collection.h"
#include "platform/session/TextTable.h"

namespace KxRegSvr {

// An item of a format's field list or cook-tag list: an internal field code for a language.
class FormatField final {
public:
    qint32 Tag = 0;    // in a field list a negative code leaves the field out
    QString Language;  // "" = every language
};

using FormatFields = KxRtxOle::Collection<std::shared_ptr<FormatField>>;

// A display format of a record table, numbered from 1 in `TableDef::Formats` (keyed by its
// number in decimal as well).
class Format final {
public:
    qint32 Number = 0;
    KxRegSvr::Captions Captions;
    qint32 OutputType = 1;  // bits: 1 display, 2 printer, 4 file
    bool Default = false;
    qint32 Style = 0;
    // low byte: layout kind (2 = cooked, else banner); 0x200 binary page; 0x400 frameset;
    // 0x800 two-column banner
    qint32 Flags = 0;
    // "" = no server; else a ProgID or "THIS", a comma and NAME=value items separated by ";"
    QString ServerSpec;
    FormatFields Fields;
    // The field that holds the record's cooked text, per language (Registry::FormatCookTag).
    FormatFields CookTags;
};

using Formats = KxRtxOle::Collection<std::shared_ptr<Format>>;

}  // namespace KxRegSvr
