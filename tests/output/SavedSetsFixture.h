#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QTemporaryDir>
#include <QVariant>
#include <vector>

#include "platform/rtx/Bloom.h"

namespace SavedSetsFixture {

// The saved-sets table as docs/formats.md writes it down, kept here by hand so that a change
// of the program's reading shows up as a failing test.
inline const char* const kSchema[] = {
    "CREATE TABLE FILTERS (FLT_ID INTEGER NOT NULL, FLT_NAME VARCHAR(255), "
    "FLT_DESC VARCHAR(80), FLT_DATE TEXT, FLT_SIZE INTEGER, "
    "FLT_DB VARCHAR(64), FLT_TABLE VARCHAR(64), FLT_BITS INTEGER, FLT_FILTER BLOB)",
    "CREATE UNIQUE INDEX FLT_ID ON FILTERS (FLT_ID)",
};

// A set of size 1000 holding 2 and 700, in its list layout, as a set file holds it.
inline QByteArray ListSetBytes() {
    return QByteArray::fromHex(
        "51524e53 01 01 0000 e8030000 02000000 08000000 39a95759 02000000 bc020000");
}
// A set of size 10 holding 1 and 3 in its bitmap layout, as the text form stores it.
inline const char kBitmapSetText[] = "UVJOUwEAAAAKAAAAAgAAAAgAAACsL6yxBQAAAAAAAAA=";

// Raw SQL on a database file, beside the program's own connection.
class RawDb final {
public:
    explicit RawDb(const QString& path, bool create = false) {
        static int next = 0;
        name_ = QStringLiteral("raw%1").arg(++next);
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name_);
        db.setDatabaseName(path);
        EXPECT_TRUE(db.open()) << db.lastError().text().toStdString();
        if (create) {
            for (const char* statement : kSchema)
                Exec(QString::fromLatin1(statement));
        }
    }
    ~RawDb() {
        QSqlDatabase::database(name_, false).close();
        QSqlDatabase::removeDatabase(name_);
    }
    void Exec(const QString& sql, const QVariantList& values = {}) {
        QSqlQuery q(QSqlDatabase::database(name_, false));
        ASSERT_TRUE(q.prepare(sql)) << q.lastError().text().toStdString();
        for (const QVariant& v : values)
            q.addBindValue(v);
        ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
    }
    // The rows of a query, each a list of its columns.
    std::vector<QVariantList> Rows(const QString& sql) {
        std::vector<QVariantList> rows;
        QSqlQuery q(QSqlDatabase::database(name_, false));
        EXPECT_TRUE(q.exec(sql)) << q.lastError().text().toStdString();
        while (q.next()) {
            QVariantList row;
            for (int i = 0; i < q.record().count(); ++i)
                row.append(q.value(i));
            rows.push_back(row);
        }
        return rows;
    }
    // A row as a hand would write it.
    void AddRow(qint32 id, const QString& name, const QString& desc, const QString& date,
                qint32 size, const QString& db, const QString& table, const QByteArray& text) {
        Exec(QStringLiteral("INSERT INTO FILTERS (FLT_ID, FLT_NAME, FLT_DESC, FLT_DATE, FLT_SIZE, "
                            "FLT_DB, FLT_TABLE, FLT_BITS, FLT_FILTER) VALUES (?,?,?,?,?,?,?,?,?)"),
             {id, name, desc, date, size, db, table, 0, text});
    }

private:
    QString name_;
};

// The text form of a set built from its members.
inline QByteArray TextOf(qint32 size, std::initializer_list<qint32> members) {
    KxRtxOle::Bloom set(size);
    for (const qint32 n : members)
        EXPECT_FALSE(set.SetMember(n, true));
    return set.Serialize().toBase64();
}

inline std::vector<qint32> Members(const KxRtxOle::Bloom& set) {
    std::vector<qint32> out;
    for (qint32 n = set.NextMember(0); n > 0; n = set.NextMember(n))
        out.push_back(n);
    return out;
}

}  // namespace SavedSetsFixture
