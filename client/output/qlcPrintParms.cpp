/*
 * Keeps the queue of HTML file names in one string, in which names join at the end and leave from
 * the front.
 */
#include "client/output/qlcPrintParms.h"

#include <exception>

#include "common/DvRtxExtra.h"
#include "platform/rtx/Err.h"

qint16 qlcPrintParms::FileListAdd(const QString& Name) {
    try {
        FileList += Name + QChar(u'\0');
        return 0;
    } catch (const std::exception& e) {
        const QString source = QStringLiteral("qlcPrintParms.FileListAdd");
        Err::Raise(7, source, QString::fromLocal8Bit(e.what()));
        DvRtxExtra::ErrorRecord(source);
        return -1;
    }
}

QString qlcPrintParms::FileListStrip() {
    // From "a\0b\0" this takes "a" and leaves "b\0".
    const qsizetype nul = FileList.indexOf(QChar(u'\0'));
    QString name = nul < 0 ? FileList : FileList.left(nul);
    FileList = nul < 0 ? QString() : FileList.mid(nul + 1);
    return name;
}
