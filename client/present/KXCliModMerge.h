#pragma once

#include <QString>

// Joining the HTML pages that printing and export wrote into one page.
namespace KXCliMod {

// Joins the files of `FileList` (paths each followed by a NUL; the last NUL may be missing)
// into `NewName`: the first "<html>" head, then every file's text without its head and its
// "</html>" tail, each followed by `Separator` and CR LF when `Separator` is not "", then the
// first tail. `NewName` is replaced whole through the program's file writer (a link there is
// replaced, never written through); the sources are deleted once it stands, when
// `DeleteSources` is set. `NewName` may be one of the sources. True on failure (recorded as
// "KXCliMod.HTMLMerge"); the old `NewName` and the sources then stay. The new `NewName` gets
// the permissions `mode` as it is written.
[[nodiscard]] bool HTMLMerge(const QString& FileList, const QString& NewName, bool DeleteSources,
                             const QString& Separator, qint32 mode = 0644);

}  // namespace KXCliMod
