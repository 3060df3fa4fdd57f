/*
 * Starts, finds and appends to log files that carry their creation time in name and first line.
 * OpenLogFile turns a path into a base, then either continues the file that the folder's
 * configuration names for that base or creates a new one and records it there. WriteLine takes the
 * file name it returns and opens the file afresh for each record, so no handle is kept between
 * calls. LogFileInfo reads the creation time back from the first line. The functions that return a
 * bool for success or failure give true on failure.
 */
#include "platform/ui/LogWriter.h"

#include <sys/stat.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

#include "platform/rtx/UtilityErrors.h"
#include "platform/rtx/UtilityFiles.h"
#include "platform/ui/LogMask.h"

namespace {

constexpr qint32 kPathFileAccessError = 75;
constexpr qint32 kPathNotFound = 76;
// Written as the start of a log's first line and looked for by LogFileInfo; files written with
// another text would no longer be recognised and would fall to the file system's birth time.
constexpr const char* kHeader = "#KXLOG created=";
// BaseOf's pattern spells this ending out itself, so the two have to change together.
constexpr const char* kEnding = ".log";

void PushError(qint32 number, const QString& description) {
    KxRtxOle::Utility::ErrorArgs e;
    e.number = number;
    e.source = QStringLiteral("LogWriter.OpenLogFile");
    e.description = description;
    KxRtxOle::Utility::ErrorPush(e);
}

// A base is a full path without ending; the files of a base are the base, a time stamp, an
// optional counter and ".log". A file name handed back in place of a base gives its own base.
QString BaseOf(const QString& path) {
    // Undoes the naming done in OpenLogFile: "/l/app_" followed by the stamp and "_2.log" gives
    // "/l/app". Without this, passing a returned file name back in would pile a second stamp onto
    // the first.
    static const QRegularExpression stamped(QStringLiteral(R"(_\d{8}-\d{6}(?:_\d+)?\.log$)"),
                                            QRegularExpression::CaseInsensitiveOption);
    QString base = path;
    const QRegularExpressionMatch m = stamped.match(base);
    if (m.hasMatch())
        return base.left(m.capturedStart());
    const QFileInfo info(base);
    // Any other ending is cut, so "/l/app.txt" gives "/l/app". A name that is nothing but an
    // ending, such as ".log", stays whole, since cutting it would leave no base name.
    if (!info.suffix().isEmpty() && !info.completeBaseName().isEmpty())
        base.chop(info.suffix().size() + 1);
    return base;
}

// Kxlog.cfg: one "base name=file name" line for each log base of its folder.
QString ConfigPath(const QString& folder) {
    return QDir(folder).filePath(QLatin1String(LogWriter::kConfigFile));
}

QString CurrentFileOf(const QString& folder, const QString& baseName) {
    QFile cfg(ConfigPath(folder));
    if (!cfg.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    const QStringList lines = QString::fromUtf8(cfg.readAll()).split(u'\n');
    for (const QString& line : lines) {
        const qsizetype eq = line.indexOf(u'=');
        // The base name must match exactly, case included, and the first matching line wins. A
        // missing configuration or base gives "", which OpenLogFile takes as no current file.
        if (eq > 0 && line.left(eq) == baseName)
            return line.mid(eq + 1).trimmed();
    }
    return {};
}

// Rewrites the whole configuration: lines of other bases are carried over, the line of this base
// is removed wherever it stood, and the new one goes at the end. True on failure.
bool SetCurrentFile(const QString& folder, const QString& baseName, const QString& fileName) {
    QStringList kept;
    QFile old(ConfigPath(folder));
    if (old.open(QIODevice::ReadOnly | QIODevice::Text)) {
        const QStringList lines = QString::fromUtf8(old.readAll()).split(u'\n');
        for (const QString& line : lines) {
            const qsizetype eq = line.indexOf(u'=');
            if (!line.isEmpty() && !(eq > 0 && line.left(eq) == baseName))
                kept.append(line);
        }
        old.close();
    }
    if (kept.isEmpty())
        kept.append(QStringLiteral("; current log file of each log base in this folder"));
    kept.append(baseName + u'=' + fileName);
    const QByteArray bytes = (kept.join(u'\n') + u'\n').toUtf8();
    // The callback answers true for a short write, the same failure convention as the functions
    // here.
    return KxRtxOle::Utility::FileWriteReplacing(
        ConfigPath(folder), [&bytes](QIODevice& cfg) { return cfg.write(bytes) != bytes.size(); });
}

// A file that the log may continue: a link is not followed to wherever it leads, a new log file
// is started instead.
bool isPlainFile(const QFileInfo& info) {
    // isFile() answers for the target of a link, so a link to a regular file would pass without
    // the second test.
    return info.isFile() && !info.isSymLink();
}

// Turns tabs and line ends into blanks, so that a value cannot add a column or a line to its
// record.
QString Field(const QString& value) {
    QString v = value;
    for (QChar& c : v) {
        if (c == u'\t' || c == u'\r' || c == u'\n')
            c = u' ';
    }
    return v;
}

}  // namespace

LogWriter::LogWriter(QString logDir) {
    SetLogDir(logDir);
}

void LogWriter::SetLogDir(const QString& logDir) {
    logDir_ = KxRtxOle::Utility::PathConvert(logDir);
    // The size test keeps the root folder "/" from being cut to nothing.
    while (logDir_.size() > 1 && logDir_.endsWith(u'/'))
        logDir_.chop(1);
}

QDateTime LogWriter::Now() const {
    return clock_ ? clock_() : QDateTime::currentDateTime();
}

QString LogWriter::FullName(const QString& file) const {
    const QString p = KxRtxOle::Utility::PathConvert(file);
    // With no log folder set, a relative name stays relative; OpenLogFile then refuses it, as it
    // needs an absolute path.
    if (p.isEmpty() || QDir::isAbsolutePath(p) || logDir_.isEmpty())
        return p;
    return QDir(logDir_).filePath(p);
}

QString LogWriter::DefaultDir(const QString& section, const QString& app) const {
    QString dir = logDir_;
    for (const QString& part : {section, app}) {
        if (!part.isEmpty())
            dir = QDir(dir).filePath(KxRtxOle::Utility::PathConvert(part));
    }
    return dir;
}

QString LogWriter::OpenLogFile(const QString& app, const QString& logPath, qint32& state, qint32,
                               qint32, const QString& defaultPath, qint32) {
    // On entry a state other than 0 asks for a new file. On success it is set to 0 for a continued
    // file and 1 for a new one; on failure it is left as it was and "" is returned with an error
    // pushed.
    const bool wantNew = state != 0;
    const QString appName = app.isEmpty() ? QStringLiteral("Default") : app;

    QString named;
    if (!logPath.isEmpty())
        named = FullName(logPath);
    else if (!defaultPath.isEmpty())
        named = FullName(defaultPath);
    else
        named = QDir(DefaultDir({}, appName)).filePath(appName);

    if (!QDir::isAbsolutePath(named)) {
        PushError(
            kPathNotFound,
            QCoreApplication::translate("LogWriter", "Nessuna cartella per il log %1").arg(named));
        return {};
    }

    const QFileInfo namedInfo(named);
    // A path that is an existing folder receives the log inside it, under the application's name;
    // any other path is itself the source of the base.
    const QString base = namedInfo.isDir() ? QDir(named).filePath(appName) : BaseOf(named);

    const QFileInfo baseInfo(base);
    const QString folder = baseInfo.absolutePath();
    const QString baseName = baseInfo.fileName();
    if (!QDir().mkpath(folder)) {
        PushError(kPathNotFound, QCoreApplication::translate(
                                     "LogWriter", "Impossibile creare la cartella del log %1")
                                     .arg(folder));
        return {};
    }

    if (!wantNew) {
        // Only a log file is continued: a damaged line naming the configuration itself, or any
        // other file of the folder, would have the records written into it.
        const QString current = CurrentFileOf(folder, baseName);
        // The name must lie directly in the folder: "../x.log" is refused for its slash. A line
        // that fails any of these tests is passed over, and the search goes on below.
        if (!current.isEmpty() && !current.contains(u'/') &&
            current.endsWith(QLatin1String(kEnding), Qt::CaseInsensitive) &&
            isPlainFile(QFileInfo(QDir(folder).filePath(current)))) {
            state = 0;
            return QDir(folder).filePath(current);
        }
        // A file named outright that this component has not replaced yet stays the log.
        if (isPlainFile(namedInfo)) {
            state = 0;
            return namedInfo.absoluteFilePath();
        }
    }

    // A new file: named after its creation time, with a counter when that name is taken.
    const QDateTime now = Now();
    const QString stamp = now.toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QFile file;
    // The first try has no counter and the next ones run from "_2" to "_999".
    for (int n = 1; n < 1000; ++n) {
        // All places are filled in one pass, so a "%2" inside the base itself is not taken for a
        // place.
        const QString name =
            n == 1 ? QStringLiteral("%1_%2%3").arg(base, stamp, kEnding)
                   : QStringLiteral("%1_%2_%3%4")
                         .arg(base, stamp, QString::number(n), QLatin1String(kEnding));
        file.setFileName(name);
        // NewOnly makes the open fail when the file exists, so two programs starting in the same
        // second cannot both take one name.
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            break;
        // If the name is not there after the failed open, a clash was not the cause and another
        // counter would not help; an existing file just moves on to the next number.
        if (!file.exists()) {
            PushError(kPathFileAccessError,
                      QCoreApplication::translate("LogWriter",
                                                  "Impossibile creare il file del log %1: %2")
                          .arg(name, file.errorString()));
            return {};
        }
    }
    if (!file.isOpen()) {
        PushError(kPathFileAccessError,
                  QCoreApplication::translate("LogWriter",
                                              "Nessun nome libero per il file del log %1 alle %2")
                      .arg(base, stamp));
        return {};
    }
    // Gives the time a fixed offset, so that its ISO text carries that offset. Plain local time is
    // written without one and would be read differently in another time zone.
    const QDateTime stamped = now.toOffsetFromUtc(now.offsetFromUtc());
    const QByteArray header =
        (QLatin1String(kHeader) + stamped.toString(Qt::ISODateWithMs) + u'\n').toUtf8();
    if (file.write(header) != header.size()) {
        PushError(
            kPathFileAccessError,
            QCoreApplication::translate("LogWriter", "Impossibile scrivere il file del log %1: %2")
                .arg(file.fileName(), file.errorString()));
        return {};
    }
    file.close();
    const QString fileName = QFileInfo(file.fileName()).fileName();
    // The configuration is changed last, once the header is written and the file closed, so a
    // failure before this point leaves the earlier log as the current one.
    if (SetCurrentFile(folder, baseName, fileName)) {
        PushError(kPathFileAccessError,
                  QCoreApplication::translate("LogWriter", "Impossibile scrivere %1")
                      .arg(ConfigPath(folder)));
        return {};
    }
    state = 1;
    return QDir(folder).filePath(fileName);
}

bool LogWriter::LogFileInfo(const QString& file, QDateTime& created) const {
    const QString name = FullName(file);
    QFile f(name);
    if (!f.open(QIODevice::ReadOnly))
        return true;
    // The limit keeps a file without line breaks from being read whole, and trimming removes the
    // line end before the date is parsed.
    const QByteArray first = f.readLine(200).trimmed();
    if (first.startsWith(kHeader)) {
        const QDateTime t = QDateTime::fromString(QString::fromUtf8(first.mid(qstrlen(kHeader))),
                                                  Qt::ISODateWithMs);
        // A header whose date cannot be read does not fail the call; the birth time below is tried
        // instead.
        if (t.isValid()) {
            created = t.toLocalTime();
            return false;
        }
    }
    // A file that this component did not start: the file system's birth time, when it keeps one.
    const QDateTime birth = QFileInfo(name).birthTime();
    if (!birth.isValid())
        return true;
    created = birth;
    return false;
}

bool LogWriter::WriteLine(const QString& file, const QString& app, const QString& text,
                          qint32 isError, qint32 kind, const QString& source, qint32 code,
                          const QString& extra, const QString& userName,
                          const QString& machineName) {
    const QString name = FullName(file);
    if (name.isEmpty())
        return true;

    // Builds one record of ten tab-separated fields with the text last. Further lines of the text
    // follow, each opened by a tab that marks it as a continuation: "a\r\nb" ends the first line
    // with "a" and adds a line of tab and "b". The kind, application, user and machine come from
    // the call, so the notice written further down shares them.
    const auto recordOf = [&](const QString& text, qint32 isError, const QString& source,
                              qint32 code, const QString& extra) {
        // "\r\n" stands first in the pattern so that it counts as one break. Splitting gives at
        // least one piece even for an empty text, which is why front() is valid.
        const QStringList lines =
            LogMask::MaskSecrets(text).split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
        QString record = QStringList{Now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")),
                                     Field(app),
                                     isError != 0 ? QStringLiteral("E") : QStringLiteral("I"),
                                     QString::number(kind),
                                     Field(LogMask::MaskSecrets(source)),
                                     QString::number(code),
                                     Field(userName),
                                     Field(machineName),
                                     Field(LogMask::MaskSecrets(extra)),
                                     lines.front()}
                             .join(u'\t');
        record += u'\n';
        for (qsizetype i = 1; i < lines.size(); ++i)
            record += u'\t' + lines[i] + u'\n';
        return record;
    };
    QString record = recordOf(text, isError, source, code, extra);

    QFile f;
    if (KxRtxOle::Utility::FileAppendOpen(name, f)) {
        // Something else took the log's name during the session (a link, say): it is never
        // written through. The name is the log's, in the log's folder: it is cleared and the log
        // starts again there, saying why, rather than drop every later line without a word.
        const QByteArray bytes = QFile::encodeName(name);
        struct stat st {};
        // The order matters: lstat looks at the name itself and not at a link's target, and unlink
        // is reached only for something that is neither a regular file nor a folder. A regular
        // file that would not open is therefore kept, and the call fails.
        if (::lstat(bytes.constData(), &st) != 0 || S_ISREG(st.st_mode) || S_ISDIR(st.st_mode) ||
            ::unlink(bytes.constData()) != 0 || KxRtxOle::Utility::FileAppendOpen(name, f))
            return true;
        const QDateTime now = Now();
        // The header comes first so that LogFileInfo can date the restarted log; the notice,
        // marked as an error, and the caller's own record follow in the same write.
        record = (QLatin1String(kHeader) +
                  now.toOffsetFromUtc(now.offsetFromUtc()).toString(Qt::ISODateWithMs) + u'\n') +
                 recordOf(QStringLiteral("Il file del log era stato sostituito da un collegamento "
                                         "o da un file speciale: il log ricomincia qui."),
                          1, QStringLiteral("LogWriter.WriteLine"), kPathFileAccessError, {}) +
                 record;
    }
    // One write per record keeps records whole when the session library writes the same file.
    const QByteArray bytes = record.toUtf8();
    return f.write(bytes) != bytes.size();
}
