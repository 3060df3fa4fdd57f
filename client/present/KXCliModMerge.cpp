/*
 * Joins several HTML files into one page in memory and then writes the result in a single step.
 * Each file is read whole and cut at its html tags; the first head opens the page and the first
 * tail is held back to close it. Nothing on disk changes until all the sources have been read, and
 * they are deleted only after the write has succeeded.
 */
#include "client/present/KXCliModMerge.h"

#include <QCoreApplication>
#include <QIODevice>
#include <QStringList>

#include "common/DvRtxExtra.h"
#include "common/DvRtxExtraFiles.h"
#include "platform/rtx/Err.h"
#include "platform/rtx/UtilityCodec.h"
#include "platform/rtx/UtilityFiles.h"

namespace KXCliMod {

namespace {

const QString kSource = QStringLiteral("KXCliMod.HTMLMerge");

// Raises and records the failure, then gives true so that the caller can return it directly.
bool openFailed(qint32 code, const QString& what, const QString& path) {
    Err::Raise(code, kSource,
               DvRtxExtra::FileErrorText(code) + QStringLiteral("\r\n") + what + path);
    DvRtxExtra::ErrorRecord(kSource);
    return true;
}

}  // namespace

bool HTMLMerge(const QString& FileList, const QString& NewName, bool DeleteSources,
               const QString& Separator, qint32 mode) {
    namespace Utility = KxRtxOle::Utility;
    // The merged page is put together first and then takes the name whole: a failure, or a
    // crash, leaves the old file (never none), and the sources go only once it stands.
    QByteArray merged;
    // Kept apart from `merged` because the texts of later files must still come before it.
    QByteArray tail;
    bool haveHead = false;
    bool haveTail = false;
    // "a", NUL, "b", NUL splits into "a", "b" and "", and the empty last part is no path. An empty
    // list leaves no paths at all, and an empty page is written.
    QStringList paths = FileList.split(QChar(0));
    if (!paths.isEmpty() && paths.last().isEmpty())
        paths.removeLast();
    for (const QString& path : paths) {
        qint32 in = 0;
        const qint32 opened =
            DvRtxExtra::FileOpen(path, DvRtxExtra::FileModeRead | DvRtxExtra::FileModeBinary,
                                 DvRtxExtra::FileLockWrite, 0, in);
        if (opened != 0)
            return openFailed(
                opened, QCoreApplication::translate("KXCliModMerge", "Impossibile aprire il file "),
                path);
        QByteArray text;
        const qint64 length = DvRtxExtra::FileLength(in);
        // A negative length means failure and skips the read; the file is closed before either
        // outcome is acted on.
        const bool unread = length < 0 || DvRtxExtra::FileRead(in, length, text);
        DvRtxExtra::FileClose(in);
        if (unread) {
            DvRtxExtra::ErrorRecord(kSource);
            return true;
        }

        // Lowering the case keeps the byte count, so the position found also holds in the original
        // text.
        const qsizetype open = text.toLower().indexOf("<html>");
        if (open >= 0) {
            const qsizetype end = open + 6;
            if (!haveHead) {
                merged += text.left(end);
                haveHead = true;
            }
            text.remove(0, end);
        }
        // Sought after the head is gone, so the position counts from the shortened text.
        // "<html>A</html>" and "<html>B</html>" without a separator give "<html>AB</html>".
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
        merged += text;
    }
    merged += tail;
    // The writer's callback returns true for failure, here a write that took fewer bytes than the
    // page has.
    if (Utility::FileWriteReplacing(
            NewName, [&merged](QIODevice& file) { return file.write(merged) != merged.size(); },
            mode)) {
        Err::Raise(
            75, kSource,
            QCoreApplication::translate("KXCliMod", "Impossibile creare il file %1").arg(NewName));
        DvRtxExtra::ErrorRecord(kSource);
        return true;
    }
    if (DeleteSources) {
        for (const QString& path : paths) {
            // The new page may bear the name of a source, and deleting that one would delete the
            // result. A source that cannot be deleted does not undo the merge.
            if (Utility::PathConvert(path) != Utility::PathConvert(NewName))
                (void)Utility::FileDelete(path);
        }
    }
    return false;
}

}  // namespace KXCliMod
