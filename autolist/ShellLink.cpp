/*
 * Reads a desktop entry file line by line and reports the program, name, comment and icon it
 * finds. Read empties its outputs first, takes keys only from the [Desktop Entry] group, undoes
 * the value escapes with Unescape and passes the command to ExecWords last. That order matters:
 * the command's quoting is read from text whose value escapes are already gone.
 */
#include "autolist/ShellLink.h"

#include <QFile>

#include "platform/rtx/UtilitySystem.h"

namespace {

// Desktop entries are small; a larger file is not one.
constexpr qint64 kMaxEntrySize = 256 * 1024;

}  // namespace

QString ShellLink::Unescape(const QString& value) {
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        // A backslash at the very end has nothing to escape and is kept as it stands.
        if (c != u'\\' || i + 1 == value.size()) {
            out += c;
            continue;
        }
        const QChar next = value[++i];
        switch (next.unicode()) {
            case 's':
                out += u' ';
                break;
            case 'n':
                out += u'\n';
                break;
            case 't':
                out += u'\t';
                break;
            case 'r':
                out += u'\r';
                break;
            default:
                // Any other escaped character loses its backslash, which also turns a doubled
                // backslash into a single one.
                out += next;
                break;
        }
    }
    return out;
}

QStringList ShellLink::ExecWords(const QString& exec) {
    return KxRtxOle::Utility::CommandWords(exec, KxRtxOle::Utility::CommandQuoting::DesktopEntry);
}

bool ShellLink::Read(const QString& file, QString& target, QString& name, QString& comment,
                     QString& iconFile, qint32& iconIndex, qint32& showCommand) const {
    target.clear();
    name.clear();
    comment.clear();
    iconFile.clear();
    iconIndex = 0;
    showCommand = 0;
    QFile in(file);
    // The outputs are already empty here, so a caller never sees values of an earlier file after a
    // failure.
    if (!in.open(QIODevice::ReadOnly) || in.size() > kMaxEntrySize)
        return false;
    bool inGroup = false;
    bool seenGroup = false;
    QString exec;
    while (!in.atEnd()) {
        const QString line = QString::fromUtf8(in.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[')) {
            // Any other group header switches the keys off again, while seenGroup remembers that
            // the right group was met at least once.
            inGroup = line == QLatin1String("[Desktop Entry]");
            seenGroup = seenGroup || inGroup;
            continue;
        }
        if (!inGroup)
            continue;
        const qsizetype eq = line.indexOf(u'=');
        if (eq <= 0)
            continue;
        // Localised keys ("Name[it]") are left to the desktop; the plain ones are enough here.
        const QString key = line.left(eq).trimmed();
        // The split is at the first '=', so later ones belong to the value: "Exec=env A=1 app"
        // gives the key "Exec" and the value "env A=1 app".
        const QString value = Unescape(line.mid(eq + 1).trimmed());
        if (key == QLatin1String("Exec"))
            exec = value;
        else if (key == QLatin1String("Name"))
            name = value;
        else if (key == QLatin1String("Comment"))
            comment = value;
        else if (key == QLatin1String("Icon"))
            iconFile = value;
    }
    if (!seenGroup)
        return false;
    // An entry without a usable command still counts as read; its target is just empty.
    const QStringList words = ExecWords(exec);
    if (!words.isEmpty())
        target = words.first();
    return true;
}
