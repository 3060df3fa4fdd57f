#pragma once

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <vector>

#include "client/database/CatalogFile.h"
#include "client/database/CatalogWriter.h"
#include "platform/rtx/Err.h"
#include "platform/rtx/UtilityErrors.h"

// A 32-bit little-endian number as the catalogue files hold it.
inline QByteArray le32(qint32 v) {
    QByteArray b(4, '\0');
    qToLittleEndian<qint32>(v, b.data());
    return b;
}

// Overwrites the bytes of `file` at `offset`: a damaged catalogue file made by hand.
inline void patch(const QString& file, qint64 offset, const QByteArray& bytes) {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.seek(offset));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// A temporary folder for generated catalogue files, with the pending error cleared.
class CatalogFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        Err::Clear();
        KxRtxOle::Utility::ErrorClear();
    }
    void TearDown() override { CatalogFile::SetMapping(true); }

    QString path(const QString& name) const { return dir_.filePath(name); }

    // Key n of a generated index: "KEY" and n in 7 digits, occurring in n % 4 records.
    static QByteArray keyText(qint32 n) {
        return QByteArray("KEY") + QByteArray::number(n).rightJustified(7, '0');
    }
    static std::vector<qint32> keyRecords(qint32 n) {
        std::vector<qint32> records;
        for (qint32 j = 0; j < n % 4; ++j)
            records.push_back(n * 10 + j);
        return records;
    }
    static std::vector<CatalogWriter::IndexKey> generatedKeys(qint32 count) {
        std::vector<CatalogWriter::IndexKey> keys;
        keys.reserve(static_cast<size_t>(count));
        for (qint32 n = 1; n <= count; ++n)
            keys.push_back(CatalogWriter::IndexKey::WithRecords(keyText(n), keyRecords(n)));
        return keys;
    }

    QTemporaryDir dir_;
};
