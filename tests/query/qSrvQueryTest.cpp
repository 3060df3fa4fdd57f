/*
 * Runs queries through a qSrv over the fixture's small catalogue and checks what each call leaves
 * behind: the hit numbers in Filter, the open record with its position, the current database and
 * the last error. The bool calls report failure, so EXPECT_FALSE marks success, while Query and
 * its variants return the number of hits or -1. Several tests run one query first, so that the
 * next call has a record set to keep, replace or drop. Others pass set file names inside and
 * outside the permitted folders. The last test does without the fixture and queries the demo
 * catalogue through its own registry, skipping itself when that catalogue is absent.
 */
#include <QDir>
#include <QFile>

#include "TestFiles.h"
#include "client/database/LocalIndexReader.h"
#include "client/database/qlcModuleRecord.h"
#include "client/database/qlcRecord.h"
#include "client/query/qlcRecordScript.h"
#include "platform/rtx/UtilityBloom.h"
#include "platform/session/Registry.h"
#include "qSrvFixture.h"

namespace {

using Numbers = std::vector<qint32>;

// Adds to the fixture two marked files and a link, for the tests that name them as set files.
// plantFiles creates them and expectUntouched checks them after the refused calls.
class qSrvQueryTest : public QsrvFixture {
protected:
    // The saved-sets database in the filters folder and a file elsewhere that a link in the
    // temp folder leads to, each holding a mark that no set file write may change.
    QString database() const { return path("filters/Filters.qfa"); }
    QString victim() const { return path("victim.txt"); }
    QString link() const { return path("tmp/link.qsf"); }
    // An ASSERT in a helper ends only the helper, so callers wrap this in ASSERT_NO_FATAL_FAILURE
    // to stop the test as well.
    void plantFiles() {
        for (const QString& file : {database(), victim()})
            ASSERT_TRUE(TestFiles::WriteAll(file, kMark));
        // The link's own name lies in the temp folder while its target lies outside, so a check of
        // the name alone would let it through.
        ASSERT_TRUE(QFile::link(victim(), link()));
    }
    // Compares the whole content, so truncating a file shows up as well as overwriting it.
    void expectUntouched() const {
        for (const QString& file : {database(), victim()})
            EXPECT_EQ(TestFiles::ReadAll(file), kMark) << file.toStdString();
    }
    static constexpr const char* kMark = "not a set: the saved sets";
};

// Before any query BOF and EOF_ are both false although there is no record. An empty result
// differs: there both are true, as the test with ZENO expects.
TEST_F(qSrvQueryTest, AFreshServerHasNoRecordSet) {
    qSrv& srv = server();
    EXPECT_FALSE(srv.BOF());
    EXPECT_FALSE(srv.EOF_());
    EXPECT_EQ(srv.AbsolutePosition(), 0);
    EXPECT_EQ(srv.RecordCount(), 0);
    EXPECT_EQ(srv.TidsCount(), 0);
    EXPECT_EQ(srv.Filter().Count(), 0);
    EXPECT_EQ(srv.Registry(), &registry_);
}

// The calls succeed without acting on their arguments: even the one that names "OTHER" leaves
// "CAT" current.
TEST_F(qSrvQueryTest, TheDatabaseStubsDoNothing) {
    qSrv& srv = server();
    EXPECT_FALSE(srv.OpenDatabase());
    EXPECT_FALSE(srv.OpenDatabase("INI", "user", "pwd", "OTHER"));
    EXPECT_FALSE(srv.OpenDatabaseEx("INI"));
    EXPECT_FALSE(srv.OpenDatabaseExEx("INI", {}, {}, {}, {}, {}, {}, {}, {}, {}, "x.json"));
    EXPECT_FALSE(srv.CloseDatabase());
    EXPECT_FALSE(srv.ShutDown());
    EXPECT_EQ(registry_.CurrentDatabaseName(), "CAT");
}

// With a dimension of 100 and the members 3, 50 and 99, TidsCount gives 100 and RecordCount 3.
TEST_F(qSrvQueryTest, TidsCountIsTheSizeAndRecordCountTheMembers) {
    qSrv& srv = server();
    ASSERT_FALSE(srv.Filter().Dimension(100));
    for (const qint32 n : {3, 50, 99})
        ASSERT_FALSE(srv.Filter().SetMember(n, true));
    EXPECT_EQ(srv.TidsCount(), 100);
    EXPECT_EQ(srv.RecordCount(), 3);
}

TEST_F(qSrvQueryTest, BytesAndTextConvertEveryByte) {
    EXPECT_TRUE(qSrv::TextToBytes(QString()).isEmpty());
    EXPECT_TRUE(qSrv::BytesToText(QByteArray()).isEmpty());
    // The explicit length is needed because the second byte is zero; taken as a C string, the
    // array would end after one byte.
    const QByteArray bytes("\x01\x00\xff\x81", 4);
    const QString text = qSrv::BytesToText(bytes);
    ASSERT_EQ(text.size(), 4);
    EXPECT_EQ(text.at(0).unicode(), 1);
    EXPECT_EQ(text.at(1).unicode(), 0);
    EXPECT_EQ(text.at(2).unicode(), 0xff);
    EXPECT_EQ(qSrv::TextToBytes(text), bytes);
}

TEST_F(qSrvQueryTest, QueryOpensTheHitsAsARecordSetOnTheFirstRecord) {
    qSrv& srv = server();
    // CARL* matches CARLA {4,5} and CARLO {5,6}. Record 5 stands under both keys but counts once,
    // hence 3.
    EXPECT_EQ(srv.Query("RECORDS", line("OR", "NAMES", "=", "CARL*")), 3) << errorText();
    EXPECT_EQ(members(srv.Filter()), (Numbers{4, 5, 6}));
    EXPECT_EQ(srv.RecordCount(), 3);
    EXPECT_EQ(srv.TidsCount(), kRecords);
    // The position is the record number, not the place within the hits: the first of the three
    // hits is at 4.
    EXPECT_EQ(srv.AbsolutePosition(), 4);
    EXPECT_FALSE(srv.BOF());
    EXPECT_FALSE(srv.EOF_());
    EXPECT_EQ(currentIdentifier(), identifier(4));
    EXPECT_EQ(members(srv.CurrentRecord().BloSet), (Numbers{4, 5, 6}));
    // The record set's file is gone with the call.
    EXPECT_TRUE(QDir(context_.Catalog.TempDir).entryList(QDir::Files).isEmpty());
}

// The lines combine strictly from top to bottom. If AND bound tighter than OR, DARIO {7} AND
// {5,6,7,8,9} would give {7}, and with CARLA {4,5} the result would be three records instead of
// two.
TEST_F(qSrvQueryTest, ConnectorsCombineTheLines) {
    qSrv& srv = server();
    const QString expr = line("OR", "NAMES", "=", "CARLA") + "\r\n" +
                         line("OR", "NAMES", "=", "DARIO") + "\r\n" +
                         line("AND", "NAMES", ">=", "CARLO");
    // (CARLA {4,5} OR DARIO {7}) AND from CARLO on {5,6,7,8,9}.
    EXPECT_EQ(srv.QueryEx("RECORDS", expr), 2) << errorText();
    EXPECT_EQ(members(srv.Filter()), (Numbers{5, 7}));
}

TEST_F(qSrvQueryTest, AFilterRestrictsTheRecordSetButNotTheCount) {
    qSrv& srv = server();
    KxRtxOle::Bloom filter(kRecords);
    for (const qint32 n : {1, 4, 6})
        ASSERT_FALSE(filter.SetMember(n, true));
    // The return value counts the hits {4,5,6} before the filter applies. The filter {1,4,6} then
    // leaves {4,6}; its member 1 is no hit and is not added.
    EXPECT_EQ(srv.QueryEx2("RECORDS", line("OR", "NAMES", "=", "CARL*"), {}, nullptr, 0, &filter),
              3);
    EXPECT_EQ(members(srv.Filter()), (Numbers{4, 6}));
    EXPECT_EQ(members(srv.CurrentRecord().BloSet), (Numbers{4, 6}));
}

TEST_F(qSrvQueryTest, AFilterFileIsLoadedIntoTheCallersSet) {
    qSrv& srv = server();
    KxRtxOle::Bloom saved(kRecords);
    ASSERT_FALSE(saved.SetMember(5, true));
    const QString file = path("filters/five.qsf");
    ASSERT_FALSE(saved.SaveFile(file));
    // Starts without members, so the 5 expected below can only have come from the file. As with a
    // filter passed in memory, the return value stays at the 3 unfiltered hits.
    KxRtxOle::Bloom filter;
    EXPECT_EQ(
        srv.QueryEx3("RECORDS", line("OR", "NAMES", "=", "CARL*"), {}, nullptr, 0, &filter, file),
        3);
    EXPECT_EQ(members(filter), (Numbers{5}));
    EXPECT_EQ(members(srv.Filter()), (Numbers{5}));
}

// A filter file that fails to load returns -1 but keeps the earlier set {1,2} and its position.
// Failures of the query itself behave differently: they drop the record set, as LastErrorTellsWhy
// checks.
TEST_F(qSrvQueryTest, AFilterFileThatDoesNotLoadLeavesTheRecordSetAlone) {
    qSrv& srv = server();
    ASSERT_EQ(srv.Query("RECORDS", line("OR", "NAMES", "=", "ANNA")), 2);
    EXPECT_EQ(srv.QueryEx3("RECORDS", line("OR", "NAMES", "=", "CARL*"), {}, nullptr, 0, nullptr,
                           path("filters/missing.qsf")),
              -1);
    EXPECT_TRUE(KxRtxOle::Utility::LastErrorTrail().contains("QRove.qSrv.QueryEx3, 2"))
        << errorText();
    EXPECT_EQ(members(srv.Filter()), (Numbers{1, 2}));
    EXPECT_EQ(srv.AbsolutePosition(), 1);
}

TEST_F(qSrvQueryTest, SetFilesOutsideTheTempAndFiltersFoldersAreRefused) {
    qSrv& srv = server();
    KxRtxOle::Bloom saved(kRecords);
    // A valid set is saved here, so the refusal below is due to the file's place and not to its
    // content.
    const QString outside = path("outside.qsf");
    ASSERT_FALSE(saved.SaveFile(outside));
    EXPECT_EQ(
        srv.QueryEx3("RECORDS", line("OR", "NAMES", "=", "ANNA"), {}, nullptr, 0, nullptr, outside),
        -1);
    EXPECT_EQ(lastSource(), "QRove.qSrv.QueryEx3, 2");

    // The name begins with the temp folder but resolves to its parent, so comparing the unresolved
    // beginning of the path would not be enough.
    QString bloomFile = path("tmp/../kept.qsf");
    EXPECT_EQ(srv.QueryEx("RECORDS", line("OR", "NAMES", "=", "ANNA"), {}, &bloomFile,
                          qSrv::QREF_PRESERVEBLOOM),
              -1);
    EXPECT_EQ(lastSource(), "qSrv.QueryEx");
    EXPECT_FALSE(QFile::exists(path("kept.qsf")));

    // Neither the saved-sets database beside the filter files nor a file that a link in the
    // temp folder leads to is overwritten, nor read back.
    ASSERT_NO_FATAL_FAILURE(plantFiles());
    for (const QString& name : {database(), link()}) {
        // Set afresh in each round because QueryEx gets a pointer to the name and may change it,
        // as it does when the name is empty.
        bloomFile = name;
        EXPECT_EQ(srv.QueryEx("RECORDS", line("OR", "NAMES", "=", "ANNA"), {}, &bloomFile,
                              qSrv::QREF_PRESERVEBLOOM),
                  -1)
            << name.toStdString();
        // Text made from a real set gives BloomSave valid input, which leaves the file name as the
        // reason for its failure.
        QByteArray setText;
        ASSERT_GT(KxRtxOle::Utility::BloomToText(KxRtxOle::Bloom(5), setText), 0);
        QString saved = name;
        EXPECT_TRUE(srv.BloomSave(qSrv::BytesToText(setText), saved)) << name.toStdString();
        QString text;
        EXPECT_TRUE(srv.BloomLoad(text, name)) << name.toStdString();
    }
    expectUntouched();
}

// A page's record set saves and loads its fields cache where the server's set files may lie:
// never over the saved-sets database, nor through a link out of the temp folder.
TEST_F(qSrvQueryTest, TheFieldsCacheOfAPageStaysInTheSetFileFolders) {
    qSrv& srv = server();
    ASSERT_NO_FATAL_FAILURE(plantFiles());
    // The script receives the server's own SetFiles, so the cache files are held to the same
    // folders as the server's set files.
    qlcRecordScript script(std::make_shared<qlcRecord>(context_.Catalog), srv.SetFiles());
    // Two results are kept apart: Invoke must return true even for a refused Save or Load, whose
    // failure comes back in Result. The check is an EXPECT because ASSERT cannot be used in a
    // function that returns a value.
    const auto call = [&script](const char* member, QVariantList args = {}) {
        ScriptCall c;
        c.Member = QLatin1String(member);
        c.Args = std::move(args);
        EXPECT_TRUE(script.Invoke(c)) << member;
        return c.Result;
    };
    for (const QString& name : {database(), link(), path("outside.TMP")}) {
        call("FieldsFile", {name});
        EXPECT_TRUE(call("Save").toBool()) << name.toStdString();
        EXPECT_TRUE(call("Load").toBool()) << name.toStdString();
        EXPECT_EQ(KxRtxOle::Utility::LastErrorNumber(), 20000);
    }
    expectUntouched();
    EXPECT_FALSE(QFile::exists(path("outside.TMP")));
    // Its own folders still take it.
    call("FieldsFile", {path("tmp/fields.TMP")});
    EXPECT_FALSE(call("Save").toBool()) << errorText();
    EXPECT_FALSE(call("Load").toBool()) << errorText();
}

// The profile's export folders take set files too; "ANY" opens no folder to them.
TEST_F(qSrvQueryTest, SetFilesMayLieInTheExportFolders) {
    qSrv& srv = server();
    ASSERT_TRUE(QDir(dir_.path()).mkpath("export"));
    const struct {
        QString setting;
        bool taken;
    } cases[] = {
        {path("export"), true},
        {"Html|" + path("export") + "/*.htm|Other|/nowhere|", true},
        {"Fixed|" + path("export") + "/list.txt|", true},
        {"ANY", false},
        {{}, false},
    };
    // The same server serves every round, so a changed ExportPath must take effect on the next
    // query. The file is removed after each round; otherwise one left by a permitted case would
    // make the refused cases that follow fail their existence check.
    for (const auto& c : cases) {
        registry_.Config().ExportPath = c.setting;
        QString bloomFile = path("export/hits.qsf");
        EXPECT_EQ(srv.QueryEx("RECORDS", line("OR", "NAMES", "=", "ANNA"), {}, &bloomFile,
                              qSrv::QREF_PRESERVEBLOOM),
                  c.taken ? 2 : -1)
            << c.setting.toStdString();
        EXPECT_EQ(QFile::exists(path("export/hits.qsf")), c.taken) << c.setting.toStdString();
        (void)QFile::remove(path("export/hits.qsf"));
    }
}

// With this flag the set file outlives the call and the caller's name stays as given; a plain
// query leaves no file in the temp folder.
TEST_F(qSrvQueryTest, PreserveBloomKeepsTheHitsInTheNamedFile) {
    qSrv& srv = server();
    QString bloomFile = path("filters/kept.qsf");
    EXPECT_EQ(srv.QueryEx("RECORDS", line("OR", "NAMES", "=", "DAVIDE"), {}, &bloomFile,
                          qSrv::QREF_PRESERVEBLOOM),
              2);
    EXPECT_EQ(bloomFile, path("filters/kept.qsf"));
    KxRtxOle::Bloom kept;
    ASSERT_FALSE(kept.LoadFile(bloomFile));
    EXPECT_EQ(members(kept), (Numbers{8, 9}));
}

TEST_F(qSrvQueryTest, PreserveBloomWithoutHitsWritesAnEmptySetUnderANewName) {
    qSrv& srv = server();
    // An empty name asks the server to choose one. It is written back through the pointer, begins
    // with #QTF and lies in the temp folder.
    QString bloomFile;
    EXPECT_EQ(srv.QueryEx("RECORDS", line("OR", "NAMES", "=", "ZENO"), {}, &bloomFile,
                          qSrv::QREF_PRESERVEBLOOM),
              0);
    ASSERT_FALSE(bloomFile.isEmpty());
    EXPECT_TRUE(QFileInfo(bloomFile).fileName().startsWith("#QTF"));
    EXPECT_EQ(QFileInfo(bloomFile).absolutePath(),
              QFileInfo(context_.Catalog.TempDir).absoluteFilePath());
    // Given a member before loading, so that a count of 0 proves the load replaced the old content
    // with the empty set.
    KxRtxOle::Bloom kept(3);
    ASSERT_FALSE(kept.SetMember(1, true));
    ASSERT_FALSE(kept.LoadFile(bloomFile));
    EXPECT_EQ(kept.Count(), 0);
    EXPECT_TRUE(srv.BOF());
    EXPECT_TRUE(srv.EOF_());
}

TEST_F(qSrvQueryTest, DontCreateBloomLeavesOnlyTheNumbers) {
    qSrv& srv = server();
    ASSERT_EQ(srv.Query("RECORDS", line("OR", "NAMES", "=", "ANNA")), 2);
    // Makes sure a record set is open, since otherwise the zero handle after the second query
    // would prove nothing.
    ASSERT_NE(srv.CurrentRecord().DbiHndl, 0);
    EXPECT_EQ(srv.QueryEx("RECORDS", line("OR", "NAMES", "=", "CARL*"), {}, nullptr,
                          qSrv::QREF_DONTCREATEBLOOM),
              3);
    // The hits are in Filter although no record is open, so BOF and EOF_ being true here does not
    // mean that nothing was found.
    EXPECT_EQ(members(srv.Filter()), (Numbers{4, 5, 6}));
    EXPECT_EQ(srv.CurrentRecord().DbiHndl, 0);
    EXPECT_TRUE(srv.BOF());
    EXPECT_TRUE(srv.EOF_());
}

// An empty table name has the same effect as QREF_DONTCREATEBLOOM: the hits are counted and kept,
// but no record is opened.
TEST_F(qSrvQueryTest, WithoutATableOnlyTheNumbersAreKept) {
    qSrv& srv = server();
    EXPECT_EQ(srv.Query({}, line("OR", "NAMES", "=", "BRUNO")), 1);
    EXPECT_EQ(members(srv.Filter()), (Numbers{3}));
    EXPECT_EQ(srv.CurrentRecord().DbiHndl, 0);
}

TEST_F(qSrvQueryTest, ADatabaseNamedStaysCurrentUntilCloseQuery) {
    // OTHER shares the files and indexes of CAT, so ANNA finds the same two records there.
    addDatabase("OTHER");
    qSrv& srv = server();
    EXPECT_EQ(srv.QueryEx("RECORDS", line("OR", "NAMES", "=", "ANNA"), "OTHER"), 2) << errorText();
    EXPECT_EQ(registry_.CurrentDatabaseName(), "OTHER");
    EXPECT_EQ(srv.CurrentRecord().DatabaseName(), "OTHER");
    // Remembered because CloseQuery leaves both flags as they were, while position and count go
    // back to 0.
    const bool bof = srv.BOF();
    const bool eof = srv.EOF_();
    EXPECT_FALSE(srv.CloseQuery());
    EXPECT_EQ(registry_.CurrentDatabaseName(), "CAT");
    EXPECT_EQ(srv.BOF(), bof);
    EXPECT_EQ(srv.EOF_(), eof);
    EXPECT_EQ(srv.AbsolutePosition(), 0);
    EXPECT_EQ(srv.RecordCount(), 0);
    // The switch back happens once. After the first CloseQuery, a database selected directly in
    // the registry stays current through a second one.
    ASSERT_FALSE(registry_.SelectDatabase("OTHER"));
    EXPECT_FALSE(srv.CloseQuery());
    EXPECT_EQ(registry_.CurrentDatabaseName(), "OTHER");
}

TEST_F(qSrvQueryTest, ADatabaseThatCannotBeSelectedFailsAndSwitchesNothing) {
    qSrv& srv = server();
    EXPECT_EQ(srv.QueryEx("RECORDS", line("OR", "NAMES", "=", "ANNA"), "NOWHERE"), -1);
    EXPECT_EQ(registry_.CurrentDatabaseName(), "CAT");
    // The failed query switched nothing, so CloseQuery has no database to go back to and must
    // leave CAT current.
    EXPECT_FALSE(srv.CloseQuery());
    EXPECT_EQ(registry_.CurrentDatabaseName(), "CAT");
}

// One failing query and the error expected from it. A negative number or an empty source skips
// that check, and an empty description matches any text.
struct FailureCase {
    const char* name;
    QString expr;
    QString table;
    qint32 number;
    const char* source;
    const char* description;  // part of it
};

class qSrvQueryFailureTest : public QsrvFixture,
                             public ::testing::WithParamInterface<FailureCase> {};

TEST_P(qSrvQueryFailureTest, LastErrorTellsWhy) {
    const FailureCase& c = GetParam();
    qSrv& srv = server();
    // Opens a record set first, so that the checks at the end show the failure dropped it.
    ASSERT_EQ(srv.Query("RECORDS", line("OR", "NAMES", "=", "ANNA")), 2);
    EXPECT_EQ(srv.QueryEx(c.table, c.expr), -1);
    if (c.number >= 0) {
        EXPECT_EQ(lastNumber(), c.number) << errorText();
    }
    if (*c.source != 0) {
        EXPECT_EQ(lastSource(), QString::fromLatin1(c.source)) << errorText();
    }
    QVariant description;
    srv.LastError(nullptr, nullptr, &description);
    EXPECT_TRUE(description.toString().contains(QString::fromLatin1(c.description)))
        << description.toString().toStdString();
    // Every failure leaves the server without a record set.
    EXPECT_EQ(srv.CurrentRecord().DbiHndl, 0);
    EXPECT_EQ(srv.RecordCount(), 0);
    // An error raised in a deeper step keeps that step as its source, such as qlcModule.QueryStep,
    // and names qSrv.QueryExec in the trail. One raised by QueryExec itself has it as the source,
    // so either place will do.
    EXPECT_TRUE(KxRtxOle::Utility::LastErrorTrail().contains("qSrv.QueryExec") ||
                lastSource() == "qSrv.QueryExec");
}

// The Overflow value has 32767 characters, which with the 11 before it makes a line of 32778. In
// UnknownTable the expression itself is good and finds ANNA; the error comes from opening the
// records.
const FailureCase kFailures[] = {
    {"BadLine", "OR\tNAMES\t=>\tX", "RECORDS", 20018, "qSrv.QueryExec", "=>\tX"},
    {"Overflow", "OR\tNAMES\t=\t" + QString(32767, u'x'), "RECORDS", 6, "qSrv.QueryExec",
     "Overflow"},
    {"UnknownIndex", "OR\tNOSUCH\t=\tX", "RECORDS", 20016, "qlcModule.QueryStep", ""},
    {"EmptyExpression", "", "RECORDS", -1, "", ""},
    {"UnknownTable", "OR\tNAMES\t=\tANNA", "NOTABLE", 20016, "qlcModule.RecordOpen", "NOTABLE"},
};

// The case name becomes part of the test name, so it must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Kinds, qSrvQueryFailureTest, ::testing::ValuesIn(kFailures),
                         [](const auto& info) { return std::string(info.param.name); });

// The hits are {4,5,6}, so 7 is refused although record 7 exists. The position stays at 4, and the
// server can still move to 6 afterwards.
TEST_F(qSrvQueryTest, MoveToANumberOutsideTheSetIsRecordedUnderMoveTo) {
    qSrv& srv = server();
    ASSERT_EQ(srv.Query("RECORDS", line("OR", "NAMES", "=", "CARL*")), 3);
    EXPECT_TRUE(srv.MoveTo(7));
    EXPECT_EQ(lastSource(), "qSrv.MoveTo");
    EXPECT_EQ(lastNumber(), 20000);
    EXPECT_EQ(srv.AbsolutePosition(), 4);
    EXPECT_FALSE(srv.MoveTo(6));
    EXPECT_EQ(currentIdentifier(), identifier(6));
}

// The demo catalogue that the build makes, queried through its own configuration.
TEST(qSrvDemoTest, QueryExecOpensARecordSetOverTheDemoCatalogue) {
    const QString catalog = QStringLiteral(QR_DEMO_CATALOG_DIR);
    if (!QFile::exists(catalog + "/DEMOREC.DBI"))
        GTEST_SKIP() << "no demo catalogue";
    KxRegSvr::Registry registry;
    ASSERT_FALSE(registry.LogonFile(QStringLiteral(QR_SOURCE_DIR "/demo/registry/registry.json"),
                                    "lettore", "lettore"))
        << errorText();
    // A reference into the registry: the folder set next must reach the registry's own definition
    // before the database is selected, so that the query reads the catalogue that the build made.
    KxRegSvr::Database& db = **registry.Databases().Item("DEMO");
    db.Folder = catalog + "/";
    ASSERT_FALSE(registry.SelectDatabase("DEMO"));
    const KxRegSvr::IndexDef& ids = **db.Indexes.Item("IDENTIFIERS");

    LocalIndexReader reader;
    ASSERT_FALSE(reader.Open(catalog + "/" + db.FilePrefix + "_I." + ids.Code, db.Version));
    // Takes a key from the middle of the index, so the test needs no identifier written into it.
    // The key must have exactly one occurrence for the query below to return 1.
    qint32 keyNo = reader.Keys() / 2;
    QByteArray key;
    qint32 occs = 0;
    ASSERT_FALSE(reader.LoadKey(keyNo, key, occs, nullptr));
    ASSERT_EQ(occs, 1);

    // Declared before the server, as are the registry and the context, so that all three outlive
    // it: locals are destroyed in reverse order.
    QTemporaryDir temp;
    QueryContext context;
    context.Catalog.Registry = &registry;
    context.Catalog.TempDir = temp.path();
    context.Catalog.RecordFormatSet = QsrvFixture::firstFormat;
    qSrv srv(context);
    const QString expr = "OR\tIDENTIFIERS\t=\t" + QString::fromLatin1(key);
    ASSERT_EQ(srv.Query("RECORDS", expr), 1) << errorText();
    const qint32 recNo = srv.AbsolutePosition();
    EXPECT_GT(recNo, 0);
    EXPECT_EQ(members(srv.Filter()), (std::vector<qint32>{recNo}));
    qlcRecord& record = srv.CurrentRecord();
    EXPECT_EQ(record.RecordNum, recNo);
    ASSERT_GT(record.FieldsCount(), 0);
    QByteArray value;
    qint32 tag = 0;
    std::optional<qint32> alias = 14;  // the record's identifier
    ASSERT_GT(qlcModule::RecordFieldLoad(record, value, nullptr, &tag, nullptr, alias, {},
                                         qlcModule::FieldRaw),
              0);
    // Closes the circle: the key read directly from the index file equals the identifier in the
    // record that the query opened.
    EXPECT_EQ(value, key);

    // A truncated title search opens many records, the first loaded.
    const qint32 many = srv.Query("RECORDS", "OR\tTITLES\t>=\tA");
    ASSERT_GT(many, 1) << errorText();
    EXPECT_EQ(srv.RecordCount(), many);
    // Record numbers start at 1, so the next member after 0 is the first hit. In the same way, the
    // member before Size() + 1 is the last one, where MoveLast must arrive.
    EXPECT_EQ(srv.AbsolutePosition(), srv.Filter().NextMember(0));
    EXPECT_FALSE(srv.MoveLast());
    EXPECT_EQ(srv.AbsolutePosition(), srv.Filter().PreviousMember(srv.Filter().Size() + 1));
}

}  // namespace
