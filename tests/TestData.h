#pragma once

#include <QDir>
#include <QFileInfo>
#include <QString>
#include <string>

// The shared real records that some tests and benchmarks read: the folder $QR_DATA_DIR names,
// else the one the build was configured with (../shared/data beside the checkout). A test that
// finds no data skips with SkipText(), one text for every such test, so that the test script can
// count them under one reason.
namespace TestData {

inline QString Folder() {
    const QString set = qEnvironmentVariable("QR_DATA_DIR");
    return QDir::cleanPath(set.isEmpty() ? QStringLiteral(QR_DATA_DIR) : set);
}

// A file or folder of the data, by its path inside the data folder ("unimarc/periouni.mrc").
inline QString Path(const QString& relative) {
    return Folder() + QLatin1Char('/') + relative;
}

inline bool Has(const QString& relative) {
    return QFileInfo::exists(Path(relative));
}

inline std::string SkipText() {
    return QStringLiteral("test data not found in %1 (set QR_DATA_DIR)")
        .arg(Folder())
        .toStdString();
}

}  // namespace TestData
