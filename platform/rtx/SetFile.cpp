#include "platform/rtx/SetFile.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <new>

#include "platform/rtx/Bloom.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/rtx/UtilityFiles.h"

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

QString SetFileShown(const QString& path) {
    return QDir::toNativeSeparators(path);
}

bool SetFileRead(const QString& path, const QString& source, QByteArray& data) {
    const QString shown = SetFileShown(path);
    QFile file(Utility::PathConvert(path));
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

bool SetFileWrite(const QString& path, const QString& source,
                  std::initializer_list<const Bloom*> sets) {
    QSaveFile file(Utility::PathConvert(path));
    if (!file.open(QIODevice::WriteOnly)) {
        pushError(20000, source,
                  QStringLiteral("Cannot create the record-number set file %1: %2")
                      .arg(SetFileShown(path), file.errorString()));
        return true;
    }
    for (const Bloom* set : sets) {
        if (set->Write(file)) {
            Utility::ErrorArgs args;
            args.flags = 4;
            args.source = source;
            Utility::ErrorPush(args);
            return true;
        }
    }
    if (!file.commit()) {
        pushError(20000, source,
                  QStringLiteral("Cannot write the record-number set file %1: %2")
                      .arg(SetFileShown(path), file.errorString()));
        return true;
    }
    return false;
}

}  // namespace KxRtxOle
