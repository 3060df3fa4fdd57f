#pragma once

#include <QString>

// Reading shortcuts for the editor's desktop view.
namespace modIShellLnk {

// Reads a shortcut: the program it starts, its name and comment, its icon file (a path or a
// theme icon name; "" when it names none) and icon index, and its show command. Each text is cut
// at its first NUL. True on failure, with the error recorded ("ShellLink Error"); shows nothing.
[[nodiscard]] bool GetLinkInfo(const QString& shortcut, QString& target, QString& name,
                               QString& comment, QString& iconFile, qint32& iconIndex,
                               qint32& showCommand);

}  // namespace modIShellLnk
