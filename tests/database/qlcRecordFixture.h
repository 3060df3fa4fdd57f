/*
 * Prepares a complete small catalogue on disk and in memory for tests that read records. SetUp
 * builds the definitions, registers them, writes the record and pair files and then fills
 * context_, which the records from newRecord use. Tests read local files unless they call
 * goRemote; from then on a callback in this class answers record requests out of the same files
 * and keeps each request in requests_. The shared pointers to database, index and table let a test
 * change the definitions after SetUp.
 */
#pragma once

#include <QDir>
#include <QFile>
#include <QVariant>
#include <memory>

#include "CatalogFixture.h"
#include "client/database/RecordTable.h"
#include "client/database/qlcContext.h"
#include "client/database/qlcRecord.h"
#include "platform/rtx/Bloom.h"
#include "platform/rtx/SortTable.h"
#include "platform/rtx/UtilityBloom.h"
#include "platform/rtx/UtilityCodec.h"
#include "platform/rtx/UtilityPackets.h"
#include "platform/session/FieldDef.h"
#include "platform/session/Format.h"
#include "platform/session/Registry.h"
#include "platform/session/RemoteTransport.h"
#include "session/SessionFixture.h"

// A session with database "CAT": record table "RECORDS" (index "RECIDX", files CATREC.DBI and
// CATREC.DBR) of kRecords generated records, two display formats, a record template, a font,
// and a pair file "tid.qsf" holding kMembers with the selection kSelected. The context's temp
// folder is "temp" inside the test folder; its format chooser is a stand-in that takes the
// format asked for, or 1.
class RecordFixture : public CatalogFixture {
protected:
    static constexpr qint32 kRecords = 50;
    static inline const std::vector<qint32> kMembers{3, 10, 20, 35, 50};
    static inline const std::vector<qint32> kSelected{10, 35};

    void SetUp() override {
        CatalogFixture::SetUp();
        ASSERT_TRUE(QDir(dir_.path()).mkpath(QStringLiteral("temp")));
        tempDir_ = path(QStringLiteral("temp"));
        // database_ must exist before the next steps: addDefinitions registers it and WriteRecords
        // takes the version from it.
        database_ = makeDatabase();
        addDefinitions();
        ASSERT_FALSE(
            CatalogWriter::WriteRecords(path(QStringLiteral("CATREC")), generated(),
                                        RecordLayout{database_->Version, false, false, 0}));
        writeTid(path(QStringLiteral("tid.qsf")), kMembers, kSelected);
        // The context holds only a pointer; the registry stays a member of the fixture.
        context_.Registry = &registry_;
        context_.TempDir = tempDir_;
        // The format is passed by reference: 0 becomes 1, while 2 stays 2. Returning false reports
        // success.
        context_.RecordFormatSet = [](const qlcContext&, qlcRecord& record, qint32& format, qint32,
                                      const QString&) {
            if (format == 0)
                format = 1;
            record.Format = format;
            return false;
        };
    }

    // Record n: its identifier, a title with markup characters, an author, a note that the
    // configuration marks as HTML, and a second title.
    static FieldArray generatedRecord(qint32 n) {
        // Record 7 gets the identifier ID00007. Tag 200 occurs twice, at positions 2 and 5, so a
        // tag alone does not name one field.
        const QByteArray number = QByteArray::number(n);
        return CatalogWriter::Fields({{1, "ID" + number.rightJustified(5, '0')},
                                      {200, "Title " + number + " <b>&amp</b>"},
                                      {700, "Author " + number},
                                      {300, "<i>Note</i> " + number},
                                      {200, "Second title " + number}});
    }
    static std::vector<FieldArray> generated() {
        std::vector<FieldArray> records;
        for (qint32 n = 1; n <= kRecords; ++n)
            records.push_back(generatedRecord(n));
        return records;
    }

    static void writeTid(const QString& file, const std::vector<qint32>& members,
                         const std::vector<qint32>& selected, qint32 size = kRecords) {
        // Both sets get the same size, and member numbers must lie between 1 and that size. A
        // failed ASSERT leaves this function only; the caller goes on.
        KxRtxOle::Bloom set(size);
        KxRtxOle::Bloom selection(size);
        for (const qint32 n : members)
            ASSERT_FALSE(set.SetMember(n, true));
        for (const qint32 n : selected)
            ASSERT_FALSE(selection.SetMember(n, true));
        ASSERT_FALSE(KxRtxOle::Utility::BloomPairSave(file, set, selection));
    }

    std::shared_ptr<KxRegSvr::Database> makeDatabase() {
        auto database = std::make_shared<KxRegSvr::Database>();
        database->Name = QStringLiteral("CAT");
        database->Version = 800;
        database->Folder = dir_.path() + QStringLiteral("/");
        database->FilePrefix = QStringLiteral("CAT");

        auto index = std::make_shared<KxRegSvr::IndexDef>();
        index->Name = QStringLiteral("RECIDX");
        index->Code = QStringLiteral("REC");
        index->Style = 2;
        // Semantic 0 leaves a field without a role. Tag 29999 is defined here but does not occur
        // in the generated records.
        const struct {
            qint32 tag;
            const char* name;
            qint32 semantic;
            qint32 flags;
        } fields[] = {{1, "IDENTIFIER", 14, 0},
                      {200, "TITLE", 18, 0},
                      {700, "AUTHOR", 19, 0},
                      {300, "NOTE", 0, 8},
                      {29999, "VERSION", 0, 0}};
        for (const auto& f : fields) {
            auto field = std::make_shared<KxRegSvr::FieldDef>();
            field->Tag = f.tag;
            field->Name = QLatin1String(f.name);
            field->Semantic = f.semantic;
            field->Flags = f.flags;
            // EXPECT is used in this function because ASSERT cannot stand in one that returns a
            // value.
            EXPECT_FALSE(index->Fields.Add(field, QString::number(f.tag)));
        }
        auto sortRef = std::make_shared<KxRegSvr::RefItem>();
        // The index refers to its sort table by name, so this must match the name under which the
        // table is added below.
        sortRef->Text = QStringLiteral("STD");
        EXPECT_FALSE(index->Sort.Add(sortRef));
        auto sortTable = std::make_shared<KxRtxOle::SortTable>();
        sortTable->SetName(QStringLiteral("STD"));
        EXPECT_FALSE(database->SortTables.Add(sortTable, QStringLiteral("STD")));
        EXPECT_FALSE(database->Indexes.Add(index, index->Name));
        // The same object stays in the database, so fields that a derived SetUp adds to index_
        // reach the session too.
        index_ = index;

        auto simple = std::make_shared<KxRegSvr::IndexDef>();
        simple->Name = QStringLiteral("TITLES");
        simple->Code = QStringLiteral("TIT");
        EXPECT_FALSE(database->Indexes.Add(simple, simple->Name));

        auto table = std::make_shared<KxRegSvr::TableDef>();
        // Table names the index; the table itself is looked up as RECORDS, the key it is added
        // under.
        table->Table = QStringLiteral("RECIDX");
        table->Fields = index->Fields;
        // Format 1 is the default, in line with the chooser in SetUp, and lists tag 700 in
        // CookTags. Format 2 has a ServerSpec instead.
        for (qint32 n = 1; n <= 2; ++n) {
            auto format = std::make_shared<KxRegSvr::Format>();
            format->Number = n;
            format->Default = n == 1;
            if (n == 1) {
                auto cook = std::make_shared<KxRegSvr::FormatField>();
                cook->Tag = 700;
                EXPECT_FALSE(format->CookTags.Add(cook));
            } else {
                format->ServerSpec = QStringLiteral("THIS");
            }
            EXPECT_FALSE(table->Formats.Add(format, QString::number(n)));
        }
        auto font = std::make_shared<KxRegSvr::FontDef>();
        font->Name = QStringLiteral("Serif");
        EXPECT_FALSE(table->Fonts.Add(font));
        auto page = std::make_shared<KxRegSvr::LanguageFile>();
        page->Language = QStringLiteral("IT");
        page->FileName = path(QStringLiteral("record_it.htm"));
        EXPECT_FALSE(table->HtmlTemplates.Add(page));
        QFile file(page->FileName);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // The bytes may stay in the buffer until file is destroyed at the end of this function,
        // which closes it.
        file.write(kTemplate);
        table_ = table;
        EXPECT_FALSE(database->Tables.Add(table, QStringLiteral("RECORDS")));
        return database;
    }

    void addDefinitions() {
        // Matches the language of the one HTML template. goRemote calls this function again after
        // the logon, so that the new session also has the language and the selected database.
        registry_.User().LanguageCode = QStringLiteral("IT");
        ASSERT_FALSE(registry_.Databases().Add(database_, database_->Name));
        ASSERT_FALSE(registry_.SelectDatabase(database_->Name));
    }

    // Logs the session on to a registry that names a retrieval server, makes "CAT" remote and
    // installs a transport that answers record reads from the local files.
    void goRemote() {
        QTemporaryDir* registryDir = new QTemporaryDir;
        // The folder is deleted with its QTemporaryDir, so the object is kept until the fixture
        // ends.
        registryDirs_.emplace_back(registryDir);
        QJsonObject root = SessionFixture::minimal();
        root[QStringLiteral("RemoteServer")] = QStringLiteral("srv");
        const QString file = SessionFixture::write(*registryDir, root);
        ASSERT_FALSE(registry_.LogonFile(file, QStringLiteral("reader"), QStringLiteral("secret")));
        database_->Remote = true;
        addDefinitions();
        auto transport = std::make_unique<KxRegSvr::CallbackTransport>(
            [this](qint32 command, QByteArray& packet) { return answer(command, packet); });
        // The plain pointer is taken before the move, since the unique_ptr is empty afterwards and
        // the registry owns the transport.
        transport_ = transport.get();
        registry_.SetTransport(std::move(transport));
    }

    bool answer(qint32 command, QByteArray& packet) {
        // Stored first, because the reply later overwrites the packet; refused requests are
        // recorded as well.
        requests_.push_back(packet);
        // Leaves an error like that of a server and returns true, the sign of failure.
        auto refuse = [] {
            KxRtxOle::Utility::ErrorArgs e;
            e.number = 20000;
            e.source = QStringLiteral("RetrievalServer");
            e.description = QStringLiteral("No such record.");
            KxRtxOle::Utility::ErrorPush(e);
            return true;
        };
        if (command != 10003)
            return refuse();
        // Positions in a packet count from 1. The values must be read in the order database,
        // table, record number. PacketRead returns true on success, unlike the other calls here.
        qsizetype position = 1;
        QVariant db, table, recNo;
        if (!KxRtxOle::Utility::PacketRead(packet, position, db) ||
            !KxRtxOle::Utility::PacketRead(packet, position, table) ||
            !KxRtxOle::Utility::PacketRead(packet, position, recNo))
            return refuse();
        RecordTable reader;
        QByteArray stored;
        {
            KxRtxOle::Utility::ExitBlock block;
            // If opening or reading fails, stored is emptied and the request is refused below.
            if (reader.Open(table.toString()) ||
                reader.ReadStored(recNo.toInt(), RecordLayout{database_->Version, false, false, 0},
                                  stored))
                stored.clear();
        }
        if (stored.isEmpty())
            return refuse();
        // Request and reply share one buffer; without this the reply would follow the request.
        packet.clear();
        return KxRtxOle::Utility::PacketAppend(
            packet,
            replyAsText_ ? QVariant(KxRtxOle::Utility::FromCp1252(stored)) : QVariant(stored));
    }

    qlcRecord& newRecord() {
        // Each record has its own allocation, so references handed out earlier stay valid when the
        // vector grows.
        records_.push_back(std::make_unique<qlcRecord>(context_));
        return *records_.back();
    }

    // The files in the temp folder.
    QStringList tempFiles() const { return QDir(tempDir_).entryList(QDir::Files); }

    // The single byte E8 before the closing tag is not valid UTF-8, so the template has to be read
    // in a one-byte code page.
    static inline const QByteArray kTemplate = QByteArray("<html>$$TITLE$$ \xe8</html>");

    KxRegSvr::Registry registry_;
    std::shared_ptr<KxRegSvr::Database> database_;
    std::shared_ptr<KxRegSvr::IndexDef> index_;
    std::shared_ptr<KxRegSvr::TableDef> table_;
    QString tempDir_;
    qlcContext context_;
    // Declared after context_ and registry_: members are destroyed in reverse order, so the
    // records go before the context they were built on.
    std::vector<std::unique_ptr<qlcRecord>> records_;
    std::vector<std::unique_ptr<QTemporaryDir>> registryDirs_;
    // Not owned, and null until goRemote has run.
    KxRegSvr::CallbackTransport* transport_ = nullptr;
    std::vector<QByteArray> requests_;
    // When set, a reply carries the record as text decoded from code page 1252 instead of raw
    // bytes.
    bool replyAsText_ = false;
};
