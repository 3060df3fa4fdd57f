// The saved-sets store over hand-written tables and rows: listing by database and index, the
// name check, new rows, changed descriptions, reading and deleting by id, and its failures.
#include <gtest/gtest.h>

#include <QFile>

#include "client/output/FiltersDb.h"
#include "output/SavedSetsFixture.h"
#include "platform/rtx/UtilityErrors.h"

using namespace SavedSetsFixture;

namespace {

// Two handles share one database file in a temporary folder made anew for each test: raw plants
// and reads rows with plain SQL, while db is the store being tested. The store's calls return true
// on failure, so ASSERT_FALSE marks a call that must succeed.
class FiltersDbTest : public ::testing::Test {
protected:
    // The folder has to exist before the raw handle can make its file there. The last error is
    // cleared at the end, so that a test reading it sees only what its own calls left.
    void SetUp() override {
        ASSERT_TRUE(QDir().mkpath(dir.path() + QStringLiteral("/FILTERS")));
        path = FiltersDb::PathIn(dir.path());
        raw = std::make_unique<RawDb>(path, true);
        KxRtxOle::Utility::ErrorClear();
    }
    // Both handles let go of the file before the dir member is destroyed and removes the folder,
    // since an open file can block its removal on some platforms.
    void TearDown() override {
        db.Close();
        raw.reset();
    }
    // Kept out of SetUp so that a test can first plant rows or a trigger, or open another path. A
    // failed ASSERT leaves only this helper, not the test that called it.
    void Open() { ASSERT_FALSE(db.Open(path, QStringLiteral("Test.Open"))); }

    QTemporaryDir dir;
    QString path;
    std::unique_ptr<RawDb> raw;
    FiltersDb db;
    // The caller's name handed to each store call; the failure tests expect it back from
    // LastErrorSource.
    const QString source = QStringLiteral("SetopsFrm.Test");
};

TEST_F(FiltersDbTest, LivesInTheFiltersFolderOfTheBaseFolder) {
    EXPECT_EQ(FiltersDb::PathIn(QStringLiteral("/base")),
              QStringLiteral("/base/FILTERS/Filters.qfa"));
    // A base folder that already ends in a slash must not give a doubled one.
    EXPECT_EQ(FiltersDb::PathIn(QStringLiteral("/base/")),
              QStringLiteral("/base/FILTERS/Filters.qfa"));
}

TEST_F(FiltersDbTest, AMissingFileIsNeitherOpenedNorMade) {
    const QString missing = dir.path() + QStringLiteral("/Other/Filters.qfa");
    EXPECT_TRUE(db.Open(missing, QStringLiteral("SetopsFrm.ShowSetOps")));
    EXPECT_FALSE(db.IsOpen());
    // SQLite by default creates a file it is asked to open, so the refusal alone is not enough:
    // nothing may have appeared on disk.
    EXPECT_FALSE(QFile::exists(missing));
    EXPECT_EQ(KxRtxOle::Utility::LastErrorSource(), QStringLiteral("SetopsFrm.ShowSetOps"));
    EXPECT_TRUE(KxRtxOle::Utility::LastErrorDescription().contains(u"non esiste"));
    // A folder of that name is no database either.
    EXPECT_TRUE(db.Open(dir.path() + QStringLiteral("/FILTERS"), source));
}

// Three rows share the name "Uno" and differ in database or index, so a filter missing either
// condition would let row 4 or row 5 through. Rows 3 and 9 are left, and are expected in that
// order.
TEST_F(FiltersDbTest, ListsOnlyTheRowsOfTheDatabaseAndIndex) {
    raw->AddRow(3, QStringLiteral("Uno"), QStringLiteral("primo"),
                QStringLiteral("2024-05-06 07:08:09"), 2, QStringLiteral("DEMO"),
                QStringLiteral("TITLES"), kBitmapSetText);
    raw->AddRow(4, QStringLiteral("Uno"), {}, QStringLiteral("2024-05-06 07:08:09"), 2,
                QStringLiteral("DEMO"), QStringLiteral("AUTHORS"), kBitmapSetText);
    raw->AddRow(5, QStringLiteral("Uno"), {}, QStringLiteral("2024-05-06 07:08:09"), 2,
                QStringLiteral("OTHER"), QStringLiteral("TITLES"), kBitmapSetText);
    // A row whose optional fields were left empty reads as 0 and "".
    raw->Exec(
        QStringLiteral("INSERT INTO FILTERS (FLT_ID, FLT_NAME, FLT_DB, FLT_TABLE) "
                       "VALUES (9, 'Vuoto', 'DEMO', 'TITLES')"));
    Open();
    QList<FiltersDb::Row> rows;
    ASSERT_FALSE(db.List(QStringLiteral("DEMO"), QStringLiteral("TITLES"), rows, source));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].Id, 3);
    EXPECT_EQ(rows[0].Name, QStringLiteral("Uno"));
    EXPECT_EQ(rows[0].Desc, QStringLiteral("primo"));
    // The date is stored as text and must come back as a QDateTime of the same second.
    EXPECT_EQ(rows[0].Date, QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)));
    EXPECT_EQ(rows[0].Size, 2);
    EXPECT_EQ(rows[1].Id, 9);
    EXPECT_EQ(rows[1].Desc, QString());
    EXPECT_EQ(rows[1].Size, 0);
    // rows still holds the two entries of the first call, so an empty list here also shows that
    // List drops what the caller passed in.
    ASSERT_FALSE(db.List(QStringLiteral("DEMO"), QStringLiteral("SUBJECTS"), rows, source));
    EXPECT_TRUE(rows.isEmpty());
}

TEST_F(FiltersDbTest, NameCheckIsExactAndTakesNoTextAsSql) {
    raw->AddRow(1, QStringLiteral("Storia"), {}, QStringLiteral("2024-01-01 00:00:00"), 2,
                QStringLiteral("DEMO"), QStringLiteral("TITLES"), kBitmapSetText);
    Open();
    struct Case {
        const char* index;
        const char* name;
        bool taken;
    };
    // One row is planted, "Storia" under TITLES. The same name is free under another index, and a
    // trailing blank makes it a different name. The last name, if pasted into the SQL between
    // quotes, would add a condition that is true for every row and come back as taken.
    const Case cases[] = {
        {"TITLES", "Storia", true},
        {"AUTHORS", "Storia", false},
        {"TITLES", "Storia ", false},
        {"TITLES", "x' OR '1'='1", false},
    };
    for (const Case& c : cases) {
        // Starts as the opposite of the expected answer, so a call that never writes it fails the
        // check.
        bool taken = !c.taken;
        ASSERT_FALSE(db.NameTaken(QStringLiteral("DEMO"), QString::fromUtf8(c.index),
                                  QString::fromUtf8(c.name), taken, source));
        EXPECT_EQ(taken, c.taken) << c.index << " " << c.name;
    }
}

TEST_F(FiltersDbTest, ANewRowHoldsTheSetAndItsFacts) {
    // The planted id 41 makes the expected id 42: a new row is numbered one above the highest.
    raw->AddRow(41, QStringLiteral("Prima"), {}, QStringLiteral("2024-01-01 00:00:00"), 2,
                QStringLiteral("DEMO"), QStringLiteral("TITLES"), kBitmapSetText);
    Open();
    // Size and member count differ on purpose: with members 2 and 700 in a set of 1000, FLT_SIZE
    // must be 2 and FLT_BITS 1000, so swapped columns would show.
    KxRtxOle::Bloom set(1000);
    ASSERT_FALSE(set.SetMember(2, true));
    ASSERT_FALSE(set.SetMember(700, true));
    qint32 id = 0;
    // The 789 milliseconds must not reach the table: the stored text ends at the second, 04:05:06.
    const QDateTime now(QDate(2025, 2, 3), QTime(4, 5, 6, 789));
    // The name would close its quote and drop the table if it were pasted into the statement; it
    // has to be stored character for character.
    ASSERT_FALSE(db.Insert(QStringLiteral("DEMO"), QStringLiteral("TITLES"),
                           QStringLiteral("x'); DROP TABLE FILTERS; --"), QStringLiteral("d"), set,
                           now, id, source));
    EXPECT_EQ(id, 42);
    const auto rows = raw->Rows(
        QStringLiteral("SELECT FLT_ID, FLT_NAME, FLT_DESC, FLT_DATE, FLT_SIZE, FLT_DB, FLT_TABLE, "
                       "FLT_BITS, FLT_FILTER FROM FILTERS WHERE FLT_ID = 42"));
    ASSERT_EQ(rows.size(), 1u);
    const QVariantList& r = rows[0];
    EXPECT_EQ(r[1].toString(), QStringLiteral("x'); DROP TABLE FILTERS; --"));
    EXPECT_EQ(r[2].toString(), QStringLiteral("d"));
    EXPECT_EQ(r[3].toString(), QStringLiteral("2025-02-03 04:05:06"));
    EXPECT_EQ(r[4].toInt(), 2);
    EXPECT_EQ(r[5].toString(), QStringLiteral("DEMO"));
    EXPECT_EQ(r[6].toString(), QStringLiteral("TITLES"));
    EXPECT_EQ(r[7].toInt(), 1000);
    // The text form of the set: its serialised bytes in base64.
    EXPECT_EQ(QByteArray::fromBase64(r[8].toByteArray()), ListSetBytes());
}

TEST_F(FiltersDbTest, ReadsAHandWrittenSetWhateverTheSizeBefore) {
    raw->AddRow(7, QStringLiteral("Due"), {}, QStringLiteral("2024-01-01 00:00:00"), 2,
                QStringLiteral("DEMO"), QStringLiteral("TITLES"), kBitmapSetText);
    raw->AddRow(8, QStringLiteral("Rotto"), {}, QStringLiteral("2024-01-01 00:00:00"), 2,
                QStringLiteral("DEMO"), QStringLiteral("TITLES"), "bm90IGEgc2V0");
    Open();
    // The target starts larger than the stored set and has member 400, which does not fit in 10.
    // Both the size and the members must be replaced, not merged.
    KxRtxOle::Bloom set(500);
    ASSERT_FALSE(set.SetMember(400, true));
    ASSERT_FALSE(db.ReadSet(7, set, source));
    EXPECT_EQ(set.Size(), 10);
    EXPECT_EQ(Members(set), (std::vector<qint32>{1, 3}));

    // No row has id 6, and the message names the id that was asked for.
    EXPECT_TRUE(db.ReadSet(6, set, source));
    EXPECT_EQ(KxRtxOle::Utility::LastErrorDescription(),
              QStringLiteral("Impossibile accedere all'inseme #6"));
    EXPECT_EQ(KxRtxOle::Utility::LastErrorNumber(), 20000);
    // Row 8 exists but its text gives no set. The failed read must leave the target as it was,
    // still with members 1 and 3 from row 7.
    EXPECT_TRUE(db.ReadSet(8, set, source));
    EXPECT_EQ(Members(set), (std::vector<qint32>{1, 3}));
}

TEST_F(FiltersDbTest, AChangeTouchesNameDescriptionAndDateOnly) {
    raw->AddRow(7, QStringLiteral("Due"), QStringLiteral("vecchia"),
                QStringLiteral("2020-01-01 00:00:00"), 2, QStringLiteral("DEMO"),
                QStringLiteral("TITLES"), kBitmapSetText);
    Open();
    const QDateTime now(QDate(2025, 1, 1), QTime(12, 0, 0));
    // The size and the set text are read back below against their planted values, since an update
    // must not rewrite them.
    ASSERT_FALSE(db.Update(7, QStringLiteral("Due"), QStringLiteral("nuova"), now, source));
    const auto rows = raw->Rows(
        QStringLiteral("SELECT FLT_NAME, FLT_DESC, FLT_DATE, FLT_SIZE, FLT_FILTER FROM FILTERS"));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][1].toString(), QStringLiteral("nuova"));
    EXPECT_EQ(rows[0][2].toString(), QStringLiteral("2025-01-01 12:00:00"));
    EXPECT_EQ(rows[0][3].toInt(), 2);
    EXPECT_EQ(rows[0][4].toByteArray(), QByteArray(kBitmapSetText));

    // An UPDATE that matches no row is no error in SQL, so the store has to notice the missing id
    // 8 and report it itself.
    EXPECT_TRUE(db.Update(8, QStringLiteral("X"), {}, now, source));
    EXPECT_EQ(KxRtxOle::Utility::LastErrorDescription(),
              QStringLiteral("L'insieme salvato non esiste."));
    EXPECT_EQ(KxRtxOle::Utility::LastErrorSource(), source);
}

TEST_F(FiltersDbTest, AFailedSaveLeavesTheTableAsItWas) {
    // A table that refuses one name stands for any failure inside the transaction.
    raw->Exec(
        QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON FILTERS "
                       "WHEN NEW.FLT_NAME = 'no' BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    Open();
    KxRtxOle::Bloom set(10);
    ASSERT_FALSE(set.SetMember(1, true));
    qint32 id = 0;
    EXPECT_TRUE(db.Insert(QStringLiteral("DEMO"), QStringLiteral("TITLES"), QStringLiteral("no"),
                          {}, set, QDateTime::currentDateTime(), id, source));
    // The id is left alone when the insert fails, so the caller's 0 is still there.
    EXPECT_EQ(id, 0);
    EXPECT_TRUE(KxRtxOle::Utility::LastErrorDescription().contains(u"refused"));
    EXPECT_TRUE(raw->Rows(QStringLiteral("SELECT * FROM FILTERS")).empty());
    // The transaction did not stay open: the next save goes through and is seen by others.
    ASSERT_FALSE(db.Insert(QStringLiteral("DEMO"), QStringLiteral("TITLES"), QStringLiteral("si"),
                           {}, set, QDateTime::currentDateTime(), id, source));
    // The table is still empty, so numbering starts at 1; the refused insert used up no id.
    EXPECT_EQ(id, 1);
    // raw is a connection of its own and sees only committed rows, so finding the row proves the
    // commit.
    EXPECT_EQ(raw->Rows(QStringLiteral("SELECT * FROM FILTERS")).size(), 1u);
}

TEST_F(FiltersDbTest, DeletesByIdAndReportsAVanishedRow) {
    raw->AddRow(1, QStringLiteral("A"), {}, QStringLiteral("2024-01-01 00:00:00"), 2,
                QStringLiteral("DEMO"), QStringLiteral("TITLES"), kBitmapSetText);
    raw->AddRow(2, QStringLiteral("B"), {}, QStringLiteral("2024-01-01 00:00:00"), 2,
                QStringLiteral("DEMO"), QStringLiteral("TITLES"), kBitmapSetText);
    Open();
    ASSERT_FALSE(db.Delete(1, source));
    // The row went with the first call. Deleting it again matches nothing, which counts as a
    // failure instead of passing silently.
    EXPECT_TRUE(db.Delete(1, source));
    EXPECT_EQ(KxRtxOle::Utility::LastErrorDescription(),
              QStringLiteral("Impossibile accedere all'inseme #1"));
    // Only row 1 may go; row 2 of the same database and index stays.
    const auto rows = raw->Rows(QStringLiteral("SELECT FLT_ID FROM FILTERS"));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0].toInt(), 2);
}

TEST_F(FiltersDbTest, AFileWithoutTheTableFailsToList) {
    const QString other = dir.path() + QStringLiteral("/empty.qfa");
    { RawDb empty(other); }
    // Opening succeeds because the file is there; the missing table comes to light only when List
    // runs its query.
    ASSERT_FALSE(db.Open(other, source));
    QList<FiltersDb::Row> rows;
    EXPECT_TRUE(db.List(QStringLiteral("DEMO"), QStringLiteral("TITLES"), rows, source));
    EXPECT_EQ(KxRtxOle::Utility::LastErrorSource(), source);
}

}  // namespace
