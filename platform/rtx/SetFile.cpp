#include "platform/rtx/SetFileRead.h"

#include <QDir>
#include <QFile>
#include <new>

#include "platform/rtx/UtilityErrors.h"

namespace KxRtxOle {
namespace {

void pushError(qint32 number, const QString& source, const QString& text) {
    Utility::ErrorArgs args;
    args.number = number;
    args.source = source;
    args.description = text;
    Utility::ErrorPush(args);
}

}  // namespace

bool SetFileRead(const QString& path, const QString& source, QByteArray& data) {
    // Values from configurations may use Windows separators.
    QString local = path;
    local.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString shown = QDir::toNativeSeparators(path);
    QFile file(local);
    if (!file.open(QIODevice::ReadOnly)) {
        pushError(20000, source,
                  QStringLiteral("Cannot open the record-number set file %1: %2")
                      .arg(shown, file.errorString()));
        return true;
    }
    try {
        data = file.readAll();
    } catch (const std::bad_alloc&) {
        pushError(
            7, source,
            QStringLiteral("Out of memory reading the record-number set file %1.").arg(shown));
        return true;
    }
    if (file.error() != QFileDevice::NoError) {
        pushError(20000, source,
                  QStringLiteral("Cannot read the record-number set file %1: %2")
                      .arg(shown, file.errorString()));
        return true;
    }
    return false;
}

}  // namespace KxRtxOle
