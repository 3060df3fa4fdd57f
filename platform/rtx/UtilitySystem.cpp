/*
 * Starts programs and opens documents through QProcess, splits command lines into words, and
 * answers for the tick count, the user and the machine. RunProgram sorts out what it was given: a
 * verb other than "open", a URL or a file that is not executable goes to the document opener, and
 * the rest is started as a program. Its failures push a pending error and return true. The
 * document opener and the lock-down handler can be replaced at run time. Both sit behind one mutex
 * and are called on a copy, outside the lock.
 */
#include "platform/rtx/UtilitySystem.h"

#include <pwd.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QObject>
#include <QProcess>
#include <QStandardPaths>
#include <QSysInfo>
#include <QThread>
#include <QVariant>
#include <chrono>
#include <mutex>

#include "platform/rtx/UtilityErrors.h"
#include "platform/rtx/UtilityFiles.h"
#include "platform/rtx/UtilityText.h"
#include "platform/rtx/WaitScope.h"

namespace KxRtxOle::Utility {
namespace {

// The pending error's source is built from the procedure's name: "RunProgram" becomes
// "Utility.RunProgram". Callers return true right after this call, so the flag and the pending
// error go together.
void pushSystemError(const char* procedure, qint32 number, const QString& text) {
    ErrorArgs args;
    args.number = number;
    args.source = QStringLiteral("Utility.") + QLatin1StringView(procedure);
    args.description = text;
    ErrorPush(args);
}

// The handlers installed from outside, both guarded by the one mutex. An empty handler means that
// the default behaviour applies.
struct Ports {
    std::mutex mutex;
    WorkstationLockHandler workstationLock;
    DocumentOpener documentOpener;
};

// Built on first use, which C++ makes thread-safe, so a port may be set even while other static
// objects are still being built.
Ports& ports() {
    static Ports p;
    return p;
}

// Copies a port out of the lock, so a handler may install another without a deadlock.
template <typename T>
T portOf(T Ports::*member) {
    Ports& p = ports();
    std::lock_guard lock(p.mutex);
    return p.*member;
}

template <typename T>
void setPort(T Ports::*member, T handler) {
    Ports& p = ports();
    std::lock_guard lock(p.mutex);
    p.*member = std::move(handler);
}

// Waits for a started process. On the application's thread the event loop runs meanwhile, so
// windows still paint and timers fire; elsewhere the wait blocks.
void waitForEnd(QProcess& process, QObject* owner) {
    QVariant wasEnabled;
    if (owner != nullptr) {
        // The former value is kept instead of assuming true, so an owner that was already disabled
        // stays disabled afterwards.
        wasEnabled = owner->property("enabled");
        owner->setProperty("enabled", false);
    }
    QCoreApplication* app = QCoreApplication::instance();
    if (app != nullptr && QThread::currentThread() == app->thread()) {
        const KxRtxOle::WaitScope waiting;
        QEventLoop loop;
        QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
        // The process may have ended before the signal was connected. No further signal would come
        // then, and the loop would run for ever.
        if (process.state() != QProcess::NotRunning)
            loop.exec();
    } else {
        process.waitForFinished(-1);
    }
    // The owner is used again after the wait, so it has to outlive it.
    if (owner != nullptr && wasEnabled.isValid())
        owner->setProperty("enabled", wasEnabled);
}

// A document named like an option ("-x") would be read as one by the opening tool.
QString asOperand(const QString& document) {
    // Only the first character counts: "-x" becomes "./-x", while "/tmp/-x" is left alone.
    return document.startsWith(u'-') ? QStringLiteral("./") + document : document;
}

bool defaultOpenDocument(const QString& document, const QString& verb, bool wait) {
    // The verb does no more than choose the tool: "PRINT" takes lp, while "browse" or an empty
    // verb takes xdg-open.
    const QString toolName = verb.compare(QStringLiteral("print"), Qt::CaseInsensitive) == 0
                                 ? QStringLiteral("lp")
                                 : QStringLiteral("xdg-open");
    const QString tool = QStandardPaths::findExecutable(toolName);
    if (tool.isEmpty()) {
        // In this code 53 goes with a target or tool that could not be located, and 75 with a
        // start that was tried and failed.
        pushSystemError(
            "RunProgram", 53,
            QCoreApplication::translate("UtilitySystem",
                                        "Impossibile aprire %1: il programma %2 non è installato.")
                .arg(document, toolName));
        return true;
    }
    const QStringList arguments{asOperand(document)};
    if (!wait) {
        if (!QProcess::startDetached(tool, arguments)) {
            pushSystemError("RunProgram", 75,
                            QCoreApplication::translate("UtilitySystem", "Impossibile aprire %1.")
                                .arg(document));
            return true;
        }
        return false;
    }
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(tool, arguments);
    if (!process.waitForStarted(-1)) {
        pushSystemError("RunProgram", 75,
                        QCoreApplication::translate("UtilitySystem", "Impossibile aprire %1: %2")
                            .arg(document, process.errorString()));
        return true;
    }
    waitForEnd(process, nullptr);
    return false;
}

bool openDocument(const QString& document, const QString& verb, bool wait) {
    DocumentOpener opener = portOf(&Ports::documentOpener);
    return opener ? opener(document, verb, wait) : defaultOpenDocument(document, verb, wait);
}

bool looksLikeUrl(const QString& text) {
    // The marker may stand anywhere in the text. "mailto:" is tested apart because such an address
    // has no slashes after its colon.
    return text.contains(QStringLiteral("://")) ||
           text.startsWith(QStringLiteral("mailto:"), Qt::CaseInsensitive);
}

}  // namespace

qint32 TickCount() {
    using namespace std::chrono;
    const auto ms = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    // Keeps the low 32 bits, then reads them as signed: 3000000000 ms comes out as -1294967296.
    return static_cast<qint32>(static_cast<quint32>(static_cast<quint64>(ms)));
}

void SetWorkstationLockHandler(WorkstationLockHandler handler) {
    setPort(&Ports::workstationLock, std::move(handler));
}

bool WorkstationLock(bool release) {
    WorkstationLockHandler handler = portOf(&Ports::workstationLock);
    return handler ? handler(release) : false;
}

namespace {

// Reads the words of `command`; with `stopAfterFirst`, only its first word, and `end` is where
// that word ends in the text. Empty for a desktop entry's line whose quote is never closed.
QStringList commandRead(const QString& command, CommandQuoting quoting, bool stopAfterFirst,
                        qsizetype& end) {
    const bool desktop = quoting == CommandQuoting::DesktopEntry;
    QStringList words;
    QString word;
    qint32 quotes = 0;
    bool quoted = false;
    // Stands when no blank ends the first word: a command of one word, or an open quote that runs
    // to the end.
    end = command.size();
    for (qsizetype i = 0; i < command.size(); ++i) {
        const QChar c = command.at(i);
        if (c == u'"') {
            // A run of quotes is read when it ends: one opens or closes, two are an empty
            // group, the third of three is a quote of its own.
            if (++quotes == 3) {
                // Back to 0, so the run leaves the grouping as it was and a fourth quote begins a
                // new run.
                quotes = 0;
                word += c;
            }
            continue;
        }
        // Settled before the blank is tested. In "a b" c the blank after b" finds the group closed
        // and parts the words, while the one after a is kept.
        if (quotes == 1)
            quoted = !quoted;
        quotes = 0;
        if (!quoted && (c == u' ' || c == u'\t')) {
            if (!word.isEmpty()) {
                words.append(word);
                word.clear();
                if (stopAfterFirst) {
                    // The index of the blank itself: 3 for run -x.
                    end = i;
                    return words;
                }
            }
            continue;
        }
        // The escaped character is taken here, so a quote after a backslash does not count towards
        // a run. A backslash that ends the text has nothing to keep and is added as it is.
        if (desktop && quoted && c == u'\\' && i + 1 < command.size()) {
            word += command.at(++i);
        } else if (desktop && !quoted && c == u'%' && i + 1 < command.size()) {
            // A field code stands for what the launcher would pass; only "%%" is a character.
            if (command.at(++i) == u'%')
                word += u'%';
        } else {
            word += c;
        }
    }
    // A run that ends the text has no following character to settle it. Without this step a line
    // ending in its closing quote would count as unclosed.
    if (quotes == 1)
        quoted = !quoted;
    if (desktop && quoted)
        return {};
    if (!word.isEmpty())
        words.append(word);
    return words;
}

}  // namespace

QStringList CommandWords(const QString& command, CommandQuoting quoting) {
    qsizetype end = 0;
    return commandRead(command, quoting, false, end);
}

void CommandSplit(const QString& command, QString& program, QString& parameters) {
    qsizetype end = 0;
    // With "C:\a b" /x the first word ends at index 8, so the program is C:\a b and the parameters
    // are /x. A command of blanks has no words and leaves both empty.
    program = TrimBlanksRight(commandRead(command, CommandQuoting::Plain, true, end).value(0));
    qsizetype start = end;
    while (start < command.size() && (command.at(start) == u' ' || command.at(start) == u'\t'))
        ++start;
    parameters = command.mid(start);
}

bool RunProgram(const QString& program, const QString& arguments, const RunOptions& options) {
    return RunProgram(program, CommandWords(arguments), options);
}

// The order of the tests matters: verb and URL come first, since a URL must not be resolved as a
// path, and the file is examined once its path is complete.
bool RunProgram(const QString& program, const QStringList& arguments, const RunOptions& options) {
    const QString given = program.trimmed();
    if (given.isEmpty()) {
        pushSystemError("RunProgram", 5,
                        QCoreApplication::translate("UtilitySystem",
                                                    "Non è indicato nessun programma da avviare."));
        return true;
    }
    const bool wait = !options.noWait;
    const QString verb = options.verb.trimmed();
    if (!verb.isEmpty() && verb.compare(QStringLiteral("open"), Qt::CaseInsensitive) != 0)
        return openDocument(PathConvert(given), verb, wait);
    if (looksLikeUrl(given))
        return openDocument(given, verb, wait);

    const QString folder = PathConvert(options.folder);
    QString path = PathConvert(given);
    // A bare name is looked for in PATH first and in the working folder second. A name with a
    // slash skips the search.
    if (!path.contains(u'/')) {
        const QString found = QStandardPaths::findExecutable(path);
        if (!found.isEmpty())
            path = found;
        else if (!folder.isEmpty())
            path = AddBackslash(folder) + path;
    }
    // A relative name is taken in the working folder given, when that is a full one, and never
    // in this process's working folder, which may be anyone's.
    if (!QDir::isAbsolutePath(path) && QDir::isAbsolutePath(folder))
        path = AddBackslash(folder) + path;
    // Reached by a name such as bin/tool when no full working folder was given, or by a bare name
    // that was not found.
    if (!QDir::isAbsolutePath(path)) {
        pushSystemError("RunProgram", 53,
                        QCoreApplication::translate("UtilitySystem",
                                                    "Il programma %1 non ha un percorso completo.")
                            .arg(given));
        return true;
    }
    const QFileInfo info(path);
    if (!info.exists()) {
        pushSystemError(
            "RunProgram", 53,
            QCoreApplication::translate("UtilitySystem", "Il programma %1 non esiste.").arg(given));
        return true;
    }
    // Folders are tested apart because they usually carry the execute permission too. The
    // arguments are not passed on, as an opener takes just a document.
    if (info.isDir() || !info.isExecutable())
        return openDocument(info.absoluteFilePath(), verb, wait);

    const QString workingFolder = !folder.isEmpty() ? folder : info.absolutePath();
    if (!wait) {
        if (!QProcess::startDetached(info.absoluteFilePath(), arguments, workingFolder)) {
            pushSystemError(
                "RunProgram", 75,
                QCoreApplication::translate("UtilitySystem", "Impossibile avviare il programma %1.")
                    .arg(given));
            return true;
        }
        return false;
    }
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    // A program that reads its input meets the end of file at once and does not wait on this
    // process's input. Its output still goes to this process's own channels.
    process.setStandardInputFile(QProcess::nullDevice());
    process.setWorkingDirectory(workingFolder);
    process.start(info.absoluteFilePath(), arguments);
    if (!process.waitForStarted(-1)) {
        pushSystemError(
            "RunProgram", 75,
            QCoreApplication::translate("UtilitySystem", "Impossibile avviare il programma %1: %2")
                .arg(given, process.errorString()));
        return true;
    }
    // The owner is disabled from here on, after the start has succeeded, so a failed start leaves
    // it untouched.
    waitForEnd(process, options.owner);
    return false;
}

void SetDocumentOpener(DocumentOpener opener) {
    setPort(&Ports::documentOpener, std::move(opener));
}

QString UserName() {
    passwd entry{};
    passwd* found = nullptr;
    char buffer[4096];
    // The call can return 0 and still find no entry, hence the second test; either way USER is the
    // fallback. The name points into the local buffer, so it is converted to a QString before
    // returning.
    if (::getpwuid_r(::geteuid(), &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr)
        return QString::fromLocal8Bit(found->pw_name);
    return qEnvironmentVariable("USER");
}

QString ComputerName() {
    return QSysInfo::machineHostName();
}

}  // namespace KxRtxOle::Utility
