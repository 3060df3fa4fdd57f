#pragma once

#include <QString>
#include <QStringList>

// The terminal's autorun list as the shell reads it: the values of the system's list under
// HKEY_LOCAL_MACHINE, the maker key's "KXRun" that the autorun list editor writes (the sections'
// names and type codes are the editor's, AutoRunSections). A value's data is a type code, "="
// and a command line: "KXW" starts the command and waits for it to end, "KXM" starts it and goes
// on; the code compares with case, and anything else is not an entry of the list.
namespace AutoRunList {

// Between a value's name and its data on a line of the runner window.
inline constexpr char kSeparator[] = " ==> ";

// One line of the runner window for each value of the list, in the registry's order; empty
// when the list cannot be read (no key is no list) or holds no values.
QStringList Lines();
QString Line(const QString& name, const QString& data);

// What a line asks for.
struct Entry {
    enum Kind { Skip, Wait, NoWait };
    Kind Type = Skip;
    QString Command;  // the data after the type code and "="
    QString Program;  // the command split as every command line is (Utility::CommandSplit)
    QString Parameters;
    QString Folder;  // the program's folder, the working folder of the start
};

// Reads a line: the data is what follows the first separator (empty without one); an entry only
// when the data's first "=" is its fourth character and the code before it is a known one.
Entry Parse(const QString& line);
// The program's folder: the text before its last "\" or "/"; empty when it has none.
QString ProgramFolder(const QString& program);

}  // namespace AutoRunList
