#pragma once

#include <QDateTime>
#include <QString>
#include <functional>

class QIODevice;

namespace KxRegSvr {

// The remote configuration files (filters, templates, set files) that a remote registry serves.
// Remote paths use "/" or "\" and are relative to the store; none may leave it.
class RemoteFileStore {
public:
    virtual ~RemoteFileStore() = default;

    // The file's date; true on failure (pending error set).
    [[nodiscard]] virtual bool FileDate(const QString& remotePath, QDateTime& date) = 0;
    // Copies the file to `localPath` (a file path) and gives the copy the date FileDate reports.
    [[nodiscard]] virtual bool FileDownload(const QString& remotePath,
                                            const QString& localPath) = 0;
};

// The size of the pieces a downloaded or copied file is written in.
inline constexpr qint64 kCopyPiece = 64 * 1024;

// Writes a downloaded copy to `localPath` (its folder created) and gives it `date`, so the filter
// cache can tell it is current. True on failure, with the reason in `why`.
[[nodiscard]] bool StoreDownloadedCopy(const QString& localPath, const QByteArray& bytes,
                                       const QDateTime& date, QString& why);
// The same for a copy that comes in pieces: `fill` writes them to the new file as they come, and
// is true on failure, with its reason in its `why` (none: the file could not be written). A failed
// fill leaves nothing of the new copy behind, and the old copy as it was.
[[nodiscard]] bool StoreDownloadedCopy(
    const QString& localPath, const std::function<bool(QIODevice& file, QString& why)>& fill,
    const QDateTime& date, QString& why);

// A file store backed by a local folder.
class FolderFileStore final : public RemoteFileStore {
public:
    explicit FolderFileStore(QString root);

    [[nodiscard]] bool FileDate(const QString& remotePath, QDateTime& date) override;
    [[nodiscard]] bool FileDownload(const QString& remotePath, const QString& localPath) override;

    // The local path of a remote path; "" when it would leave the root.
    QString LocalPath(const QString& remotePath) const;

private:
    QString root_;
};

}  // namespace KxRegSvr
