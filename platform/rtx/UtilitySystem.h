#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class QObject;

// The clock, starting programs, and the services of the workstation that the desktop provides
// (lock-down, help viewer). Those last are ports: the program installs its own
// handlers, tests install fakes. Failure flags are true on failure with the pending error set.
namespace KxRtxOle::Utility {

// Milliseconds of a clock that only runs forward, as a signed 32-bit count that wraps after
// about 49.7 days. The difference of two ticks, taken in 32 bits, stays right across the wrap.
[[nodiscard]] qint32 TickCount();

// --- workstation lock-down ---------------------------------------------------------------------

using WorkstationLockHandler = std::function<bool(bool release)>;
// An empty handler restores the default, which does nothing and reports success.
void SetWorkstationLockHandler(WorkstationLockHandler handler);
// False locks the workstation down, true releases it.
[[nodiscard]] bool WorkstationLock(bool release);

// --- command lines -----------------------------------------------------------------------------

// How a command line's words are written. Plain, every command line the program keeps (autorun
// entries, uninstall commands, program arguments): blanks (spaces, TABs) separate, double quotes
// group and are dropped, so "a""b" gives ab, and three double quotes in a row give one literal
// quote; a backslash is an ordinary character (Windows paths keep theirs), an unclosed quote runs
// to the end. DesktopEntry, a desktop entry's "Exec" value, reads quotes alike and besides: inside
// quotes a backslash keeps the next character, outside them field codes ("%f", "%U"...) are
// dropped and "%%" is "%", and a line with an unclosed quote has no words.
enum class CommandQuoting { Plain, DesktopEntry };

// The words of a command line; empty words (a lone "") are dropped. Nothing is interpreted
// beyond the quoting: no variables, no redirections, no command separators.
[[nodiscard]] QStringList CommandWords(const QString& command,
                                       CommandQuoting quoting = CommandQuoting::Plain);
// A command split into its program, its first word as CommandWords reads it without blanks at
// its end (an unclosed quote takes those of the line), and the text that follows it as written,
// leading blanks off.
void CommandSplit(const QString& command, QString& program, QString& parameters);

// --- programs ----------------------------------------------------------------------------------

struct RunOptions {
    // Working folder; "" takes the program's own folder when the program is given with one.
    QString folder;
    // Windows show command (1 normal, 2 minimised, 3 maximised); the window manager decides.
    qint32 windowStyle = 1;
    // Return as soon as the program has started; otherwise wait until it has ended.
    bool noWait = false;
    // Disabled (its "enabled" property) while a waiting start runs, then set back.
    QObject* owner = nullptr;
    // Kept for callers; programs start at once here, so nothing shows it.
    QString loadingText;
    // "" or "open" runs a program or opens a document; "print" and "browse" go to the document
    // opener.
    QString verb;
};

// Starts a program. The program and its arguments stay apart and no shell is involved: the
// argument text is split into words as CommandWords splits a plain command line. A program given
// without a folder is searched in PATH.
// A file that is not executable, a URL, or a verb other than "open" goes to the document opener.
// Only a start that fails is a failure; the program's own outcome is not.
[[nodiscard]] bool RunProgram(const QString& program, const QString& arguments,
                              const RunOptions& options = {});
[[nodiscard]] bool RunProgram(const QString& program, const QStringList& arguments,
                              const RunOptions& options = {});

// Opens a document or URL with the desktop's application for it; true on failure (with the
// pending error set). The default runs "xdg-open" (or "lp" for the verb "print") with the
// document as its one argument.
using DocumentOpener = std::function<bool(const QString& document, const QString& verb, bool wait)>;
// An empty opener restores the default.
void SetDocumentOpener(DocumentOpener opener);

// --- user and machine --------------------------------------------------------------------------

QString UserName();
QString ComputerName();

}  // namespace KxRtxOle::Utility
