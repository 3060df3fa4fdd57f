// The language of every text the program shows on its own: the toolkit's buttons and boxes
// (its translations as the system installs them) and the program's windows (its own translation
// catalogue, from the resources). The program's texts are written in Italian; another language
// takes them from the catalogue of its code.
#pragma once

#include <QString>

namespace UiLanguage {

// Makes `code` ("IT", "EN", case free) the language of the texts drawn from now on; the windows
// open are told so by the toolkit. A language with no catalogue leaves the program's texts as
// written. Returns false on success, true (pending error) when the code is empty.
[[nodiscard]] bool Use(const QString& code);

// The code in use, upper-case; "" before the first Use.
QString Current();

// Where the program's catalogue of `code` lies: ":/translations/qrove_<code>.qm".
QString CatalogueOf(const QString& code);

}  // namespace UiLanguage
