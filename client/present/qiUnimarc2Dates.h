#pragma once

#include <QString>

// Display texts of UNIMARC coded dates.
namespace qiUnimarc2 {

// The publication date of the coded data from position 8 on (type of date, date 1, date 2, as
// in field 100 $a positions 8-16), as shown: "d19992005" gives "1999", "e1999    " gives
// "1999 (    )". `MarkUnknown` shows unknown digits and dates as "?".
QString PubDateFormat(const QString& DateText, bool MarkUnknown);

}  // namespace qiUnimarc2
