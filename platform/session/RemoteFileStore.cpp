#include "platform/session/RemoteFileStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "platform/rtx/UtilityErrors.h"

namespace KxRegSvr {

namespace {

bool fail(const char* procedure, const QString& description) {
    KxRtxOle::Utility::ErrorArgs e;
    e.number = 20000;
    e.source = QStringLiteral("KxRegSvr.FolderFileStore.") + QLatin1String(procedure);
    e.description = description;
    KxRtxOle::Utility::ErrorPush(e);
    return true;
}

}  // namespace

FolderFileStore::FolderFileStore(QString root) : root_(QDir::cleanPath(std::move(root))) {}

QString FolderFileStore::LocalPath(const QString& remotePath) const {
    QString relative = remotePath;
    relative.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (relative.startsWith(QLatin1Char('/')))
        relative.remove(0, 1);
    if (relative.isEmpty())
        return {};
    const QString full = QDir::cleanPath(root_ + QLatin1Char('/') + relative);
    // A peer's path must not reach outside the store ("../", absolute paths).
    if (!full.startsWith(root_ + QLatin1Char('/')))
        return {};
    return full;
}

bool FolderFileStore::FileDate(const QString& remotePath, QDateTime& date) {
    date = QDateTime();
    const QString local = LocalPath(remotePath);
    const QFileInfo info(local);
    if (local.isEmpty() || !info.isFile())
        return fail("FileDate", QStringLiteral("Remote file \"%1\" not found.").arg(remotePath));
    date = info.lastModified();
    return false;
}

bool FolderFileStore::FileDownload(const QString& remotePath, const QString& localPath) {
    QDateTime date;
    if (FileDate(remotePath, date))
        return true;
    QFile source(LocalPath(remotePath));
    if (!source.open(QIODevice::ReadOnly))
        return fail("FileDownload",
                    QStringLiteral("Remote file \"%1\": %2").arg(remotePath, source.errorString()));
    if (!QDir().mkpath(QFileInfo(localPath).absolutePath()))
        return fail("FileDownload",
                    QStringLiteral("Cannot create the folder of \"%1\".").arg(localPath));
    QSaveFile target(localPath);
    if (!target.open(QIODevice::WriteOnly) || target.write(source.readAll()) < 0 ||
        !target.commit())
        return fail("FileDownload",
                    QStringLiteral("Cannot write \"%1\": %2").arg(localPath, target.errorString()));
    // The filter cache reuses a copy whose date equals the remote date.
    QFile copy(localPath);
    if (!copy.open(QIODevice::ReadWrite) ||
        !copy.setFileTime(date, QFileDevice::FileModificationTime))
        return fail("FileDownload", QStringLiteral("Cannot date \"%1\".").arg(localPath));
    return false;
}

}  // namespace KxRegSvr
