#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QString>

// Compares bytes with a golden file of tests/loans/golden; QR_UPDATE_GOLDEN=1 writes the golden
// file instead.
inline void ExpectGolden(const QByteArray& actual, const QString& name) {
    QFile golden(QStringLiteral(QR_SOURCE_DIR "/tests/loans/golden/") + name);
    if (qEnvironmentVariableIntValue("QR_UPDATE_GOLDEN") == 1) {
        ASSERT_TRUE(golden.open(QIODevice::WriteOnly));
        golden.write(actual);
        return;
    }
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly)) << name.toStdString();
    EXPECT_EQ(actual.toStdString(), golden.readAll().toStdString()) << name.toStdString();
}
