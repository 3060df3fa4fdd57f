#pragma once

#include <QString>

// Page references of the browser-pane routines: a file or URL, navigation flags and a target
// frame joined by "@@".
namespace KXCliMod {

// Splits `Item` into `Url`, `Flags` (the number the second part begins with, rounded half to
// even; 0 when it begins with none) and `Target` (the third part, "_top" when empty); parts after
// the third are ignored. True (recorded "KXCliMod.UrlSplit") for an empty reference or flags
// beyond 32 bits.
[[nodiscard]] bool UrlSplit(const QString& Item, QString& Url, QString& Target, qint32& Flags);

}  // namespace KXCliMod
