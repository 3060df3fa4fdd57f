#include "client/present/KXCliModMerge.h"

#include <QFile>
#include <QStringList>

#include "common/DvRtxExtra.h"
#include "common/DvRtxExtraFiles.h"
#include "platform/rtx/Err.h"
#include "platform/rtx/UtilityCodec.h"
#include "platform/rtx/UtilityFiles.h"

namespace KXCliMod {

namespace {

const QString kSource = QStringLiteral("KXCliMod.HTMLMerge");

bool openFailed(qint32 code, const QString& what, const QString& path) {
    Err::Raise(code, kSource,
               DvRtxExtra::FileErrorText(code) + QStringLiteral("\r\n") + what + path);
    DvRtxExtra::ErrorRecord(kSource);
    return true;
}

}  // namespace

bool HTMLMerge(const QString& FileList, const QString& NewName, bool DeleteSources,
               const QString& Separator) {
    namespace Utility = KxRtxOle::Utility;
    const qsizetype slash = Utility::LastPathSeparator(NewName);
    const QString folder = slash < 0 ? QString() : NewName.left(slash + 1);
    const QString work = Utility::TempFileName(folder.isEmpty() ? QStringLiteral(".") : folder, {},
                                               Utility::PathExtension(NewName));
    if (work.isEmpty()) {
        DvRtxExtra::ErrorRecord(kSource, 4);
        return true;
    }
    qint32 out = 0;
    qint32 in = 0;
    auto fail = [&] {
        DvRtxExtra::FileClose(in);
        DvRtxExtra::FileClose(out);
        (void)Utility::FileDelete(work);
        return true;
    };
    const qint32 created =
        DvRtxExtra::FileOpen(work,
                             DvRtxExtra::FileModeCreate | DvRtxExtra::FileModeEmpty |
                                 DvRtxExtra::FileModeReadWrite | DvRtxExtra::FileModeBinary,
                             DvRtxExtra::FileLockReadWrite, 0, out);
    if (created != 0) {
        openFailed(created, QStringLiteral("Impossibile creare il file "), work);
        return fail();
    }

    QByteArray head;
    QByteArray tail;
    bool haveHead = false;
    bool haveTail = false;
    QStringList paths = FileList.split(QChar(0));
    if (!paths.isEmpty() && paths.last().isEmpty())
        paths.removeLast();
    for (const QString& path : paths) {
        const qint32 opened =
            DvRtxExtra::FileOpen(path, DvRtxExtra::FileModeRead | DvRtxExtra::FileModeBinary,
                                 DvRtxExtra::FileLockWrite, 0, in);
        if (opened != 0) {
            openFailed(opened, QStringLiteral("Impossibile aprire il file "), path);
            return fail();
        }
        QByteArray text;
        const qint64 length = DvRtxExtra::FileLength(in);
        if (length < 0 || DvRtxExtra::FileRead(in, length, text)) {
            DvRtxExtra::ErrorRecord(kSource);
            return fail();
        }
        DvRtxExtra::FileClose(in);

        const qsizetype open = text.toLower().indexOf("<html>");
        if (open >= 0) {
            const qsizetype end = open + 6;
            if (!haveHead) {
                head = text.left(end);
                haveHead = true;
                if (DvRtxExtra::FileWrite(out, head)) {
                    DvRtxExtra::ErrorRecord(kSource);
                    return fail();
                }
            }
            text.remove(0, end);
        }
        const qsizetype close = text.toLower().indexOf("</html>");
        if (close >= 0) {
            if (!haveTail) {
                tail = text.mid(close);
                haveTail = true;
            }
            text.truncate(close);
        }
        if (!Separator.isEmpty())
            text += Utility::ToCp1252(Separator) + "\r\n";
        if (DvRtxExtra::FileWrite(out, text)) {
            DvRtxExtra::ErrorRecord(kSource);
            return fail();
        }
        if (DeleteSources)
            (void)Utility::FileDelete(path);
    }
    if (DvRtxExtra::FileWrite(out, tail)) {
        DvRtxExtra::ErrorRecord(kSource);
        return fail();
    }
    DvRtxExtra::FileClose(out);
    (void)Utility::FileDelete(NewName);
    if (!QFile::rename(work, NewName)) {
        Err::Raise(75, kSource, QStringLiteral("Impossibile creare il file ") + NewName);
        DvRtxExtra::ErrorRecord(kSource);
        return fail();
    }
    return false;
}

}  // namespace KXCliMod
