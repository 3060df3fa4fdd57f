#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include "shell/SetupFileMod.h"

namespace SetupFileMod {

namespace {

// Why a start was refused, numbered as the Windows shell numbers its refusals.
enum Refusal : qint32 {
    FileNotFound = 2,
    PathNotFound = 3,
    AccessDenied = 5,
    OutOfMemory = 8,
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

// The program file to run: a path as given ("\" read as "/"), relative to the shell's own
// folder as the working folder is (an autorun entry's working folder is its program's folder:
// taking the program relative to it would name the folder twice), a bare name in the working
// folder or else on the search path. Only programs start: a file that cannot be executed is
// refused, as a document without an association would be.
qint32 programResolve(const QString& file, const QString& folder, QString& program) {
    QString path = file;
    path.replace(u'\\', u'/');
    if (path.isEmpty())
        return FileNotFound;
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
    if (!info.isFile() || !info.isExecutable())
        return AccessDenied;
    program = info.absoluteFilePath();
    return 0;
}

}  // namespace

bool dfSpawn(const QString& commandLine, const QString& parameters, const QString& folder,
             bool noWait) {
    QString file = commandLine;
    QString params = parameters;
    if (commandLine.startsWith(u'"')) {
        const QString rest = commandLine.mid(1);
        const qsizetype close = rest.indexOf(u'"');
        file = (close < 0 ? rest : rest.left(close)).trimmed();
        if (close >= 0) {
            const QString after = rest.mid(close + 1);
            QString trailing = params;
            while (trailing.endsWith(u' '))
                trailing.chop(1);
            params = trailing + u' ' + after;
            while (params.startsWith(u' '))
                params.remove(0, 1);
        }
    }

    QString failure;
    QString program;
    if (const qint32 refused = programResolve(file, folder, program); refused != 0) {
        failure = refusalText(refused);
    } else {
        const QStringList arguments = QProcess::splitCommand(params);
        const QString workingFolder = folder.isEmpty() ? QString() : QDir(folder).absolutePath();
        if (noWait) {
            if (!QProcess::startDetached(program, arguments, workingFolder))
                failure = refusalText(AccessDenied);
        } else {
            QProcess process;
            process.setProgram(program);
            process.setArguments(arguments);
            process.setWorkingDirectory(workingFolder);
            // The program's output goes where the shell's goes; nothing is kept in memory.
            process.setProcessChannelMode(QProcess::ForwardedChannels);
            process.setInputChannelMode(QProcess::ForwardedInputChannel);
            QEventLoop wait;
            QObject::connect(&process, &QProcess::finished, &wait, &QEventLoop::quit);
            process.start();
            if (!process.waitForStarted(-1)) {
                failure = refusalText(process.error() == QProcess::FailedToStart ? AccessDenied
                                                                                 : OutOfMemory);
            } else if (process.state() != QProcess::NotRunning) {
                // The shell's windows keep answering while the program runs; the wait sleeps in
                // the event loop rather than spinning on the program's state.
                wait.exec();
            }
        }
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
