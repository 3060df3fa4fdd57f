#pragma once

#include <QString>
#include <QVariant>

namespace KxRtxOle {

// One error as the error stack keeps it: the fields the error recorder hands over, in order.
struct ErrorInfo {
    qint32 number = 0;
    QString source;
    QString description;
    QString helpFile;
    QString helpContext;
    qint32 dllError = 0;
    qint32 flags = 0;
    QVariant extra;
    qint32 line = 0;

    bool isSet() const { return number != 0 || !description.isEmpty(); }
};

}  // namespace KxRtxOle
