#pragma once

#include <QString>

#include "client/marclayout/MarcRecord.h"

namespace MkCatalog {

// "" when a structurally sound record is a UNIMARC bibliographic record: field 100 whose $a is
// general processing data (a date entered and a type-of-date letter), and a title field 200.
// Otherwise why not; MARC 21 records fail here, their 100 being a personal name.
QString CheckUnimarc(const MarcRecord& raw);

}  // namespace MkCatalog
