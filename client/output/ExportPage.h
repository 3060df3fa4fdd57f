#pragma once

#include <QByteArray>
#include <QString>

// What a page of an export becomes in a file the reader takes away: the program writes its pages
// in Windows-1252 for its own panes, with "DVQ:" links that mean something only inside it.
namespace ExportPage {

// `page` (Windows-1252) as UTF-8: every charset declaration a browser's prescan finds says
// "utf-8" and is the only charset its tag names, and one stands within the bytes it reads (a
// page that declares none there gets one); each "DVQ:" link is replaced by its text, and
// whatever a browser could still read as an address of the program (in any element, value or
// text, in any case, its letters and colon written as character references or not, tabs and line
// ends inside) gets U+2060 before its colon, which makes it no such address.
QByteArray ForFile(const QByteArray& page);

// Rewrites the page file `path` so; true on failure (recorded under `source`).
[[nodiscard]] bool RewriteForFile(const QString& path, const QString& source);

// The permissions a new file of the reader's gets (0666 less the umask), which an exported file
// is written with, where a temporary file of the program is the owner's alone.
[[nodiscard]] qint32 UsualMode();

}  // namespace ExportPage
