#pragma once

#include <QString>
#include <memory>

#include "platform/rtx/Collection.h"
#include "platform/session/TextTable.h"

namespace KxRegSvr {

// A field of a record layout, keyed in its collection by the internal field code written in
// decimal ("200"). An index definition's `Fields` and a record table's `Fields` hold the same
// fields: the index side reads Name, Tag and Semantic, the views read the rest.
class FieldDef final {
public:
    QString Name;
    qint32 Tag = 0;       // internal field code
    qint32 Semantic = 0;  // semantic code, the same meaning in every database; 0 = none
    qint32 Flags = 0;     // display bits of the banner layout (bit 8: value is HTML, not escaped)
    KxRegSvr::Captions Captions;
    QString LinkBrowse;    // browse in which the field's value is sought; "" = none
    qint32 LinkFlags = 0;  // bit 2: open even when only this record has it; bit 4: message box

    // The banner layout's name for LinkBrowse.
    const QString& Browse() const { return LinkBrowse; }
};

using FieldDefs = KxRtxOle::Collection<std::shared_ptr<FieldDef>>;

}  // namespace KxRegSvr
