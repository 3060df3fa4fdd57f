/*
 * Keeps one current log name, with the user and machine names stamped on its records, and passes
 * the file work to the log component. LogFileOpen sets these three values and LogFileClose empties
 * them; LogFileWrite opens a default log when the name is empty. LogFileError turns the pending
 * error into a block, sends it through LogFileWrite and then shows it unless told to be silent.
 * The bool results are true on failure.
 */
#include "client/startup/modLogSvr.h"

#include <QDir>
#include <QFileInfo>

#include "common/DvRtxExtra.h"
#include "platform/rtx/Err.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/rtx/UtilityFiles.h"
#include "platform/rtx/UtilitySystem.h"

namespace Utility = KxRtxOle::Utility;

QString modLogSvr::ErrorBlock(qint32 number, const QString& description, const QString& source,
                              qint32 line, const QString& text) {
    // The four values go in through one arg call, so a "%1" inside a description stays plain text;
    // `text` is appended afterwards for the same reason.
    QString block = QStringLiteral("--- ERRORE ---\r\nN=%1\r\nD=%2\r\nS=%3\r\nL=%4")
                        .arg(QString::number(number), description, source, QString::number(line));
    if (!text.isEmpty())
        block += QStringLiteral("\r\n") + text;
    return block;
}

bool modLogSvr::LogFileOpen(const QString& app, const QString& logPath, const QString& userName,
                            const QString& machineName, qint16 newFile, qint32 sizeLimit,
                            qint32 ageDays, QString defaultPath, qint32 extra) {
    // defaultPath is a copy: callers may hand in CurrentLogFile, which the close empties.
    (void)LogFileClose();
    // Set after the close above, which would otherwise empty them again.
    logUserName_ = userName.isEmpty() ? Utility::UserName() : userName;
    logMachineName_ = machineName.isEmpty() ? Utility::ComputerName() : machineName;

    // State 1 asks the component for a new file, 0 for the current one. A limit that is reached
    // switches 0 to 1 and repeats the open, and state 1 returns before the limits are tested, so
    // the loop makes two passes at the most.
    qint32 state = newFile != 0 ? 1 : 0;
    qint64 size = 0;
    for (;;) {
        currentLogFile_ = writer_.OpenLogFile(app, logPath, state, 0, 0, defaultPath, extra);
        if (currentLogFile_.isEmpty())
            break;
        // A file the component has just started needs no size or age check.
        if (state == 1)
            return false;
        if (sizeLimit > 0) {
            const QFileInfo info(QDir(writer_.LogDir()).filePath(currentLogFile_));
            if (info.exists())
                size = info.size();
            // Reaching the limit is enough: with sizeLimit 1000, a file of 999 bytes is continued
            // and one of 1000 is replaced. A file that does not exist counts as size 0.
            if (size >= sizeLimit) {
                state = 1;
                continue;
            }
        }
        if (ageDays > 0) {
            QDateTime created;
            // LogFileInfo returns true on failure, and the age is then ignored. Calendar dates are
            // compared, not hours: with ageDays 7, a file created on the 1st is still used on the
            // 8th and replaced on the 9th.
            if (!writer_.LogFileInfo(currentLogFile_, created) &&
                created.date().daysTo(Now().date()) > ageDays) {
                state = 1;
                continue;
            }
        }
        return false;
    }

    // The component has recorded why it failed; add the file to its description.
    DvRtxExtra::RecordArgs failed;
    failed.source = QStringLiteral("modLogSvr.LogFileOpen");
    failed.description = Utility::LastErrorDescription() + QStringLiteral("\r\nFILE=") +
                         currentLogFile_ + QStringLiteral(" (") + logPath + u')';
    DvRtxExtra::ErrorRecord(failed, 4);
    {
        const Utility::ExitBlock cleanUp;
        (void)LogFileClose();
    }
    return true;
}

bool modLogSvr::LogFileWrite(const QString& app, const QString& text, bool isError, qint32 kind,
                             const QString& source, qint32 code, const QString& extra,
                             qint16 show) {
    if (show != 0)
        (void)Utility::MessageBox(text, 48, app);

    if (currentLogFile_.isEmpty()) {
        // A record with no log open goes to the component's "Default" log, continued when the
        // component has kept one there before.
        const QString folder =
            Utility::AddBackslash(writer_.DefaultDir({}, QStringLiteral("Default")));
        const bool newFile = Utility::FileTest(folder + QLatin1String(LogWriter::kConfigFile)) != 0;
        currentLogFile_ = folder + QStringLiteral("Default");
        (void)LogFileOpen({}, {}, {}, {}, newFile ? -1 : 0, 0, 0, currentLogFile_, 0);
    }

    (void)writer_.WriteLine(currentLogFile_, app, text, isError ? 1 : 0, kind, source, code, extra,
                            logUserName_, logMachineName_);
    return false;
}

qint32 modLogSvr::LogFileError(const QString& app, const QString& text, qint32 buttons,
                               const QString& title, qint16 silent, const QString& source,
                               qint32 kind) {
    // The error's fields are read here, before the log is touched, so the record describes the
    // error that was pending on entry.
    const qint32 number = Utility::LastErrorNumber();
    const QString block = ErrorBlock(number, Utility::LastErrorDescription(),
                                     Utility::LastErrorSource(), Utility::LastErrorLine(), text);
    // Also taken before the write, for the box shown at the end.
    const QString errorText = Utility::LastErrorText();
    {
        // A log that cannot be opened must not take the place of the error being reported.
        const Utility::ExitBlock keepError;
        (void)LogFileWrite(app, block, false, kind, source, number, {}, 0);
    }
    if (silent != 0)
        return 1;
    // The caller's text comes first, then a blank line and the error text; without a caller's text
    // the error text stands alone.
    const QString shown =
        text.isEmpty() ? errorText : text + QStringLiteral("\r\n\r\n") + errorText;
    return Utility::MessageBox(shown, buttons, title);
}

// A later LogFileWrite finds the name empty and goes to the default log until LogFileOpen names
// another.
bool modLogSvr::LogFileClose() {
    currentLogFile_.clear();
    logUserName_.clear();
    logMachineName_.clear();
    return false;
}
