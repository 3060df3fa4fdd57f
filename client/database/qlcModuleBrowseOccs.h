#pragma once

#include <QString>

namespace KxRegSvr {
class Database;
}

namespace qlcModule {

// The count row under a key of `Occs` records, for a list that shows counts: "[", the count and
// the database's label in `Language` that agrees with it ("BRWOCC1" for one record, when the
// database has it, else "BRWOCCS"), "]". Every key gets it, a key of one record too.
QString BrowseOccsText(const KxRegSvr::Database* Database, const QString& Language, qint32 Occs);

}  // namespace qlcModule
