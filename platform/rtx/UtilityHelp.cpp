/*
 * Shows an entry of a compiled help file by unpacking the whole file into a temporary folder and
 * handing the entry's page to the installed viewer. The viewer and the table of unpacked folders
 * last as long as the process, so a file with an unchanged modification time is not unpacked again
 * while its folder stands. SetHelpViewer has to run before HelpShow, which otherwise fails without
 * opening the file.
 */
#include "platform/rtx/UtilityHelp.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>

#include "platform/rtx/ChmFile.h"
#include "platform/rtx/ErrorNumbers.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/rtx/UtilityFiles.h"

namespace KxRtxOle::Utility {

namespace {

constexpr qint32 kErrNoViewer = 429;

HelpViewer& Viewer() {
    static HelpViewer viewer;
    return viewer;
}

// Extracted files by help file and modification time.
QHash<QString, QString>& Extracted() {
    static QHash<QString, QString> folders;
    return folders;
}

void HelpFail(qint32 number, const QString& text) {
    ErrorArgs args;
    args.number = number;
    args.source = QStringLiteral("Utility.HelpShow");
    args.description = text;
    ErrorPush(args);
}

}  // namespace

void SetHelpViewer(HelpViewer viewer) {
    Viewer() = std::move(viewer);
}

bool HelpShow(const QString& helpFile, qint32, const QString& entry) {
    if (!Viewer()) {
        HelpFail(kErrNoViewer,
                 QCoreApplication::translate("UtilityHelp",
                                             "Non è disponibile un visualizzatore dell'aiuto."));
        return true;
    }
    QString object = QDir::fromNativeSeparators(entry);
    // "help.htm" becomes "/help.htm", the form that the check and the reading below both get.
    if (!object.startsWith(QLatin1Char('/')))
        object.prepend(QLatin1Char('/'));
    if (!ChmFile::SafePath(object)) {
        HelpFail(kErrPathNotFound,
                 QCoreApplication::translate("UtilityHelp", "La voce dell'aiuto %1 non è valida.")
                     .arg(entry));
        return true;
    }
    const QFileInfo info(PathConvert(helpFile));
    ChmFile file;
    if (file.Open(info.absoluteFilePath()))
        return true;
    QByteArray page;
    // Reading the entry first lets a missing one fail before a folder is made; the viewer itself
    // gets the extracted file.
    if (file.Read(object, page))
        return true;
    const QString key = info.absoluteFilePath() + QLatin1Char('|') +
                        QString::number(info.lastModified().toMSecsSinceEpoch());
    QString folder = Extracted().value(key);
    // A remembered folder may have been deleted since, so it counts only while it is there.
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        const QString temp = CurrentFolderConfig().programTempDir.isEmpty()
                                 ? WindowsTempDir()
                                 : PathConvert(CurrentFolderConfig().programTempDir);
        QTemporaryDir made(QDir(temp).filePath(QStringLiteral("#QTFXXXXXX")));
        if (!made.isValid()) {
            HelpFail(kErrPathNotFound, QCoreApplication::translate(
                                           "UtilityHelp", "Impossibile creare una cartella in %1.")
                                           .arg(temp));
            return true;
        }
        // The folder must outlive this call; from here on a failure has to remove it by hand.
        made.setAutoRemove(false);
        if (file.ExtractTo(made.path())) {
            QDir(made.path()).removeRecursively();
            return true;
        }
        folder = made.path();
        Extracted().insert(key, folder);
    }
    // The leading "/" goes, since QDir::filePath returns an absolute name unchanged instead of
    // joining it.
    return Viewer()(QDir(folder).filePath(object.mid(1)));
}

}  // namespace KxRtxOle::Utility
