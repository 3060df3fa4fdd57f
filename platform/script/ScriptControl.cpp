/*
 * Runs script statements and expressions in a separate helper process, one per thread, that the
 * thread's controls take in turn. Each control records its values and its successful statements;
 * when another control has held the engine or the process is gone, claim() resets the engine and
 * sends that record again before new source runs. Requests and replies pass through exchange(),
 * which ends the process on a timeout, a broken reply or a death, so the next call starts from a
 * fresh one. Methods that return bool give true on failure, with the details in error_.
 */
#include "platform/script/ScriptControl.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <atomic>
#include <memory>

#include "platform/rtx/ProgramFolders.h"
#include "platform/script/ScriptProtocol.h"

namespace KxScript {

namespace {

const QString kSource = QStringLiteral("ScriptControl");

// The host process of this thread's controls and the control whose engine it holds.
struct Host {
    std::unique_ptr<QProcess> Process;
    // The id of the control whose values and statements the engine holds, 0 for none; ids count
    // from 1, so no control matches 0.
    qint64 Owner = 0;
    qint64 MemoryLimit = 0;
    QByteArray Buffer;

    ~Host() { End(); }

    // Leaves MemoryLimit as it was: claim() looks at it only when Process is set. The buffer must
    // go with the process, or bytes of an old reply would be read as the start of the next one.
    void End() {
        if (Process) {
            Process->kill();
            Process->waitForFinished(2000);
        }
        Process.reset();
        Owner = 0;
        Buffer.clear();
    }
};

thread_local Host host;

// The main thread's host ends with the application object, while a process can still be waited
// for.
std::atomic<bool> endsWithApplication{false};

void endMainHost() {
    host.End();
    // Cleared so that a later application object gets the routine registered again.
    endsWithApplication = false;
}

// Beside the program in the build tree, in its helper folder when installed.
QString hostProgram() {
    return KxRtxOle::Utility::ProgramHelperPath(QStringLiteral("qrscript"));
}

enum class Outcome { Answered, TimedOut, Died };

// Sends one request and waits for its reply until `deadline`; the host is ended on anything but
// an answer.
Outcome exchange(const QByteArray& request, const QDeadlineTimer& deadline,
                 ScriptProtocol::Reply& reply) {
    // The caller must have a process in place. End() destroys the object behind this reference, so
    // each call of it below is followed at once by a return.
    QProcess& process = *host.Process;
    if (process.write(request) != request.size()) {
        host.End();
        return Outcome::Died;
    }
    while (true) {
        quint32 length = 0;
        // The buffer is looked at before the deadline, so a reply that has fully arrived counts
        // even when time has just run out.
        if (ScriptProtocol::Length(host.Buffer, length)) {
            if (length > ScriptProtocol::kMaxMessage) {
                host.End();
                return Outcome::Died;
            }
            // A message is a 4-byte length and its body: for a length of 10, nothing is taken
            // until 14 bytes are there, and bytes after them stay for the next reply.
            if (host.Buffer.size() >= 4 + qsizetype{length}) {
                const QByteArray body = host.Buffer.mid(4, length);
                host.Buffer.remove(0, 4 + qsizetype{length});
                if (ScriptProtocol::DecodeReply(body, reply))
                    return Outcome::Answered;
                host.End();
                return Outcome::Died;
            }
        }
        if (deadline.hasExpired()) {
            host.End();
            return Outcome::TimedOut;
        }
        if (process.state() != QProcess::Running) {
            host.End();
            return Outcome::Died;
        }
        // Waits in slices of 1 to 100 ms, so the deadline and the process state are checked again
        // often: 5000 ms left gives 100, 30 gives 30, 0 gives 1.
        const qint64 wait = std::max<qint64>(1, std::min<qint64>(deadline.remainingTime(), 100));
        process.waitForBytesWritten(0);
        // The wait also returns false when the process ends; the second test still picks up output
        // that came before that.
        if (process.waitForReadyRead(static_cast<int>(wait)) || process.bytesAvailable() > 0)
            host.Buffer += process.readAllStandardOutput();
    }
}

std::atomic<qint64> nextId{1};

}  // namespace

ScriptControl::ScriptControl() : id_(nextId++) {}

ScriptControl::~ScriptControl() {
    // The process stays for the thread's next control, whose claim() resets the engine.
    if (host.Owner == id_)
        host.Owner = 0;
}

bool ScriptControl::fail(qint32 number, const QString& description) {
    error_ = {};
    error_.Number = number;
    error_.Source = kSource;
    error_.Description = description;
    return true;
}

// Makes the engine this control's own, at no cost when it already is. The memory limit is passed
// as the process starts, so a changed limit needs a new process.
bool ScriptControl::claim() {
    if (host.Process && host.Owner == id_ && host.MemoryLimit == MemoryLimit)
        return false;
    if (!host.Process || host.MemoryLimit != MemoryLimit) {
        host.End();
        auto process = std::make_unique<QProcess>();
        process->setProcessChannelMode(QProcess::SeparateChannels);
        process->setStandardErrorFile(QProcess::nullDevice());
        const QString program = hostProgram();
        process->start(program, {QString::number(MemoryLimit)});
        if (!process->waitForStarted(10000))
            return fail(ErrNoEngine,
                        QCoreApplication::translate(
                            "ScriptControl", "Impossibile avviare il motore di script %1: %2")
                            .arg(program, process->errorString()));
        host.Process = std::move(process);
        host.MemoryLimit = MemoryLimit;
        if (QCoreApplication::instance() != nullptr &&
            QThread::currentThread() == QCoreApplication::instance()->thread() &&
            !endsWithApplication.exchange(true))
            qAddPostRoutine(endMainHost);
    }
    // Starting an engine takes its time: the script's own limit starts with the script.
    const QDeadlineTimer deadline(30000);
    ScriptProtocol::Reply reply;
    if (exchange(ScriptProtocol::Encode(quint8{ScriptProtocol::Reset}), deadline, reply) !=
        Outcome::Answered)
        return fail(ErrNoEngine,
                    QCoreApplication::translate(
                        "ScriptControl", "Il motore di script si è fermato durante l'avvio."));
    for (const auto& [name, value] : values_) {
        if (exchange(ScriptProtocol::Encode(quint8{ScriptProtocol::AddValue}, name, value),
                     deadline, reply) != Outcome::Answered)
            return fail(ErrNoEngine,
                        QCoreApplication::translate(
                            "ScriptControl", "Il motore di script ha rifiutato il valore %1.")
                            .arg(name));
    }
    host.Owner = id_;
    for (const QString& statement : statements_) {
        QVariant ignored;
        if (run(statement, ignored))
            return true;
    }
    return false;
}

bool ScriptControl::AddValue(const QString& name, const QVariant& value) {
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_$][A-Za-z0-9_$]*$"));
    error_ = {};
    // Checked before the name is recorded, since a recorded value is sent again after each reset:
    // "_a1" passes, "1a" is refused.
    if (!identifier.match(name).hasMatch())
        return fail(ErrBadName,
                    QCoreApplication::translate("ScriptControl", "Nome di variabile non valido: %1")
                        .arg(name));
    values_.append({name, value});
    // A control that holds the engine must send the value now, because claim() then returns early;
    // otherwise the record is enough and claim() sends it later.
    if (host.Process && host.Owner == id_) {
        ScriptProtocol::Reply reply;
        if (exchange(ScriptProtocol::Encode(quint8{ScriptProtocol::AddValue}, name, value),
                     QDeadlineTimer(30000), reply) != Outcome::Answered)
            return fail(ErrNoEngine,
                        QCoreApplication::translate(
                            "ScriptControl", "Il motore di script ha rifiutato il valore %1.")
                            .arg(name));
    }
    return false;
}

bool ScriptControl::ExecuteStatement(const QString& statement) {
    error_ = {};
    QVariant ignored;
    if (claim() || run(statement, ignored))
        return true;
    // Recorded after success only, so a statement that failed or timed out is not run again with
    // the next reset.
    statements_.append(statement);
    return false;
}

// The expression is not recorded: what it changes in the engine is lost at the next reset. On
// failure the result is an invalid QVariant.
bool ScriptControl::Eval(const QString& expression, QVariant& result) {
    result = QVariant();
    error_ = {};
    return claim() || run(expression, result);
}

bool ScriptControl::run(const QString& source, QVariant& result) {
    ScriptProtocol::Reply reply;
    const QDeadlineTimer deadline(TimeLimit);
    switch (
        exchange(ScriptProtocol::Encode(quint8{ScriptProtocol::Run}, source), deadline, reply)) {
        case Outcome::TimedOut:
            return fail(ErrTimeOut,
                        QCoreApplication::translate(
                            "ScriptControl", "Lo script è durato troppo ed è stato interrotto."));
        case Outcome::Died:
            return fail(
                ErrOutOfMemory,
                QCoreApplication::translate(
                    "ScriptControl",
                    "Lo script ha chiesto più memoria dei %1 MB che può usare ed è stato fermato.")
                    .arg(MemoryLimit >> 20));
        case Outcome::Answered:
            break;
    }
    if (reply.Error.Number == 0) {
        result = reply.Result;
        return false;
    }
    // The script's own error comes as a normal answer, so the process and the engine's state are
    // kept, unlike after a timeout.
    error_ = reply.Error;
    return true;
}

}  // namespace KxScript
