// The command-line reader over a catalogue built from the demo records and the shared records
// of periouni.mrc, logged on through the demo registry.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <memory>

#include "TestData.h"

namespace {

const QString kRegistry = QStringLiteral(QR_SOURCE_DIR "/demo/registry/registry.json");
const QString kDemoRecords = QStringLiteral(QR_SOURCE_DIR "/demo/records/demo.mrc");

struct Outcome {
    int code = -1;
    QByteArray out;
    QByteArray err;
};

Outcome run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    Outcome r;
    if (!process.waitForFinished(60000))
        return r;
    r.code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    r.out = process.readAllStandardOutput();
    r.err = process.readAllStandardError();
    return r;
}

class QrsearchTest : public ::testing::Test {
protected:
    // One catalogue for the suite: building it is the slow part.
    static void SetUpTestSuite() {
        if (!TestData::Has(QStringLiteral("unimarc/periouni.mrc")))
            return;
        dir_ = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(dir_->isValid());
        const Outcome built =
            run(QStringLiteral(QR_MKCATALOG_PATH),
                {QStringLiteral("--quiet"), QStringLiteral("--prefix"), QStringLiteral("DEMO"),
                 QStringLiteral("--table"), QStringLiteral("REC"),
                 dir_->filePath(QStringLiteral("demo/catalog")), kDemoRecords,
                 TestData::Path(QStringLiteral("unimarc/periouni.mrc"))});
        ASSERT_EQ(built.code, 0) << built.out.toStdString() << built.err.toStdString();
        QFile ini(dir_->filePath(QStringLiteral("QRSEARCH.INI")));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[QREGISTRY]\nFile=" + kRegistry.toUtf8() + "\nDataDir=" + dir_->path().toUtf8() +
                  "\n");
    }
    static void TearDownTestSuite() { dir_.reset(); }

    void SetUp() override {
        if (!dir_)
            GTEST_SKIP() << TestData::SkipText();
    }

    static Outcome search(QStringList arguments) {
        arguments =
            QStringList{QStringLiteral("--ini"), dir_->filePath(QStringLiteral("QRSEARCH.INI")),
                        QStringLiteral("--json")} +
            arguments + QStringList{QStringLiteral("/LOG=lettore"), QStringLiteral("/PWD=lettore")};
        return run(QStringLiteral(QR_QRSEARCH_PATH), arguments);
    }

    static QJsonObject json(const Outcome& r) { return QJsonDocument::fromJson(r.out).object(); }

    static std::unique_ptr<QTemporaryDir> dir_;
};

std::unique_ptr<QTemporaryDir> QrsearchTest::dir_;

// A reader types a title word as the record shows it, hyphen and elision included. Of the
// records of periouni.mrc, 1 holds "Etats-Unis" and 9 "l'Europe" in an indexed title subfield;
// each word is sought on its own, so records holding both words elsewhere count too.
TEST_F(QrsearchTest, FindsHyphenAndApostropheWordsListsKeysAndPrintsRecords) {
    const std::pair<const char*, int> cases[] = {
        {"TITOLO=Etats-Unis", 1},
        {"TITOLO=l'Europe", 9},
    };
    for (const auto& [row, least] : cases) {
        const Outcome r =
            search({QStringLiteral("--query"), QStringLiteral("SIMPLE"), QStringLiteral("--row"),
                    QString::fromUtf8(row), QStringLiteral("--records"), QStringLiteral("1")});
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        const QJsonObject out = json(r);
        EXPECT_GE(out.value(QStringLiteral("hits")).toInt(), least) << row;
        const QJsonArray records = out.value(QStringLiteral("records")).toArray();
        ASSERT_EQ(records.size(), 1) << row;
        EXPECT_TRUE(records.at(0)
                        .toObject()
                        .value(QStringLiteral("isbd"))
                        .toObject()
                        .contains(QStringLiteral("200")))
            << row;
    }

    // The same catalogue (building it is the slow part): every field of a record, and a key
    // list from a key.
    Outcome r =
        search({QStringLiteral("--query"), QStringLiteral("SIMPLE"), QStringLiteral("--row"),
                QStringLiteral("TITOLO=Etats-Unis"), QStringLiteral("--records"),
                QStringLiteral("1"), QStringLiteral("--fields")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QJsonArray records = json(r).value(QStringLiteral("records")).toArray();
    ASSERT_EQ(records.size(), 1);
    EXPECT_GT(records.at(0).toObject().value(QStringLiteral("fields")).toArray().size(), 10);

    r = search({QStringLiteral("--browse"), QStringLiteral("TITLES"), QStringLiteral("--from"),
                QStringLiteral("Etats"), QStringLiteral("--keys"), QStringLiteral("2")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QJsonArray keys = json(r).value(QStringLiteral("keys")).toArray();
    ASSERT_EQ(keys.size(), 2);
    EXPECT_EQ(keys.at(0).toObject().value(QStringLiteral("key")).toString(), "ETATS");
    EXPECT_GE(keys.at(0).toObject().value(QStringLiteral("occurrences")).toInt(), 1);
}

// Failures need no catalogue: a wrong password is refused with its reason and a non-zero status.
TEST(QrsearchFailureTest, AFailedLogonEndsWithTheReason) {
    QTemporaryDir dir;
    QFile ini(dir.filePath(QStringLiteral("QRSEARCH.INI")));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[QREGISTRY]\nFile=" + kRegistry.toUtf8() + "\nDataDir=" + dir.path().toUtf8() +
              "\n");
    ini.close();
    const Outcome r = run(
        QStringLiteral(QR_QRSEARCH_PATH),
        {QStringLiteral("--ini"), ini.fileName(), QStringLiteral("--query"),
         QStringLiteral("SIMPLE"), QStringLiteral("/LOG=lettore"), QStringLiteral("/PWD=wrong")});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.startsWith("qrsearch: logon failed")) << r.err.toStdString();
    EXPECT_FALSE(r.err.contains("wrong"));

    const Outcome usage = run(QStringLiteral(QR_QRSEARCH_PATH),
                              {QStringLiteral("--query"), QStringLiteral("SIMPLE")});
    EXPECT_EQ(usage.code, 1);
    EXPECT_TRUE(usage.err.contains("--ini is required"));
}

}  // namespace
