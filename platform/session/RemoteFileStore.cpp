/*
 * Reads files from under one root folder and writes copies that take their final name only when
 * complete. FileDownload checks the remote path through FileDate, then streams the source through
 * StoreDownloadedCopy, which leaves the replacing and dating of the target to FileWriteReplacing.
 * LocalPath decides for both methods which local file a remote path may mean. StoreDownloadedCopy
 * gives its reason in `why`, and the class's methods turn a failure into a pending error.
 */
#include "platform/session/RemoteFileStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/rtx/UtilityErrors.h"
#include "platform/rtx/UtilityFiles.h"

namespace KxRegSvr {

namespace {

// The result is always true, so a failing method can push its error and return its failure flag in
// one statement.
bool storeFailed(const char* procedure, const QString& description) {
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
    // A short write counts as a failure. The unused `why` stays empty, which makes the other
    // overload word the reason from the device.
    return StoreDownloadedCopy(
        localPath,
        [&bytes](QIODevice& file, QString&) { return file.write(bytes) != bytes.size(); }, date,
        why);
}

bool StoreDownloadedCopy(const QString& localPath,
                         const std::function<bool(QIODevice& file, QString& why)>& fill,
                         const QDateTime& date, QString& why) {
    why.clear();
    if (!QDir().mkpath(QFileInfo(localPath).absolutePath())) {
        why = QCoreApplication::translate("RemoteFileStore",
                                          "Impossibile creare la cartella di \"%1\".")
                  .arg(localPath);
        return true;
    }
    const auto cannotWrite = [&localPath](const QString& reason) {
        return QCoreApplication::translate("RemoteFileStore", "Impossibile scrivere \"%1\": %2")
            .arg(localPath, reason);
    };
    // Written anew and renamed: a link at the target is replaced, never written through, and a
    // copy cut short never takes the name. The filter cache reuses a copy whose date equals the
    // remote date.
    const KxRtxOle::Utility::ExitBlock keep;
    QString fillWhy;
    // Tells a failure of `fill` from one of the replacing write itself, because the reason is then
    // found in a different place.
    bool fillFailed = false;
    if (KxRtxOle::Utility::FileWriteReplacing(
            localPath,
            [&](QIODevice& file) {
                fillFailed = fill(file, fillWhy);
                // No reason from `fill` means the device refused the bytes, so its error text is
                // taken here, while the device is at hand.
                if (fillFailed && fillWhy.isEmpty())
                    fillWhy = cannotWrite(file.errorString());
                return fillFailed;
            },
            0644, date)) {
        why = fillFailed ? fillWhy : cannotWrite(KxRtxOle::Utility::LastErrorDescription());
        return true;
    }
    return false;
}

// Cleaning drops a trailing slash, which the prefix test in LocalPath relies on when it appends
// its own.
FolderFileStore::FolderFileStore(QString root) : root_(QDir::cleanPath(std::move(root))) {}

QString FolderFileStore::LocalPath(const QString& remotePath) const {
    QString relative = remotePath;
    relative.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (relative.startsWith(QLatin1Char('/')))
        relative.remove(0, 1);
    if (relative.isEmpty())
        return {};
    // With root "/srv/f", the path "a/../../x" cleans to "/srv/x" and is refused below. The slash
    // in the prefix test also keeps a sibling such as "/srv/f2" from passing as part of "/srv/f".
    const QString full = QDir::cleanPath(root_ + QLatin1Char('/') + relative);
    // A peer's path must not reach outside the store ("../", absolute paths).
    if (!full.startsWith(root_ + QLatin1Char('/')))
        return {};
    // Nor through a link: the real path must lie inside the real root.
    const QString real = QFileInfo(full).canonicalFilePath();
    if (real.isEmpty())
        return full;  // nothing there: reads of it fail as not found
    // The root is resolved too, since it may itself be reached through a link and would then never
    // prefix a resolved path.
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
        return storeFailed("FileDate", QCoreApplication::translate(
                                           "RemoteFileStore", "File remoto \"%1\" non trovato.")
                                           .arg(remotePath));
    date = info.lastModified();
    return false;
}

bool FolderFileStore::FileDownload(const QString& remotePath, const QString& localPath) {
    QDateTime date;
    // FileDate has already pushed the error, so none is added here. Its date later becomes the
    // copy's.
    if (FileDate(remotePath, date))
        return true;
    QFile source(LocalPath(remotePath));
    if (!source.open(QIODevice::ReadOnly))
        return storeFailed("FileDownload",
                           QCoreApplication::translate("RemoteFileStore", "File remoto \"%1\": %2")
                               .arg(remotePath, source.errorString()));
    // Copied in pieces: a large file is never held whole.
    const auto copy = [&](QIODevice& file, QString& why) {
        QByteArray piece(kCopyPiece, Qt::Uninitialized);
        for (;;) {
            // The last piece is usually shorter, so only `read` bytes are written: 150,000 bytes
            // can come as 65,536, 65,536 and 18,928.
            const qint64 read = source.read(piece.data(), piece.size());
            if (read < 0) {
                why = QCoreApplication::translate("RemoteFileStore", "File remoto \"%1\": %2")
                          .arg(remotePath, source.errorString());
                return true;
            }
            if (read == 0)
                return false;
            if (file.write(piece.constData(), read) != read)
                return true;
        }
    };
    QString why;
    if (StoreDownloadedCopy(localPath, copy, date, why))
        return storeFailed("FileDownload", why);
    return false;
}

}  // namespace KxRegSvr
