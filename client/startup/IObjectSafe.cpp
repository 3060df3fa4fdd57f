#include "client/startup/IObjectSafe.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace IObjectSafe {

bool PageTrusted(const QUrl& page, const QStringList& trustedFolders) {
    if (!page.isValid() || !page.isLocalFile())
        return false;
    // Canonical paths: neither "..", nor a link out of the folder, nor a folder whose name only
    // begins like a trusted one ("CFG2" beside "CFG") gets through.
    const QString file = QFileInfo(page.toLocalFile()).canonicalFilePath();
    if (file.isEmpty())
        return false;
    for (const QString& configured : trustedFolders) {
        QString folder = configured;
        folder.replace(u'\\', u'/');
        if (folder.isEmpty())
            continue;
        const QFileInfo info(folder);
        if (!info.isDir())
            continue;
        QString root = info.canonicalFilePath();
        if (root.isEmpty())
            continue;
        if (!root.endsWith(u'/'))
            root += u'/';
        if (file.startsWith(root))
            return true;
    }
    return false;
}

}  // namespace IObjectSafe
