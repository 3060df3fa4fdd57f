/*
 * Turns registry values into the runner window's text lines and those lines back into startable
 * entries. Lines and Parse share the separator, so a change to the line format has to suit both.
 */
#include "shell/AutoRunList.h"

#include <QVariant>

#include "autolist/sections/AutoRunSections.h"
#include "platform/rtx/UtilitySystem.h"
#include "platform/winreg/WinRegistry.h"
#include "shell/SetupFileMod.h"

namespace AutoRunList {

QStringList Lines() {
    QStringList names;
    QVariantList values;
    QList<qint32> types;
    QStringList lines;
    if (SetupFileMod::dfRegistryListValues(
            AutoRunSections::MakerKey() + AutoRunSections::kSystemList, names, values, types,
            WinReg::HKEY_LOCAL_MACHINE))
        return lines;
    // Starts at 1 because dfRegistryListValues puts a filler at index 0.
    for (qsizetype i = 1; i < names.size(); ++i)
        lines.append(Line(names.at(i), SetupFileMod::dfRegistryValueText(values.at(i))));
    return lines;
}

QString Line(const QString& name, const QString& data) {
    return name + QLatin1String(kSeparator) + data;
}

// "Editor ==> KXM=C:\Tools\ed.exe /q" gives the data "KXM=C:\Tools\ed.exe /q": its first "=" is at
// index 3, the code is "KXM" and Command is the text from index 4. Each early return leaves Type
// at Skip.
Entry Parse(const QString& line) {
    Entry entry;
    const qsizetype separator = line.indexOf(QLatin1String(kSeparator));
    const QString data =
        separator < 0 ? QString() : line.mid(separator + qsizetype(qstrlen(kSeparator)));
    if (data.indexOf(u'=') != 3)
        return entry;
    const QString code = data.left(3);
    if (code == AutoRunSections::kTypeWait)
        entry.Type = Entry::Wait;
    else if (code == AutoRunSections::kTypeNoWait)
        entry.Type = Entry::NoWait;
    else
        return entry;
    entry.Command = data.mid(4);
    KxRtxOle::Utility::CommandSplit(entry.Command, entry.Program, entry.Parameters);
    // Needs Program, which CommandSplit has just filled.
    entry.Folder = ProgramFolder(entry.Program);
    return entry;
}

// "C:\Tools\ed.exe" gives "C:\Tools"; a bare "ed.exe" gives an empty text.
QString ProgramFolder(const QString& program) {
    const qsizetype last = std::max(program.lastIndexOf(u'\\'), program.lastIndexOf(u'/'));
    return last < 0 ? QString() : program.left(last);
}

}  // namespace AutoRunList
