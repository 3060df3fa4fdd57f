#include "client/startup/qlcModuleShared.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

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

void DebugLogWrite(const qlcGlobals& globals, const QString& text) {
    QString folder = globals.ProgramPath;
    if (folder.isEmpty() && QCoreApplication::instance() != nullptr)
        folder = QCoreApplication::applicationDirPath();
    if (folder.isEmpty())
        return;
    QFile log(QDir(KxRtxOle::Utility::PathConvert(folder)).filePath(QLatin1String(kDebugLogName)));
    if (!log.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    (void)log.write((LogMask::MaskSecrets(text) + QStringLiteral("\r\n")).toUtf8());
}

}  // namespace qlcModule
