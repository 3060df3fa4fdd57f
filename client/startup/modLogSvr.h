#pragma once

#include <QDateTime>
#include <QString>
#include <functional>

#include "platform/ui/LogWriter.h"

// The program's activity log: decides when the log component starts a new file, remembers the
// current one, writes records and writes the pending error as an error block.
class modLogSvr final {
public:
    using Clock = std::function<QDateTime()>;

    modLogSvr() = default;
    explicit modLogSvr(LogWriter writer) : writer_(std::move(writer)) {}

    LogWriter& Writer() { return writer_; }
    const LogWriter& Writer() const { return writer_; }
    // "Now" for the age check; the system clock when not set.
    void SetClock(Clock clock) { clock_ = std::move(clock); }

    // The open log file as the log component named it; empty while no log is open.
    const QString& CurrentLogFile() const { return currentLogFile_; }
    const QString& LogUserName() const { return logUserName_; }
    const QString& LogMachineName() const { return logMachineName_; }

    // The error block: "--- ERRORE ---", "N=", "D=", "S=", "L=" joined by CRLF, then CRLF and
    // `text` when `text` is not empty.
    static QString ErrorBlock(qint32 number, const QString& description, const QString& source,
                              qint32 line, const QString& text);

    // Opens a log file through the log component; true on failure. Empty names mean the
    // system's user and computer names. `newFile` non-zero asks for a new file; `sizeLimit`
    // (bytes) and `ageDays` start one when the current file has reached the size or was created
    // more than `ageDays` day boundaries ago (0: no limit).
    [[nodiscard]] bool LogFileOpen(const QString& app, const QString& logPath,
                                   const QString& userName, const QString& machineName,
                                   qint16 newFile, qint32 sizeLimit, qint32 ageDays,
                                   QString defaultPath, qint32 extra);
    // Writes one record, opening the component's "Default" log first when none is open. A
    // refused write is not reported. Secrets in the texts are masked. True only after a failure
    // of its own.
    [[nodiscard]] bool LogFileWrite(const QString& app, const QString& text, bool isError,
                                    qint32 kind, const QString& source, qint32 code,
                                    const QString& extra, qint16 show);
    // Writes the pending error as an error block (with `text` after it) and, unless `silent`,
    // shows the pending error with `text` in the utility library's message box. The pressed
    // button, 1 when silent, -1 on failure. The pending error is the same afterwards.
    [[nodiscard]] qint32 LogFileError(const QString& app, const QString& text, qint32 buttons,
                                      const QString& title, qint16 silent, const QString& source,
                                      qint32 kind);
    // Forgets the open log; the log component is not called. Always false.
    bool LogFileClose();

private:
    QDateTime Now() const { return clock_ ? clock_() : QDateTime::currentDateTime(); }

    LogWriter writer_;
    Clock clock_;
    QString currentLogFile_;
    QString logUserName_;
    QString logMachineName_;
};
