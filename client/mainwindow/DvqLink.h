#pragma once

#include <QString>
#include <QStringList>

// The text of a "DVQ:" command link, as the page's author wrote it:
//   scheme ":" {"/"} {"?"} command {"&&" command}
//   command = word {"|" word}, the flag words LOG, MAXIMIZE, MINIMIZE, NORMAL, RUNONCE taken out
//   what is left = keyword ["=" argument]
// The scheme, the keyword and the flag words are read without case; everything else as written.
namespace DvqLink {

// True when the text before the first ":" is "DVQ" in any case.
[[nodiscard]] bool IsCommandLink(const QString& url);

// The commands of a command link in order: leading "/" then leading "?" dropped, split at "&&".
// A link ending in "&&" has no empty last command; "&&&&" makes one in the middle. Empty for a
// link with nothing after its colon.
[[nodiscard]] QStringList Commands(const QString& url);

// Takes the flag words out of `Text` (one command), adding their bits (ActionFlag) to `Flags`;
// the other words stay in their order, joined by "|". False (never fails).
[[nodiscard]] bool GetDvqFlags(QString& Text, qint32& Flags);

// Splits a command at its first "=": the keyword before, the argument after (further "=" stay
// in it); without "=" the whole command is the keyword.
void SplitCommand(const QString& command, QString& keyword, QString& argument);

}  // namespace DvqLink
