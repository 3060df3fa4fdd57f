#pragma once

#include <QString>
#include <QStringList>

class QUrl;

// Whether a page may script the program's public classes (qSrv, qClient, KxComboBox). The
// browser installs the script channel only where this says yes; web-client pages never get it.
// It is the whole of the object-safety question here: no host asks the objects themselves per
// interface, so the page's trust alone decides what it may script or feed.
namespace IObjectSafe {

// True when `page` is a local file that lies, after links are resolved, inside one of
// `trustedFolders`: the configuration's folders and the program's temp folder. Web, data and
// blank pages, missing files and files anywhere else are untrusted.
bool PageTrusted(const QUrl& page, const QStringList& trustedFolders);

}  // namespace IObjectSafe
