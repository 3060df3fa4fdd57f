#pragma once

#include <QString>
#include <QStringList>

// The shell-link reader: on this desktop a shortcut is a desktop entry file (".desktop", the
// "[Desktop Entry]" group). Read reports the program the entry starts (the first word of its
// "Exec" line, quoting and escapes undone, nothing run), its name and comment, the icon it names
// ("Icon": a file path or a theme icon name) with index 0, and 0 for the show command.
class ShellLink final {
public:
    // True when the file was read and is a desktop entry.
    [[nodiscard]] bool Read(const QString& file, QString& target, QString& name, QString& comment,
                            QString& iconFile, qint32& iconIndex, qint32& showCommand) const;

    // The words of an "Exec" value, read as a desktop entry's command line
    // (Utility::CommandQuoting::DesktopEntry): texts of an unclosed quote are refused, empty.
    static QStringList ExecWords(const QString& exec);
    // A desktop-entry value with its escapes ("\s", "\n", "\t", "\r", "\\") undone.
    static QString Unescape(const QString& value);
};
