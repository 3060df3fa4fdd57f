#pragma once

#include <QDateTime>
#include <QString>
#include <functional>

// The log component: names, starts, ages and writes the activity-log files under its own folder.
//
// Each folder that holds logs keeps a "Kxlog.cfg" that names the current file of every log base
// in it, so that a later open continues that file. A log file starts with a header line that
// carries its creation time; the age of a log is read from there. Record layout: docs/formats.md.
class LogWriter final {
public:
    using Clock = std::function<QDateTime()>;

    // The file in each log folder that names the current file of each log base.
    static constexpr const char* kConfigFile = "Kxlog.cfg";

    LogWriter() = default;
    explicit LogWriter(QString logDir);

    // The component's folder: relative log names are taken from here.
    QString LogDir() const { return logDir_; }
    void SetLogDir(const QString& logDir);
    // The time that new files record as their creation; the system clock when not set.
    void SetClock(Clock clock) { clock_ = std::move(clock); }

    // The folder for the logs of `app` ("QR", "Default"): LogDir, then `section` when given, then
    // `app`. The folder is not created here.
    QString DefaultDir(const QString& section, const QString& app) const;

    // Opens a log and returns its full file name, "" on failure (recorded as the pending error).
    // The log base is `logPath` (a folder, then the logs are named after `app`, or a file name
    // without its ending), else `defaultPath`, else `app` in its default folder; "\" is accepted
    // and a relative base lies under LogDir. `state` 1 on entry asks for a new file; on return it
    // is 1 when a new file was started and 0 when the current file of that base is continued.
    // `reserved1`, `reserved2` and `extra` are accepted and unused.
    QString OpenLogFile(const QString& app, const QString& logPath, qint32& state, qint32 reserved1,
                        qint32 reserved2, const QString& defaultPath, qint32 extra);

    // The creation time of a log file (a name relative to LogDir or a full one). Returns true
    // when it cannot be told.
    [[nodiscard]] bool LogFileInfo(const QString& file, QDateTime& created) const;

    // Appends one record to `file`. Secrets in every text are masked. Returns true on failure
    // (no file named, or the file cannot be written).
    bool WriteLine(const QString& file, const QString& app, const QString& text, qint32 isError,
                   qint32 kind, const QString& source, qint32 code, const QString& extra,
                   const QString& userName, const QString& machineName);

private:
    QString FullName(const QString& file) const;
    QDateTime Now() const;

    QString logDir_;
    Clock clock_;
};
