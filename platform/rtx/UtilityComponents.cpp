/*
 * Turns a text list of '|'-separated fields into component entries, each paired with what stands
 * on disk at its path. ReadComponentList takes the list line by line, checks the fields and asks
 * InstalledAt for the installed side. An unreadable list or the first malformed line ends the
 * reading, with the error pushed through ListFail.
 */
#include "platform/rtx/UtilityComponents.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include "platform/rtx/ErrorNumbers.h"
#include "platform/rtx/UtilityErrors.h"

namespace KxRtxOle::Utility {

namespace {

const char* const kSource = "Utility.ReadComponentList";
constexpr qint32 kFields = 7;
constexpr qint32 kErrListBadFormat = 13;

void ListFail(qint32 number, const QString& text) {
    ErrorArgs args;
    args.number = number;
    args.source = QLatin1String(kSource);
    args.description = text;
    ErrorPush(args);
}

ComponentInfo InstalledAt(const QString& path, const ComponentInfo& listed) {
    ComponentInfo installed;
    const QFileInfo info(path);
    if (!info.exists())
        return installed;
    installed.Name = info.absoluteFilePath();
    installed.FileDate = info.lastModified();
    installed.FileSize = info.size();
    installed.Attributes = static_cast<qint32>(info.permissions());
    // Without a listed date there is nothing to compare, so a file that is present counts as
    // updated.
    installed.Updated = !listed.FileDate.isValid() || installed.FileDate >= listed.FileDate;
    return installed;
}

}  // namespace

bool ReadComponentList(const QString& file, QList<ComponentInfo>& items) {
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly | QIODevice::Text)) {
        ListFail(kErrFileNotFound,
                 QCoreApplication::translate("UtilityComponents",
                                             "Elenco dei componenti non leggibile: %1")
                     .arg(file));
        return true;
    }
    const QDir folder = QFileInfo(file).absoluteDir();
    QTextStream text(&in);
    text.setEncoding(QStringConverter::Utf8);
    qint32 lineNo = 0;
    while (!text.atEnd()) {
        const QString line = text.readLine();
        ++lineNo;
        if (line.trimmed().isEmpty() || line.startsWith(u';'))
            continue;
        const QStringList f = line.split(u'|');
        bool sizeOk = false;
        bool kindOk = false;
        ComponentInfo c;
        // Past the last field value() gives an empty string, so a short line is read through and
        // then refused by the field count below.
        c.Name = f.value(0).trimmed();
        c.Version = f.value(1).trimmed();
        const QString date = f.value(2).trimmed();
        c.FileDate = QDateTime::fromString(date, Qt::ISODate);
        c.FileSize = f.value(3).trimmed().toLongLong(&sizeOk);
        c.RegKind = f.value(4).trimmed().toInt(&kindOk);
        c.Highlight = f.value(5).trimmed() == u'1';
        // "A.dll|1.0||12|1|0|" passes: the last '|' makes an empty seventh field, and an empty
        // date is allowed. Without that '|' there are six fields and the line is refused.
        if (f.size() != kFields || c.Name.isEmpty() || !sizeOk || !kindOk ||
            (!date.isEmpty() && !c.FileDate.isValid())) {
            ListFail(kErrListBadFormat,
                     QCoreApplication::translate("UtilityComponents", "Riga %1 non valida in %2")
                         .arg(lineNo)
                         .arg(file));
            return true;
        }
        const QString where = f.value(6).trimmed();
        const QString path = folder.filePath(where.isEmpty() ? c.Name : where);
        // A file not found still gives an object, told by its empty Name.
        c.Installed = std::make_shared<ComponentInfo>(InstalledAt(path, c));
        items.append(c);
    }
    return false;
}

}  // namespace KxRtxOle::Utility
