/*
 * Tests the cursor that an export server uses to walk a browse list or to read one attached
 * record. The fixture builds an index of ten keys whose position, key and record number agree, and
 * checks three of them; each test attaches the list, a record, both or neither, then moves and
 * reads. Positions count from 1, with 0 before the first record and the key set's size plus 1 past
 * the end. A true result means failure, and the details are then read from the program's last
 * error. The closing tests run a real plug-in over the cursor and write export files.
 */
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QMetaMethod>

#include "client/database/qlcBrowse.h"
#include "client/database/qlcModuleRecord.h"
#include "client/query/qCurrSet.h"
#include "platform/components/ExportServer.h"
#include "platform/components/Factory.h"
#include "platform/rtx/UtilityBloom.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/session/RegistryView.h"
#include "qSrvFixture.h"

namespace {

// An export server as a plug-in would be: it walks the cursor it is handed and writes one line
// per record ("position key identifier"), over the selection when its argument says "SEL".
class FakeExportServer final : public QObject, public Components::ExportServer {
public:
    // Stops at the first cursor call that fails. Args is replaced after a complete walk, so on
    // failure it still holds the request.
    qint32 Export(QObject* CurrSet, QString& Args) override {
        auto* cursor = qobject_cast<qCurrSet*>(CurrSet);
        if (cursor == nullptr) {
            error_ = QStringLiteral("no cursor");
            return Failed;
        }
        const bool selected = Args == QLatin1String("SEL");
        // The two walks start differently: MoveFirst(true) lands on the first checked record,
        // while a plain MoveNext leaves position 0 for record 1.
        if (selected && cursor->MoveFirst(true))
            return Failed;
        if (!selected && cursor->MoveNext())
            return Failed;
        while (!cursor->EOF_()) {
            QString key;
            QVariant id;
            // Ordinal 0 leaves the choice of the field to the tag, here tag 1, which holds the
            // identifier.
            qint32 ordinal = 0;
            qint32 tag = 1;
            if (cursor->Key(key) || cursor->FieldValue(id, &ordinal, &tag))
                return Failed;
            // Key and identifier go in with one call, so a percent sign followed by a digit inside
            // the key would not be taken for a placeholder.
            lines.append(
                QStringLiteral("%1 %2 %3").arg(cursor->AbsolutePosition()).arg(key, id.toString()));
            // The same flag must go to each move, or a walk over the selection would go on over
            // the unchecked records.
            if (cursor->MoveNext(selected))
                return Failed;
        }
        Args = QStringLiteral("done");
        return Done;
    }
    QString LastError() const override { return error_; }

    QStringList lines;

private:
    QString error_;
};

// LETTERS: ten keys "K01".."K10" of the table RECORDS, key k standing for record k.
class qCurrSetTest : public QsrvFixture {
protected:
    void SetUp() override {
        // The base fixture comes first, since the index, the server and the directory used below
        // belong to it.
        QsrvFixture::SetUp();
        std::vector<CatalogWriter::IndexKey> keys;
        // Padding to two digits keeps the byte order of the keys equal to their numeric order: 1
        // gives K01 and 10 gives K10, where an unpadded K10 would sort before K2.
        for (qint32 k = 1; k <= 10; ++k)
            keys.push_back(CatalogWriter::IndexKey::WithRecords(
                "K" + QByteArray::number(k).rightJustified(2, '0'), {k}));
        addIndex("LETTERS", "LET", keys);
        browse_ = server().WebBrowseOpen("LETTERS");
        ASSERT_TRUE(browse_) << errorText();
        select({2, 5, 9});
    }

    // Replaces the checked keys. The list holds a set and a separate count, so both are cleared
    // before SetChecked builds them up again; clearing the set alone would leave the old count in
    // the sum.
    void select(std::initializer_list<qint32> keys) {
        browse_->BloSelected.Free();
        browse_->SelectedItems = 0;
        for (const qint32 k : keys)
            ASSERT_FALSE(browse_->SetChecked(k, true));
    }

    // The export command's set-up: browse list, record set, position 0, in this order.
    std::unique_ptr<qCurrSet> setUp(std::shared_ptr<qlcBrowse> browse,
                                    std::shared_ptr<qlcRecord> record = nullptr) {
        auto cursor = std::make_unique<qCurrSet>(context_.Catalog, dir_.path());
        // EXPECT is used because the ASSERT macros return without a value and do not compile in a
        // function that returns one.
        EXPECT_FALSE(cursor->BrowseAttach(std::move(browse))) << errorText();
        cursor->RecordAttach(std::move(record));
        cursor->PositionSet(0);
        return cursor;
    }

    // A record set of RECORDS on record `n`, as the record view holds one.
    std::shared_ptr<qlcRecord> recordSet(qint32 n) {
        std::shared_ptr<qlcRecord> record;
        qint32 format = 0;
        EXPECT_FALSE(qlcModule::RecordOpen(context_.Catalog, "RECORDS", qlcModule::RecordOpenNoSets,
                                           record, {}, format));
        // The set is given its size before record n is put into it, and the load then names that
        // same record.
        EXPECT_FALSE(record->BloSet.Dimension(kRecords));
        EXPECT_FALSE(record->BloSet.SetMember(n, true));
        QString db;
        EXPECT_FALSE(qlcModule::RecordLoad(*record, 0, n, db)) << errorText();
        return record;
    }

    // Reads the program's last error, so it belongs right after the failing call, before another
    // call can replace it.
    static QString description() { return KxRtxOle::Utility::LastError().description; }
    static qint32 number() { return KxRtxOle::Utility::LastError().number; }

    std::shared_ptr<qlcBrowse> browse_;
};

TEST_F(qCurrSetTest, SetUpChoosesTheMode) {
    // The flags say what is attached and which mode must follow. An attached record turns single
    // mode on with or without a list; a list alone, or nothing, leaves it off.
    struct Case {
        bool browse, record, single;
    } const cases[] = {
        {true, false, false}, {true, true, true}, {false, true, true}, {false, false, false}};
    for (const Case& c : cases) {
        auto cursor = setUp(c.browse ? browse_ : nullptr, c.record ? recordSet(3) : nullptr);
        EXPECT_EQ(cursor->SingleRecord(), c.single) << c.browse << c.record;
        EXPECT_EQ(cursor->AbsolutePosition(), 0);
        EXPECT_TRUE(cursor->BOF());
        // The temporary copy exists exactly when a list is attached.
        EXPECT_EQ(cursor->TempCopy().isEmpty(), !c.browse);
    }
}

TEST_F(qCurrSetTest, AttachKeepsTheListOpenAndACopyOfItsSets) {
    auto cursor = setUp(browse_);
    EXPECT_TRUE(browse_->BackupFile.isEmpty());
    EXPECT_EQ(browse_->BloSet.Count(), 10);
    EXPECT_EQ(members(browse_->BloSelected), (std::vector<qint32>{2, 5, 9}));
    // The path is taken now, because the cursor is gone by the time the file's removal is checked.
    const QString copy = cursor->TempCopy();
    EXPECT_TRUE(copy.endsWith(".TMP"));
    KxRtxOle::Bloom keys, selected;
    // The pair is read in the order keys, then checked keys; both must equal the sets of the open
    // list.
    ASSERT_FALSE(KxRtxOle::Utility::BloomPairLoad(copy, keys, selected));
    EXPECT_EQ(keys, browse_->BloSet);
    EXPECT_EQ(selected, browse_->BloSelected);
    // Destroying the cursor deletes its copy.
    cursor.reset();
    EXPECT_FALSE(QFile::exists(copy));
}

TEST_F(qCurrSetTest, ExportServerWalksTheKeySet) {
    Components::Factory factory;
    ASSERT_FALSE(factory.Register("QRTEST.Export",
                                  [] { return std::unique_ptr<QObject>(new FakeExportServer); }));
    // Created in lower case though registered in mixed case: identifiers are matched without
    // regard to case.
    std::unique_ptr<QObject> object = factory.Create("qrtest.export");
    // A dynamic_cast is needed here, since the fake server carries no Qt interface declaration for
    // qobject_cast to find.
    auto* server = dynamic_cast<Components::ExportServer*>(object.get());
    ASSERT_NE(server, nullptr);
    auto cursor = setUp(browse_);
    EXPECT_FALSE(cursor->EOF_());
    EXPECT_EQ(cursor->RecordCount(), 10);
    QString args = "ALL";
    ASSERT_EQ(server->Export(cursor.get(), args), Components::ExportServer::Done) << errorText();
    EXPECT_EQ(args, "done");
    const QStringList& lines = static_cast<FakeExportServer*>(object.get())->lines;
    ASSERT_EQ(lines.size(), 10);
    EXPECT_EQ(lines.first(), "1 K01 ID00001");
    EXPECT_EQ(lines.last(), "10 K10 ID00010");
    // Ten records leave the cursor on 10 + 1.
    EXPECT_EQ(cursor->AbsolutePosition(), 11);
}

TEST_F(qCurrSetTest, ExportServerWalksTheSelection) {
    auto cursor = setUp(browse_);
    FakeExportServer server;
    QString args = "SEL";
    ASSERT_EQ(server.Export(cursor.get(), args), 0) << errorText();
    EXPECT_EQ(server.lines, QStringList({"2 K02 ID00002", "5 K05 ID00005", "9 K09 ID00009"}));
    // The count follows the mode: after the walk over the checked records it is 3, not 10.
    EXPECT_EQ(cursor->RecordCount(), 3);
    // Past the end is the key set's size + 1, in selection mode too.
    EXPECT_EQ(cursor->AbsolutePosition(), 11);
    EXPECT_TRUE(cursor->EOF_());
    EXPECT_TRUE(cursor->MoveNext(true));
    EXPECT_EQ(description(), "Superata la fine della lista.");
    // Going back from 11 skips the unchecked record 10 and lands on 9.
    EXPECT_FALSE(cursor->MovePrevious(true));
    EXPECT_EQ(cursor->AbsolutePosition(), 9);
}

TEST_F(qCurrSetTest, SelectedMoveTestsTheEndOfThePreviousSet) {
    select({2, 5});
    auto cursor = setUp(browse_);
    // Record 7 is unchecked, so this works because selection mode is still off; the MoveNext(true)
    // below turns it on.
    ASSERT_FALSE(cursor->MoveTo(7));
    // Inside the key set, no selected record follows: past the end, no failure.
    EXPECT_FALSE(cursor->MoveNext(true));
    EXPECT_EQ(cursor->AbsolutePosition(), 11);
    // The mode stays on even though the move found no record. The next MoveTo succeeds in it
    // because 5 is checked.
    EXPECT_TRUE(cursor->SelectionSet());
    // From the last selected record the move ends past the end, unselected records after it.
    ASSERT_FALSE(cursor->MoveTo(5));
    EXPECT_FALSE(cursor->MoveNext(true));
    EXPECT_EQ(cursor->AbsolutePosition(), 11);
}

TEST_F(qCurrSetTest, EmptySetIsBothEnds) {
    select({});
    auto cursor = setUp(browse_);
    // An empty selection is no failure for MoveFirst: the cursor stays on 0 and both ends answer
    // true, so a loop that tests EOF first never enters its body.
    EXPECT_FALSE(cursor->MoveFirst(true));
    EXPECT_EQ(cursor->AbsolutePosition(), 0);
    EXPECT_TRUE(cursor->BOF());
    EXPECT_TRUE(cursor->EOF_());
    EXPECT_TRUE(cursor->MovePrevious());
    EXPECT_EQ(description(), "Superato l'inizio della lista.");
    QVariant value;
    // Position 0 has no record, so reading a value fails, while the field count simply answers 0.
    EXPECT_TRUE(cursor->FieldValue(value));
    EXPECT_EQ(description(), "Nessun record corrente.");
    EXPECT_EQ(cursor->FieldsCount(), 0);
}

TEST_F(qCurrSetTest, MoveToAndSelectionMarks) {
    auto cursor = setUp(browse_);
    EXPECT_TRUE(cursor->MoveTo(0));
    EXPECT_EQ(description(), "Numero di record errato.");
    EXPECT_EQ(number(), 20000);
    cursor->SetSelectionSet(true);
    // Record 4 exists but is unchecked, so in selection mode it is refused, with a number other
    // than that of the impossible position 0.
    EXPECT_TRUE(cursor->MoveTo(4));
    EXPECT_EQ(description(), "Record inesistente.");
    EXPECT_EQ(number(), 20001);
    ASSERT_FALSE(cursor->MoveTo(5));
    EXPECT_TRUE(cursor->SelectionSet());

    // The copy's bytes are kept for comparison with the file after the marks have changed.
    const QByteArray copyBefore = [&] {
        QFile file(cursor->TempCopy());
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }();
    // A number other than zero names the record directly: 4 is tested and checked while the cursor
    // stays on 5.
    qint32 recNo = 4;
    EXPECT_FALSE(cursor->RecordSelected(&recNo));
    ASSERT_FALSE(cursor->SetRecordSelected(true, &recNo));
    EXPECT_TRUE(cursor->RecordSelected(&recNo));
    EXPECT_TRUE(browse_->BloSelected.IsMember(4));
    // Zero means the current record, and its number 5 is written back. The SetRecordSelected call
    // below then works on that 5.
    recNo = 0;
    EXPECT_TRUE(cursor->RecordSelected(&recNo));
    EXPECT_EQ(recNo, 5);
    ASSERT_FALSE(cursor->SetRecordSelected(false, &recNo));
    EXPECT_FALSE(browse_->BloSelected.IsMember(5));
    // One past the last key: marking it fails, whereas asking whether it is checked answers false.
    recNo = 11;
    EXPECT_TRUE(cursor->SetRecordSelected(true, &recNo));
    EXPECT_EQ(description(), "Record inesistente.");
    EXPECT_EQ(number(), 20000);
    EXPECT_FALSE(cursor->RecordSelected(&recNo));
    QFile copy(cursor->TempCopy());
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    // Marks go to the open list; the copy keeps the selection as it was when the list was
    // attached.
    EXPECT_EQ(copy.readAll(), copyBefore);
}

// A server that checks and unchecks keys leaves the list's count of checked keys as the reader's
// clicks would: the status line, "checked only" and the extraction read that count.
TEST_F(qCurrSetTest, SelectionMarksKeepTheListsCheckedCount) {
    auto cursor = setUp(browse_);
    ASSERT_EQ(browse_->SelectedItems, 3);
    // Each step gives a record, the mark to set and the count expected after it. Repeated steps
    // must change nothing: from 3, checking 4 twice gives 4 and 4, and unchecking 2 twice gives 3
    // and 3.
    const struct {
        qint32 recNo;
        bool value;
        qint32 count;
    } steps[] = {{4, true, 4},  {4, true, 4},  {2, false, 3}, {2, false, 3},
                 {5, false, 2}, {9, false, 1}, {4, false, 0}, {4, false, 0}};
    for (const auto& step : steps) {
        // A copy is needed because the call takes a pointer it may write through, and the table is
        // constant.
        qint32 recNo = step.recNo;
        ASSERT_FALSE(cursor->SetRecordSelected(step.value, &recNo)) << errorText();
        EXPECT_EQ(browse_->SelectedItems, step.count) << step.recNo << " " << step.value;
        EXPECT_EQ(browse_->SelectedItems, browse_->BloSelected.Count());
        EXPECT_EQ(browse_->Checked(step.recNo), step.value);
    }
}

TEST_F(qCurrSetTest, KeyOfAPositionOrAnItem) {
    auto cursor = setUp(browse_);
    QString key;
    // Item 0 asks for the current position, which is still before the first record, so the call
    // fails with the text for the beginning of the list.
    qint32 item = 0;
    EXPECT_TRUE(cursor->Key(key, &item));
    EXPECT_EQ(description(), "Superato l'inizio della lista.");
    ASSERT_FALSE(cursor->MoveTo(6));
    qint32 occs = -1;
    ASSERT_FALSE(cursor->Key(key, &item, 0, &occs)) << errorText();
    // The item comes back as the position it stood for, and the one occurrence is the single
    // record each key was given.
    EXPECT_EQ(item, 6);
    EXPECT_EQ(key, "K06");
    EXPECT_EQ(occs, 1);
    // A number inside the list is read directly, with the cursor still on 6.
    item = 3;
    ASSERT_FALSE(cursor->Key(key, &item));
    EXPECT_EQ(key, "K03");
    item = 11;
    EXPECT_TRUE(cursor->Key(key, &item));
    EXPECT_EQ(description(), "Record inesistente.");
    ASSERT_FALSE(cursor->MoveTo(10));
    // Stepping from 10 to 11 succeeds; it is the key that cannot be read there, and the error now
    // speaks of the end, not the beginning.
    ASSERT_FALSE(cursor->MoveNext());
    item = 0;
    EXPECT_TRUE(cursor->Key(key, &item));
    EXPECT_EQ(description(), "Superata la fine della lista.");
    EXPECT_EQ(lastSource(), "qCurrSet.Key");
}

TEST_F(qCurrSetTest, RecordOpensOnceAfterEachMove) {
    auto cursor = setUp(browse_);
    ASSERT_FALSE(cursor->MoveNext());
    QVariant value;
    qint32 tag = 200;
    ASSERT_FALSE(cursor->FieldValue(value, nullptr, &tag)) << errorText();
    EXPECT_EQ(value.toString(), "Title 1");
    // Holding this pointer keeps the first record set alive, so its address cannot be used again
    // and the later inequality proves that another one was opened.
    const std::shared_ptr<qlcRecord> first = cursor->AttachedRecord();
    EXPECT_EQ(cursor->FieldsCount(), 2);
    // Reading the field count does not open the record a second time.
    EXPECT_EQ(cursor->AttachedRecord(), first);
    ASSERT_FALSE(cursor->MoveNext());
    qint32 ordinal = 0;
    tag = 1;
    ASSERT_FALSE(cursor->FieldValue(value, &ordinal, &tag));
    EXPECT_EQ(value.toString(), "ID00002");
    // The search was by tag, and the ordinal comes back as the place where the field was found.
    EXPECT_EQ(ordinal, 1);
    EXPECT_NE(cursor->AttachedRecord(), first);
    // A field that the record lacks: null and ordinal 0, no failure.
    tag = 999;
    // Set to 5 so that the 0 written for a missing field can be told from a value left alone.
    ordinal = 5;
    ASSERT_FALSE(cursor->FieldValue(value, &ordinal, &tag));
    EXPECT_TRUE(value.isNull());
    EXPECT_EQ(ordinal, 0);
}

TEST_F(qCurrSetTest, SingleRecordModeReadsTheAttachedRecord) {
    const std::shared_ptr<qlcRecord> record = recordSet(4);
    auto cursor = setUp(browse_, record);
    ASSERT_TRUE(cursor->SingleRecord());
    // No move has been made, yet the fields can be read: in this mode they come from the attached
    // record, not from the position.
    EXPECT_EQ(cursor->FieldsCount(), 2);
    QVariant value;
    qint32 tag = 1;
    ASSERT_FALSE(cursor->FieldValue(value, nullptr, &tag));
    EXPECT_EQ(value.toString(), "ID00004");
    QString key;
    // The attached record has no place in the index, so there is no key to give, whatever the
    // position.
    EXPECT_TRUE(cursor->Key(key));
    EXPECT_EQ(description(), "Chiave non disponibile nella modalità record.");
    // The moves still go over the list, and the record stays the attached one.
    ASSERT_FALSE(cursor->MoveNext());
    EXPECT_EQ(cursor->AbsolutePosition(), 1);
    ASSERT_FALSE(cursor->FieldValue(value, nullptr, &tag));
    EXPECT_EQ(value.toString(), "ID00004");
    EXPECT_EQ(cursor->AttachedRecord(), record);
}

TEST_F(qCurrSetTest, LeavingSingleModeNeverClosesTheAttachedRecordSet) {
    const std::shared_ptr<qlcRecord> record = recordSet(4);
    auto cursor = setUp(browse_, record);
    // From here on the cursor reads by position and has to open record 7 for itself, without
    // touching the record set it was given.
    cursor->SetSingleRecord(false);
    ASSERT_FALSE(cursor->MoveTo(7));
    QVariant value;
    qint32 tag = 1;
    ASSERT_FALSE(cursor->FieldValue(value, nullptr, &tag)) << errorText();
    EXPECT_EQ(value.toString(), "ID00007");
    // The view's record set is as it was: open on its record.
    EXPECT_TRUE(record->BloSet.IsMember(4));
    QString db;
    // Loading record 4 again proves that the attached set is still usable after the cursor opened
    // another.
    EXPECT_FALSE(qlcModule::RecordLoad(*record, 0, 4, db)) << errorText();
}

TEST_F(qCurrSetTest, RecordViewHandsTheRecordToThePageWriter) {
    qint32 shown = 0;
    // The callback writes to a local variable by reference, so it may run only while this test's
    // body does.
    context_.Catalog.RecordShow = [&shown](qlcRecord& record, qint32 flags, QString* fileName,
                                           qint32& format, const QString&, QString& frame) {
        shown = record.RecordNum;
        EXPECT_EQ(flags, 0x800);
        EXPECT_EQ(fileName, nullptr);
        format = 3;
        frame = "frame";
        return false;
    };
    auto cursor = setUp(browse_);
    // At position 0 the call fails before the page writer is reached.
    EXPECT_TRUE(cursor->RecordView(0x800));
    EXPECT_EQ(description(), "Nessun record corrente.");
    ASSERT_FALSE(cursor->MoveTo(8));
    qint32 format = 0;
    QString frame;
    // The null file name must arrive as null, and the format and frame set by the callback must
    // come back through these pointers.
    ASSERT_FALSE(cursor->RecordView(0x800, nullptr, &format, {}, &frame)) << errorText();
    EXPECT_EQ(shown, 8);
    EXPECT_EQ(format, 3);
    EXPECT_EQ(frame, "frame");
}

TEST_F(qCurrSetTest, NothingAttachedReportsIt) {
    qCurrSet cursor;
    // Without a list there is no count to give: -1 is returned and the error is set. EOF answers
    // true, so a walk over such a cursor ends at once.
    EXPECT_EQ(cursor.RecordCount(), -1);
    EXPECT_EQ(number(), 91);
    EXPECT_TRUE(cursor.EOF_());
    EXPECT_TRUE(cursor.MoveNext());
    EXPECT_TRUE(cursor.TempCopy().isEmpty());
}

TEST_F(qCurrSetTest, ReadersOfTheProgram) {
    auto cursor = setUp(browse_);
    EXPECT_EQ(cursor->LocalPath(), dir_.path() + "/");
    EXPECT_EQ(cursor->Application(), QCoreApplication::instance());
    // A program that named neither title nor version: its name stands for the title.
    int argc = 1;
    // Qt keeps referring to argc and argv, so they are declared before the application object and
    // outlive it.
    char name[] = "qcurrset";
    char* argv[] = {name, nullptr};
    const QCoreApplication program(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Programma"));
    // Asked for again, because the application object did not exist at the first call.
    QObject* application = cursor->Application();
    ASSERT_EQ(application, QCoreApplication::instance());
    EXPECT_EQ(application->property("Title").toString(), QStringLiteral("Programma"));
    // The running program described as an export server reads it.
    EXPECT_EQ(application->property("Path").toString(), QCoreApplication::applicationDirPath());
    // completeBaseName drops just the last suffix, so a dot inside the program's name is kept.
    EXPECT_EQ(application->property("EXEName").toString(),
              QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName());
    EXPECT_FALSE(application->property("EXEName").toString().isEmpty());
    EXPECT_FALSE(application->property("Title").toString().isEmpty());
    EXPECT_TRUE(application->property("Version").isValid());
    KxRegSvr::RegistryView* view = cursor->Registry();
    ASSERT_NE(view, nullptr);
    // Repeated calls return the same view, so a caller may compare or keep the pointer while the
    // cursor lives.
    EXPECT_EQ(cursor->Registry(), view);
    EXPECT_EQ(view->CurrentDatabase(), "CAT");
    EXPECT_EQ(view->Databases(), QStringList{"CAT"});
    // The view offers nothing of the logon and nothing that writes.
    const QMetaObject* meta = view->metaObject();
    // Starting at methodOffset leaves out what the view inherits from QObject. The words are
    // matched with their capitals.
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
        const QString name = QString::fromLatin1(meta->method(i).name());
        for (const char* word : {"Password", "User", "Logon", "Set", "Select", "Connect"})
            EXPECT_FALSE(name.contains(QLatin1String(word))) << name.toStdString();
    }
}

}  // namespace

namespace {

// The export command's road with a plug-in built on the interface headers alone: the probe
// calls every member of the cursor and reports what each answered.
TEST_F(qCurrSetTest, APlugInReachesEveryMemberOfTheCursor) {
    // The folder must exist beforehand: writing to a missing one fails, as the last test shows.
    QDir(dir_.path()).mkpath(QStringLiteral("export"));
    const QString exportDir = dir_.filePath(QStringLiteral("export"));
    registry_.Config().ExportPath = exportDir;
    QString pageWritten;
    // A real file is written here because the probe reports whether the path it receives is a
    // file; a bare name would turn its RecordView line into 0.
    context_.Catalog.RecordShow = [&](qlcRecord& record, qint32, QString* fileName, qint32&,
                                      const QString&, QString&) {
        pageWritten = dir_.filePath(QStringLiteral("record-%1.htm").arg(record.RecordNum));
        QFile page(pageWritten);
        EXPECT_TRUE(page.open(QIODevice::WriteOnly));
        if (fileName != nullptr)
            *fileName = pageWritten;
        return false;
    };
    auto cursor = setUp(browse_);
    Components::Factory factory;
    // No creator was registered on this factory, so the object has to come from the plug-in.
    std::unique_ptr<QObject> server = factory.Create(QStringLiteral("Test.CursorProbe"));
    ASSERT_TRUE(server) << errorText();
    // Works across the plug-in's border because the probe declares the interface to Qt.
    auto* exporter = qobject_cast<Components::ExportServer*>(server.get());
    ASSERT_NE(exporter, nullptr);
    QString args;
    ASSERT_EQ(exporter->Export(cursor.get(), args), Components::ExportServer::Done);
    // One line per call, in the probe's order. With 2, 5 and 9 checked, the first moves give 2, 5
    // and 2; then the probe goes to 7 with the selection off, checks that record, and its plain
    // moves end on 11.
    const QStringList expected{
        QStringLiteral("SingleRecord 0"),
        QStringLiteral("RecordCount 10"),
        QStringLiteral("BOF 1"),
        QStringLiteral("EOF 0"),
        QStringLiteral("MoveFirst 0 2"),
        QStringLiteral("SelectionSet 1 3"),
        QStringLiteral("MoveNext 0 5"),
        QStringLiteral("MovePrevious 0 2"),
        QStringLiteral("SetSelectionSet 0"),
        QStringLiteral("MoveTo 0 7"),
        QStringLiteral("Key 0 K07"),
        QStringLiteral("KeyOf 0 K03 1"),
        QStringLiteral("RecordSelected 0 7"),
        QStringLiteral("SetRecordSelected 0 1"),
        QStringLiteral("FieldsCount 1"),
        QStringLiteral("FieldValue 0 ") + QString::fromLatin1(identifier(7)),
        QStringLiteral("RecordView 0 1"),
        QStringLiteral("LocalPath ") + dir_.path() + u'/',
        QStringLiteral("Application 1"),
        QStringLiteral("Registry 1 CAT"),
        QStringLiteral("ExportFolder ") + exportDir,
        QStringLiteral("SetSingleRecord 1"),
        QStringLiteral("End 1 ") + QString::number(browse_->BloSet.Size() + 1),
        QStringLiteral("MoveNextPastEnd 1"),
        QStringLiteral("LastError 20000 Superata la fine della lista."),
        QStringLiteral("WriteExportFiles 0 ") + exportDir + QStringLiteral("/probe.txt"),
    };
    const QStringList got = args.split(u'\n');
    // Running to the longer of the two lists makes a missing or an extra line fail; value() gives
    // an empty text beyond the end, where at() would stop the program.
    for (qsizetype i = 0; i < std::max(got.size(), expected.size()); ++i)
        EXPECT_EQ(got.value(i), expected.value(i));
    // What the plug-in did reaches the program: the checked key, the page, the file.
    EXPECT_TRUE(browse_->BloSelected.IsMember(7));
    EXPECT_TRUE(pageWritten.endsWith(QStringLiteral("record-7.htm")));
    EXPECT_EQ(cursor->WrittenFiles(), QStringList{exportDir + QStringLiteral("/probe.txt")});
}

// Export files are written as a group beside earlier ones: never over them, never through a
// link that stands at a name.
TEST_F(qCurrSetTest, ExportFilesKeepEarlierOnesAndNeverFollowALink) {
    QDir(dir_.path()).mkpath(QStringLiteral("export"));
    QDir(dir_.path()).mkpath(QStringLiteral("elsewhere"));
    const QString exportDir = dir_.filePath(QStringLiteral("export"));
    const QString victim = dir_.filePath(QStringLiteral("elsewhere/victim"));
    {
        QFile file(victim);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("victim");
    }
    registry_.Config().ExportPath = exportDir;
    // The link takes the first name wanted, and following it would overwrite the file in the other
    // folder.
    ASSERT_TRUE(QFile::link(victim, exportDir + QStringLiteral("/notizie.mrc")));
    auto cursor = setUp(browse_);
    const auto read = [](const QString& path) {
        QFile file(path);
        // The marker text tells a file that cannot be opened from one that is empty.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(none)");
    };
    QStringList written;
    // The group shares one suffix: only notizie.mrc is taken, by the link, yet the xml file also
    // becomes notizie-2 so that the pair stays together.
    ASSERT_FALSE(
        cursor->WriteExportFiles({QStringLiteral("notizie.mrc"), QStringLiteral("notizie.xml")},
                                 {"first mrc", "first xml"}, &written))
        << errorText();
    EXPECT_EQ(written, (QStringList{exportDir + QStringLiteral("/notizie-2.mrc"),
                                    exportDir + QStringLiteral("/notizie-2.xml")}));
    // Now the plain name and -2 are both taken, so the same request moves on to -3.
    ASSERT_FALSE(
        cursor->WriteExportFiles({QStringLiteral("notizie.mrc"), QStringLiteral("notizie.xml")},
                                 {"second mrc", "second xml"}, &written));
    EXPECT_EQ(written, (QStringList{exportDir + QStringLiteral("/notizie-3.mrc"),
                                    exportDir + QStringLiteral("/notizie-3.xml")}));
    EXPECT_EQ(read(exportDir + QStringLiteral("/notizie-2.mrc")), "first mrc");
    EXPECT_EQ(read(exportDir + QStringLiteral("/notizie-3.xml")), "second xml");
    // The link's target keeps its contents, so nothing was written through it.
    EXPECT_EQ(read(victim), "victim");
    // Two calls of two files each: the list grows over the cursor's life, while the last argument
    // holds just the files of one call.
    EXPECT_EQ(cursor->WrittenFiles().size(), 4);
    // A name must be a plain file name: a path, a leading dot or an empty text is refused with
    // error 5.
    for (const QString& name : {QStringLiteral("../x.txt"), QStringLiteral("a/b.txt"),
                                QStringLiteral(".hidden"), QString()}) {
        EXPECT_TRUE(cursor->WriteExportFiles({name}, {"x"})) << name.toStdString();
        EXPECT_EQ(number(), 5) << name.toStdString();
    }
    // This folder was never created. The name itself is valid, so the error is a different one,
    // 76, and the changed setting takes effect on a cursor already set up.
    registry_.Config().ExportPath = dir_.filePath(QStringLiteral("none"));
    EXPECT_TRUE(cursor->WriteExportFiles({QStringLiteral("x.txt")}, {"x"}));
    EXPECT_EQ(number(), 76);
}

}  // namespace
