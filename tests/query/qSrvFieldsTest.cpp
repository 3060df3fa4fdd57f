#include <QDir>
#include <QFile>

#include "client/database/qlcModuleRecord.h"
#include "client/present/qlcModuleRecordPage.h"
#include "platform/components/Factory.h"
#include "platform/components/QueryServer.h"
#include "platform/rtx/IniStore.h"
#include "platform/rtx/SortTable.h"
#include "platform/rtx/UtilityBloom.h"
#include "platform/rtx/UtilityCodec.h"
#include "platform/rtx/UtilityFiles.h"
#include "platform/rtx/UtilitySettings.h"
#include "platform/session/FieldDef.h"
#include "platform/session/SortDef.h"
#include "qSrvFixture.h"

namespace {

// Record n of the table: a packed record with the identifier, the coded data of field 100, a
// title, a physical description of two subfields and a main responsibility.
FieldArray fieldsOf(qint32 n) {
    // The array starts with one spare element, so the first field pushed has position 1. The 16
    // pushes below fix the positions the tests expect: the title is field 8, the main
    // responsibility field 16.
    FieldArray fields(1);
    fields.push_back({29999, "300"});
    fields.push_back({1, "ID" + QByteArray::number(n).rightJustified(5, '0')});
    fields.push_back({1100, "100  "});
    fields.push_back({2000, "a"});
    // The publication dates are the nine characters from offset 8, "d19992005"; the date formatter
    // is expected to receive just these.
    fields.push_back({38, "20010101d19992005km y0itay50      ba"});
    fields.push_back({107, "2001 "});
    fields.push_back({110, "a"});
    // The ampersand makes it visible whether a value was escaped. The number at the end tells the
    // records apart.
    fields.push_back({108, "Title & " + QByteArray::number(n)});
    fields.push_back({130, "215  "});
    // A subfield code comes before its text: "a" belongs to "200 p." and "e" to "1 CD". Codes 132
    // and 131 therefore both occur twice.
    fields.push_back({132, "a"});
    fields.push_back({131, "200 p."});
    fields.push_back({132, "e"});
    fields.push_back({131, "1 CD"});
    fields.push_back({177, "70001"});
    fields.push_back({178, "700"});
    fields.push_back({179, "Rossi, Mario"});
    return fields;
}

// What the copies routine was handed.
struct CopiesCall {
    qint32 calls = 0;
    // -1 until the routine is called, so flags of 0 can be told from no call.
    qint32 flags = -1;
    QString shelfMarks, inventories, libraries;
};

class qSrvFieldsTest : public QsrvFixture {
protected:
    void SetUp() override {
        QsrvFixture::SetUp();
        std::vector<FieldArray> records;
        for (qint32 n = 1; n <= kRecords; ++n)
            records.push_back(fieldsOf(n));
        // Runs after the base SetUp, so that these records take the place of what the fixture
        // wrote to the same file.
        ASSERT_FALSE(CatalogWriter::WriteRecords(path("CATREC"), records,
                                                 RecordLayout{800, false, false, 0}));
        // Every code of the records is defined, so that a name or semantic code can be sought.
        KxRegSvr::IndexDef& table = **database_->Indexes.Item("RECORDS");
        // Code, name and semantic number. Aliases 17 and 18 in the tests match the semantic
        // numbers of DATI and TITOLO, but alias 19 reaches AUTORE, whose number is 7, so the two
        // numberings are not the same.
        const std::vector<std::tuple<qint32, const char*, qint32>> definitions = {
            {29999, "VERSIONE", 0}, {1, "ID", 14},     {1100, "F100", 0}, {2000, "S100", 0},
            {38, "DATI", 17},       {107, "F200", 0},  {110, "S200", 0},  {108, "TITOLO", 18},
            {130, "F215", 0},       {132, "S215", 0},  {131, "DESCR", 0}, {177, "F700", 0},
            {178, "T700", 0},       {179, "AUTORE", 7}};
        for (const auto& [tag, name, semantic] : definitions) {
            auto field = std::make_shared<KxRegSvr::FieldDef>();
            field->Tag = tag;
            field->Name = QString::fromLatin1(name);
            field->Semantic = semantic;
            ASSERT_FALSE(table.Fields.Add(field, QString::number(tag)));
        }
        // Keeps the arguments for the tests to inspect and returns a fixed text; 0 reports
        // success.
        context_.LoanFieldsCollect = [this](qlcRecord&, QString& text, qint32 flags,
                                            const QString& shelfMarks, const QString& inventories,
                                            const QString& libraries, const QString&, qint32,
                                            const QString&) {
            ++copies_.calls;
            copies_.flags = flags;
            copies_.shelfMarks = shelfMarks;
            copies_.inventories = inventories;
            copies_.libraries = libraries;
            text = QStringLiteral("MI1\tA 12\t0001\r\n");
            return 0;
        };
        // The brackets show that the text went through the formatter, and a question mark would
        // show that unknown dates were to be marked.
        context_.PubDateFormat = [](const QString& text, bool markUnknown) {
            return QStringLiteral("[%1%2]").arg(text, markUnknown ? "?" : "");
        };
    }

    // The records given as the server's record set, on the first of them.
    void openRecords(std::initializer_list<qint32> numbers) {
        // An empty list is allowed and gives a record set without a current record. The set spans
        // the whole table, so any record number can be a member.
        KxRtxOle::Bloom set(kRecords);
        for (const qint32 n : numbers)
            ASSERT_FALSE(set.SetMember(n, true));
        ASSERT_FALSE(server().RecordBloom(set, "RECORDS")) << errorText();
    }

    QStringList tempFiles() const { return QDir(path("tmp")).entryList(QDir::Files); }

    CopiesCall copies_;
};

struct FieldCase {
    const char* name;
    // In the order of FieldValue's own parameters, so that a row reads like a call.
    QVariant ordinal, tag, fieldName, alias, occNum, flags;
    QVariant expected;  // a null QVariant: no field
};

TEST_F(qSrvFieldsTest, FieldValueByPositionCodeNameAndAlias) {
    openRecords({1, 2});
    const QVariant none;
    const QVariant null = QVariant::fromValue(nullptr);
    // A found field comes back as code, position and value, separated by tabs: "108\t8\tTitle
    // &amp; 1" is code 108 at position 8. For the second occurrence of 131 the position is 13, its
    // place in the record and not its count.
    const FieldCase cases[] = {
        {"ordinal", 2, none, none, none, none, none, "1\t2\tID00001"},
        {"code", none, 108, none, none, none, none, "108\t8\tTitle &amp; 1"},
        {"name", none, none, "TITOLO", none, none, none, "108\t8\tTitle &amp; 1"},
        {"code, second occurrence", none, 131, none, none, 2, none, "131\t13\t1 CD"},
        // Flags without an alias count for nothing: the value is still escaped.
        {"flags without alias", none, 108, none, none, none, 1, "108\t8\tTitle &amp; 1"},
        // With an alias the value is never escaped.
        {"alias", none, none, none, 18, none, none, "108\t8\tTitle & 1"},
        {"alias 19: main responsibility", none, none, none, 19, none, none,
         "179\t16\tRossi, Mario"},
        {"alias 17: publication dates", none, none, none, 17, none, none, "38\t5\t[d19992005]"},
        {"missing code", none, 999, none, none, none, none, null},
        {"missing alias", none, none, none, 24, none, none, null},
    };
    for (const FieldCase& c : cases) {
        // A preset text proves that the call assigned the value: a missing field has to turn it
        // into null.
        QVariant value = QStringLiteral("unchanged");
        EXPECT_FALSE(
            server().FieldValue(value, c.ordinal, c.tag, c.fieldName, c.alias, c.occNum, c.flags))
            << c.name << ": " << errorText();
        // A field that is not there counts as success with a null value; the call itself must
        // still return false.
        if (c.expected.isNull())
            EXPECT_TRUE(value.isNull()) << c.name << ": " << value.toString().toStdString();
        else
            EXPECT_EQ(value.toString(), c.expected.toString()) << c.name;
    }
}

TEST_F(qSrvFieldsTest, ALoanServerReadsTheRecordThroughTheQueryServerInterface) {
    openRecords({4, 5});
    // What a loan server is handed is a QObject; it reads through the component interface only.
    QObject* handed = server().Component();
    auto* query = qobject_cast<Components::QueryServer*>(handed);
    ASSERT_NE(query, nullptr);
    // The spare element at the front of the field array is not counted.
    EXPECT_EQ(query->FieldsCount(), 16);
    QVariant value;
    ASSERT_FALSE(query->FieldValue(value, {}, 1)) << errorText();
    EXPECT_EQ(value.toString(), "1\t2\tID00004");
    // FieldValue reads whichever record is current, so after the move the same interface gives
    // record 5.
    ASSERT_FALSE(query->MoveNext());
    ASSERT_FALSE(query->FieldValue(value, {}, {}, {}, 18)) << errorText();
    EXPECT_EQ(value.toString(), "108\t8\tTitle & 5");
}

TEST_F(qSrvFieldsTest, PhysicalDescriptionHasNoPosition) {
    openRecords({3});
    QVariant value;
    ASSERT_FALSE(server().FieldValue(value, {}, {}, {}, 30)) << errorText();
    // Subfield $e of area 215: the accompanying material.
    EXPECT_EQ(value.toString(), "0\t0\t1 CD");
}

TEST_F(qSrvFieldsTest, DatesStayCodedWithoutTheFormatter) {
    // Without the routine the whole coded field is returned, not just the nine characters of the
    // dates, and the call still succeeds.
    context_.PubDateFormat = nullptr;
    openRecords({1});
    QVariant value;
    ASSERT_FALSE(server().FieldValue(value, {}, {}, {}, 17)) << errorText();
    EXPECT_EQ(value.toString(), "38\t5\t20010101d19992005km y0itay50      ba");
}

TEST_F(qSrvFieldsTest, CountAndBufferOfTheCurrentRecord) {
    openRecords({4, 5});
    EXPECT_EQ(server().FieldsCount(), 16);
    const QByteArray buffer = server().RecordBuffer();
    EXPECT_FALSE(buffer.isEmpty());
    EXPECT_TRUE(buffer.contains("ID00004")) << buffer.toStdString();
    // The buffer belongs to the current record and has to follow the move.
    ASSERT_FALSE(server().MoveNext());
    EXPECT_TRUE(server().RecordBuffer().contains("ID00005"));
}

TEST_F(qSrvFieldsTest, NoCurrentRecordFailsEveryRecordMember) {
    // With an empty set the record set is open but stands at its beginning and its end at once.
    openRecords({});
    ASSERT_TRUE(server().BOF() && server().EOF_());
    QVariant value;
    QString copies;
    // Every entry returns true when the method failed, since the methods report it differently:
    // -1, an empty buffer, or true. The name is also used to check the source of the error.
    const std::vector<std::pair<const char*, std::function<bool()>>> members = {
        {"FieldsCount", [&] { return server().FieldsCount() == -1; }},
        {"RecordBuffer", [&] { return server().RecordBuffer().isEmpty(); }},
        {"FieldValue", [&] { return server().FieldValue(value, 1); }},
        {"OwnFields", [&] { return server().OwnFields(copies); }},
        {"RecordFormatSet", [&] { return server().RecordFormatSet(1); }},
        {"RecordExport", [&] { return server().RecordExport(); }},
    };
    for (const auto& [name, failed] : members) {
        // The last error outlives a call, so without clearing it a method that set none would pass
        // on its predecessor's.
        KxRtxOle::Utility::ErrorClear();
        EXPECT_TRUE(failed()) << name;
        QVariant description;
        server().LastError(nullptr, nullptr, &description);
        EXPECT_EQ(description.toString(), "Nessun record corrente.") << name;
        EXPECT_EQ(lastSource(), QStringLiteral("qSrv.") + name);
    }
    // OwnFields must find out that there is no record before it calls the copies routine.
    EXPECT_EQ(copies_.calls, 0);
}

TEST_F(qSrvFieldsTest, OwnFieldsFilterText) {
    openRecords({1});
    // The number on the first line becomes the flags and is rounded, so "3.6" gives 4; without a
    // number they are 0. The lines after it hold keyword lists. LIB occurs twice in the third case
    // and the second list replaces the first, while the unknown keyword XYZ is passed over.
    struct Case {
        const char* name;
        QVariant filter;
        qint32 flags;
        const char *shelfMarks, *inventories, *libraries;
    } const cases[] = {
        {"no filter", QVariant(), 0, "", "", ""},
        {"one library", "2\rLIB=MI1", 2, "", "", "MI1"},
        {"every list, blanks dropped, last value kept, case ignored",
         "3.6\rinv=  0001\t0002\rSEG=A 12\rLIB=MI1\rLIB=MI2\tMI3\rXYZ=skipped", 4, "A 12",
         "0001\t0002", "MI2\tMI3"},
        // Keyword lines begin after a CR alone: behind CR LF no keyword is recognised.
        {"CR LF lines", "1\r\nLIB=MI1", 1, "", "", ""},
        {"no number", "LIB=MI1", 0, "", "", ""},
    };
    for (const Case& c : cases) {
        QString text;
        ASSERT_FALSE(server().OwnFields(text, c.filter)) << c.name << ": " << errorText();
        // The text of the copies routine is handed on unchanged, whatever the filter was.
        EXPECT_EQ(text, "MI1\tA 12\t0001\r\n") << c.name;
        EXPECT_EQ(copies_.flags, c.flags) << c.name;
        EXPECT_EQ(copies_.shelfMarks, c.shelfMarks) << c.name;
        EXPECT_EQ(copies_.inventories, c.inventories) << c.name;
        EXPECT_EQ(copies_.libraries, c.libraries) << c.name;
    }
}

TEST_F(qSrvFieldsTest, OwnFieldsWithoutTheCopiesRoutineFails) {
    context_.LoanFieldsCollect = nullptr;
    openRecords({1});
    QString text;
    // A missing routine is an error of the call, in contrast to the missing date formatter, which
    // is tolerated.
    EXPECT_TRUE(server().OwnFields(text));
    EXPECT_EQ(lastSource(), "qSrv.OwnFields");
}

TEST_F(qSrvFieldsTest, RecordFormatSetChoosesTheFormat) {
    std::vector<qint32> asked;
    // Packs format and output type into one number, so 2 with 1 is noted as 21 and 9 with 3 as 93.
    // Format 9 plays the failing case, and 0 is turned into format 1.
    context_.Catalog.RecordFormatSet = [&asked](const qlcContext&, qlcRecord& record,
                                                qint32& format, qint32 outputType,
                                                const QString& dbName) {
        asked.push_back(format * 10 + outputType);
        // The routine is expected to get no database name, even though the first call below passes
        // "OTHER".
        EXPECT_TRUE(dbName.isEmpty());
        record.Format = format == 0 ? 1 : format;
        return format == 9;
    };
    openRecords({1});
    // Opening the records may already have asked for a format; clearing leaves just the two calls
    // below in the list.
    asked.clear();
    EXPECT_FALSE(server().RecordFormatSet(2, 1, "OTHER"));
    EXPECT_EQ(server().CurrentRecord().Format, 2);
    EXPECT_TRUE(server().RecordFormatSet(9, 3));
    EXPECT_EQ(asked, (std::vector<qint32>{21, 93}));
}

// --- Export -----------------------------------------------------------------------------------

class qSrvExportTest : public qSrvFieldsTest {
protected:
    void SetUp() override {
        qSrvFieldsTest::SetUp();
        // The formats have to be in the table before the records are opened and a page is asked
        // for.
        KxRegSvr::TableDef& table = **database_->Tables.Item("RECORDS");
        // Format 1 (the fixture's) is a banner; 2 a cooked one over the title; 3 a frameset.
        auto cooked = std::make_shared<KxRegSvr::Format>();
        cooked->Number = 2;
        cooked->Flags = qlcModule::FormatLayoutCooked;
        // The title's code is the single one listed, so a page in this format consists of the
        // title line alone.
        auto tag = std::make_shared<KxRegSvr::FormatField>();
        tag->Tag = 108;
        ASSERT_FALSE(cooked->CookTags.Add(tag));
        ASSERT_FALSE(table.Formats.Add(cooked, "2"));
        auto frames = std::make_shared<KxRegSvr::Format>();
        frames->Number = 3;
        frames->Flags = qlcModule::FormatFrameset;
        ASSERT_FALSE(table.Formats.Add(frames, "3"));
        // present_ points to its neighbours in this fixture. They are declared before it and so
        // are destroyed after it.
        present_.FormatServers = &servers_;
        present_.Factory = &factory_;
        qlcModule::InstallRecordShow(context_.Catalog, present_);
        openRecords({1, 7});
        // Moves from record 1 to record 7, so the expected titles end in 7; an export that took
        // the first record would be noticed.
        ASSERT_FALSE(server().MoveNext());
    }

    static QByteArray contents(const QString& file) {
        QFile page(file);
        EXPECT_TRUE(page.open(QIODevice::ReadOnly)) << file.toStdString();
        return page.readAll();
    }

    qlcModule::FormatServerList servers_;
    Components::Factory factory_;
    PresentContext present_;
};

// The banner layout writes its caption/value table (the fixture defines no captions for it).
const QByteArray kBannerMark = "<table";

TEST_F(qSrvExportTest, EachFormatAsFileAndBuffer) {
    // Format 2 is asked for twice to show the effect of the flags: as a page the ampersand is
    // escaped, as text it is not.
    struct Case {
        const char* name;
        qint32 format, flags;
        QByteArray expected;
    } const cases[] = {
        {"banner", 1, qlcModule::PageNoTemplate, kBannerMark},
        {"cooked", 2, qlcModule::PageNoTemplate, "Title &amp; 7\r\n"},
        {"cooked as text", 2, qlcModule::PageText, "Title & 7\r\n"},
        {"frameset", 3, qlcModule::PageNoTemplate, kBannerMark},
        {"banner in the template", 1, 0, kBannerMark},
    };
    for (const Case& c : cases) {
        // An empty name asks the server to make a file in the temp folder and to return its name
        // here. A null pointer, as in the next test, means that no file is wanted.
        QString file = "";
        QByteArray buffer;
        ASSERT_FALSE(server().RecordExport(c.flags, &file, c.format, "IGNORED", &buffer))
            << c.name << ": " << errorText();
        EXPECT_TRUE(KxRtxOle::Utility::InsideFolder(file, path("tmp"))) << c.name;
        // File and buffer are two ways to the same page and must agree byte for byte.
        EXPECT_EQ(contents(file), buffer) << c.name;
        // The cooked pages are short enough to compare in full. For pages with a table, just the
        // mark is looked for, because the rest of the markup depends on the layout.
        if (c.flags != 0 && c.expected != kBannerMark)
            EXPECT_EQ(buffer, c.expected) << c.name;
        else if (c.flags != 0)
            EXPECT_TRUE(buffer.contains(c.expected)) << c.name << ": " << buffer.toStdString();
        else
            EXPECT_TRUE(buffer.contains(c.expected) && buffer.contains("<")) << c.name;
        // The page stays the caller's: the record set does not take it for its own.
        EXPECT_NE(server().CurrentRecord().RecordFile, file) << c.name;
    }
}

TEST_F(qSrvExportTest, BufferOnlyLeavesNoPage) {
    // Opening the record set may have left files of its own, so the listing is compared with this
    // one and not with an empty folder.
    const QStringList before = tempFiles();
    QByteArray buffer;
    ASSERT_FALSE(server().RecordExport(qlcModule::PageNoTemplate, nullptr, 1, {}, &buffer))
        << errorText();
    EXPECT_TRUE(buffer.contains(kBannerMark)) << buffer.toStdString();
    EXPECT_EQ(tempFiles(), before);
    // With neither file nor buffer the export still succeeds, and it must clean up whatever it
    // wrote on the way.
    ASSERT_FALSE(server().RecordExport());
    EXPECT_EQ(tempFiles(), before);
}

TEST_F(qSrvExportTest, NamedPageIsWrittenNewInTheTempFolder) {
    // A name given by the caller is accepted if it lies in the temp folder and no such file
    // exists; it comes back unchanged.
    QString file = path("tmp/export.htm");
    QByteArray buffer;
    ASSERT_FALSE(server().RecordExport(qlcModule::PageNoTemplate, &file, 1, {}, &buffer))
        << errorText();
    EXPECT_EQ(file, path("tmp/export.htm"));
    EXPECT_TRUE(contents(file).contains(kBannerMark));
    EXPECT_EQ(buffer, contents(file));
}

TEST_F(qSrvExportTest, ExistingOrOutsideFilesAreRefused) {
    QFile existing(path("tmp/mine.htm"));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("mine");
    existing.close();
    const QStringList before = tempFiles();
    // One name is taken, one lies outside the program's folders, and one lies in the filters
    // folder, which is open to set files but not to pages.
    for (const QString& name : {path("tmp/mine.htm"), path("outside.htm"), path("filters/x.htm")}) {
        QString file = name;
        EXPECT_TRUE(server().RecordExport(0, &file, 1)) << name.toStdString();
        EXPECT_EQ(lastSource(), "qSrv.RecordExport");
        EXPECT_EQ(file, name);
    }
    // The refusal must come before the file is opened for writing, or its contents would be lost.
    EXPECT_EQ(contents(path("tmp/mine.htm")), "mine");
    EXPECT_FALSE(QFile::exists(path("outside.htm")));
    EXPECT_EQ(tempFiles(), before);
    // Ending the record set leaves the caller's file alone.
    server().CurrentRecord().Terminate();
    EXPECT_TRUE(QFile::exists(path("tmp/mine.htm")));
}

// --- Sort keys ----------------------------------------------------------------------------------

class qSrvKeySortTest : public qSrvFieldsTest {
protected:
    void SetUp() override {
        qSrvFieldsTest::SetUp();
        // UPPER maps a to A; NODOT drops "."; BANG turns "!" into "?".
        addTable("UPPER", u'a', u"A");
        addTable("NODOT", u'.', u"");
        addTable("BANG", u'!', u"?");
        // The definition lists its tables by name in the order in which they apply, NODOT before
        // UPPER; KeySort reports them in that order as "NODOT;UPPER".
        auto sortDef = std::make_shared<KxRegSvr::SortDef>();
        sortDef->Name = "TITLESORT";
        for (const char* name : {"NODOT", "UPPER"}) {
            auto item = std::make_shared<KxRegSvr::RefItem>();
            item->Text = QString::fromLatin1(name);
            ASSERT_FALSE(sortDef->Sort.Add(item));
        }
        ASSERT_FALSE(database_->SortDefs.Add(sortDef, "TITLESORT"));
        (*database_->Browses.Item("NAMES"))->SortName = "TITLESORT";
    }
    void addTable(const QString& name, char16_t from, const char16_t* to) {
        auto table = std::make_shared<KxRtxOle::SortTable>();
        table->SetName(name);
        // A table changes one character and passes the others through, so "b" stays small even
        // under UPPER. An empty replacement removes the character.
        table->SetCodes(from, QString::fromUtf16(to));
        ASSERT_FALSE(database_->SortTables.Add(table, name));
    }
};

TEST_F(qSrvKeySortTest, TablesListedApplyInOrder) {
    QString browse, sortDef;
    // The empty entry between the two semicolons is skipped. BANG makes "a.b?" of "a.b!", then
    // NODOT makes "ab?", and the list itself comes back as it was given.
    QString tables = "BANG;;NODOT";
    EXPECT_EQ(server().KeySort("a.b!", {}, &browse, &sortDef, &tables), "ab?");
    EXPECT_EQ(tables, "BANG;;NODOT");
}

TEST_F(qSrvKeySortTest, BrowseGivesItsSortDefinition) {
    // Just the browse is named. KeySort finds its sort definition, then that definition's tables,
    // and returns both names through the arguments. "a.b!" becomes "ab!" and then "Ab!".
    QString browse = "NAMES", sortDef, tables;
    EXPECT_EQ(server().KeySort("a.b!", "CAT", &browse, &sortDef, &tables), "Ab!");
    EXPECT_EQ(browse, "NAMES");
    EXPECT_EQ(sortDef, "TITLESORT");
    EXPECT_EQ(tables, "NODOT;UPPER");
}

TEST_F(qSrvKeySortTest, HashBrowseIsReadFromTheLogonSection) {
    const QString ini = path("client.ini");
    KxRtxOle::IniStore store(ini);
    // The key in the file is the browse name including its "#", and its value is the real browse.
    // The logon must point to this file and section before KeySort runs.
    ASSERT_FALSE(KxRtxOle::Utility::SaveSetting("CLIENT", "#TITLES", "NAMES", store));
    registry_.Logon().IniFile = ini;
    registry_.Logon().IniSection = "CLIENT";
    QString browse = "#TITLES", sortDef, tables;
    EXPECT_EQ(server().KeySort("a.", {}, &browse, &sortDef, &tables), "A");
    // The argument is overwritten with the browse that was found, so the caller sees NAMES in
    // place of "#TITLES".
    EXPECT_EQ(browse, "NAMES");
    EXPECT_EQ(sortDef, "TITLESORT");
}

TEST_F(qSrvKeySortTest, NoTablesUseTheDefaultForm) {
    // With no tables at all the accent is folded, the comma is dropped and letters become
    // capitals.
    EXPECT_EQ(server().KeySort("é, b"), "E B");
}

TEST_F(qSrvKeySortTest, UnknownNamesFail) {
    QString browse = "NOBROWSE";
    EXPECT_EQ(server().KeySort("a", {}, &browse), "");
    EXPECT_EQ(lastNumber(), 20016);
    // UPPER exists, yet one unknown name in the list fails the whole call: the result is empty and
    // not the half-sorted "A".
    QString tables = "UPPER;NOTABLE";
    EXPECT_EQ(server().KeySort("a", {}, nullptr, nullptr, &tables), "");
    EXPECT_EQ(lastNumber(), 20016);
    // The second argument names the database, and an unknown one fails just like an unknown browse
    // or table.
    EXPECT_EQ(server().KeySort("a", "NODB"), "");
    EXPECT_EQ(lastSource(), "qSrv.KeySort");
}

// --- Set files ----------------------------------------------------------------------------------

TEST_F(qSrvFieldsTest, BloomSaveAndLoadRoundTrip) {
    KxRtxOle::Bloom set(100);
    // The members take in both ends of the range and the neighbours 64 and 65, where an error in
    // bit positions would be likely to show.
    for (const qint32 n : {1, 64, 65, 100})
        ASSERT_FALSE(set.SetMember(n, true));
    QByteArray bytes;
    ASSERT_GT(KxRtxOle::Utility::BloomToText(set, bytes), 0);
    // The interface carries a set as a string, so the bytes are converted first; BloomLoad must
    // return this very string.
    const QString text = qSrv::BytesToText(bytes);

    QString file;
    ASSERT_FALSE(server().BloomSave(text, file)) << errorText();
    // No name was given, so the server chose one in the temp folder and wrote it back to the
    // argument.
    EXPECT_TRUE(file.endsWith(".TMP")) << file.toStdString();
    EXPECT_TRUE(KxRtxOle::Utility::InsideFolder(file, path("tmp")));
    QString back;
    ASSERT_FALSE(server().BloomLoad(back, file)) << errorText();
    EXPECT_EQ(back, text);

    // A named file of the filters folder, and the set file's own bytes.
    QString named = path("filters/saved.qsf");
    ASSERT_FALSE(server().BloomSave(text, named));
    EXPECT_EQ(named, path("filters/saved.qsf"));
    QFile saved(named);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // The file holds the serialised set, not the text form that was passed in, so other code can
    // load it directly as a set.
    EXPECT_EQ(saved.readAll(), set.Serialize());
}

TEST_F(qSrvFieldsTest, SetFilesOutsideTheTwoFoldersAreRefused) {
    KxRtxOle::Bloom set(10);
    ASSERT_FALSE(set.SetMember(3, true));
    // The file is a valid set, so its place is the one reason to refuse it.
    ASSERT_FALSE(set.SaveFile(path("elsewhere.qsf")));
    QByteArray bytes;
    ASSERT_GT(KxRtxOle::Utility::BloomToText(set, bytes), 0);
    const QString text = qSrv::BytesToText(bytes);

    QString filter = "unchanged";
    EXPECT_TRUE(server().BloomLoad(filter, path("elsewhere.qsf")));
    EXPECT_EQ(filter, "unchanged");
    EXPECT_EQ(lastSource(), "qSrv.BloomLoad");
    // The path begins with the temp folder but leads out of it, so it must be resolved before it
    // is compared; the second name in the loop below does the same with the filters folder.
    EXPECT_TRUE(server().BloomLoad(filter, path("tmp/../elsewhere.qsf")));
    for (const QString& name : {path("written.qsf"), path("filters/../written.qsf")}) {
        QString file = name;
        EXPECT_TRUE(server().BloomSave(text, file)) << name.toStdString();
        EXPECT_EQ(lastSource(), "qSrv.BloomSave");
    }
    EXPECT_FALSE(QFile::exists(path("written.qsf")));
}

TEST_F(qSrvFieldsTest, DamagedSetTextOrFileFails) {
    QString file;
    // Text that does not decode to a set fails the save, with the method named as the source.
    EXPECT_TRUE(server().BloomSave("not a set", file));
    EXPECT_EQ(lastSource(), "qSrv.BloomSave");
    QFile damaged(path("tmp/damaged.qsf"));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write("garbage");
    // Closing writes the bytes to disk before BloomLoad reads them. The file lies in a permitted
    // folder, so here it is the content that makes the load fail.
    damaged.close();
    QString filter;
    EXPECT_TRUE(server().BloomLoad(filter, path("tmp/damaged.qsf")));
    EXPECT_EQ(lastSource(), "qSrv.BloomLoad");
}

}  // namespace
