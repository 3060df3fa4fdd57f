#pragma once

#include <QString>
#include <QStringList>

class QUrl;

// Whether a page may script the program's public classes (qSrv, qClient, KxComboBox). The
// browser installs the script channel only where this says yes; web-client pages never get it.
namespace IObjectSafe {

// True when `page` is a local file that lies, after links are resolved, inside one of
// `trustedFolders`: the configuration's folders and the program's temp folder. Web, data and
// blank pages, missing files and files anywhere else are untrusted.
bool PageTrusted(const QUrl& page, const QStringList& trustedFolders);

// The object-safety answer for a page: `supported` is always 3 (1 safe for scripting, 2 safe
// for initialisation data); `enabled` is 3 on a trusted page and 0 on any other.
void SafetyOptionsGet(const QUrl& page, const QStringList& trustedFolders, qint32& supported,
                      qint32& enabled);

}  // namespace IObjectSafe
