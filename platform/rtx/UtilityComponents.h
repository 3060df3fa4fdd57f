#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <memory>

// The component lists of an installation: which files make up the workstation's software, with
// what each should be, beside what is found on disk. The format is in docs/formats.md.
namespace KxRtxOle {

struct ComponentInfo {
    QString Name;        // listed: the component's name; installed: where it was found
    QString Version;     // listed: as the list gives it; installed: "" (files carry none here)
    QDateTime FileDate;  // invalid: none
    qint64 FileSize = 0;
    qint32 RegKind = 0;  // 1 library, 2 program, 3 type library, 0 none
    QString RegName;
    QString Clsid;
    qint32 Attributes = 0;  // installed: the file's permission bits
    bool Updated = false;   // installed: present and not older than the listed date
    bool Highlight = false;
    // The installed counterpart of a listed component; never null in what ReadComponentList
    // gives.
    std::shared_ptr<ComponentInfo> Installed;
};

namespace Utility {

// Reads the component-list file `file` and appends its components to `items`, each with its
// installed counterpart looked up on disk. True on failure (the file cannot be read, or a line
// is malformed), with the pending error set; `items` then keeps what was read before the line.
[[nodiscard]] bool ReadComponentList(const QString& file, QList<ComponentInfo>& items);

}  // namespace Utility
}  // namespace KxRtxOle
