#include "platform/session/RemoteFileStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/rtx/UtilityErrors.h"
#include "platform/rtx/UtilityFiles.h"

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

bool StoreDownloadedCopy(const QString& localPath, const QByteArray& bytes, const QDateTime& date,
                         QString& why) {
    if (!QDir().mkpath(QFileInfo(localPath).absolutePath())) {
        why = QCoreApplication::translate("RemoteFileStore",
                                          "Impossibile creare la cartella di \"%1\".")
                  .arg(localPath);
        return true;
    }
    // Written anew and renamed: a link at the target is replaced, never written through. The
    // filter cache reuses a copy whose date equals the remote date.
    const KxRtxOle::Utility::ExitBlock keep;
    if (KxRtxOle::Utility::FileWriteReplacing(
            localPath, [&](QIODevice& file) { return file.write(bytes) != bytes.size(); }, 0644,
            date)) {
        why = QCoreApplication::translate("RemoteFileStore", "Impossibile scrivere \"%1\": %2")
                  .arg(localPath, KxRtxOle::Utility::LastErrorDescription());
        return true;
    }
    return false;
}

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
    // Nor through a link: the real path must lie inside the real root.
    const QString real = QFileInfo(full).canonicalFilePath();
    if (real.isEmpty())
        return full;  // nothing there: reads of it fail as not found
    const QString realRoot = QFileInfo(root_).canonicalFilePath();
    if (realRoot.isEmpty() || !real.startsWith(realRoot + QLatin1Char('/')))
        return {};
    return real;
}

bool FolderFileStore::FileDate(const QString& remotePath, QDateTime& date) {
    date = QDateTime();
    const QString local = LocalPath(remotePath);
    const QFileInfo info(local);
    if (local.isEmpty() || !info.isFile())
        return fail("FileDate", QCoreApplication::translate("RemoteFileStore",
                                                            "File remoto \"%1\" non trovato.")
                                    .arg(remotePath));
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
                    QCoreApplication::translate("RemoteFileStore", "File remoto \"%1\": %2")
                        .arg(remotePath, source.errorString()));
    QString why;
    if (StoreDownloadedCopy(localPath, source.readAll(), date, why))
        return fail("FileDownload", why);
    return false;
}

}  // namespace KxRegSvr
