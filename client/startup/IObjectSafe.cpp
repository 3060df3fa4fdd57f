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

void SafetyOptionsGet(const QUrl& page, const QStringList& trustedFolders, qint32& supported,
                      qint32& enabled) {
    supported = 3;
    enabled = PageTrusted(page, trustedFolders) ? 3 : 0;
}

QString GuidText(const InterfaceId* iid) {
    if (iid == nullptr)
        return {};
    QString text = QStringLiteral("{%1-%2-%3-")
                       .arg(iid->Data1, 8, 16, QLatin1Char('0'))
                       .arg(iid->Data2, 4, 16, QLatin1Char('0'))
                       .arg(iid->Data3, 4, 16, QLatin1Char('0'));
    for (std::size_t i = 0; i < iid->Data4.size(); ++i) {
        if (i == 2)
            text += u'-';
        text += QStringLiteral("%1").arg(iid->Data4[i], 2, 16, QLatin1Char('0'));
    }
    text += u'}';
    return text.toUpper();
}

void SafetyOptionsGet(const InterfaceId* iid, const QUrl& page, const QStringList& trustedFolders,
                      qint32& supported, qint32& enabled) {
    supported = kSafeForScripting | kSafeForData;
    // A page from anywhere else gets nothing it could script or feed, whatever it asks about.
    if (!PageTrusted(page, trustedFolders)) {
        enabled = 0;
        return;
    }
    if (iid == nullptr)
        return;
    if (*iid == IID_IDispatch)
        enabled = kSafeForScripting;
    else if (*iid == IID_IPersistStorage || *iid == IID_IPersistStream ||
             *iid == IID_IPersistPropertyBag)
        enabled |= kSafeForData;
}

void SafetyOptionsSet(const InterfaceId*, qint32, qint32) {}

}  // namespace IObjectSafe
