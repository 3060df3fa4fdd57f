#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "platform/rtx/UtilityErrors.h"
#include "platform/rtx/UtilitySystem.h"
#include "platform/rtx/UtilityText.h"
#include "shell/SetupFileMod.h"

namespace SetupFileMod {

namespace {

// Why a start was refused, numbered as the Windows shell numbers its refusals.
enum Refusal : qint32 {
    FileNotFound = 2,
    PathNotFound = 3,
    AccessDenied = 5,
    NoAssociation = 31,
};

QString refusalText(qint32 value) {
    switch (value) {
        case 2:
        case 3:
            return QStringLiteral("File non trovato.");
        case 5:
            return QStringLiteral("Accesso negato.");
        case 8:
            return QStringLiteral("Memoria insufficiente.");
        case 26:
            return QStringLiteral("Il file è già in uso.");
        case 27:
        case 31:
            return QStringLiteral("Nessuna associazione valida.");
        case 28:
            return QStringLiteral("Timeout nella transazione DDE.");
        case 29:
            return QStringLiteral("Transazione DDE fallita.");
        case 30:
            return QStringLiteral("Impossibile completare la transazione DDE.");
        case 32:
            return QStringLiteral("DLL non trovata.");
        default:
            return QStringLiteral("Errore di shell #") + QString::number(value);
    }
}

QString& programFolderSet() {
    static QString folder;
    return folder;
}

// A path as given ("\" read as "/"), a relative one taken in the program folder.
QString anchored(const QString& path) {
    QString native = path;
    native.replace(u'\\', u'/');
    if (native.isEmpty() || QDir::isAbsolutePath(native))
        return native;
    return QDir(ProgramFolder()).filePath(native);
}

// The file to start: a path as given, relative to the shell's own folder (an autorun entry's
// working folder is its program's folder: taking the program relative to it would name the
// folder twice), a bare name in the working folder given or else on the search path. A program
// runs and a document opens with its association (RunProgram tells them apart); a name that is
// no file, a folder among them, is refused.
qint32 programResolve(const QString& file, const QString& givenFolder, QString& program) {
    QString path = file;
    path.replace(u'\\', u'/');
    if (path.isEmpty())
        return FileNotFound;
    const QString folder = anchored(givenFolder);
    if (path.contains(u'/'))
        path = anchored(path);
    if (!folder.isEmpty() && !QFileInfo(folder).isDir())
        return PathNotFound;
    if (!path.contains(u'/')) {
        const QString local = folder.isEmpty() ? QString() : QDir(folder).filePath(path);
        if (!local.isEmpty() && QFileInfo(local).isFile())
            path = local;
        else {
            program = QStandardPaths::findExecutable(path);
            return program.isEmpty() ? FileNotFound : 0;
        }
    }
    const QFileInfo info(path);
    if (!info.exists())
        return FileNotFound;
    if (!info.isFile())
        return AccessDenied;
    program = info.absoluteFilePath();
    return 0;
}

}  // namespace

void SetProgramFolder(const QString& folder) {
    programFolderSet() = folder;
}

QString ProgramFolder() {
    return programFolderSet().isEmpty() ? QCoreApplication::applicationDirPath()
                                        : programFolderSet();
}

bool dfSpawn(const QString& commandLine, const QString& parameters, const QString& folder,
             bool noWait) {
    namespace U = KxRtxOle::Utility;
    QString file = commandLine;
    QString params = parameters;
    if (commandLine.startsWith(u'"')) {
        QString after;
        U::CommandSplit(commandLine, file, after);
        file = file.trimmed();
        params = U::TrimBlanksLeft(U::TrimBlanksRight(params) + u' ' + after);
    }

    QString failure;
    QString program;
    if (const qint32 refused = programResolve(file, folder, program); refused != 0) {
        failure = refusalText(refused);
    } else {
        // Started as every program or document is; the shell's windows keep answering while it
        // runs, and the wait sleeps in the event loop. Without a folder the program works in the
        // shell's. A document that does not open has no association that works.
        U::RunOptions options;
        options.folder = folder.isEmpty() ? QDir::currentPath() : anchored(folder);
        options.noWait = noWait;
        const U::ExitBlock keep;
        if (U::RunProgram(program, U::CommandWords(params), options))
            failure = refusalText(QFileInfo(program).isExecutable() ? AccessDenied : NoAssociation);
    }
    if (failure.isEmpty())
        return false;
    dfErrorSet(
        kErrShell,
        failure + QStringLiteral("\r\nImpossibile eseguire il processo ") + commandLine + u'.',
        QStringLiteral("SetupFileMod.dfSpawn"));
    return true;
}

}  // namespace SetupFileMod
