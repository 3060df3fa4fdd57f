#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// Runs the catalogue builder (QR_MKCATALOG_PATH) into `folder` over `copies` copies of the
// demo's records, as a library's IT person rebuilds a catalogue; false, with the builder's
// complaint in `error`, when it fails.
inline bool RunDemoCatalogBuild(const QString& folder, int copies, QString& error) {
    QStringList arguments{QStringLiteral("--quiet"), QStringLiteral("--prefix"),
                          QStringLiteral("DEMO"),    QStringLiteral("--table"),
                          QStringLiteral("REC"),     folder};
    for (int i = 0; i < copies; ++i)
        arguments << QStringLiteral(QR_SOURCE_DIR "/demo/records/demo.mrc");
    QProcess builder;
    builder.start(QStringLiteral(QR_MKCATALOG_PATH), arguments);
    if (builder.waitForFinished(120000) && builder.exitStatus() == QProcess::NormalExit &&
        builder.exitCode() == 0)
        return true;
    error =
        QStringLiteral("the builder failed: ") + QString::fromUtf8(builder.readAllStandardError());
    return false;
}
