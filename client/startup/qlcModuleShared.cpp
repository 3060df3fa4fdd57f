/*
 * Makes the names of temporary files and of the session's debug log, and appends lines to that
 * log. DebugLogStart only stores a name in DebugLogFile; DebugLogWrite reads it on each call, so
 * the start must come first. TempFileName shares no state with the two.
 */
#include "client/startup/qlcModuleShared.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <atomic>

#include "client/database/qlcContext.h"
#include "client/startup/qlcGlobals.h"
#include "platform/rtx/IniStore.h"
#include "platform/rtx/UtilityFiles.h"
#include "platform/ui/LogMask.h"

namespace qlcModule {

QString TempFileName(const qlcGlobals& globals, const QString& folder, const QString& extension) {
    QString target = folder;
    if (target.isEmpty() && globals.Settings != nullptr)
        target = globals.Settings->TempDir();
    return TempNameIn(target, extension, QStringLiteral("qlcModule.TempFileName"));
}

void DebugLogStart(qlcGlobals& globals) {
    const QString current = globals.Log.CurrentLogFile();
    const QString folder = !current.isEmpty()
                               ? QFileInfo(current).absolutePath()
                               : globals.Log.Writer().DefaultDir({}, QStringLiteral("QR"));
    // Two starts in one process (only tests do it) get names of their own too.
    static std::atomic<qint32> starts{0};
    const qint32 start = ++starts;
    QString name = QLatin1String(kDebugLogName) + u'_' +
                   QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")) + u'_' +
                   QString::number(QCoreApplication::applicationPid());
    // Within one second, two starts of one process would get the same name, since time and process
    // id agree; the counter parts them: process 4711 gives a name ending in _4711.log, then
    // _4711_2.log.
    if (start > 1)
        name += u'_' + QString::number(start);
    globals.DebugLogFile = QDir(folder).filePath(name + QStringLiteral(".log"));
}

void DebugLogWrite(const qlcGlobals& globals, const QString& text) {
    if (globals.DebugLogFile.isEmpty())
        return;
    (void)QDir().mkpath(QFileInfo(globals.DebugLogFile).absolutePath());
    // Opened for this one line and closed on return, so no handle stays open between calls.
    QFile log;
    if (KxRtxOle::Utility::FileAppendOpen(globals.DebugLogFile, log))
        return;
    (void)log.write((LogMask::MaskSecrets(text) + QStringLiteral("\r\n")).toUtf8());
}

}  // namespace qlcModule
