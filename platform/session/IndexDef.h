#pragma once

#include <QString>
#include <memory>

#include "platform/rtx/Collection.h"
#include "platform/session/FieldDef.h"
#include "platform/session/RefItem.h"

namespace KxRegSvr {

// An index (file) definition of a database, keyed by Name in `Database::Indexes` (and
// `Database::Files`). Its files are Folder + FilePrefix + "_I." + Code and "_L." + Code for a
// simple index; a record table's files are Folder + FilePrefix + Code + ".DBI"/".DBR".
class IndexDef final {
public:
    QString Name;
    QString Code;      // extension code of the files
    qint32 Style = 1;  // 1 = a simple index (key list); 2 = a record table
    qint32 Flags = 0;  // bit 1: key texts stored converted
    RefList Sort;      // the sort tables, in order; each item's Text is a sort table's name
    FieldDefs Fields;  // the fields, keyed by the decimal field code
};

using IndexDefs = KxRtxOle::Collection<std::shared_ptr<IndexDef>>;

}  // namespace KxRegSvr
