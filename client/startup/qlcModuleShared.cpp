#include "client/startup/qlcModuleShared.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include "client/startup/qlcGlobals.h"
#include "platform/rtx/Err.h"
#include "platform/rtx/IniStore.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/rtx/UtilityFiles.h"
#include "platform/ui/LogMask.h"

namespace qlcModule {

namespace {
constexpr qint32 kErrPathNotFound = 76;
}

QString TempFileName(const qlcGlobals& globals, const QString& folder, const QString& extension) {
    QString target = folder;
    if (target.isEmpty() && globals.Settings != nullptr)
        target = globals.Settings->TempDir();
    if (target.isEmpty()) {
        // The system's shared temp folder is no place for the program's files: others could
        // read them or plant a name there first.
        Err::Raise(kErrPathNotFound, QStringLiteral("qlcModule.TempFileName"),
                   QStringLiteral("No temp folder is set for the temporary files."));
        return {};
    }
    const QString name = KxRtxOle::Utility::TempFileName(target, {}, extension);
    if (name.isEmpty())
        KxRtxOle::Utility::RaiseLastError();
    return name;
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
