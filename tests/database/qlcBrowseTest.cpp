/*
 * Tests qlcBrowse, which walks and marks the keys of an index list and reads them from its files.
 * Some tests work on the key sets in memory alone; the others write an index file and go through
 * OpenFiles, LoadHeader and the key reading calls up to CloseFiles or Terminate. SetUp registers
 * the database and connects browse_ to the session, but a test that reads keys must call
 * writeIndex before it opens the list. The calls under test return true on failure, hence the many
 * ASSERT_FALSE checks.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <limits>

#include "CatalogFixture.h"
#include "client/database/qlcBrowse.h"
#include "platform/rtx/SortTable.h"
#include "platform/session/BrowseDef.h"
#include "platform/session/IndexDef.h"
#include "platform/session/Registry.h"

using KxRtxOle::Utility::LastErrorNumber;
using KxRtxOle::Utility::LastErrorSource;

namespace {

// A session with one database "CAT" whose index "TIT" has the generated keys.
class qlcBrowseTest : public CatalogFixture {
protected:
    void SetUp() override {
        CatalogFixture::SetUp();
        database_ = std::make_shared<KxRegSvr::Database>();
        database_->Name = "CAT";
        database_->Version = 800;
        database_->Folder = path({}) + "/";
        database_->FilePrefix = "CAT";
        auto index = std::make_shared<KxRegSvr::IndexDef>();
        index->Name = "TIT";
        index->Code = "TIT";
        // ST2 is added before ST1 so that the configured order differs from the order by name,
        // which a later test relies on.
        for (const char* name : {"ST2", "ST1"}) {
            auto ref = std::make_shared<KxRegSvr::RefItem>();
            ref->Text = name;
            ASSERT_FALSE(index->Sort.Add(ref));
            auto table = std::make_shared<KxRtxOle::SortTable>();
            table->SetName(name);
            ASSERT_FALSE(database_->SortTables.Add(table, name));
        }
        index_ = index;
        ASSERT_FALSE(database_->Indexes.Add(index, "TIT"));
        ASSERT_FALSE(registry_.Databases().Add(database_, "CAT"));
        ASSERT_FALSE(registry_.SelectDatabase("CAT"));

        auto browse = std::make_shared<KxRegSvr::BrowseDef>();
        browse->IndexName = "TIT";
        browse_.BrowseRef = browse;
        browse_.IndexName = path("CAT_I.TIT");
        browse_.SetRegistry(&registry_);
    }

    void writeIndex(qint32 keys, qint16 flags = 0) {
        // The version must agree with the 800 set on the database in SetUp.
        ASSERT_FALSE(CatalogWriter::WriteIndex(path("CAT_I.TIT"), generatedKeys(keys), 800, flags));
    }

    KxRegSvr::Registry registry_;
    std::shared_ptr<KxRegSvr::Database> database_;
    std::shared_ptr<KxRegSvr::IndexDef> index_;
    qlcBrowse browse_;
};

TEST_F(qlcBrowseTest, NavigationOverTheKeySet) {
    ASSERT_FALSE(browse_.BloSet.Dimension(10));
    for (const qint32 n : {3, 7, 9})
        ASSERT_FALSE(browse_.BloSet.SetMember(n, true));
    // The search starts after the given number, so 0 finds the first member and the last member
    // gives 0. Going back, a start of 11 is accepted although the set ends at 10.
    EXPECT_EQ(browse_.NextItem(0), 3);
    EXPECT_EQ(browse_.NextItem(9), 0);
    EXPECT_EQ(browse_.PreviousItem(3), 0);
    EXPECT_EQ(browse_.PreviousItem(11), 9);
    const struct {
        // A skip stops at the last member it can reach instead of giving 0: from 3 by 5 ends at 9,
        // and from 3 by -1 stays at 3. A skip of 0 returns its start even when, like 5, it is no
        // member.
        qint32 from, items, result;
    } skips[] = {{3, 2, 9}, {3, 5, 9}, {9, -1, 7}, {5, 0, 5}, {9, 1, 9}, {3, -1, 3}};
    for (const auto& s : skips)
        EXPECT_EQ(browse_.SkipItem(s.from, s.items), s.result) << s.from << " by " << s.items;
    // The lowest qint32 has no positive counterpart in 32 bits, so an implementation that simply
    // negates the count would overflow; the skip must end at the first member, 3.
    EXPECT_EQ(browse_.SkipItem(9, std::numeric_limits<qint32>::min()), 3);
}

TEST_F(qlcBrowseTest, SelectionNavigationAndCheckedKeepTheCountInStep) {
    ASSERT_FALSE(browse_.BloSet.Dimension(10));
    ASSERT_FALSE(browse_.BloSelected.Dimension(10));
    browse_.SetChecked(2, true);
    browse_.SetChecked(5, true);
    // Marking a marked key again must not raise the count, just as clearing a cleared one below
    // must not lower it.
    browse_.SetChecked(5, true);
    EXPECT_EQ(browse_.SelectedItems, 2);
    EXPECT_EQ(browse_.PreviousSelectedItem(5), 2);
    EXPECT_EQ(browse_.NextSelectedItem(2), 5);
    EXPECT_TRUE(browse_.Checked(2));
    EXPECT_FALSE(browse_.Checked(3));
    EXPECT_FALSE(browse_.Checked(0));
    EXPECT_FALSE(browse_.Checked(11));
    // Numbers outside 1 to 10 are ignored when set and read as unmarked, so SelectedItems stays at
    // 2.
    browse_.SetChecked(0, true);
    browse_.SetChecked(11, true);
    EXPECT_EQ(browse_.SelectedItems, 2);
    browse_.SetChecked(2, false);
    browse_.SetChecked(2, false);
    EXPECT_EQ(browse_.SelectedItems, 1);
}

TEST_F(qlcBrowseTest, RectanglesStoreSixteenBitBounds) {
    browse_.SetCursRectLeft(-3);
    browse_.SetCheckRectBottom(32767);
    browse_.SetFoldRectTop(-32768);
    EXPECT_EQ(browse_.CursRectLeft(), -3);
    EXPECT_EQ(browse_.CheckRectBottom(), 32767);
    EXPECT_EQ(browse_.FoldRectTop(), -32768);
    EXPECT_EQ(browse_.FoldRectRight(), 0);
}

TEST_F(qlcBrowseTest, OpensReadsAndClosesThroughTheSession) {
    writeIndex(500, 0x200);
    QString name;
    // The name is empty on entry and comes back as that of the selected database.
    ASSERT_FALSE(browse_.OpenFiles(&name)) << LastErrorSource().toStdString();
    EXPECT_EQ(name, "CAT");
    EXPECT_EQ(browse_.IdxSortFlags, 0x200);
    EXPECT_GT(browse_.IdxHndl, 0);
    EXPECT_GT(browse_.LstHndl, 0);
    // Opening does not count the keys. The caller takes the number from LoadHeader and sizes both
    // sets with it, as below.
    EXPECT_EQ(browse_.Keys, 0);

    qint32 keys = 0;
    qint16 flags = 0;
    ASSERT_FALSE(browse_.LoadHeader(&keys, &flags));
    EXPECT_EQ(keys, 500);
    ASSERT_FALSE(browse_.BloSet.Fill(keys));
    ASSERT_FALSE(browse_.BloSelected.Dimension(keys));
    EXPECT_EQ(browse_.Size(), 500);
    // Nothing is marked yet, so the 500 is the room in the set and not the number of marked keys.
    EXPECT_EQ(browse_.SizeSelected(), 500);

    qint32 keyNo = 123;
    QByteArray text, block;
    qint32 occs = 0;
    ASSERT_FALSE(browse_.LoadKey(keyNo, text, occs));
    EXPECT_EQ(browse_.LastAccessed, 123);
    EXPECT_EQ(text, keyText(123));
    // LoadOccs is given no key number; it reads the records of the key that LoadKey has just read,
    // here 123.
    ASSERT_FALSE(browse_.LoadOccs(block, occs));
    EXPECT_EQ(block, CatalogWriter::IndexKey::WithRecords({}, keyRecords(123)).Block);
    EXPECT_GT(browse_.KeyAddress(123), 0);

    KxRtxOle::Bloom set(10000);
    ASSERT_FALSE(browse_.LoadRangeOccs(set, 1, 8));
    // The first eight keys have 1, 2, 3, 0, 1, 2, 3 and 0 records. The set counts 12, which also
    // shows that no record belongs to two of these keys.
    EXPECT_EQ(set.Count(), 1 + 2 + 3 + 0 + 1 + 2 + 3 + 0);

    browse_.CloseFiles();
    EXPECT_EQ(browse_.IdxHndl, 0);
    EXPECT_EQ(browse_.LstHndl, 0);
    keyNo = 7;
    EXPECT_TRUE(browse_.LoadKey(keyNo, text, occs));
    // LastAccessed is updated even though the read fails on the closed files.
    EXPECT_EQ(browse_.LastAccessed, 7);
}

TEST_F(qlcBrowseTest, RemoteFlagWithoutAServerReadsLocalFiles) {
    // The registry has no server here, so the flag alone must not send the reads away from the
    // local files.
    database_->Remote = true;
    writeIndex(5);
    ASSERT_FALSE(browse_.OpenFiles());
    qint32 keyNo = 5;
    QByteArray text;
    qint32 occs = 0;
    ASSERT_FALSE(browse_.LoadKey(keyNo, text, occs));
    EXPECT_EQ(text, keyText(5));
}

TEST_F(qlcBrowseTest, UnavailableDatabaseFailsWithMessage20033) {
    writeIndex(5);
    // The index file itself exists; only the folder of the database is missing. The error carries
    // the general number 20000, with the text of message 20033.
    database_->Folder = path("missing") + "/";
    EXPECT_TRUE(browse_.OpenFiles());
    EXPECT_EQ(LastErrorNumber(), 20000);
    EXPECT_EQ(KxRtxOle::Utility::LastErrorDescription(), registry_.MessageText(20033, "CAT"));
    EXPECT_EQ(LastErrorSource(), "qlcBrowse.OpenFiles on " + path("CAT_I.TIT"));
    EXPECT_EQ(browse_.IdxHndl, 0);
}

TEST_F(qlcBrowseTest, UnknownDatabaseFails) {
    QString name = "NOPE";
    EXPECT_TRUE(browse_.OpenFiles(&name));
    EXPECT_EQ(name, "NOPE");
    // Every catalogue procedure names an unknown database alike.
    EXPECT_EQ(LastErrorNumber(), 20016);
    EXPECT_EQ(KxRtxOle::Utility::LastErrorDescription(), registry_.MessageText(20016, "NOPE"));
}

TEST_F(qlcBrowseTest, SortTablesComeInTheConfiguredOrder) {
    writeIndex(5);
    ASSERT_FALSE(browse_.OpenFiles());
    // Results that are not wanted are passed as nullptr; only the sort tables are filled.
    ASSERT_FALSE(browse_.LoadHeader(nullptr, nullptr, nullptr, &browse_.SortTables));
    ASSERT_EQ(browse_.SortTables.Count(), 2);
    EXPECT_EQ((*browse_.SortTables.Item(1))->Name(), "ST2");
    EXPECT_EQ((*browse_.SortTables.Item(2))->Name(), "ST1");
}

TEST_F(qlcBrowseTest, SortTablesFromTheSessionLoaderWithFlag0x800) {
    writeIndex(5, 0x800 | 0x400);
    ASSERT_FALSE(browse_.OpenFiles());
    ASSERT_FALSE(browse_.LoadHeader(nullptr, nullptr, nullptr, &browse_.SortTables));
    EXPECT_EQ(browse_.SortTables.Count(), 2);
}

TEST_F(qlcBrowseTest, MissingSortTableFailsWith20016) {
    writeIndex(5);
    auto ref = std::make_shared<KxRegSvr::RefItem>();
    ref->Text = "NOSUCH";
    // index_ is the object the session holds, so the new name takes effect although the index is
    // already registered. OpenFiles still succeeds, because the names are looked up in LoadHeader.
    ASSERT_FALSE(index_->Sort.Add(ref));
    ASSERT_FALSE(browse_.OpenFiles());
    KxRegSvr::SortTables tables;
    EXPECT_TRUE(browse_.LoadHeader(nullptr, nullptr, nullptr, &tables));
    EXPECT_EQ(LastErrorNumber(), 20016);
    EXPECT_EQ(LastErrorSource(), "qlcBrowse.LoadHeader");
}

TEST_F(qlcBrowseTest, TerminateEmptiesTheListAndDeletesItsFiles) {
    // A list whose files are closed and whose names are empty ends silently.
    browse_.Terminate();

    writeIndex(20);
    ASSERT_FALSE(browse_.OpenFiles());
    ASSERT_FALSE(browse_.BloSet.Fill(20));
    ASSERT_FALSE(browse_.BloSelected.Dimension(20));
    browse_.SetChecked(4, true);
    browse_.Keys = 20;
    browse_.CurrKey = 4;
    // Reads an address so that the address cache is in use before Terminate, which must reset it.
    EXPECT_GT(browse_.KeyAddress(3), 0);
    for (const char* name : {"B.TMP", "S.TMP", "T.TMP"}) {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    browse_.BackupFile = path("B.TMP");
    browse_.SecFilterFile = path("S.TMP");
    browse_.TidFile = path("T.TMP");
    // The files lie in the list's temp folder, as BrowseOpen would have set it.
    browse_.SetTempFolder(QFileInfo(path("T.TMP")).absolutePath());
    browse_.Terminate();
    EXPECT_EQ(browse_.Keys, 0);
    EXPECT_EQ(browse_.SelectedItems, 0);
    EXPECT_EQ(browse_.CurrKey, 0);
    EXPECT_EQ(browse_.BloSet.Count(), 0);
    EXPECT_EQ(browse_.BloSelected.Count(), 0);
    EXPECT_EQ(browse_.IdxHndl, 0);
    EXPECT_TRUE(browse_.BackupFile.isEmpty());
    EXPECT_FALSE(QFile::exists(path("B.TMP")));
    EXPECT_FALSE(QFile::exists(path("S.TMP")));
    EXPECT_FALSE(QFile::exists(path("T.TMP")));
    EXPECT_EQ(browse_.Local().AddrCacheFirst(), 0);
    EXPECT_FALSE(browse_.BrowseRef);
    // The index name outlives Terminate, while the definition and the names of the temporary files
    // are dropped.
    EXPECT_EQ(browse_.IndexName, path("CAT_I.TIT"));
    // A second call meets closed files and empty names and must pass without effect.
    browse_.Terminate();
}

}  // namespace
