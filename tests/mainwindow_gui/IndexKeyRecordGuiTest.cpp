#include <gtest/gtest.h>

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <memory>

#include "client/app/MainWindowParts.h"
#include "client/browselist/cBrowseKey.h"
#include "client/database/qlcBrowse.h"
#include "client/database/qlcModuleBrowse.h"
#include "client/database/qlcRecord.h"
#include "client/mainwindow/ActionOpeners.h"
#include "client/navigation/qcliStack.h"
#include "client/navigation/qlcModuleStack.h"
#include "mainwindow_gui/PaneDriver.h"
#include "platform/rtx/Bloom.h"
#include "platform/rtx/IniStore.h"

namespace {

// The title proper of the record shown, as stored.
QByteArray TitleOf(const qlcRecord& record) {
    for (qint32 i = 1; i <= record.FieldsCount(); ++i) {
        if (record.FieldTag(i) == 108)
            return record.FieldValue(i);
    }
    return {};
}

// A demo session in a main window on the screen, with a temp folder of its own.
class IndexKeyRecordGuiTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!QFile::exists(kCatalog + QStringLiteral("/DEMOREC.DBR")))
            GTEST_SKIP() << "no demo catalogue";
        ASSERT_NO_FATAL_FAILURE(DemoReaderGlobals(registry_, globals_, closes_));
        (*registry_.Databases().Item(QStringLiteral("DEMO")))->Folder = kCatalog + u'/';
        settings_.SetTempDir(temp_.path());
        globals_.Settings = &settings_;
        view_ = std::make_unique<MainFrmView>(globals_, MainWindowParts::Maker());
        view_->resize(900, 650);
        view_->show();
        QSignalSpy loaded(&view_->Pane(), &WebEnginePane::PageLoaded);
        ASSERT_EQ(view_->StartSession(), 0);
        ASSERT_TRUE(loaded.wait(20000));
    }

    MainFrm& Frm() { return view_->Logic(); }
    qcliStack& Top() { return *qlcModule::StackTop(Frm().Stack()); }
    qlcBrowse& List() { return Top().Browse(); }
    qint32 CurrentKey() { return (*List().KeyList.Item(List().CurrRow))->KeyNo; }
    // The records of key `keyNo` of the list.
    KxRtxOle::Bloom Occurrences(qint32 keyNo) {
        KxRtxOle::Bloom tids;
        QString none;
        EXPECT_EQ(qlcModule::BrowseTidsLoad(Frm().CatalogContext(), List(), keyNo, keyNo, 0, none,
                                            {}, &tids),
                  0);
        return tids;
    }
    // Opens the list of titles at the key `word`, as the link "DVQ:BROWSE=TITLES#S=word" does.
    void OpenTitlesAt(const QString& word) {
        ActionRecord rec;
        rec.Action = ActionNo::Browse;
        rec.ActionArg = QStringLiteral("TITLES#S=") + word;
        bool stop = false;
        ASSERT_FALSE(Frm().Configure(rec, false, 0, stop))
            << KxRtxOle::Utility::LastErrorText().toStdString();
        ASSERT_EQ(List().Name, u"TITLES");
        QString text;
        qint32 occs = 0;
        qint32 keyNo = CurrentKey();
        ASSERT_EQ(qlcModule::BrowseKeyLoad(Frm().CatalogContext(), List(), keyNo, qlcModule::KeyRaw,
                                           text, occs),
                  0);
        ASSERT_EQ(text, word);
    }
    // The record view is on top and shows record `recordNo`, whose title holds `word`.
    void ExpectRecord(qint32 recordNo, const QString& word) {
        ASSERT_EQ(Top().Action, ActionNo::Record)
            << KxRtxOle::Utility::LastErrorText().toStdString();
        const qlcRecord& record = Top().Record();
        EXPECT_EQ(record.RecordNum, recordNo);
        EXPECT_TRUE(QString::fromLatin1(TitleOf(record)).contains(word, Qt::CaseInsensitive))
            << TitleOf(record).toStdString();
        EXPECT_TRUE(
            WaitFor([&] { return view_->Pane().url().toLocalFile() == record.RecordFile; }));
    }

    const QString kCatalog = QStringLiteral(QR_DEMO_CATALOG_DIR);
    KxRegSvr::Registry registry_;
    qlcGlobals globals_;
    QList<qint32> closes_;
    QTemporaryDir temp_;
    KxRtxOle::IniStore settings_;
    std::unique_ptr<MainFrmView> view_;
};

// A title word far down the list, past the last record number, held by one record: OPEN shows
// that record at once (its one-key list of records is passed over), and Back returns to the
// titles.
TEST_F(IndexKeyRecordGuiTest, ATitleOfOneRecordOpensThatRecord) {
    ASSERT_NO_FATAL_FAILURE(OpenTitlesAt(QStringLiteral("ORFICI")));
    const qint32 keyNo = CurrentKey();
    const KxRtxOle::Bloom records = Occurrences(keyNo);
    ASSERT_EQ(records.Count(), 1);
    const qint32 recordNo = records.NextMember(0);
    ASSERT_NE(recordNo, keyNo);
    const qint32 level = qlcModule::StackLevel(Frm().Stack());
    ASSERT_EQ(Frm().ExecuteCmd(QStringLiteral("OPEN"), {}, false), 0)
        << KxRtxOle::Utility::LastErrorText().toStdString();
    ASSERT_NO_FATAL_FAILURE(ExpectRecord(recordNo, QStringLiteral("orfici")));
    EXPECT_EQ(Top().Record().Records, 1);

    ASSERT_FALSE(Frm().Openers().Back(1));
    ASSERT_TRUE(WaitFor([&] { return Top().Action != ActionNo::Record; }));
    EXPECT_EQ(qlcModule::StackLevel(Frm().Stack()), level);
    EXPECT_EQ(List().Name, u"TITLES");
}

// A title word held by several records opens the list of them, one key per record, and each key
// there opens its own record; the query's hits are the same list.
TEST_F(IndexKeyRecordGuiTest, ATitleOfSeveralRecordsListsThemAndEachOpensItsOwn) {
    ASSERT_NO_FATAL_FAILURE(OpenTitlesAt(QStringLiteral("CANTI")));
    const KxRtxOle::Bloom records = Occurrences(CurrentKey());
    ASSERT_GE(records.Count(), 3);
    ASSERT_EQ(Frm().ExecuteCmd(QStringLiteral("OPEN"), {}, false), 0)
        << KxRtxOle::Utility::LastErrorText().toStdString();
    ASSERT_EQ(Top().Action, ActionNo::BrowseInternal);
    EXPECT_EQ(List().Name, u"RECORDLIST");
    EXPECT_EQ(List().Keys, records.Count());
    ASSERT_TRUE(WaitFor([&] { return List().KeyList.Count() == records.Count(); }));
    // The last of them, by the cursor: key n of the list is record n.
    ASSERT_EQ(Frm().ExecuteCmd(QStringLiteral("BOTTOM"), {}, false), 0);
    const qint32 last = CurrentKey();
    EXPECT_TRUE(records.IsMember(last)) << last;
    // Its row reads "Title / Author (year)": the record number orders the list but is not shown.
    const QString row = (*List().KeyList.Item(List().CurrRow))->TextAt(1);
    EXPECT_FALSE(row.isEmpty());
    EXPECT_FALSE(row.startsWith(QString::number(last).rightJustified(7, u'0')))
        << row.toStdString();
    ASSERT_EQ(Frm().ExecuteCmd(QStringLiteral("OPEN"), {}, false), 0)
        << KxRtxOle::Utility::LastErrorText().toStdString();
    ASSERT_NO_FATAL_FAILURE(ExpectRecord(last, QStringLiteral("canti")));
    EXPECT_EQ(Top().Record().Records, records.Count());

    // The same word asked in the query form.
    ActionRecord form;
    form.Action = ActionNo::Query;
    form.ActionArg = QStringLiteral("SIMPLE");
    bool stop = false;
    ASSERT_FALSE(Frm().Configure(form, false, 0, stop))
        << KxRtxOle::Utility::LastErrorText().toStdString();
    ASSERT_EQ(Top().Action, ActionNo::Query);
    ActionRecord query;
    query.ActionArg = QStringLiteral("SIMPLE&BL01=OR&FD01=1&CP01=2&FV01=CANTI");
    ASSERT_FALSE(Frm().QueryExecute(query, false))
        << KxRtxOle::Utility::LastErrorText().toStdString();
    ASSERT_TRUE(WaitFor([&] { return Top().Action == ActionNo::BrowseInternal; }));
    EXPECT_EQ(List().Name, u"RECORDLIST");
    ASSERT_TRUE(WaitFor([&] { return List().KeyList.Count() == records.Count(); }));
    for (qint32 item = 1; item <= List().KeyList.Count(); ++item)
        EXPECT_TRUE(records.IsMember((*List().KeyList.Item(item))->KeyNo)) << item;
    const qint32 first = (*List().KeyList.Item(1))->KeyNo;
    List().CurrRow = 1;
    ASSERT_EQ(Frm().ExecuteCmd(QStringLiteral("OPEN"), {}, false), 0)
        << KxRtxOle::Utility::LastErrorText().toStdString();
    ASSERT_NO_FATAL_FAILURE(ExpectRecord(first, QStringLiteral("canti")));
}

}  // namespace
