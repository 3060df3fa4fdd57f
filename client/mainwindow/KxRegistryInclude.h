#pragma once

#include <QString>

// The action keywords of "DVQ:" links and of the pages the program writes, both ways.
namespace KxRegistryInclude {

// The keyword of action `number`: "NONE" for -1, "" for 0, 8, 12, 14, 25 and every number
// outside -1..50. Never fails.
[[nodiscard]] QString CommandName(qint32 number);

// The action number of `keyword`, compared upper-cased and untrimmed: -1 for "NONE", 15 for both
// "QRYRES" and "QUERYRESULT", 0 for anything else (the empty text too). Never fails.
[[nodiscard]] qint32 CommandCode(const QString& keyword);

}  // namespace KxRegistryInclude
