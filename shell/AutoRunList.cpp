#include "shell/AutoRunList.h"

#include <QVariant>

#include "platform/winreg/WinRegistry.h"
#include "shell/SetupFileMod.h"

namespace AutoRunList {

namespace {

QString trimmedRight(QString text) {
    while (text.endsWith(u' '))
        text.chop(1);
    return text;
}

QString trimmedLeft(QString text) {
    qsizetype lead = 0;
    while (lead < text.size() && text.at(lead) == u' ')
        ++lead;
    return text.mid(lead);
}

}  // namespace

QStringList Lines() {
    QStringList names;
    QVariantList values;
    QList<qint32> types;
    QStringList lines;
    if (SetupFileMod::dfRegistryListValues(QString::fromLatin1(kRunKey), names, values, types,
                                           WinReg::HKEY_LOCAL_MACHINE))
        return lines;
    for (qsizetype i = 1; i < names.size(); ++i)
        lines.append(Line(names.at(i), SetupFileMod::dfRegistryValueText(values.at(i))));
    return lines;
}

QString Line(const QString& name, const QString& data) {
    return name + QLatin1String(kSeparator) + data;
}

Entry Parse(const QString& line) {
    Entry entry;
    const qsizetype separator = line.indexOf(QLatin1String(kSeparator));
    const QString data =
        separator < 0 ? QString() : line.mid(separator + qsizetype(qstrlen(kSeparator)));
    if (data.indexOf(u'=') != 3)
        return entry;
    const QString code = data.left(3);
    if (code == QLatin1String(kWaitCode))
        entry.Type = Entry::Wait;
    else if (code == QLatin1String(kNoWaitCode))
        entry.Type = Entry::NoWait;
    else
        return entry;
    entry.Command = data.mid(4);
    CommandSplit(entry.Command, entry.Program, entry.Parameters);
    entry.Folder = ProgramFolder(entry.Program);
    return entry;
}

void CommandSplit(const QString& command, QString& program, QString& parameters) {
    if (command.startsWith(u'"')) {
        const QString rest = command.mid(1);
        const qsizetype close = rest.indexOf(u'"');
        program = trimmedRight(close < 0 ? rest : rest.left(close));
        parameters = close < 0 ? QString() : trimmedLeft(rest.mid(close + 1));
        return;
    }
    const qsizetype space = command.indexOf(u' ');
    if (space < 0) {
        program = command;
        parameters.clear();
        return;
    }
    program = trimmedRight(command.left(space));
    parameters = trimmedLeft(command.mid(space + 1));
}

QString ProgramFolder(const QString& program) {
    const qsizetype last = std::max(program.lastIndexOf(u'\\'), program.lastIndexOf(u'/'));
    return last < 0 ? QString() : program.left(last);
}

}  // namespace AutoRunList
