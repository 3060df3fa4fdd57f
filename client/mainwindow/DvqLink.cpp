/*
 * Breaks the text of a command link into its parts by plain string scanning; escapes in the link
 * are not decoded. The steps build on each other: IsCommandLink recognises the scheme, Commands
 * cuts the rest into commands, GetDvqFlags takes the flag words out of one command and
 * SplitCommand divides what is left. Flags come out before the split, because a flag word written
 * after the argument would otherwise remain part of it.
 */
#include "client/mainwindow/DvqLink.h"

#include "client/navigation/ActionRecord.h"

namespace DvqLink {

bool IsCommandLink(const QString& url) {
    const qsizetype colon = url.indexOf(u':');
    // Without a colon the index is -1, so the length test rejects such text as well.
    return colon == 3 && url.left(3).compare(QLatin1String("DVQ"), Qt::CaseInsensitive) == 0;
}

QStringList Commands(const QString& url) {
    QStringList commands;
    const qsizetype colon = url.indexOf(u':');
    if (colon < 0)
        return commands;
    qsizetype at = colon + 1;
    while (at < url.size() && url[at] == u'/')
        ++at;
    while (at < url.size() && url[at] == u'?')
        ++at;
    const QStringView rest = QStringView(url).mid(at);
    qsizetype from = 0;
    // "A&&B&&" gives A and B: after the last separator `from` equals the size and the loop ends
    // without adding an empty command.
    while (from < rest.size()) {
        const qsizetype end = rest.indexOf(QLatin1String("&&"), from);
        if (end < 0) {
            commands.append(rest.mid(from).toString());
            break;
        }
        commands.append(rest.mid(from, end - from).toString());
        from = end + 2;
    }
    return commands;
}

bool GetDvqFlags(QString& Text, qint32& Flags) {
    const QStringList words = Text.split(u'|');
    QStringList kept;
    // "Back|log|x=1" becomes "Back|x=1" with the Log bit added. Bits are only added, so the caller
    // sets the starting value of Flags; NORMAL is dropped without clearing the others.
    for (const QString& word : words) {
        const QString upper = word.toUpper();
        if (upper == QLatin1String("LOG"))
            Flags |= ActionFlag::Log;
        else if (upper == QLatin1String("MAXIMIZE"))
            Flags |= ActionFlag::Maximize;
        else if (upper == QLatin1String("MINIMIZE"))
            Flags |= ActionFlag::Minimize;
        else if (upper == QLatin1String("RUNONCE"))
            Flags |= ActionFlag::RunOnce;
        else if (upper != QLatin1String("NORMAL"))
            kept.append(word);
    }
    Text = kept.join(u'|');
    return false;
}

void SplitCommand(const QString& command, QString& keyword, QString& argument) {
    const qsizetype equals = command.indexOf(u'=');
    if (equals < 0) {
        keyword = command;
        argument.clear();
        return;
    }
    keyword = command.left(equals);
    argument = command.mid(equals + 1);
}

}  // namespace DvqLink
