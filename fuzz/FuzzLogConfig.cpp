// Feeds arbitrary log folders to the log component: the bytes up to the first form feed are the
// folder's "Kxlog.cfg", the next part an existing log file of the base "QR", the rest a record's
// text. The log opens a log file of that folder (continued or new), never the
// configuration itself nor a file elsewhere; its age is read or not told; the record is written.
#include <QDir>
#include <QFileInfo>

#include "FuzzFolder.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/ui/LogWriter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!FuzzFolder::Dir().isValid())
        return 0;
    static const QString root = FuzzFolder::Dir().filePath(QStringLiteral("logs"));
    static const QString folder = root + QStringLiteral("/QR");
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QList<QByteArray> parts = input.split('\f');
    QDir(root).removeRecursively();
    const QString existing = folder + QStringLiteral("/QR_20240501-102030.log");
    if (!QDir().mkpath(folder) ||
        !FuzzFolder::Write(folder + QStringLiteral("/Kxlog.cfg"), parts[0].constData(),
                           parts[0].size()) ||
        !FuzzFolder::Write(existing, parts.value(1).constData(), parts.value(1).size()))
        return 0;

    LogWriter writer(root);
    writer.SetClock([] { return QDateTime(QDate(2024, 5, 2), QTime(8, 0)); });
    qint32 state = 0;
    const QString file =
        writer.OpenLogFile(QStringLiteral("QR"), QStringLiteral("QR"), state, 0, 0, QString(), 0);
    if (!file.isEmpty()) {
        const QFileInfo info(file);
        if (info.absolutePath() != folder ||
            info.fileName() == QLatin1String(LogWriter::kConfigFile))
            std::abort();
        QDateTime created;
        (void)writer.LogFileInfo(file, created);
        (void)writer.WriteLine(file, QStringLiteral("QROVE"),
                               QString::fromUtf8(parts.mid(2).join('\f')), 1, 1,
                               QStringLiteral("Errore"), 5, QStringLiteral("/PWD=secret"),
                               QStringLiteral("reader"), QStringLiteral("pc1"));
    }
    QDateTime created;
    (void)writer.LogFileInfo(existing, created);
    KxRtxOle::Utility::ErrorClear();
    return 0;
}
