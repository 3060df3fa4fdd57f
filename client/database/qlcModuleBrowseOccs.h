#pragma once

#include <QString>

namespace KxRegSvr {
class Database;
}

namespace qlcModule {

// The count row under a key of `Occs` records, for a list that shows counts: "[", the count and
// the database's label in `Language` that agrees with it ("BRWOCC1" for one record, when the
// database has it, else "BRWOCCS"), "]". Empty for a key of one record in a list of records
// (`RecordList`: its keys open records), where every key has its one record.
QString BrowseOccsText(const KxRegSvr::Database* Database, const QString& Language, qint32 Occs,
                       bool RecordList);

}  // namespace qlcModule
