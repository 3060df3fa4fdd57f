#pragma once

#include <QString>

namespace KxRegSvr {
class Registry;
}

// What one row of a search, or one text of a word search, may hold. A search cuts its rows into
// words and seeks each before any result is in hand: these bounds keep that cutting short,
// whoever sends the row.
namespace SearchLimits {

// The most words of a row once cut (the words of a words field, the terms joined by " || " and
// " && "), and of a text searched word by word.
inline constexpr qint32 WordsMost = 100;
// The most characters of a row's value.
inline constexpr qsizetype CharsMost = 4000;

// Refuses a row past these bounds: raises error kErrSearchRowTooLong with the registry's text
// of that number in the user's language (the program's own words when it has none; `registry`
// may be null) and records it under `source`. Returns true, as a failing procedure does.
bool RefuseRow(const QString& source, const KxRegSvr::Registry* registry);

// The registry's text, else the program's, as RefuseRow raises it.
QString RowTooLongText(const KxRegSvr::Registry* registry);

// Whether error `number` refuses a search for what the reader asked of it (a row too long, a
// search too costly for the server): nothing failed, and the reader is told why in plain words
// where they asked, to ask again.
bool Refused(qint32 number);

}  // namespace SearchLimits
