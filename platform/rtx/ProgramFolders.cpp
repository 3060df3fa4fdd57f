/*
 * Works out each path afresh when asked, from the running executable's folder or, for the user's
 * own files, from CommonDataDir.
 */
#include "platform/rtx/ProgramFolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "platform/rtx/UtilityFiles.h"

#ifndef QR_HELPERS_FROM_PROGRAM
#define QR_HELPERS_FROM_PROGRAM "../lib/qrove"
#endif

namespace KxRtxOle::Utility {

QString ProgramFolder() {
    if (QCoreApplication::instance() != nullptr)
        return QCoreApplication::applicationDirPath();
    // Before the application object exists (tools, tests) the running program names itself.
    return QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath())
        .absolutePath();
}

QString InstalledHelperFolder() {
    // cleanPath works on the text alone: a program in /opt/q/bin gives /opt/q/lib/qrove, whether
    // or not that folder exists.
    return QDir::cleanPath(ProgramFolder() + u'/' + QLatin1String(QR_HELPERS_FROM_PROGRAM));
}

QString ProgramHelperPath(const QString& name) {
    const QString beside = ProgramFolder() + u'/' + name;
    if (QFileInfo::exists(beside))
        return beside;
    return InstalledHelperFolder() + u'/' + name;
}

QString UserFolder() {
    return CommonDataDir() + QStringLiteral("/QRove");
}

}  // namespace KxRtxOle::Utility
