#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTranslator>
#include <QtEndian>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>
#include <vector>

#include "AddressFlood.h"
#include "DemoSite.h"
#include "FakeServer.h"
#include "Gzipped.h"
#include "ProcessTimes.h"
#include "QrServeProcess.h"
#include "RawClient.h"
#include "TestFiles.h"
#include "TestMemory.h"
#include "client/database/CatalogGeneration.h"
#include "client/database/RemoteIndexReader.h"
#include "client/database/RemoteRequest.h"
#include "client/database/SearchLimits.h"
#include "client/database/qlcBrowse.h"
#include "client/database/qlcBrowseCache.h"
#include "client/database/qlcContext.h"
#include "client/database/qlcModuleBrowse.h"
#include "client/database/qlcModuleRecord.h"
#include "client/database/qlcRecord.h"
#include "client/query/QueryContext.h"
#include "client/query/qlcModuleQueryRun.h"
#include "client/startup/qlcGlobals.h"
#include "client/startup/qlcModuleBoxes.h"
#include "client/startup/qlcModuleRemoteFiles.h"
#include "mkcatalog/DemoCatalogRun.h"
#include "platform/rtx/Bloom.h"
#include "platform/rtx/Constants.h"
#include "platform/rtx/Err.h"
#include "platform/rtx/ErrorNumbers.h"
#include "platform/rtx/IniStore.h"
#include "platform/rtx/UtilityCodec.h"
#include "platform/rtx/UtilityCredentials.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/rtx/UtilityFiles.h"
#include "platform/rtx/UtilityPackets.h"
#include "platform/session/Registry.h"
#include "platform/session/TcpTransport.h"
#include "session/SessionFixture.h"
#include "tools/qrserve/RetrievalServer.h"
#include "tools/qrserve/RetrievalService.h"
#include "tools/qrserve/ServerLog.h"

using namespace qlcModule;

namespace {

namespace U = KxRtxOle::Utility;

class QrServeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        sessions_ = std::make_unique<Sessions>();
        ready_ = sessions_->Open();
    }
    static void TearDownTestSuite() { sessions_.reset(); }

    void SetUp() override {
        ASSERT_TRUE(ready_) << sessions_->error.toStdString();
        Err::Clear();
        U::ErrorClear();
    }

    Sessions& s() { return *sessions_; }

    // Opens browse `name` in both sessions.
    void openBoth(const QString& name, qlcBrowse& local, qlcBrowse& remote,
                  const QString& localFilter = {}, const QString& remoteFilter = {}) {
        ASSERT_EQ(BrowseOpen(s().localContext, name, 0, local, localFilter), 0)
            << U::LastErrorText().toStdString();
        ASSERT_EQ(BrowseOpen(s().remoteContext, name, 0, remote, remoteFilter), 0)
            << U::LastErrorText().toStdString();
    }

    static const QStringList& browseNames() {
        static const QStringList names{"TITLES", "AUTHORS",     "SUBJECTS", "ISBN",
                                       "YEARS",  "IDENTIFIERS", "SERIES"};
        return names;
    }

    static inline std::unique_ptr<Sessions> sessions_;
    static inline bool ready_ = false;
    friend Sessions& sessions();
};

Sessions& sessions() {
    return *QrServeTest::sessions_;
}

TEST_F(QrServeTest, BrowsingGivesTheSameKeysAndOccurrences) {
    for (const QString& name : browseNames()) {
        SCOPED_TRACE(name.toStdString());
        qlcBrowse local;
        qlcBrowse remote;
        ASSERT_NO_FATAL_FAILURE(openBoth(name, local, remote));
        EXPECT_GT(local.Keys, 0);
        EXPECT_EQ(remote.Keys, local.Keys);
        EXPECT_EQ(remote.IdxSortFlags, local.IdxSortFlags);
        EXPECT_EQ(remote.SortTables.Count(), local.SortTables.Count());
        EXPECT_EQ(remote.IdxHndl, 0);
        for (qint32 key = 1; key <= local.Keys; ++key) {
            qint32 localNo = key;
            qint32 remoteNo = key;
            QByteArray localText;
            QByteArray remoteText;
            qint32 localOccs = 0;
            qint32 remoteOccs = 0;
            ASSERT_FALSE(local.LoadKey(localNo, localText, localOccs));
            ASSERT_FALSE(remote.LoadKey(remoteNo, remoteText, remoteOccs))
                << U::LastErrorText().toStdString();
            ASSERT_EQ(remoteNo, localNo);
            ASSERT_EQ(remoteText, localText);
            ASSERT_EQ(remoteOccs, localOccs);

            qint32 count = localOccs == std::numeric_limits<qint32>::min() ? 1
                           : localOccs < 0                                 ? -localOccs
                                                                           : localOccs;
            QByteArray localBlock;
            QByteArray remoteBlock;
            qint32 remoteCount = count;
            ASSERT_FALSE(local.LoadOccs(localBlock, count));
            ASSERT_FALSE(remote.LoadOccs(remoteBlock, remoteCount));
            ASSERT_EQ(remoteBlock, localBlock) << "key " << key;
            ASSERT_EQ(remoteCount, localOccs);
        }
    }
}

TEST_F(QrServeTest, AScreenComesFromOneCacheRequest) {
    qlcBrowse local;
    qlcBrowse remote;
    ASSERT_NO_FATAL_FAILURE(openBoth("TITLES", local, remote));
    qlcBrowseCache cache;
    const qint32 last = std::min<qint32>(local.Keys, 16);
    for (qint32 key = 5; key <= last; ++key)
        ASSERT_FALSE(cache.RowAdd({}, key));
    for (qint32 key = 5; key <= last; ++key) {
        qint32 localNo = key;
        qint32 remoteNo = key;
        QByteArray localText;
        QByteArray remoteText;
        qint32 localOccs = 0;
        qint32 remoteOccs = 0;
        ASSERT_FALSE(local.LoadKey(localNo, localText, localOccs));
        ASSERT_FALSE(remote.LoadKey(remoteNo, remoteText, remoteOccs, nullptr, &cache));
        EXPECT_TRUE(cache.Filled);
        EXPECT_EQ(remoteText, localText);
        EXPECT_EQ(remoteOccs, localOccs);
    }
}

TEST_F(QrServeTest, SeekingFindsTheSameKeys) {
    for (const QString& name :
         {QStringLiteral("TITLES"), QStringLiteral("AUTHORS"), QStringLiteral("YEARS")}) {
        SCOPED_TRACE(name.toStdString());
        qlcBrowse local;
        qlcBrowse remote;
        ASSERT_NO_FATAL_FAILURE(openBoth(name, local, remote));
        QStringList texts{"", "A", "ZZZZZZ", "0", "de"};
        for (qint32 key : {1, 2, local.Keys / 3, local.Keys / 2, local.Keys}) {
            qint32 keyNo = key;
            QString text;
            qint32 occs = 0;
            ASSERT_EQ(BrowseKeyLoad(s().localContext, local, keyNo, 0, text, occs), 0);
            texts << text << text.left(3) << text.toLower() << text + "~";
        }
        QSet<qint32> found;
        for (const QString& text : texts) {
            for (qint32 flags : {0, SeekPrefix, SeekPrefix | SeekNoAdjust, SeekLastEqual,
                                 SeekPrefix | SeekLastEqual}) {
                for (qint32 mode = SeekLess; mode <= SeekGreater; ++mode) {
                    QString localText = text;
                    QString remoteText = text;
                    const qint32 expected =
                        BrowseSeek(s().localContext, local, localText, flags, {}, mode);
                    ASSERT_NE(expected, KxRtxOle::Constants::ErrorValue);
                    found.insert(expected);
                    EXPECT_EQ(BrowseSeek(s().remoteContext, remote, remoteText, flags, {}, mode),
                              expected)
                        << "\"" << text.toStdString() << "\" flags " << flags << " mode " << mode;
                }
            }
        }
        // The texts reach keys all over the index, not one answer for all.
        EXPECT_GT(found.size(), 8);
    }
}

TEST_F(QrServeTest, RecordsReadTheSame) {
    std::shared_ptr<qlcRecord> local;
    std::shared_ptr<qlcRecord> remote;
    qint32 localFormat = 0;
    qint32 remoteFormat = 0;
    ASSERT_FALSE(RecordOpen(s().localContext, "RECORDS", RecordOpenNoSets, local, {}, localFormat));
    ASSERT_FALSE(
        RecordOpen(s().remoteContext, "RECORDS", RecordOpenNoSets, remote, {}, remoteFormat))
        << U::LastErrorText().toStdString();
    // The template comes from the server: the workstation's path goes relative to the local
    // root.
    ASSERT_FALSE(local->HtmlTemplate.isEmpty());
    EXPECT_EQ(remote->HtmlTemplate, local->HtmlTemplate);
    const qint32 records =
        static_cast<qint32>(QFileInfo(QR_DEMO_CATALOG_DIR "/DEMOREC.DBI").size() / 4) - 1;
    ASSERT_GT(records, 10);
    for (qint32 recNo = 1; recNo <= records; ++recNo) {
        QString db;
        ASSERT_FALSE(local->Read(recNo, 0, &db));
        ASSERT_FALSE(remote->Read(recNo, 0, &db)) << U::LastErrorText().toStdString();
        ASSERT_EQ(remote->FieldsCount(), local->FieldsCount()) << "record " << recNo;
        for (qint32 i = 1; i <= local->FieldsCount(); ++i) {
            ASSERT_EQ(remote->FieldTag(i), local->FieldTag(i)) << "record " << recNo;
            ASSERT_EQ(remote->FieldValue(i), local->FieldValue(i)) << "record " << recNo;
        }
        EXPECT_EQ(remote->CookField, local->CookField);
        EXPECT_EQ(remote->Version, local->Version);
    }
    QString db;
    EXPECT_TRUE(remote->Read(records + 1, 0, &db));
    // The server's error names the request; the server's own paths stay with the server.
    EXPECT_TRUE(U::LastErrorDescription().contains(", " + QString::number(records + 1) + ")"))
        << U::LastErrorDescription().toStdString();
    EXPECT_FALSE(U::LastErrorDescription().contains("address file"))
        << U::LastErrorDescription().toStdString();
}

// One row of a search as the search page gives it: the field's ordinal in the form, the
// connector, the comparison, truncation and the value as typed.
struct PageRow {
    qint32 field;
    qint32 conj;
    qint32 cmp;
    qint32 trunc;
    const char* value;
};

struct QueryCase {
    const char* form;
    std::vector<PageRow> rows;
};

QueryArgs pageRows(const QueryCase& query) {
    static const QStringList indexes{"",      "TITLES", "AUTHORS", "SUBJECTS",
                                     "YEARS", "ISBN",   "SERIES"};
    QueryArgs args(1);
    for (const PageRow& row : query.rows) {
        QueryArgRecord& r = QueryArgAdd(args);
        r.FieldNo = row.field;
        r.Conj = row.conj;
        r.Cmp = row.cmp;
        r.Trunc = row.trunc;
        r.Value = QString::fromUtf8(row.value) + QChar(0);
        r.Indexes = indexes.value(row.field);
    }
    return args;
}

TEST_F(QrServeTest, SearchesFindTheSameRecords) {
    constexpr qint32 AND = QueryConjAnd;
    constexpr qint32 OR = QueryConjOr;
    constexpr qint32 EQ = QueryCmpEqual;
    // Words of titles (a word field with stop words), authors, subjects, a range of years,
    // truncation, chained values, a search with no hits and one with every field empty.
    const std::vector<QueryCase> queries{
        {"SIMPLE", {{1, OR, EQ, 0, "in"}, {2, AND, EQ, 1, "Calvino"}}},
        {"SIMPLE", {{1, OR, EQ, 0, "il barone"}}},
        {"SIMPLE", {{1, OR, EQ, 0, "storia || vita"}}},
        {"SIMPLE", {{2, OR, EQ, -1, "Ve"}, {2, OR, EQ, 0, "Eco, Umberto"}}},
        {"SIMPLE", {{4, OR, QueryCmpAtLeast, 0, "1970"}, {4, AND, QueryCmpAtMost, 0, "1990"}}},
        {"SIMPLE", {{2, OR, EQ, 1, "Pirandello"}, {4, AND, QueryCmpGreater, 0, "1992"}}},
        {"SUBJECT", {{3, OR, EQ, 1, "Romanzi"}}},
        {"SUBJECT", {{3, OR, EQ, 1, "Romanzi"}, {1, AND, QueryCmpNotEqual, 0, "storia"}}},
        {"SIMPLE", {{1, OR, EQ, 0, "nessunaparolacosi"}}},
        {"SIMPLE", {{1, OR, EQ, 0, ""}}},
        // Stop words only: no hits, and the rows say so as the page shows them.
        {"SIMPLE", {{1, OR, EQ, 0, "della"}}},
        {"SIMPLE", {{1, OR, EQ, -1, "a* OR e* OR i"}}},
        {"SIMPLE", {{1, OR, EQ, 0, "della"}, {2, AND, EQ, 1, "Calvino"}}},
    };
    QueryContext local;
    local.Catalog = s().localContext;
    QueryContext remote;
    remote.Catalog = s().remoteContext;
    qint32 searchesWithHits = 0;
    for (size_t i = 0; i < queries.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "query " << i);
        QueryArgs localArgs = pageRows(queries[i]);
        QueryArgs remoteArgs = localArgs;
        KxRtxOle::Bloom localSet;
        KxRtxOle::Bloom remoteSet;
        const qint32 n = QueryRun(local, queries[i].form, localArgs, localSet, {}, nullptr, 0);
        ASSERT_GE(n, 0) << U::LastErrorText().toStdString();
        U::ErrorClear();
        ASSERT_EQ(QueryRun(remote, queries[i].form, remoteArgs, remoteSet, {}, nullptr, 0), n)
            << U::LastErrorText().toStdString();
        EXPECT_EQ(remoteSet.Count(), n);
        // The rows come back as they ran, with hits or without: each term's hits and the
        // running total, a stop word's value emptied.
        ASSERT_EQ(QueryArgCount(remoteArgs), QueryArgCount(localArgs));
        for (qint32 r = 1; r <= QueryArgCount(localArgs); ++r) {
            const QueryArgRecord& want = localArgs[static_cast<size_t>(r)];
            const QueryArgRecord& got = remoteArgs[static_cast<size_t>(r)];
            EXPECT_EQ(got.Value, want.Value) << "row " << r;
            EXPECT_EQ(got.Conj, want.Conj) << "row " << r;
            EXPECT_EQ(got.Hits, want.Hits) << "row " << r;
            EXPECT_EQ(got.Total, want.Total) << "row " << r;
            EXPECT_EQ(got.Chained, want.Chained) << "row " << r;
        }
        if (n == 0)
            continue;
        EXPECT_EQ(remoteSet, localSet);
        ++searchesWithHits;
        // The records of the hits read the same through the server.
        std::shared_ptr<qlcRecord> localRecord;
        std::shared_ptr<qlcRecord> remoteRecord;
        qint32 localFormat = 0;
        qint32 remoteFormat = 0;
        ASSERT_FALSE(RecordOpen(s().localContext, "RECORDS", RecordOpenNoSets, localRecord, {},
                                localFormat));
        ASSERT_FALSE(RecordOpen(s().remoteContext, "RECORDS", RecordOpenNoSets, remoteRecord, {},
                                remoteFormat));
        for (qint32 recNo = remoteSet.NextMember(0); recNo > 0;
             recNo = remoteSet.NextMember(recNo)) {
            QString db;
            ASSERT_FALSE(localRecord->Read(recNo, 0, &db));
            ASSERT_FALSE(remoteRecord->Read(recNo, 0, &db)) << U::LastErrorText().toStdString();
            ASSERT_EQ(remoteRecord->FieldsCount(), localRecord->FieldsCount());
            for (qint32 f = 1; f <= localRecord->FieldsCount(); ++f)
                EXPECT_EQ(remoteRecord->FieldValue(f), localRecord->FieldValue(f));
        }
    }
    // The table reaches the catalogue, not only empty answers.
    EXPECT_GE(searchesWithHits, 7);
}

TEST_F(QrServeTest, ASearchOfAFormTheServerLacksIsTheServersError) {
    QueryContext remote;
    remote.Catalog = s().remoteContext;
    QueryArgs args = pageRows({"SIMPLE", {{1, QueryConjOr, QueryCmpEqual, 0, "storia"}}});
    const QueryArgs asked = args;
    KxRtxOle::Bloom set;
    EXPECT_EQ(QueryRun(remote, "NOFORM", args, set, {}, nullptr, 0), -1);
    EXPECT_TRUE(U::LastErrorDescription().contains("NOFORM")) << U::LastErrorText().toStdString();
    EXPECT_TRUE(U::LastErrorTrail().contains("qlcModule.QueryRun"));
    EXPECT_EQ(args, asked);
    EXPECT_EQ(set.Count(), 0);
}

// The INI file of the command-line reader: the workstation's registry and server; "" when it
// cannot be written.
QString searchIni() {
    const QString ini = sessions().site.Path("qrsearch.ini");
    QFile clientIni(sessions().site.ClientIni());
    if (!clientIni.open(QIODevice::ReadOnly) ||
        !writeBytes(ini, "[QREGISTRY]\r\nFile=reader,secret<@>" +
                             sessions().site.ClientRegistry().toUtf8() + "\r\n" +
                             clientIni.readAll()))
        return {};
    return ini;
}

// The command-line reader, with the workstation's registry and INI, searches the server.
TEST_F(QrServeTest, TheCommandLineReaderSearchesTheServer) {
    const QString ini = searchIni();
    ASSERT_FALSE(ini.isEmpty());
    QProcess search;
    search.start(QStringLiteral(QR_QRSEARCH_PATH),
                 {"--ini", ini, "--query", "SIMPLE", "--row", "AUTORE=Calvino*", "--json"});
    ASSERT_TRUE(search.waitForFinished(30000));
    ASSERT_EQ(search.exitCode(), 0) << search.readAllStandardError().toStdString();
    const QJsonObject out = QJsonDocument::fromJson(search.readAllStandardOutput()).object();

    QueryContext local;
    local.Catalog = s().localContext;
    QueryArgs args = pageRows({"SIMPLE", {{2, QueryConjOr, QueryCmpEqual, 1, "Calvino"}}});
    KxRtxOle::Bloom set;
    const qint32 n = QueryRun(local, "SIMPLE", args, set, {}, nullptr, 0);
    ASSERT_GT(n, 0);
    EXPECT_EQ(out["hits"].toInt(), n);
}

// A server that answers a search with the count -32000 alone (a search stopped before its end):
// the command-line reader takes the set for empty, as the program does, and says why.
TEST_F(QrServeTest, TheCommandLineReaderTakesAStoppedSearchForNoHits) {
    FakeServer stopped([](FakeServer& self, int fd) {
        qint32 command = 0;
        QByteArray payload;
        while (self.ReadFrame(fd, command, payload)) {
            QByteArray reply;
            if (command == QRC_QUERY) {
                EXPECT_FALSE(U::PacketAppend(reply, QVariant(qint32{-32000})));
            }
            FakeServer::Write(fd, FakeServer::Reply(command == QRC_QUERY ? 0 : 1, reply));
        }
    });
    const QString ini = sessions().site.Path("stopped.ini");
    ASSERT_TRUE(writeBytes(
        ini, "[QREGISTRY]\r\nFile=reader,secret<@>" + sessions().site.ClientRegistry().toUtf8() +
                 "\r\n[QRSERVER]\r\nAddress=127.0.0.1:" + QByteArray::number(stopped.Port()) +
                 "\r\nTimeout=2000\r\n"));
    QProcess search;
    search.start(QStringLiteral(QR_QRSEARCH_PATH),
                 {"--ini", ini, "--query", "SIMPLE", "--row", "AUTORE=Calvino*", "--json"});
    ASSERT_TRUE(search.waitForFinished(30000));
    const QByteArray errors = search.readAllStandardError();
    ASSERT_EQ(search.exitCode(), 0) << errors.toStdString();
    EXPECT_TRUE(errors.contains("the search was stopped")) << errors.toStdString();
    const QJsonObject out = QJsonDocument::fromJson(search.readAllStandardOutput()).object();
    EXPECT_EQ(out["hits"].toInt(-1), 0);
    EXPECT_TRUE(out["records"].toArray().isEmpty());
    EXPECT_EQ(out["rows"].toArray().size(), 1);
    EXPECT_GE(stopped.Connections(), 1);
}

// A browse of many keys from the command line is one session: one connection, not one a request.
TEST_F(QrServeTest, TheCommandLineReaderBrowsesOverOneConnection) {
    const QString ini = searchIni();
    ASSERT_FALSE(ini.isEmpty());
    (void)s().site.ErrorOutput();
    QProcess browse;
    browse.start(QStringLiteral(QR_QRSEARCH_PATH),
                 {"--ini", ini, "--browse", "TITLES", "--keys", "100"});
    ASSERT_TRUE(browse.waitForFinished(30000));
    ASSERT_EQ(browse.exitCode(), 0) << browse.readAllStandardError().toStdString();
    EXPECT_GT(browse.readAllStandardOutput().count('\n'), 50);
    QString log;
    const QDeadlineTimer deadline(5000);
    while (!log.contains("closed by the client") && !deadline.hasExpired()) {
        QTest::qWait(20);
        log += QString::fromUtf8(s().site.ErrorOutput());
    }
    EXPECT_EQ(log.count(QRegularExpression(": connected \\(")), 1) << log.toStdString();
}

// The server's log names each connection and each failed request, and no secret.
TEST_F(QrServeTest, TheServerLogsConnectionsAndFailures) {
    // The session keeps one connection: this test's begins and ends in the log below.
    s().remote.Disconnect();
    QTest::qWait(50);
    (void)s().site.ErrorOutput();
    qlcBrowse remote;
    ASSERT_EQ(BrowseOpen(s().remoteContext, "TITLES", 0, remote), 0);
    qint32 item = 1;
    QByteArray value;
    qint32 occs = 0;
    QString db = "DEMO";
    remote.IndexName = "NOPE_I.TIT";
    EXPECT_TRUE(remote.LoadKey(item, value, occs, &db));
    s().remote.Disconnect();
    QByteArray log;
    const QDeadlineTimer deadline(5000);
    while (!(log.contains("10001 failed") && log.contains("closed by the client")) &&
           !deadline.hasExpired()) {
        QTest::qWait(20);
        log += s().site.ErrorOutput();
    }
    const QString text = QString::fromUtf8(log);
    EXPECT_TRUE(text.contains(QRegularExpression("qrserve: 127\\.0\\.0\\.1:\\d+: connected")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QRegularExpression(
        "qrserve: 127\\.0\\.0\\.1:\\d+: request 10001 failed: error \\d+: .*NOPE_I\\.TIT")))
        << text.toStdString();
    EXPECT_TRUE(text.contains("closed by the client, after")) << text.toStdString();
    // The password as a word: a folder of the build may hold the letters.
    EXPECT_FALSE(text.contains(QRegularExpression("\\bsecret\\b"))) << text.toStdString();
}

// A page of the remote site comes from the server's files folder with what it names beside it,
// into the page cache; the workstation has no copy of its own.
TEST_F(QrServeTest, PagesComeFromTheServersFiles) {
    QString url = s().site.Path("reg/pages/it/home.htm");
    QString database;
    ASSERT_FALSE(TranslateRemoteFile(s().globals, url, database))
        << U::LastErrorText().toStdString();
    EXPECT_EQ(database, "DEMO");
    EXPECT_EQ(url, RemotePageFolder(s().globals) + "/pages/it/home.htm");
    QFile copy(url);
    QFile original(s().site.Path("reg/pages/it/home.htm"));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), original.readAll());
    EXPECT_EQ(QFileInfo(url).lastModified(), QFileInfo(original).lastModified());
    // Its style sheet and the page it links to came with it.
    EXPECT_TRUE(QFile::exists(RemotePageFolder(s().globals) + "/pages/catalogue.css"));
    QString help = "pages/it/help.htm";
    ASSERT_FALSE(PageDownLoad(s().globals, help)) << U::LastErrorText().toStdString();
    EXPECT_TRUE(QFile::exists(RemotePageFolder(s().globals) + "/pages/it/info.htm"));

    // A path out of the served folder is refused.
    QString outside = "../server.ini";
    EXPECT_TRUE(PageDownLoad(s().globals, outside));
    EXPECT_EQ(outside, "../server.ini");
    EXPECT_FALSE(QFile::exists(RemotePageFolder(s().globals) + "/../server.ini"));
}

// A page reached by a plain link from a fetched page came as that page's part; what it shows
// itself comes when the reader follows the link, and what the cache holds already is not asked
// for again.
TEST_F(QrServeTest, APageReachedByAPlainLinkGetsItsOwnParts) {
    ASSERT_TRUE(QDir().mkpath(s().site.Path("reg/pages/linked")));
    ASSERT_TRUE(TestFiles::WriteAll(s().site.Path("reg/pages/linked/a.htm"),
                                    "<html><a href=\"b.htm\">b</a></html>"));
    ASSERT_TRUE(
        TestFiles::WriteAll(s().site.Path("reg/pages/linked/b.htm"),
                            "<html><img src=\"b.gif\"><img src=\"../catalogue.css\"></html>"));
    ASSERT_TRUE(TestFiles::WriteAll(s().site.Path("reg/pages/linked/b.gif"), "GIF89a picture"));
    QString a = "pages/linked/a.htm";
    ASSERT_FALSE(PageDownLoad(s().globals, a)) << U::LastErrorText().toStdString();
    const QString cache = RemotePageFolder(s().globals) + "/pages/linked/";
    ASSERT_TRUE(QFile::exists(cache + "b.htm"));
    EXPECT_FALSE(QFile::exists(cache + "b.gif"));

    U::ErrorClear();
    LinkedPageDownLoad(s().globals, cache + "b.htm");
    EXPECT_EQ(TestFiles::ReadAll(cache + "b.gif"), "GIF89a picture");
    EXPECT_EQ(U::LastErrorNumber(), 0) << U::LastErrorText().toStdString();
    // A file outside the cache, or no page, fetches nothing.
    LinkedPageDownLoad(s().globals, s().site.Path("reg/pages/linked/b.htm"));
    LinkedPageDownLoad(s().globals, cache + "b.gif");
    EXPECT_EQ(U::LastErrorNumber(), 0);
}

TEST_F(QrServeTest, RemoteFiltersAreCachedAndRefreshedByDate) {
    qlcBrowse probe;
    ASSERT_EQ(BrowseOpen(s().localContext, "TITLES", 0, probe), 0);
    const qint32 keys = probe.Keys;
    const QString remoteFile = s().site.Path("reg/filters/ODD.SET");
    auto writeSet = [&](qint32 step, const QDateTime& date) {
        KxRtxOle::Bloom set;
        ASSERT_FALSE(set.Dimension(keys));
        for (qint32 key = 1; key <= keys; key += step)
            ASSERT_FALSE(set.SetMember(key, true));
        QDir().mkpath(QFileInfo(remoteFile).absolutePath());
        ASSERT_FALSE(set.SaveFile(remoteFile));
        QFile dated(remoteFile);
        ASSERT_TRUE(dated.open(QIODevice::ReadWrite));
        ASSERT_TRUE(dated.setFileTime(date, QFileDevice::FileModificationTime));
    };
    const QDateTime monday = QDateTime::fromMSecsSinceEpoch(1714348800123);
    ASSERT_NO_FATAL_FAILURE(writeSet(2, monday));

    qlcBrowse local;
    qlcBrowse remote;
    ASSERT_NO_FATAL_FAILURE(openBoth("TITLES", local, remote, remoteFile, "filters\\ODD.SET"));
    EXPECT_EQ(remote.BloSet, local.BloSet);
    EXPECT_EQ(remote.BloSet.Count(), (keys + 1) / 2);

    QString cached = "filters/ODD.SET";
    ASSERT_FALSE(FilterDownLoad(s().globals, cached));
    EXPECT_TRUE(cached.startsWith(s().site.Path("common/Sorbela/RemoteReg/")));
    EXPECT_EQ(QFileInfo(cached).lastModified(), monday);

    // Other members under the same date: the cached copy stands.
    ASSERT_NO_FATAL_FAILURE(writeSet(3, monday));
    ASSERT_EQ(BrowseOpen(s().remoteContext, "TITLES", 0, remote, "filters/ODD.SET"), 0);
    EXPECT_EQ(remote.BloSet.Count(), (keys + 1) / 2);

    // A new date fetches the file again.
    ASSERT_NO_FATAL_FAILURE(writeSet(3, monday.addDays(1)));
    ASSERT_EQ(BrowseOpen(s().remoteContext, "TITLES", 0, remote, "filters/ODD.SET"), 0);
    ASSERT_EQ(BrowseOpen(s().localContext, "TITLES", 0, local, remoteFile), 0);
    EXPECT_EQ(remote.BloSet, local.BloSet);
    EXPECT_EQ(QFileInfo(cached).lastModified(), monday.addDays(1));

    // A file the server does not have fails the open.
    EXPECT_EQ(BrowseOpen(s().remoteContext, "TITLES", 0, remote, "filters/NONE.SET"), -1);
    EXPECT_TRUE(U::LastErrorDescription().contains("NONE.SET"));
}

// Two folders of the server hold a filter of one name, written at one time: each list served is
// filtered with its own, as the same lists read locally are.
TEST_F(QrServeTest, ServedFiltersOfOneNameAndDateFilterEachTheirList) {
    qlcBrowse probe;
    ASSERT_EQ(BrowseOpen(s().localContext, "TITLES", 0, probe), 0);
    const qint32 keys = probe.Keys;
    const QDateTime noon = QDateTime::fromMSecsSinceEpoch(1714392000000);
    const auto writeSet = [&](const QString& file, qint32 count) {
        KxRtxOle::Bloom set;
        ASSERT_FALSE(set.Dimension(keys));
        for (qint32 key = 1; key <= count; ++key)
            ASSERT_FALSE(set.SetMember(key, true));
        QDir().mkpath(QFileInfo(file).absolutePath());
        ASSERT_FALSE(set.SaveFile(file));
        QFile dated(file);
        ASSERT_TRUE(dated.open(QIODevice::ReadWrite));
        ASSERT_TRUE(dated.setFileTime(noon, QFileDevice::FileModificationTime));
    };
    ASSERT_NO_FATAL_FAILURE(writeSet(s().site.Path("reg/filters/a/SAME.SET"), 5));
    ASSERT_NO_FATAL_FAILURE(writeSet(s().site.Path("reg/filters/b/SAME.SET"), 11));
    for (const auto& [folder, count] : {std::pair{"a", 5}, std::pair{"b", 11}}) {
        SCOPED_TRACE(folder);
        const QString relative = QStringLiteral("filters/%1/SAME.SET").arg(QLatin1String(folder));
        qlcBrowse local;
        qlcBrowse remote;
        ASSERT_NO_FATAL_FAILURE(
            openBoth("TITLES", local, remote, s().site.Path("reg/" + relative), relative));
        EXPECT_EQ(local.Keys, count);
        EXPECT_EQ(remote.Keys, count);
        EXPECT_EQ(remote.BloSet, local.BloSet);
    }
}

TEST_F(QrServeTest, AFileComesIntoTheTempFolder) {
    QString path = "pages/it/record.htm";
    ASSERT_FALSE(DownLoadFile(s().globals, path)) << U::LastErrorText().toStdString();
    EXPECT_TRUE(path.startsWith(s().site.Path("base/TEMP/#QTF")));
    QFile copy(path);
    QFile original(s().site.Path("reg/pages/it/record.htm"));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), original.readAll());

    // Nothing outside the served folder is handed out.
    path = "../server.ini";
    EXPECT_TRUE(DownLoadFile(s().globals, path));
    EXPECT_EQ(path, "../server.ini");
}

TEST_F(QrServeTest, ALinkOutOfTheServedFolderHandsOutNothing) {
    const QString link = s().site.Path("reg/pages/leak.htm");
    ASSERT_TRUE(QFile::link(s().site.ServerIni(), link));
    QString path = "pages/leak.htm";
    EXPECT_TRUE(DownLoadFile(s().globals, path));
    EXPECT_EQ(path, "pages/leak.htm");
    // A link that stays inside is followed.
    const QString inside = s().site.Path("reg/pages/same.htm");
    ASSERT_TRUE(QFile::link(s().site.Path("reg/pages/it/record.htm"), inside));
    path = "pages/same.htm";
    EXPECT_FALSE(DownLoadFile(s().globals, path)) << U::LastErrorText().toStdString();
    QFile::remove(link);
    QFile::remove(inside);
}

TEST_F(QrServeTest, AFileOutsideTheLocalRootIsRefused) {
    QString path = s().site.Path("client.ini");
    EXPECT_TRUE(DownLoadFile(s().globals, path));
    EXPECT_EQ(path, s().site.Path("client.ini"));
    EXPECT_TRUE(U::LastErrorDescription().contains("cartella locale del database"))
        << U::LastErrorDescription().toStdString();

    // The same file by its workstation path below the root is the server's.
    path = s().site.Path("reg/pages/it/record.htm");
    ASSERT_FALSE(DownLoadFile(s().globals, path)) << U::LastErrorText().toStdString();
    EXPECT_TRUE(path.startsWith(s().site.Path("base/TEMP/#QTF")));
}

TEST_F(QrServeTest, ADatabaseTheServerLacksIsTheServersError) {
    qlcBrowse remote;
    ASSERT_EQ(BrowseOpen(s().remoteContext, "TITLES", 0, remote), 0);
    KxRegSvr::Database elsewhere = **s().remote.Databases().Item("DEMO");
    elsewhere.Name = "ELSEWHERE";
    ASSERT_FALSE(
        s().remote.Databases().Add(std::make_shared<KxRegSvr::Database>(elsewhere), "ELSEWHERE"));
    qint32 item = 1;
    QByteArray value;
    qint32 occs = 0;
    QString db = "ELSEWHERE";
    EXPECT_TRUE(remote.LoadKey(item, value, occs, &db));
    EXPECT_EQ(U::LastErrorNumber(), 20016);
    EXPECT_TRUE(U::LastErrorDescription().contains("ELSEWHERE"));
    EXPECT_FALSE(s().remote.Databases().Remove("ELSEWHERE"));
}

// --- A server that goes away or misbehaves during a session ---------------------------------

TEST(QrServeKilledTest, AServerKilledMidSessionIsAClearError) {
    Sessions sessions;
    ASSERT_TRUE(sessions.Open()) << sessions.error.toStdString();
    qlcBrowse remote;
    ASSERT_EQ(BrowseOpen(sessions.remoteContext, "TITLES", 0, remote), 0);
    // The key search keeps its connection, which the server's end then takes with it.
    QString text = "A";
    ASSERT_NE(BrowseSeek(sessions.remoteContext, remote, text, SeekPrefix, {}, SeekAtLeast),
              KxRtxOle::Constants::ErrorValue);
    QString home = "pages/it/home.htm";
    ASSERT_FALSE(PageDownLoad(sessions.globals, home)) << U::LastErrorText().toStdString();
    sessions.site.Kill();

    // A page kept in the cache is still shown; one never fetched cannot be.
    QString again = "pages/it/home.htm";
    EXPECT_FALSE(PageDownLoad(sessions.globals, again)) << U::LastErrorText().toStdString();
    EXPECT_EQ(again, home);
    QString never = "pages/en/home.htm";
    EXPECT_TRUE(PageDownLoad(sessions.globals, never));
    EXPECT_EQ(U::LastErrorNumber(), kErrServerGone) << U::LastErrorText().toStdString();

    U::ErrorClear();
    text = "B";
    EXPECT_EQ(BrowseSeek(sessions.remoteContext, remote, text, SeekPrefix, {}, SeekAtLeast),
              KxRtxOle::Constants::ErrorValue);
    EXPECT_TRUE(U::LastErrorDescription().contains(QString::fromUtf8("non è raggiungibile")))
        << U::LastErrorText().toStdString();
    EXPECT_EQ(U::LastErrorNumber(), kErrServerGone);
    EXPECT_TRUE(U::LastErrorTrail().contains("qlcModule.BrowseSeek"));

    qint32 item = 1;
    QByteArray value;
    qint32 occs = 0;
    EXPECT_TRUE(remote.LoadKey(item, value, occs));
    EXPECT_TRUE(U::LastErrorDescription().contains("\"catalog\" (127.0.0.1:"));
    EXPECT_TRUE(U::LastErrorTrail().contains("qlcBrowse.LoadKey"));
    QString path = "filters/ODD.SET";
    EXPECT_TRUE(FilterDownLoad(sessions.globals, path));
    EXPECT_TRUE(U::LastErrorTrail().contains("qlcModule.FilterDownLoad"));
}

// A workstation session whose server answers a wrong length or never answers.
class FaultySessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        QJsonObject root = SessionFixture::minimal();
        root["RemoteServer"] = "catalog";
        QJsonArray databases = root["Databases"].toArray();
        QJsonObject db = databases[0].toObject();
        db["Remote"] = true;
        databases[0] = db;
        root["Databases"] = databases;
        ASSERT_FALSE(registry_.LogonFile(SessionFixture::write(dir_, root), "reader", "secret"));
        RemoteIndexReader::Install();
        browse_.SetRegistry(&registry_);
        browse_.IndexName = "/local/catalog/DB_I.TIT";
    }
    void TearDown() override { qlcBrowse::SetRemoteReaderFactory(nullptr); }

    void useServer(const FakeServer& server) {
        KxRegSvr::TcpSettings settings;
        settings.Address = QStringLiteral("127.0.0.1:%1").arg(server.Port());
        settings.TimeoutMs = 1000;
        KxRegSvr::InstallTcpRemote(registry_, settings);
    }

    QTemporaryDir dir_;
    KxRegSvr::Registry registry_;
    qlcBrowse browse_;
};

TEST_F(FaultySessionTest, AWrongLengthFailsTheRead) {
    FakeServer server([](FakeServer& self, int fd) {
        qint32 command = 0;
        QByteArray payload;
        if (!self.ReadFrame(fd, command, payload))
            return;
        // Says 4 bytes, sends a whole packet.
        QByteArray reply = FakeServer::Reply(0, QByteArray(12, '\3'));
        reply[4] = 4;
        FakeServer::Write(fd, reply);
        self.WaitForClose(fd);
    });
    useServer(server);
    QString db = "DB";
    EXPECT_TRUE(browse_.OpenFiles(&db));
    EXPECT_TRUE(U::LastErrorDescription().contains("server di ricerca"))
        << U::LastErrorText().toStdString();
    EXPECT_TRUE(U::LastErrorTrail().contains("qlcBrowse.LoadHeader"));
    EXPECT_FALSE(registry_.Transport()->IsConnected());
}

TEST_F(FaultySessionTest, ASilentServerFailsTheReadAfterTheTimeOut) {
    FakeServer server([](FakeServer& self, int fd) {
        qint32 command = 0;
        QByteArray payload;
        if (self.ReadFrame(fd, command, payload))
            self.WaitForClose(fd);
    });
    useServer(server);
    qint32 item = 1;
    QByteArray value;
    qint32 occs = 0;
    QString db = "DB";
    EXPECT_TRUE(browse_.LoadKey(item, value, occs, &db));
    EXPECT_TRUE(U::LastErrorDescription().contains("risposta completa entro 1000 ms"));
    EXPECT_TRUE(U::LastErrorTrail().contains("qlcBrowse.LoadKey"));
    EXPECT_FALSE(registry_.Transport()->IsConnected());
}

// --- Clients that try to take the server for themselves -------------------------------------

// One more of `clients`, from the address `net` followed by `host` (each client an address of its
// own), connected, that has sent `frame`.
void ClientSentFrom(quint16 port, const std::string& net, int host, const QByteArray& frame,
                    std::vector<std::unique_ptr<RawClient>>& clients, int receiveBuffer = 0) {
    const std::string from = net + std::to_string(host);
    clients.push_back(std::make_unique<RawClient>(port, from.c_str(), receiveBuffer));
    ASSERT_TRUE(clients.back()->Connected());
    ASSERT_EQ(clients.back()->Send(frame), frame.size());
}

// Runs `clients` on a thread of their own while this thread's event loop serves them (a server
// made in this process answers from it), until they are done.
void ServedWhile(const std::function<void()>& clients) {
    std::atomic<bool> done{false};
    std::thread thread([&] {
        clients();
        done = true;
    });
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done.load())
            loop.quit();
    });
    poll.start(10);
    loop.exec();
    thread.join();
}

// A frame's header and command alone, announcing a packet of `packetBytes`.
QByteArray frameHeader(qint32 command, qint32 packetBytes) {
    QByteArray head("QRF1");
    head.resize(12);
    qToLittleEndian<qint32>(packetBytes + 4, head.data() + 4);
    qToLittleEndian<qint32>(command, head.data() + 8);
    return head;
}

QByteArray keyLoadFrame(qint32 keyNo, const QString& index = "DEMO_I.TIT") {
    QByteArray packet;
    EXPECT_FALSE(U::PacketAppend(packet, QVariant(QStringLiteral("DEMO"))));
    EXPECT_FALSE(U::PacketAppend(packet, QVariant(index)));
    EXPECT_FALSE(U::PacketAppend(packet, QVariant::fromValue<qint32>(keyNo)));
    return KxRegSvr::TcpFrame::Encode(10001, packet);
}

qint64 residentKiB(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

// The most the process `pid` has held resident, in KiB.
qint64 peakResidentKiB(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

// One server with small limits for every test of this suite.
class QrServeLimitsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        site_ = std::make_unique<DemoSite>();
        ready_ = site_->Build(error_) &&
                 site_->Start(error_, {"--idle-timeout", "3", "--frame-timeout", "1"});
    }
    static void TearDownTestSuite() { site_.reset(); }
    void SetUp() override { ASSERT_TRUE(ready_) << error_.toStdString(); }

    static inline std::unique_ptr<DemoSite> site_;
    static inline bool ready_ = false;
    static inline QString error_;
};

TEST_F(QrServeLimitsTest, APipeliningClientDoesNotKeepOthersWaiting) {
    constexpr qint32 kRequests = 100000;
    QByteArray flood;
    for (qint32 i = 0; i < kRequests; ++i)
        flood += keyLoadFrame(1 + i % 50);
    RawClient greedy(site_->Port());
    ASSERT_TRUE(greedy.Connected());
    // More than the kernel takes while the replies are not read: what it took is enough.
    ASSERT_GT(greedy.Send(flood, 1000), 0);

    RawClient other(site_->Port());
    ASSERT_TRUE(other.Connected());
    ASSERT_EQ(other.Send(keyLoadFrame(1)), keyLoadFrame(1).size());
    qint32 status = -1;
    QByteArray reply;
    ASSERT_TRUE(other.Reply(status, reply));
    EXPECT_EQ(status, 0);
    // Served while the greedy client's requests still wait, not after them all.
    const qsizetype oneReply = 12 + reply.size();
    EXPECT_LT(greedy.Drain(), qsizetype{kRequests} * oneReply / 2);
    // A pipelining client holds one request and one reply, not all of them.
    const qint64 kib = residentKiB(site_->ProcessId());
    ASSERT_GT(kib, 0);
    EXPECT_LT(kib, 200 * 1024);
}

TEST_F(QrServeLimitsTest, PipelinedSmallRequestsAreAllAnswered) {
    // Far more than the server's read buffer holds: reading has to go on once it emptied.
    constexpr qint32 kRequests = 100000;
    QByteArray flood;
    for (qint32 i = 0; i < kRequests; ++i)
        flood += keyLoadFrame(1 + i % 50);
    ASSERT_GT(flood.size(), 1 << 20);
    RawClient client(site_->Port());
    ASSERT_TRUE(client.Connected());
    QElapsedTimer clock;
    clock.start();
    const qint32 answered = client.Pipeline(flood, kRequests, 120000);
    std::printf("%d of %d pipelined requests answered in %lld ms\n", answered, kRequests,
                static_cast<long long>(clock.elapsed()));
    EXPECT_EQ(answered, kRequests);
}

// A file of `megabytes` MiB in the site's served folder, under `name`.
bool bigFile(DemoSite& site, const QString& name, qint64 megabytes) {
    QFile file(site.Path("reg/" + name));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QByteArray block(1 << 20, 'x');
    for (qint64 i = 0; i < megabytes; ++i) {
        if (file.write(block) != block.size())
            return false;
    }
    return true;
}

QByteArray fileGetFrame(const QString& remotePath) {
    QByteArray packet;
    EXPECT_FALSE(U::PacketAppend(packet, QVariant(remotePath)));
    return KxRegSvr::TcpFrame::Encode(KxRegSvr::TcpFrame::kFileGet, packet);
}

// Eight clients pull a large file each and do not read it: a one-line request of another client
// is still answered at once, and the server holds a piece of each file, not the files.
TEST_F(QrServeLimitsTest, LargeFilesDoNotKeepOthersWaiting) {
    ASSERT_TRUE(bigFile(*site_, "big.txt", 20));
    std::vector<std::unique_ptr<RawClient>> pullers;
    for (int i = 0; i < 8; ++i) {
        ASSERT_NO_FATAL_FAILURE(ClientSentFrom(site_->Port(), "127.0.1.", i + 1,
                                               fileGetFrame("big.txt"), pullers, 1 << 16));
    }
    // The pulls under way: each reply has begun (a file is sent once checked), and none can
    // end while its client reads nothing.
    const QDeadlineTimer checked(120000);
    const auto begun = [&] {
        return std::all_of(pullers.begin(), pullers.end(),
                           [](const auto& puller) { return puller->ReplyBegun(); });
    };
    while (!begun() && !checked.hasExpired())
        QTest::qWait(50);
    ASSERT_TRUE(begun());
    RawClient other(site_->Port());
    ASSERT_TRUE(other.Connected());
    QList<qint64> took;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer clock;
        clock.start();
        ASSERT_EQ(other.Send(keyLoadFrame(1 + i)), keyLoadFrame(1 + i).size());
        qint32 status = -1;
        QByteArray reply;
        ASSERT_TRUE(other.Reply(status, reply));
        took.append(clock.elapsed());
        EXPECT_EQ(status, 0);
    }
    std::sort(took.begin(), took.end());
    std::printf("one-line request beside 8 pulls of 20 MiB: median %lld ms, slowest %lld ms\n",
                static_cast<long long>(took[2]), static_cast<long long>(took.last()));
    // Each answered while the pulls held their replies: the figure printed above is the
    // measure (about a millisecond on loopback), not a test.
    const qint64 kib = residentKiB(site_->ProcessId());
    std::printf("server resident memory: %lld KiB\n", static_cast<long long>(kib));
    EXPECT_LT(kib, 100 * 1024);
    // A client that takes its file gets it whole.
    RawClient reader(site_->Port(), "127.0.2.1");
    ASSERT_EQ(reader.Send(fileGetFrame("big.txt")), fileGetFrame("big.txt").size());
    qint32 status = -1;
    QByteArray reply;
    ASSERT_TRUE(reader.Reply(status, reply, 30000));
    EXPECT_EQ(status, 0);
    qsizetype position = 1;
    QVariant date;
    QVariant bytes;
    ASSERT_TRUE(U::PacketRead(reply, position, date) && U::PacketRead(reply, position, bytes));
    EXPECT_EQ(bytes.toByteArray().size(), 20 << 20);
    EXPECT_EQ(bytes.toByteArray().count('x'), 20 << 20);
}

// A request for a file of 300 MB that begins with "{" is refused for its size, nothing of it
// read; one for a script of 60 MiB that opens with a JSON object is checked whole off the event
// loop and served. Meanwhile another client's read is answered, and the server's memory stays
// small.
TEST(QrServeFilesTest, ALargeFileRequestLeavesTheOthersServed) {
    DemoSite site;
    QString error;
    ASSERT_TRUE(site.Build(error) && site.Start(error)) << error.toStdString();
    {
        QFile huge(site.Path("reg/pages/huge.json"));
        ASSERT_TRUE(huge.open(QIODevice::WriteOnly) && huge.write("{\"Titles\": [") > 0);
        ASSERT_TRUE(huge.resize(qint64{300} << 20));
        QFile large(site.Path("reg/pages/large.js"));
        ASSERT_TRUE(large.open(QIODevice::WriteOnly) && large.write("{\"Titles\": [") > 0);
        QByteArray titles;
        while (titles.size() < (1 << 20))
            titles += "\"Il barone rampante\", ";
        for (int i = 0; i < 60; ++i)
            ASSERT_EQ(large.write(titles), titles.size());
        ASSERT_TRUE(large.write("\"Il visconte dimezzato\"]}\nshow(titles);\n") > 0);
    }
    struct Case {
        const char* path;
        bool served;
    };
    for (const Case& c : {Case{"pages/huge.json", false}, Case{"pages/large.js", true}}) {
        SCOPED_TRACE(c.path);
        RawClient puller(site.Port(), "127.0.15.1");
        ASSERT_TRUE(puller.Connected());
        ASSERT_EQ(puller.Send(fileGetFrame(c.path)), fileGetFrame(c.path).size());
        RawClient other(site.Port(), "127.0.15.2");
        ASSERT_TRUE(other.Connected());
        QElapsedTimer clock;
        clock.start();
        ASSERT_EQ(other.Send(keyLoadFrame(1)), keyLoadFrame(1).size());
        qint32 status = -1;
        QByteArray reply;
        ASSERT_TRUE(other.Reply(status, reply, 30000));
        const qint64 took = clock.elapsed();
        EXPECT_EQ(status, 0);
        const bool pending = puller.Drain() == 0;
        std::printf("a read beside the request for %s: answered in %lld ms, that request %s\n",
                    c.path, static_cast<long long>(took), pending ? "still pending" : "answered");
        ASSERT_TRUE(puller.Reply(status, reply, 60000));
        if (c.served) {
            EXPECT_EQ(status, 0);
            EXPECT_GT(reply.size(), 60 << 20);
        } else {
            EXPECT_NE(status, 0);
            EXPECT_TRUE(reply.contains("is larger than")) << reply.left(200).toStdString();
        }
    }
    const qint64 peak = peakResidentKiB(site.ProcessId());
    std::printf("server peak resident memory: %lld KiB\n", static_cast<long long>(peak));
    ASSERT_GT(peak, 0);
    EXPECT_LT(peak, 200 * 1024);
}

// A workstation downloads a file of 60 MiB: written as it comes, the copy costs it a few pieces
// of memory, not the file; the copy is the file whole, with its date.
TEST(QrServeFilesTest, AWorkstationDownloadsALargeFileInPieces) {
    DemoSite site;
    QString error;
    ASSERT_TRUE(site.Build(error) && site.Start(error)) << error.toStdString();
    ASSERT_TRUE(bigFile(site, "big.txt", 60));
    KxRegSvr::TcpSettings settings = KxRegSvr::TcpSettings::FromIni(site.ClientIni());
    settings.TimeoutMs = 60000;
    KxRegSvr::TcpFileStore store(settings, [] { return QStringLiteral("catalog"); });
    const QString target = site.Path("cache/big.txt");
    const TestMemory::PeakGrowth growth;
    if (!growth.Available())
        GTEST_SKIP() << "the system does not count a process's peak memory";
    U::ErrorClear();
    ASSERT_FALSE(store.FileDownload("big.txt", target)) << U::LastErrorText().toStdString();
    const qint64 grown = growth.Bytes();
    std::printf("the workstation's peak memory rose by %lld KiB over a download of 60 MiB\n",
                static_cast<long long>(grown / 1024));
    EXPECT_LT(grown, 16 << 20);
    QFile copy(target);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.size(), qint64{60} << 20);
    qint64 xs = 0;
    while (!copy.atEnd())
        xs += copy.read(1 << 20).count('x');
    EXPECT_EQ(xs, qint64{60} << 20);
    EXPECT_EQ(QFileInfo(target).lastModified(), QFileInfo(site.Path("reg/big.txt")).lastModified());
}

// Lines of text, `megabytes` MiB of them, in the site's served folder under `name`.
bool textFile(DemoSite& site, const QString& name, qint64 megabytes) {
    QFile file(site.Path("reg/" + name));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QByteArray block;
    while (block.size() < (1 << 20))
        block += "0000002\tPRESTITO\t15/01/2027\tIl barone rampante\n";
    for (qint64 i = 0; i < megabytes; ++i) {
        if (file.write(block.left(1 << 20)) != (1 << 20))
            return false;
    }
    return true;
}

// The reply packet of a file request on the service's own threads: `deferred` when left to the
// threads of long checks, else its status (0 answered) and, in `detail`, why it was refused.
struct FileAnswer {
    qint32 status = -1;
    bool deferred = false;
    bool hasFile = false;
    QString detail;
};

FileAnswer askFile(RetrievalService& service, qint32 command, const QString& path, bool quickOnly) {
    QByteArray packet;
    EXPECT_FALSE(U::PacketAppend(packet, QVariant(path)));
    RetrievalService::FileReply reply;
    FileAnswer answer;
    U::ErrorClear();
    if (service.AnswerFile(command, packet, quickOnly, reply, answer.detail))
        answer.status = U::LastErrorNumber();
    else
        answer.status = 0;
    U::ErrorClear();
    answer.deferred = reply.Deferred;
    answer.hasFile = reply.File != nullptr;
    return answer;
}

// The threads of short checks answer a page, and refuse a gzip bomb at its head whatever it is
// named; a large file never checked they leave to the threads of long checks without reading
// it, and answer it themselves once its verdict is known for the file as it is. Its date goes
// the same way.
TEST_F(QrServeTest, AFileWhoseCheckIsLongIsLeftToTheLongChecks) {
    RetrievalService service(s().local, s().site.Files(), s().site.Path("tmp"));
    ASSERT_TRUE(textFile(s().site, "pages/long.txt", 3));
    const QByteArray bomb = GzippedZeros(qint64{300} << 20);
    ASSERT_LT(bomb.size(), 400 << 10);
    for (const char* name : {"pages/bomb.htm", "pages/bomb.txt", "images/bomb.gif"})
        ASSERT_TRUE(writeBytes(s().site.Path("reg/" + QString::fromUtf8(name)), bomb));
    const qint32 get = KxRegSvr::TcpFrame::kFileGet;
    const qint32 date = KxRegSvr::TcpFrame::kFileDate;
    struct Step {
        const char* what;
        qint32 command;
        const char* path;
        bool quickOnly;
        bool deferred;
        bool served;
    };
    const Step steps[] = {
        {"a page, short", get, "pages/it/home.htm", true, false, true},
        {"a picture, short", get, "images/IT/ICCU/DEM/0000001/p1.png", true, false, true},
        {"a large file never checked, short", get, "pages/long.txt", true, true, false},
        {"its date, short", date, "pages/long.txt", true, true, false},
        {"a bomb as a page, short", get, "pages/bomb.htm", true, false, false},
        {"a bomb as text, short", date, "pages/bomb.txt", true, false, false},
        {"a bomb as a picture, short", get, "images/bomb.gif", true, false, false},
        {"the large file, long", get, "pages/long.txt", false, false, true},
        {"the large file again, short", get, "pages/long.txt", true, false, true},
        {"its date, short", date, "pages/long.txt", true, false, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        const FileAnswer answer = askFile(service, step.command, step.path, step.quickOnly);
        EXPECT_EQ(answer.deferred, step.deferred);
        EXPECT_EQ(answer.status == 0 && !answer.deferred, step.served)
            << answer.status << " " << answer.detail.toStdString();
        EXPECT_EQ(answer.hasFile, step.served && step.command == get);
        // A bomb is refused by its kind: nothing of it unpacked.
        if (QByteArray(step.path).contains("bomb")) {
            EXPECT_TRUE(answer.detail.startsWith("withheld: no ")) << answer.detail.toStdString();
        }
    }
    // Written since, the large file is left to the long checks again.
    QFile grown(s().site.Path("reg/pages/long.txt"));
    ASSERT_TRUE(grown.open(QIODevice::Append));
    ASSERT_GT(grown.write("0000003\tPRESTITO\t16/01/2027\n"), 0);
    grown.close();
    EXPECT_TRUE(askFile(service, get, "pages/long.txt", true).deferred);
    for (const char* name :
         {"pages/long.txt", "pages/bomb.htm", "pages/bomb.txt", "images/bomb.gif"})
        QFile::remove(s().site.Path("reg/" + QString::fromUtf8(name)));
}

// Six clients ask for a gzip bomb (300 KB that unpacks to 300 MiB) by six names, and six more
// for large files of their own that were never checked. The large files' checks are held (made
// to wait until the test lets them go) once they fill the two threads of long checks; meanwhile a
// terminal fetches pages, a style sheet, a script and a picture, and every fetch is answered. Each
// bomb is refused by its kind, nothing of it unpacked; each large file comes whole once let go.
TEST(QrServeFilesTest, BombsAndLargeFilesLeaveThePagesServed) {
    DemoSite site;
    QString error;
    ASSERT_TRUE(site.Build(error)) << error.toStdString();
    const QByteArray bomb = GzippedZeros(qint64{300} << 20);
    const QStringList bombs{"pages/bomb.htm", "pages/bomb.txt",  "pages/bomb.css",
                            "pages/bomb.js",  "images/bomb.gif", "pages/bomb.gz"};
    for (const QString& name : bombs)
        ASSERT_TRUE(writeBytes(site.Path("reg/" + name), bomb));
    constexpr qint64 kLargeMiB = 48;
    QSet<QByteArray> largePackets;
    for (int i = 1; i <= 6; ++i) {
        const QString name = QStringLiteral("pages/large%1.txt").arg(i);
        ASSERT_TRUE(textFile(site, name, kLargeMiB));
        QByteArray packet;
        ASSERT_FALSE(U::PacketAppend(packet, QVariant(name)));
        largePackets.insert(packet);
    }
    // Files only: the service reads no database for them.
    KxRegSvr::Registry registry;
    RetrievalService service(registry, site.Files(), site.Path("tmp"));
    RetrievalServer server(service);
    ASSERT_FALSE(server.Log().Open(site.Path("qrserve.log"), qint64{1} << 20, 0, error))
        << error.toStdString();
    // The server's threads of long checks.
    constexpr int kLongThreads = 2;
    std::mutex mutex;
    std::condition_variable changed;
    bool letGo = false;
    int held = 0;
    server.SetStageProbe([&](RetrievalServer::Stage stage, const QByteArray& request) {
        if (stage != RetrievalServer::Stage::LongFileCheck || !largePackets.contains(request))
            return;
        std::unique_lock<std::mutex> hold(mutex);
        ++held;
        changed.notify_all();
        changed.wait(hold, [&] { return letGo; });
    });
    ASSERT_FALSE(server.Listen(QHostAddress::LocalHost, 0, error)) << error.toStdString();
    std::vector<std::unique_ptr<RawClient>> askers;
    std::vector<std::unique_ptr<RawClient>> large;
    for (int i = 0; i < 6; ++i) {
        ASSERT_NO_FATAL_FAILURE(
            ClientSentFrom(server.Port(), "127.0.16.", i + 1, fileGetFrame(bombs[i]), askers));
        ASSERT_NO_FATAL_FAILURE(
            ClientSentFrom(server.Port(), "127.0.17.", i + 1,
                           fileGetFrame(QStringLiteral("pages/large%1.txt").arg(i + 1)), large));
    }
    const std::vector<const char*> pages{"pages/it/home.htm", "pages/catalogue.css",
                                         "pages/it/help.htm", "pages/quicksearch.js",
                                         "images/IT/ICCU/DEM/0000001/p1.png"};
    struct Fetched {
        bool answered = false;
        qint32 status = -1;
        QByteArray reply;
    };
    bool longChecksHeld = false;
    std::vector<Fetched> fetched(pages.size());
    std::ptrdiff_t largeBegunMeanwhile = -1;
    std::vector<Fetched> refused(askers.size());
    std::vector<Fetched> served(large.size());
    ServedWhile([&] {
        {
            std::unique_lock<std::mutex> hold(mutex);
            longChecksHeld = changed.wait_for(hold, std::chrono::seconds(60),
                                              [&] { return held >= kLongThreads; });
        }
        RawClient terminal(server.Port(), "127.0.18.1");
        // One fetch unanswered is enough: the next would wait as long.
        for (std::size_t i = 0; i < pages.size() && longChecksHeld && terminal.Connected() &&
                                (i == 0 || fetched[i - 1].answered);
             ++i) {
            const QByteArray frame = fileGetFrame(QString::fromUtf8(pages[i]));
            fetched[i].answered = terminal.Send(frame) == frame.size() &&
                                  terminal.Reply(fetched[i].status, fetched[i].reply, 30000);
        }
        largeBegunMeanwhile = std::count_if(
            large.begin(), large.end(), [](const auto& client) { return client->ReplyBegun(); });
        {
            const std::lock_guard<std::mutex> hold(mutex);
            letGo = true;
            changed.notify_all();
        }
        for (std::size_t i = 0; i < askers.size(); ++i)
            refused[i].answered = askers[i]->Reply(refused[i].status, refused[i].reply, 30000);
        for (std::size_t i = 0; i < large.size(); ++i)
            served[i].answered = large[i]->Reply(served[i].status, served[i].reply, 120000);
    });
    ASSERT_TRUE(longChecksHeld);
    for (std::size_t i = 0; i < pages.size(); ++i) {
        SCOPED_TRACE(pages[i]);
        QFile file(site.Path("reg/" + QString::fromUtf8(pages[i])));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_TRUE(fetched[i].answered);
        EXPECT_EQ(fetched[i].status, 0) << fetched[i].reply.left(200).toStdString();
        EXPECT_TRUE(fetched[i].reply.contains(file.readAll()));
    }
    // Answered while no large file was: their checks were still held.
    EXPECT_EQ(largeBegunMeanwhile, 0);
    for (std::size_t i = 0; i < refused.size(); ++i) {
        SCOPED_TRACE(bombs[static_cast<qsizetype>(i)].toStdString());
        EXPECT_TRUE(refused[i].answered);
        EXPECT_NE(refused[i].status, 0);
    }
    for (const Fetched& file : served) {
        EXPECT_TRUE(file.answered);
        EXPECT_EQ(file.status, 0) << file.reply.left(200).toStdString();
        EXPECT_GT(file.reply.size(), kLargeMiB << 20);
    }
    QFile logFile(site.Path("qrserve.log"));
    ASSERT_TRUE(logFile.open(QIODevice::ReadOnly));
    const QString log = QString::fromUtf8(logFile.readAll());
    EXPECT_EQ(log.count("withheld: "), 6) << log.toStdString();
    EXPECT_FALSE(log.contains("compressed")) << log.toStdString();
}

// 64 clients from 16 addresses that do not take their files: the server's memory stays bounded,
// the stalled connections are closed after the drain time, and a new client is served.
TEST(QrServeMemoryTest, ClientsThatDoNotReadAreClosedAndMemoryStaysBounded) {
    DemoSite site;
    QString error;
    ASSERT_TRUE(site.Build(error)) << error.toStdString();
    ASSERT_TRUE(bigFile(site, "big.txt", 20));
    ASSERT_TRUE(site.Start(error, {"--drain-timeout", "2", "--reply-memory", "16"}))
        << error.toStdString();
    std::vector<std::unique_ptr<RawClient>> stalled;
    for (int i = 0; i < 64; ++i) {
        const std::string from = "127.0.3." + std::to_string(i / 4 + 1);
        stalled.push_back(std::make_unique<RawClient>(site.Port(), from.c_str(), 1 << 16));
        ASSERT_TRUE(stalled.back()->Connected());
        (void)stalled.back()->Send(fileGetFrame("big.txt"));
    }
    QTest::qWait(500);
    const qint64 kib = residentKiB(site.ProcessId());
    std::printf("server resident memory with 64 stalled pulls: %lld KiB\n",
                static_cast<long long>(kib));
    EXPECT_LT(kib, 150 * 1024);
    // A request for a file is answered only once the file is checked whole, two files at a
    // time: a connection whose reply has not begun has nothing to leave untaken. The drain time
    // counts from the last reply's start, however long the checks take on a busy machine.
    std::vector<bool> begun(stalled.size(), false);
    const QDeadlineTimer checked(120000);
    while (std::count(begun.begin(), begun.end(), true) < 64 && !checked.hasExpired()) {
        QTest::qWait(50);
        for (std::size_t i = 0; i < stalled.size(); ++i)
            begun[i] = begun[i] || stalled[i]->ReplyBegun();
    }
    ASSERT_EQ(std::count(begun.begin(), begun.end(), true), 64);
    // All 64 were taken and then closed once their replies stood still (the server's log says
    // so: a client that reads nothing sees no end of its connection).
    QString log;
    const QDeadlineTimer deadline(20000);
    while (log.count("closed: the client took none of its reply for 2 s") < 64 &&
           !deadline.hasExpired()) {
        QTest::qWait(100);
        log += QString::fromUtf8(site.ErrorOutput());
    }
    EXPECT_EQ(log.count("closed: the client took none of its reply for 2 s"), 64)
        << log.toStdString();
    RawClient late(site.Port());
    ASSERT_TRUE(late.Connected());
    ASSERT_EQ(late.Send(keyLoadFrame(1)), keyLoadFrame(1).size());
    qint32 status = -1;
    QByteArray reply;
    ASSERT_TRUE(late.Reply(status, reply));
    EXPECT_EQ(status, 0);
}

// Over TLS: a workstation that trusts the server's certificate reads; one that speaks plain
// TCP, or trusts other authorities, gets nothing; a server that asks for the workstation's
// certificate serves only one that shows it.
TEST(QrServeTlsTest, OnlyATrustingClientIsServed) {
    DemoSite site;
    QString error;
    ASSERT_TRUE(site.Build(error)) << error.toStdString();
    const QString data = QStringLiteral(QR_REMOTE_DATA_DIR);
    ASSERT_TRUE(site.AddServerSettings(QStringLiteral("[QRSERVE]\r\nCertificate=%1/server.crt\r\n"
                                                      "PrivateKey=%1/server.key\r\n"
                                                      "ClientCertificates=%1/workstation.crt\r\n")
                                           .arg(data)));
    ASSERT_TRUE(site.Start(error)) << error.toStdString();
    const auto indexInfo = [&](const KxRegSvr::TcpSettings& settings) {
        KxRegSvr::TcpTransport transport(settings);
        QByteArray packet;
        EXPECT_FALSE(U::PacketAppend(packet, QVariant(QStringLiteral("DEMO"))));
        EXPECT_FALSE(U::PacketAppend(packet, QVariant(QStringLiteral("DEMO_I.TIT"))));
        U::ErrorClear();
        if (transport.Connect("catalog") || transport.SendRequest(10000, packet))
            return QString("failed: " + U::LastErrorDescription());
        qsizetype position = 1;
        QVariant keys;
        return U::PacketRead(packet, position, keys) ? keys.toString() : QString("no keys");
    };
    KxRegSvr::TcpSettings settings;
    settings.Address = QStringLiteral("127.0.0.1:%1").arg(site.Port());
    settings.TimeoutMs = 3000;
    settings.Tls = true;
    settings.CaCertificates = data + "/server.crt";
    settings.Certificate = data + "/workstation.crt";
    settings.PrivateKey = data + "/workstation.key";
    const QString keys = indexInfo(settings);
    EXPECT_GT(keys.toInt(), 0) << keys.toStdString();
    // A file comes whole through the TLS stream, read in pieces as it comes.
    ASSERT_TRUE(bigFile(site, "big.txt", 8));
    KxRegSvr::TcpFileStore store(settings, [] { return QStringLiteral("catalog"); });
    U::ErrorClear();
    ASSERT_FALSE(store.FileDownload("big.txt", site.Path("cache/big.txt")))
        << U::LastErrorText().toStdString();
    QFile copy(site.Path("cache/big.txt"));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll().count('x'), 8 << 20);

    KxRegSvr::TcpSettings plain = settings;
    plain.Tls = false;
    EXPECT_TRUE(indexInfo(plain).startsWith("failed")) << indexInfo(plain).toStdString();
    KxRegSvr::TcpSettings untrusting = settings;
    untrusting.CaCertificates.clear();
    const QString refused = indexInfo(untrusting);
    EXPECT_TRUE(refused.startsWith("failed")) << refused.toStdString();
    EXPECT_TRUE(refused.contains("certificate", Qt::CaseInsensitive)) << refused.toStdString();
    // A workstation without a certificate, or with one of another authority, hears why.
    KxRegSvr::TcpSettings anonymous = settings;
    anonymous.Certificate.clear();
    anonymous.PrivateKey.clear();
    const QString none = indexInfo(anonymous);
    EXPECT_TRUE(none.startsWith("failed")) << none.toStdString();
    EXPECT_TRUE(none.contains(
        QString::fromUtf8("chiede il certificato della postazione, e nessuno è impostato")))
        << none.toStdString();
    KxRegSvr::TcpSettings stranger = settings;
    stranger.Certificate = data + "/server.crt";
    stranger.PrivateKey = data + "/server.key";
    const QString refusedCertificate = indexInfo(stranger);
    EXPECT_TRUE(refusedCertificate.contains("ha rifiutato il certificato della postazione"))
        << refusedCertificate.toStdString();
    EXPECT_FALSE(refusedCertificate.contains("prima di rispondere"))
        << refusedCertificate.toStdString();
}

// A server whose TLS cannot begin (its key is not its certificate's, which the program refuses
// at its start, but a library may as well refuse what it took before) closes the connection as
// the handshake fails to begin, and logs it with the library's cause: the workstation hears at
// once, rather than at its time-out.
TEST_F(QrServeTest, AHandshakeThatCannotBeginIsLoggedWithItsCause) {
    const QString data = QStringLiteral(QR_REMOTE_DATA_DIR);
    QFile keyFile(data + "/workstation.key");
    ASSERT_TRUE(keyFile.open(QIODevice::ReadOnly));
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificateChain(QSslCertificate::fromPath(data + "/server.crt"));
    tls.setPrivateKey(QSslKey(keyFile.readAll(), QSsl::Rsa));
    ASSERT_FALSE(tls.privateKey().isNull());
    tls.setPeerVerifyMode(QSslSocket::VerifyNone);
    RetrievalService service(s().local, {}, s().site.Path("tmp"));
    RetrievalServer server(service);
    QTemporaryDir logs;
    QString error;
    ASSERT_FALSE(server.Log().Open(logs.filePath("qrserve.log"), 1 << 20, 0, error))
        << error.toStdString();
    ASSERT_FALSE(server.Listen(QHostAddress::LocalHost, 0, error, tls)) << error.toStdString();
    QSslSocket client;
    QSslConfiguration trusting = QSslConfiguration::defaultConfiguration();
    trusting.setPeerVerifyMode(QSslSocket::VerifyNone);
    client.setSslConfiguration(trusting);
    QEventLoop loop;
    bool ended = false;
    QObject::connect(&client, &QSslSocket::disconnected, &loop, [&] {
        ended = true;
        loop.quit();
    });
    QObject::connect(&client, &QSslSocket::errorOccurred, &loop, [&] {
        ended = client.state() == QAbstractSocket::UnconnectedState ||
                client.error() == QAbstractSocket::RemoteHostClosedError ||
                client.error() == QAbstractSocket::SslHandshakeFailedError;
        if (ended)
            loop.quit();
    });
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
    // Far beyond a handshake's time, and below the server's first-request time-out (10 s).
    guard.start(8000);
    client.connectToHostEncrypted(QStringLiteral("127.0.0.1"), server.Port());
    loop.exec();
    EXPECT_TRUE(ended) << "the server left the connection open";
    EXPECT_FALSE(client.isEncrypted());
    server.Log().Flush();
    QFile log(logs.filePath("qrserve.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString lines = QString::fromUtf8(log.readAll());
    const QRegularExpression failed(
        QStringLiteral("127\\.0\\.0\\.1:\\d+: closed: the TLS handshake failed: \\S+"));
    EXPECT_TRUE(failed.match(lines).hasMatch()) << lines.toStdString();
}

// TLS on one side only, or a certificate of another name, is no server out of reach: the
// workstation reads which side lacks TLS, or which names the certificate carries, and which
// setting of its INI file says what.
TEST(QrServeTlsTest, AMismatchOfTlsOrNameNamesItsCause) {
    const QString data = QStringLiteral(QR_REMOTE_DATA_DIR);
    DemoSite plainSite;
    DemoSite tlsSite;
    QString error;
    ASSERT_TRUE(plainSite.Build(error)) << error.toStdString();
    ASSERT_TRUE(tlsSite.Build(error)) << error.toStdString();
    ASSERT_TRUE(tlsSite.AddServerSettings(
        QStringLiteral("[QRSERVE]\r\nCertificate=%1/server.crt\r\nPrivateKey=%1/server.key\r\n")
            .arg(data)));
    ASSERT_TRUE(plainSite.Start(error)) << error.toStdString();
    ASSERT_TRUE(tlsSite.Start(error)) << error.toStdString();
    struct Case {
        const char* name;
        DemoSite* site;
        bool tls;
        const char* serverName;
        std::vector<const char*> says;
        // What the server's log says of the connection: the same cause, in its words.
        std::vector<const char*> serverSays;
    };
    const Case cases[] = {
        {"TLS asked of a server without it",
         &plainSite,
         true,
         "",
         {"risponde, ma non con TLS", "\"Tls\" della sezione \"QRSERVER\"",
          "il server non ha un certificato"},
         {"closed: it asks for TLS, and this server has no certificate",
          "(\"Certificate\" of section \"QRSERVE\")", "\"Tls=1\" of the workstation's section"}},
        {"no TLS asked of a server with it",
         &tlsSite,
         false,
         "",
         {"parla solo TLS", "\"Tls=1\" della sezione \"QRSERVER\""},
         {"closed: it speaks plain TCP, not TLS", "speaks TLS only",
          "(\"Tls=1\" of its section \"QRSERVER\")"}},
        {"a name the certificate does not carry",
         &tlsSite,
         true,
         "catalog.example",
         {"non porta il nome \"catalog.example\"", "\"localhost\"", "\"127.0.0.1\"",
          "\"ServerName\" della sezione \"QRSERVER\""},
         {}},
    };
    for (const Case& c : cases) {
        // The log from here on is this case's.
        (void)c.site->ErrorOutput();
        KxRegSvr::TcpSettings settings;
        settings.Address = QStringLiteral("127.0.0.1:%1").arg(c.site->Port());
        settings.TimeoutMs = 3000;
        settings.Tls = c.tls;
        settings.CaCertificates = data + "/server.crt";
        settings.ServerName = QString::fromLatin1(c.serverName);
        KxRegSvr::TcpTransport transport(settings);
        QByteArray packet;
        ASSERT_FALSE(U::PacketAppend(packet, QVariant(QStringLiteral("DEMO"))));
        ASSERT_FALSE(U::PacketAppend(packet, QVariant(QStringLiteral("DEMO_I.TIT"))));
        U::ErrorClear();
        EXPECT_TRUE(transport.Connect("catalog") || transport.SendRequest(10000, packet)) << c.name;
        const QString said = U::LastErrorDescription();
        for (const char* words : c.says)
            EXPECT_TRUE(said.contains(QString::fromUtf8(words)))
                << c.name << ": " << said.toStdString();
        EXPECT_FALSE(said.contains(QStringLiteral("non è raggiungibile")))
            << c.name << ": " << said.toStdString();
        if (c.serverSays.empty())
            continue;
        // The server logs the connection's end once it has read the first bytes.
        QString log;
        const QDeadlineTimer deadline(10000);
        while (!log.contains(QStringLiteral(", after 0 requests")) && !deadline.hasExpired()) {
            QTest::qWait(20);
            log += QString::fromUtf8(c.site->ErrorOutput());
        }
        for (const char* words : c.serverSays)
            EXPECT_TRUE(log.contains(QString::fromUtf8(words)))
                << c.name << ": " << log.toStdString();
        EXPECT_FALSE(log.contains(QStringLiteral("what is not a request")))
            << c.name << ": " << log.toStdString();
    }
}

// A registry whose profile closes at "00:00" (no closing time) starts the server as before, and
// its standard error says how the time is read, naming the file and the member.
TEST(QrServeStartTest, AMidnightClosingTimeStartsTheServerWithAWarning) {
    DemoSite site;
    QString error;
    ASSERT_TRUE(site.Build(error)) << error.toStdString();
    const QString registry = site.Path("reg/server.json");
    QJsonObject root = readJson(registry);
    QJsonArray profiles = root["Profiles"].toArray();
    for (qsizetype i = 0; i < profiles.size(); ++i) {
        QJsonObject profile = profiles[i].toObject();
        profile["ClosingTime"] = "00:00";
        profiles[i] = profile;
    }
    root["Profiles"] = profiles;
    ASSERT_TRUE(writeBytes(registry, QJsonDocument(root).toJson()));
    ASSERT_TRUE(site.Start(error)) << error.toStdString();
    const QString said = QString::fromUtf8(site.ErrorOutput());
    EXPECT_TRUE(said.contains(
        QStringLiteral("qrserve: warning: %1: registry.Profiles[LETTORE].ClosingTime: \"00:00\"")
            .arg(registry)))
        << said.toStdString();
}

// A server ended by SIGTERM removes its temporary folder.
TEST(QrServeStopTest, ATerminatedServerLeavesNoTemporaryFolder) {
    DemoSite site;
    QString error;
    ASSERT_TRUE(site.Build(error)) << error.toStdString();
    QTemporaryDir temp;
    QProcess server;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("TMPDIR", temp.path());
    server.setProcessEnvironment(environment);
    server.start(QStringLiteral(QR_QRSERVE_PATH),
                 {"--ini", site.ServerIni(), "--key-file", site.Path("qr.key"), "--files",
                  site.Files(), "0"});
    ASSERT_TRUE(server.waitForReadyRead(30000));
    ASSERT_TRUE(server.readAllStandardOutput().startsWith("qrserve: listening on"));
    EXPECT_FALSE(QDir(temp.path()).isEmpty());
    server.terminate();
    ASSERT_TRUE(server.waitForFinished(10000));
    EXPECT_EQ(server.exitStatus(), QProcess::NormalExit);
    EXPECT_TRUE(QDir(temp.path()).isEmpty())
        << QDir(temp.path())
               .entryList(QDir::AllEntries | QDir::NoDotAndDotDot)
               .join(" ")
               .toStdString();
}

// A server whose open files run out before its places do takes no connection for a moment and
// says so in its log, and serves again once files are free.
TEST(QrServeCapsTest, AServerOutOfFilesSaysSo) {
    DemoSite site;
    QString error;
    ASSERT_TRUE(site.Build(error)) << error.toStdString();
    QTemporaryDir logs;
    const QString logPath = logs.filePath(QStringLiteral("qrserve.log"));
    QProcess server;
    server.start(QStringLiteral("prlimit"),
                 {"--nofile=160:160", QStringLiteral(QR_QRSERVE_PATH), "--ini", site.ServerIni(),
                  "--key-file", site.Path("qr.key"), "--files", site.Files(), "--log", logPath,
                  "--max-connections", "1000", "--max-per-address", "1000", "0"});
    ASSERT_TRUE(server.waitForReadyRead(30000)) << server.readAllStandardError().toStdString();
    const QByteArray said = server.readAllStandardOutput();
    ASSERT_TRUE(said.startsWith("qrserve: listening on 127.0.0.1:")) << said.toStdString();
    const quint16 port = static_cast<quint16>(
        said.mid(said.lastIndexOf(':') + 1).trimmed().split(' ').first().toUInt());
    const auto logged = [&] {
        QFile log(logPath);
        return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
    };
    {
        // More connections than the files left, each with its request: the server runs out.
        std::vector<std::unique_ptr<RawClient>> clients;
        for (int i = 0; i < 200; ++i) {
            clients.push_back(std::make_unique<RawClient>(port, "127.0.21.1"));
            (void)clients.back()->Send(keyLoadFrame(1));
        }
        QDeadlineTimer deadline(30000);
        while (!logged().contains(QLatin1String("no connection taken for 100 ms")) &&
               !deadline.hasExpired())
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    const QString log = logged();
    EXPECT_TRUE(log.contains(QLatin1String(
        "qrserve: server: no connection taken for 100 ms: the server's open files are at their "
        "limit")))
        << log.right(3000).toStdString();
    // Its files free again, it serves.
    qint32 status = -1;
    QByteArray reply;
    bool served = false;
    for (int attempt = 0; attempt < 50 && !served; ++attempt) {
        RawClient later(port, "127.0.21.2");
        served = later.Send(keyLoadFrame(2)) == keyLoadFrame(2).size() &&
                 later.Reply(status, reply) && status == 0;
        if (!served)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_TRUE(served) << logged().right(3000).toStdString();
    server.terminate();
    EXPECT_TRUE(server.waitForFinished(10000));
}

TEST(QrServeCapsTest, ConnectionsAreCappedInAllAndPerAddress) {
    // A server of its own: no connection of another test may still count.
    DemoSite site;
    QString error;
    ASSERT_TRUE(site.Build(error) &&
                site.Start(error, {"--max-connections", "3", "--max-per-address", "2"}))
        << error.toStdString();
    RawClient first(site.Port());
    RawClient second(site.Port());
    RawClient third(site.Port());
    ASSERT_TRUE(first.Connected() && second.Connected() && third.Connected());
    EXPECT_TRUE(third.ClosedByServer());
    qint32 status = -1;
    QByteArray reply;
    ASSERT_EQ(second.Send(keyLoadFrame(1)), keyLoadFrame(1).size());
    ASSERT_TRUE(second.Reply(status, reply));
    // Another address still gets in, until the total is reached.
    RawClient elsewhere(site.Port(), "127.0.0.2");
    ASSERT_TRUE(elsewhere.Connected());
    ASSERT_EQ(elsewhere.Send(keyLoadFrame(1)), keyLoadFrame(1).size());
    ASSERT_TRUE(elsewhere.Reply(status, reply));
    EXPECT_EQ(status, 0);
    // A connection that has sent nothing yet waits apart and holds no place: another address's
    // connects beside it, and the waiting one takes the last place once it asks.
    RawClient silent(site.Port(), "127.0.0.4");
    ASSERT_TRUE(silent.Connected());
    ASSERT_EQ(first.Send(keyLoadFrame(1)), keyLoadFrame(1).size());
    ASSERT_TRUE(first.Reply(status, reply));
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(silent.ClosedByServer(200));
    // Every place is taken now: a new address takes the place of the connection idle the longest
    // of the address holding two, while one of an address holding as many as the others is
    // refused.
    RawClient fourth(site.Port(), "127.0.0.3");
    ASSERT_TRUE(fourth.Connected());
    ASSERT_EQ(fourth.Send(keyLoadFrame(1)), keyLoadFrame(1).size());
    ASSERT_TRUE(fourth.Reply(status, reply));
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(second.ClosedByServer());
    RawClient again(site.Port(), "127.0.0.2");
    ASSERT_TRUE(again.Connected());
    ASSERT_EQ(again.Send(keyLoadFrame(1)), keyLoadFrame(1).size());
    EXPECT_TRUE(again.ClosedByServer());
    ASSERT_EQ(first.Send(keyLoadFrame(2)), keyLoadFrame(2).size());
    ASSERT_TRUE(first.Reply(status, reply));
    EXPECT_EQ(status, 0);
}

// Connections that send nothing, from a few addresses and then from many: they wait apart and
// hold no place, an address at most its share of them, and a client of a new address is served
// beside them; a working client keeps its connection.
TEST(QrServeCapsTest, IdleConnectionsFromAFewAddressesLeaveANewAddressServed) {
    DemoSite site;
    QString error;
    ASSERT_TRUE(site.Build(error) && site.Start(error)) << error.toStdString();
    RawClient working(site.Port(), "127.0.6.1");
    ASSERT_TRUE(working.Connected());
    qint32 status = -1;
    QByteArray reply;
    ASSERT_EQ(working.Send(keyLoadFrame(1)), keyLoadFrame(1).size());
    ASSERT_TRUE(working.Reply(status, reply));
    const auto idleFrom = [&](qint32 addresses, qint32 each, const char* prefix) {
        std::vector<std::unique_ptr<RawClient>> idle;
        for (qint32 a = 0; a < addresses; ++a) {
            const std::string from = prefix + std::to_string(a + 1);
            for (qint32 i = 0; i < each; ++i)
                idle.push_back(std::make_unique<RawClient>(site.Port(), from.c_str()));
        }
        return idle;
    };
    // Eight addresses, eight connections each.
    auto few = idleFrom(8, 8, "127.0.7.");
    RawClient newcomer(site.Port(), "127.0.8.1");
    ASSERT_TRUE(newcomer.Connected());
    ASSERT_EQ(newcomer.Send(keyLoadFrame(2)), keyLoadFrame(2).size());
    ASSERT_TRUE(newcomer.Reply(status, reply));
    EXPECT_EQ(status, 0);
    // Enough addresses to fill every place: a new address still gets in.
    auto many = idleFrom(16, 4, "127.0.9.");
    RawClient late(site.Port(), "127.0.10.1");
    ASSERT_TRUE(late.Connected());
    ASSERT_EQ(late.Send(keyLoadFrame(3)), keyLoadFrame(3).size());
    ASSERT_TRUE(late.Reply(status, reply));
    EXPECT_EQ(status, 0);
    ASSERT_EQ(working.Send(keyLoadFrame(4)), keyLoadFrame(4).size());
    ASSERT_TRUE(working.Reply(status, reply));
    EXPECT_EQ(status, 0);
    // None was let go for the newcomers: only the two beyond each address's six are closed.
    const auto closed = [](const std::vector<std::unique_ptr<RawClient>>& clients) {
        qint32 count = 0;
        for (const auto& client : clients) {
            (void)client->Drain();
            count += client->ClosedByServer(0) ? 1 : 0;
        }
        return count;
    };
    EXPECT_EQ(closed(few), 8 * 2);
    EXPECT_EQ(closed(many), 0);
    const QString log = QString::fromUtf8(site.ErrorOutput());
    EXPECT_TRUE(log.contains("connections from this address are open")) << log.toStdString();
    EXPECT_FALSE(log.contains("needed its place")) << log.toStdString();
}

// Eleven addresses hold every place with connections that each sent a request and then went
// idle: a new address still gets in, in the place of the connection idle the longest of the
// addresses that hold the most, and is served; the others keep theirs.
TEST(QrServeCapsTest, ConnectionsThatSentARequestLeaveANewAddressServed) {
    DemoSite site;
    QString error;
    ASSERT_TRUE(site.Build(error) && site.Start(error, {"--max-connections", "64"}))
        << error.toStdString();
    std::vector<std::unique_ptr<RawClient>> held;
    qint32 status = -1;
    QByteArray reply;
    for (qint32 a = 0; a < 11; ++a) {
        const std::string from = "127.0.11." + std::to_string(a + 1);
        // Six from each but the last, which holds four: 64 in all.
        for (qint32 i = 0; i < (a < 10 ? 6 : 4); ++i) {
            held.push_back(std::make_unique<RawClient>(site.Port(), from.c_str()));
            ASSERT_TRUE(held.back()->Connected());
            ASSERT_EQ(held.back()->Send(keyLoadFrame(1)), keyLoadFrame(1).size());
            ASSERT_TRUE(held.back()->Reply(status, reply));
            ASSERT_EQ(status, 0);
        }
    }
    RawClient newcomer(site.Port(), "127.0.12.1");
    ASSERT_TRUE(newcomer.Connected());
    ASSERT_EQ(newcomer.Send(keyLoadFrame(3)), keyLoadFrame(3).size());
    ASSERT_TRUE(newcomer.Reply(status, reply));
    EXPECT_EQ(status, 0);
    // The one that gave way: the first address's first connection, idle the longest of those of
    // the addresses holding six; the last address's four, idle shorter, are not looked at.
    EXPECT_TRUE(held[0]->ClosedByServer());
    for (const size_t other : {1, 6, 60}) {
        ASSERT_EQ(held[other]->Send(keyLoadFrame(4)), keyLoadFrame(4).size());
        ASSERT_TRUE(held[other]->Reply(status, reply));
        EXPECT_EQ(status, 0);
    }
    const QString log = QString::fromUtf8(site.ErrorOutput());
    EXPECT_TRUE(log.contains("127.0.11.1:")) << log.toStdString();
    EXPECT_TRUE(log.contains("its address holding 6 of the places, and 127.0.12.1"))
        << log.toStdString();
    EXPECT_FALSE(log.contains("127.0.12.1: refused")) << log.toStdString();
}

// One address fills the server: a terminal's session connection takes a place of it, and so
// does the terminal's second connection (its operations); a third of the terminal's does not.
TEST(QrServeCapsTest, AFullServerServesATerminalsSecondConnection) {
    DemoSite site;
    QString error;
    ASSERT_TRUE(site.Build(error) &&
                site.Start(error, {"--max-connections", "4", "--max-per-address", "4"}))
        << error.toStdString();
    qint32 status = -1;
    QByteArray reply;
    std::vector<std::unique_ptr<RawClient>> held;
    for (qint32 i = 0; i < 4; ++i) {
        held.push_back(std::make_unique<RawClient>(site.Port(), "127.0.13.1"));
        ASSERT_TRUE(held.back()->Connected());
        ASSERT_EQ(held.back()->Send(keyLoadFrame(1)), keyLoadFrame(1).size());
        ASSERT_TRUE(held.back()->Reply(status, reply));
    }
    RawClient session(site.Port(), "127.0.13.2");
    ASSERT_TRUE(session.Connected());
    ASSERT_EQ(session.Send(keyLoadFrame(2)), keyLoadFrame(2).size());
    ASSERT_TRUE(session.Reply(status, reply));
    EXPECT_EQ(status, 0);
    RawClient operation(site.Port(), "127.0.13.2");
    ASSERT_TRUE(operation.Connected());
    ASSERT_EQ(operation.Send(keyLoadFrame(3)), keyLoadFrame(3).size());
    ASSERT_TRUE(operation.Reply(status, reply));
    EXPECT_EQ(status, 0);
    // Both stay open: the session connection works on.
    ASSERT_EQ(session.Send(keyLoadFrame(4)), keyLoadFrame(4).size());
    ASSERT_TRUE(session.Reply(status, reply));
    EXPECT_EQ(status, 0);
    // Beyond what a workstation needs, the other address keeps its places: a third connection's
    // request is refused.
    RawClient third(site.Port(), "127.0.13.2");
    ASSERT_TRUE(third.Connected());
    ASSERT_EQ(third.Send(keyLoadFrame(5)), keyLoadFrame(5).size());
    EXPECT_TRUE(third.ClosedByServer());
    const QString log = QString::fromUtf8(site.ErrorOutput());
    EXPECT_TRUE(log.contains("of an address holding 1 needed its place")) << log.toStdString();
}

// A server full in all (`--max-connections`), or the terminal's address at its share
// (`--max-per-address`), a terminal among its clients: the terminal closes its last operation's
// connection and opens the next, its request sent at once, while the server is stopped, so that
// the server finds the new connection before it has seen the old one's end. The old one is let
// go for it, and its request is answered.
void nextConnectionFindsTheLastOnesPlace(const QStringList& limits) {
    DemoSite site;
    QString error;
    ASSERT_TRUE(site.Build(error) && site.Start(error, limits)) << error.toStdString();
    qint32 status = -1;
    QByteArray reply;
    const auto working = [&](const char* from, qint32 key) {
        auto client = std::make_unique<RawClient>(site.Port(), from);
        EXPECT_TRUE(client->Connected());
        EXPECT_EQ(client->Send(keyLoadFrame(key)), keyLoadFrame(key).size());
        EXPECT_TRUE(client->Reply(status, reply));
        EXPECT_EQ(status, 0);
        return client;
    };
    const char* const terminal = "127.0.17.1";
    const auto other = working("127.0.17.2", 1);
    const auto session = working(terminal, 2);
    auto operation = working(terminal, 3);
    ASSERT_EQ(::kill(static_cast<pid_t>(site.ProcessId()), SIGSTOP), 0);
    operation.reset();
    RawClient next(site.Port(), terminal);
    const bool connected = next.Connected();
    const bool sent = next.Send(keyLoadFrame(4)) == keyLoadFrame(4).size();
    ASSERT_EQ(::kill(static_cast<pid_t>(site.ProcessId()), SIGCONT), 0);
    ASSERT_TRUE(connected && sent);
    ASSERT_TRUE(next.Reply(status, reply)) << site.ErrorOutput().toStdString();
    EXPECT_EQ(status, 0);
}

TEST(QrServeCapsTest, ATerminalsNextConnectionFindsTheLastOnesPlace) {
    nextConnectionFindsTheLastOnesPlace({"--max-connections", "3", "--max-per-address", "3"});
}

TEST(QrServeCapsTest, ATerminalsNextConnectionFindsItsAddresssShare) {
    nextConnectionFindsTheLastOnesPlace({"--max-connections", "64", "--max-per-address", "2"});
}

// The server is full when a new address comes: the connection idle the longest gives way, not
// the one whose client began a request after it went idle and is part-way through sending it;
// that request is answered once it is whole.
TEST(QrServeCapsTest, AConnectionPartWayThroughARequestKeepsItsPlace) {
    DemoSite site;
    QString error;
    ASSERT_TRUE(site.Build(error) &&
                site.Start(error, {"--max-connections", "3", "--max-per-address", "3"}))
        << error.toStdString();
    const QByteArray frame = keyLoadFrame(5);
    qint32 status = -1;
    QByteArray reply;
    std::vector<std::unique_ptr<RawClient>> idle;
    for (qint32 i = 0; i < 2; ++i) {
        idle.push_back(std::make_unique<RawClient>(site.Port(), "127.0.14.1"));
        ASSERT_TRUE(idle.back()->Connected());
        ASSERT_EQ(idle.back()->Send(keyLoadFrame(1)), keyLoadFrame(1).size());
        ASSERT_TRUE(idle.back()->Reply(status, reply));
    }
    RawClient slow(site.Port(), "127.0.14.1");
    ASSERT_TRUE(slow.Connected());
    ASSERT_EQ(slow.Send(frame.left(frame.size() - 4)), frame.size() - 4);
    // Its place taken before the newcomer comes.
    QDeadlineTimer placed(10000);
    QByteArray before;
    while ((before += site.ErrorOutput()).count("connected (") < 3 && !placed.hasExpired())
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    RawClient newcomer(site.Port(), "127.0.14.2");
    ASSERT_TRUE(newcomer.Connected());
    ASSERT_EQ(newcomer.Send(keyLoadFrame(2)), keyLoadFrame(2).size());
    ASSERT_TRUE(newcomer.Reply(status, reply));
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(idle[0]->ClosedByServer());
    ASSERT_EQ(slow.Send(frame.right(4)), 4);
    ASSERT_TRUE(slow.Reply(status, reply));
    EXPECT_EQ(status, 0);
    ASSERT_EQ(idle[1]->Send(keyLoadFrame(3)), keyLoadFrame(3).size());
    ASSERT_TRUE(idle[1]->Reply(status, reply));
    EXPECT_EQ(status, 0);
}

// Addresses that each begin the largest search a frame takes and never end it hold every place
// but a working terminal's: a new address is given a place at once, that of the connection idle
// the longest, and is served; so is the terminal's next connection, whose address then holds
// fewer than theirs.
TEST(QrServeCapsTest, RequestsBegunAndNeverEndedLeaveANewAddressAPlace) {
    DemoSite site;
    QString error;
    ASSERT_TRUE(site.Build(error) &&
                site.Start(error, {"--max-connections", "4", "--frame-timeout", "60"}))
        << error.toStdString();
    qint32 status = -1;
    QByteArray reply;
    auto terminal = std::make_unique<RawClient>(site.Port(), "127.0.16.1");
    ASSERT_TRUE(terminal->Connected());
    ASSERT_EQ(terminal->Send(keyLoadFrame(1)), keyLoadFrame(1).size());
    ASSERT_TRUE(terminal->Reply(status, reply));
    (void)site.ErrorOutput();
    const QByteArray begun =
        frameHeader(RemoteRequest::QRC_QUERY, KxRegSvr::TcpFrame::kMaxRequestBody - 4) +
        QByteArray(64 << 10, 'x');
    std::vector<std::unique_ptr<RawClient>> hostile;
    for (int i = 0; i < 3; ++i) {
        ASSERT_NO_FATAL_FAILURE(ClientSentFrom(site.Port(), "127.0.16.", 10 + i, begun, hostile));
        // Each in its place before the next comes: they came in this order.
        QDeadlineTimer placed(30000);
        while (!site.ErrorOutput().contains("connected (") && !placed.hasExpired())
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::vector<std::unique_ptr<RawClient>> newcomers;
    for (int i = 0; i < 2; ++i) {
        ASSERT_NO_FATAL_FAILURE(
            ClientSentFrom(site.Port(), "127.0.16.", 100 + i, keyLoadFrame(2), newcomers));
        ASSERT_TRUE(newcomers.back()->Reply(status, reply)) << i;
        EXPECT_EQ(status, 0);
    }
    // The terminal's connection, idle since before they came, gave way, and the oldest of them.
    EXPECT_TRUE(terminal->ClosedByServer());
    EXPECT_TRUE(hostile[0]->ClosedByServer());
    EXPECT_FALSE(hostile[1]->ClosedByServer(200));
    // Its next connection finds a place, in that of the oldest left.
    terminal = std::make_unique<RawClient>(site.Port(), "127.0.16.1");
    ASSERT_EQ(terminal->Send(keyLoadFrame(3)), keyLoadFrame(3).size());
    ASSERT_TRUE(terminal->Reply(status, reply));
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(hostile[1]->ClosedByServer());
    EXPECT_FALSE(hostile[2]->ClosedByServer(200));
}

// A few addresses that flood the server, as any stranger can, cannot keep a new client out:
// eight addresses each hold two connections that sent a request and went idle, as many as the
// places; then forty addresses each send one byte and stop. A new address is served each time,
// and so is a working terminal's next connection.
TEST(QrServeCapsTest, AFewFloodingAddressesCannotKeepOutANewClient) {
    DemoSite site;
    QString error;
    ASSERT_TRUE(site.Build(error) && site.Start(error, {"--max-connections", "16"}))
        << error.toStdString();
    qint32 status = -1;
    QByteArray reply;
    std::vector<std::unique_ptr<RawClient>> proving;
    for (int a = 0; a < 8; ++a) {
        const std::string from = "127.0.25." + std::to_string(a + 1);
        for (int i = 0; i < 2; ++i) {
            proving.push_back(std::make_unique<RawClient>(site.Port(), from.c_str()));
            ASSERT_EQ(proving.back()->Send(keyLoadFrame(1)), keyLoadFrame(1).size());
            ASSERT_TRUE(proving.back()->Reply(status, reply));
        }
    }
    const auto served = [&](const char* from, qint32 key) {
        RawClient client(site.Port(), from);
        qint32 got = -1;
        return client.Send(keyLoadFrame(key)) == keyLoadFrame(key).size() &&
               client.Reply(got, reply) && got == 0;
    };
    EXPECT_TRUE(served("127.0.26.1", 2));
    // A terminal's session, and its operations' connection beside it.
    RawClient session(site.Port(), "127.0.26.2");
    ASSERT_EQ(session.Send(keyLoadFrame(3)), keyLoadFrame(3).size());
    ASSERT_TRUE(session.Reply(status, reply));
    EXPECT_TRUE(served("127.0.26.2", 4));
    {
        AddressFlood flood(site.Port(), 40, QByteArray(1, 'Q'), 27);
        ASSERT_TRUE(flood.WaitClosedByServer(16, 30000)) << "the flood never filled the places";
        for (int attempt = 0; attempt < 5; ++attempt) {
            const std::string from = "127.0.26." + std::to_string(10 + attempt);
            EXPECT_TRUE(served(from.c_str(), 5 + attempt)) << attempt;
        }
        EXPECT_TRUE(served("127.0.26.2", 10));
    }
    const QString log = QString::fromUtf8(site.ErrorOutput());
    for (const QString& line : log.split(u'\n')) {
        if (line.startsWith(QLatin1String("qrserve: 127.0.26."))) {
            EXPECT_FALSE(line.contains(QLatin1String("refused"))) << line.toStdString();
        }
    }
}

// A thousand addresses open connections one after another (as one IPv6 /64 may) while a
// terminal works: its session connection stays open between requests, and so does the one of
// its last operation (a list's key search keeps it) until it opens the next. The connections
// that have sent nothing wait apart, as many as the server holds the whole time; each newcomer
// takes the place of the oldest of them, never of the terminal's, and every request of the
// terminal is answered.
TEST(QrServeCapsTest, AThousandAddressesLeaveAWorkingTerminalItsConnections) {
    DemoSite site;
    QString error;
    ASSERT_TRUE(site.Build(error) && site.Start(error, {"--max-waiting", "40"}))
        << error.toStdString();
    const char* const terminal = "127.0.15.1";
    RawClient session(site.Port(), terminal);
    ASSERT_TRUE(session.Connected());
    std::unique_ptr<RawClient> operation;
    qint32 status = -1;
    QByteArray reply;
    qint32 answered = 0;
    qint32 asked = 0;
    const auto ask = [&](RawClient& client, qint32 key) {
        status = -1;
        ++asked;
        if (client.Send(keyLoadFrame(key)) == keyLoadFrame(key).size() &&
            client.Reply(status, reply) && status == 0)
            ++answered;
    };
    ask(session, 1);
    // The newcomers hold their connections without a word; the server closes the oldest of
    // them for the next, so that only the last few need be held here.
    std::deque<std::unique_ptr<RawClient>> newcomers;
    for (qint32 a = 0; a < 1000; ++a) {
        const std::string from =
            "127.1." + std::to_string(a / 250) + "." + std::to_string(a % 250 + 1);
        newcomers.push_back(std::make_unique<RawClient>(site.Port(), from.c_str()));
        if (newcomers.size() > 80)
            newcomers.pop_front();
        if (a % 10 != 9)
            continue;
        if (operation)
            ask(*operation, 1 + a % 60);
        ask(session, 1 + a % 50);
        // The next operation on a connection of its own, the last one's closed.
        operation.reset();
        operation = std::make_unique<RawClient>(site.Port(), terminal);
        ask(*operation, 3 + a % 40);
    }
    const QString log = QString::fromUtf8(site.ErrorOutput());
    EXPECT_EQ(answered, asked) << log.right(3000).toStdString();
    EXPECT_TRUE(log.contains("connections that sent nothing wait, the most taken"))
        << log.right(3000).toStdString();
    for (const QString& line : log.split(u'\n')) {
        if (line.startsWith(QStringLiteral("qrserve: %1:").arg(QLatin1String(terminal)))) {
            EXPECT_FALSE(line.contains(QLatin1String("needed its place")) ||
                         line.contains(QLatin1String("the most taken")))
                << line.toStdString();
        }
    }
}

// A connection that sends nothing is closed sooner than one that works.
TEST(QrServeCapsTest, ANewConnectionThatSendsNothingIsClosedFirst) {
    DemoSite site;
    QString error;
    ASSERT_TRUE(site.Build(error) &&
                site.Start(error, {"--first-request-timeout", "1", "--idle-timeout", "30"}))
        << error.toStdString();
    RawClient silent(site.Port());
    RawClient working(site.Port());
    ASSERT_TRUE(silent.Connected() && working.Connected());
    qint32 status = -1;
    QByteArray reply;
    ASSERT_EQ(working.Send(keyLoadFrame(1)), keyLoadFrame(1).size());
    ASSERT_TRUE(working.Reply(status, reply));
    EXPECT_TRUE(silent.ClosedByServer());
    ASSERT_EQ(working.Send(keyLoadFrame(2)), keyLoadFrame(2).size());
    ASSERT_TRUE(working.Reply(status, reply));
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(QString::fromUtf8(site.ErrorOutput()).contains("closed: no request within 1 s"));
}

TEST_F(QrServeLimitsTest, IdleAndHalfSentConnectionsAreClosed) {
    RawClient idle(site_->Port());
    RawClient halfSent(site_->Port());
    ASSERT_TRUE(idle.Connected() && halfSent.Connected());
    const QByteArray frame = keyLoadFrame(1);
    ASSERT_EQ(halfSent.Send(frame.left(frame.size() - 1)), frame.size() - 1);
    EXPECT_TRUE(halfSent.ClosedByServer());
    EXPECT_TRUE(idle.ClosedByServer());
}

TEST_F(QrServeLimitsTest, AnErrorReplyNamesTheRequestAndNoServerPath) {
    RawClient client(site_->Port());
    ASSERT_TRUE(client.Connected());
    const QByteArray frame = keyLoadFrame(1, "/their/own/NOPE_I.TIT");
    ASSERT_EQ(client.Send(frame), frame.size());
    qint32 status = 0;
    QByteArray reply;
    ASSERT_TRUE(client.Reply(status, reply));
    EXPECT_NE(status, 0);
    const QString text = QString::fromUtf8(reply);
    EXPECT_TRUE(text.contains("10001")) << text.toStdString();
    EXPECT_TRUE(text.contains("/their/own/NOPE_I.TIT")) << text.toStdString();
    const QString catalog = QDir(QStringLiteral(QR_DEMO_CATALOG_DIR "/../..")).absolutePath();
    EXPECT_FALSE(text.contains(catalog)) << text.toStdString();
    EXPECT_FALSE(text.contains(QDir(QStringLiteral(QR_DEMO_CATALOG_DIR)).canonicalPath()))
        << text.toStdString();
}

// A search the server cannot answer (a form it lacks) is told in words: its packed rows by their
// size, never their bytes, in the reply and in the log line, which keeps the readers' own words
// after them. A client that sends it again and again is logged once, then with the count.
TEST(QrServeLogTest, AFailedSearchReadsAsWordsAndItsRepeatsAreCounted) {
    DemoSite site;
    QString error;
    ASSERT_TRUE(site.Build(error) && site.Start(error)) << error.toStdString();
    QByteArray packed;
    ASSERT_FALSE(
        QueryArgPack(packed, pageRows({"SIMPLE", {{1, QueryConjOr, QueryCmpEqual, 0, "storia"}}})));
    QByteArray packet;
    ASSERT_FALSE(U::PacketAppend(packet, QVariant(QStringLiteral("DEMO"))));
    ASSERT_FALSE(U::PacketAppend(packet, QVariant(QStringLiteral("NOFORM"))));
    ASSERT_FALSE(U::PacketAppend(packet, QVariant(packed)));
    const QByteArray frame = KxRegSvr::TcpFrame::Encode(RemoteRequest::QRC_QUERY, packet);
    constexpr int kSends = 50;
    {
        RawClient client(site.Port());
        ASSERT_TRUE(client.Connected());
        for (int i = 0; i < kSends; ++i) {
            ASSERT_EQ(client.Send(frame), frame.size());
            qint32 status = 0;
            QByteArray reply;
            ASSERT_TRUE(client.Reply(status, reply, 60000));
            EXPECT_NE(status, 0);
            const QString text = QString::fromUtf8(reply);
            EXPECT_TRUE(text.contains(
                QStringLiteral("(\"DEMO\", \"NOFORM\", %1 bytes)").arg(packed.size())))
                << text.toStdString();
            EXPECT_FALSE(std::any_of(text.cbegin(), text.cend(), [](QChar c) {
                return c.unicode() < 0x20;
            })) << text.toStdString();
        }
    }
    QByteArray log;
    const QDeadlineTimer deadline(30000);
    while (!log.contains("more times") && !deadline.hasExpired()) {
        QTest::qWait(20);
        log += site.ErrorOutput();
    }
    const QStringList lines = QString::fromUtf8(log).split(u'\n');
    QStringList failed;
    for (const QString& line : lines) {
        if (line.contains("request 10002 failed") && !line.contains("more times"))
            failed.append(line);
    }
    ASSERT_EQ(failed.size(), 1) << log.toStdString();
    // The readers' words come after the request, on the same line.
    EXPECT_TRUE(failed.front().contains(QRegularExpression(
        "request 10002 failed: error \\d+: .*\"NOFORM\", \\d+ bytes\\).*\\(.*NOFORM")))
        << failed.front().toStdString();
    EXPECT_TRUE(
        log.contains(QStringLiteral("the same failure %1 more times").arg(kSends - 1).toUtf8()))
        << log.toStdString();
}

// A refusal goes out in the same bytes as ever, whatever a workstation makes of it: one that
// knows no other words for it shows the text as it comes.
TEST_F(QrServeLimitsTest, ARefusalKeepsItsBytes) {
    // QRC_KEYLOAD of key 1 of "DEMO", index "NOPE.TIT" (no "_I.": no index file).
    const QByteArray request = QByteArray::fromHex(
        "51524631"                    // "QRF1"
        "1f000000"                    // body length 31
        "11270000"                    // command 10001
        "050400000044454d4f"          // text "DEMO"
        "05080000004e4f50452e544954"  // text "NOPE.TIT"
        "0301000000");                // 32-bit 1
    RawClient client(site_->Port());
    ASSERT_TRUE(client.Connected());
    ASSERT_EQ(client.Send(request), request.size());
    qint32 status = 0;
    QByteArray reply;
    ASSERT_TRUE(client.Reply(status, reply));
    // Status 52 (a bad file name) and the text in UTF-8, 63 bytes: a body of 67.
    EXPECT_EQ(status, 52);
    EXPECT_EQ(reply.toHex(),
              // Bad file name: "NOPE.TIT" names no file of the database "DEMO".
              "4261642066696c65206e616d653a20224e4f50452e54495422206e616d6573206e6f2066696c65206f"
              "6620746865206461746162617365202244454d4f222e");
}

// A name with what looks like a place-holder ("%2F", as a URL has it) comes back as it was
// asked, in the reply and in the server's log.
TEST_F(QrServeLimitsTest, AnErrorReplyNamesTheFileAsAsked) {
    for (const QString& path : {QStringLiteral("pages/%2Fnone.htm"), QStringLiteral("%1%2%3")}) {
        SCOPED_TRACE(path.toStdString());
        RawClient client(site_->Port());
        ASSERT_TRUE(client.Connected());
        ASSERT_EQ(client.Send(fileGetFrame(path)), fileGetFrame(path).size());
        qint32 status = 0;
        QByteArray reply;
        ASSERT_TRUE(client.Reply(status, reply));
        EXPECT_NE(status, 0);
        EXPECT_TRUE(QString::fromUtf8(reply).contains("\"" + path + "\"")) << reply.toStdString();
        QString log;
        const QDeadlineTimer deadline(20000);
        while (!log.contains(path) && !deadline.hasExpired()) {
            QTest::qWait(50);
            log += QString::fromUtf8(site_->ErrorOutput());
        }
        EXPECT_TRUE(log.contains("\"" + path + "\"")) << log.toStdString();
    }
}

// A varied flood of refusals: one address alternating two refused requests, one asking for a
// different key each time, and 750 addresses one refusal each. The log the server writes
// (--log, renamed at 64 KiB, eight kept) holds what the budgets allow, the lines left out counted,
// and its files stay within their bound.
TEST(QrServeLogTest, AVariedFloodStaysWithinTheLogsBounds) {
    DemoSite site;
    QString error;
    ASSERT_TRUE(site.Build(error)) << error.toStdString();
    const QString logPath = site.Path("qrserve.log");
    ASSERT_TRUE(site.Start(error, {"--log", logPath, "--log-size", "64", "--log-keep", "8"}))
        << error.toStdString();
    QElapsedTimer clock;
    clock.start();
    constexpr int kRequests = 1500;
    const auto refusedEach = [&](RawClient& client, const std::function<QByteArray(int)>& frame) {
        for (int i = 0; i < kRequests; ++i) {
            const QByteArray bytes = frame(i);
            ASSERT_EQ(client.Send(bytes), bytes.size());
            qint32 status = 0;
            QByteArray reply;
            ASSERT_TRUE(client.Reply(status, reply, 30000));
            ASSERT_NE(status, 0);
        }
    };
    {
        RawClient alternating(site.Port(), "127.0.41.1");
        ASSERT_TRUE(alternating.Connected());
        ASSERT_NO_FATAL_FAILURE(refusedEach(alternating, [](int i) {
            return i % 2 == 0 ? fileGetFrame("pages/none.htm") : keyLoadFrame(1, "NOPE.TIT");
        }));
        RawClient numbered(site.Port(), "127.0.41.2");
        ASSERT_TRUE(numbered.Connected());
        ASSERT_NO_FATAL_FAILURE(
            refusedEach(numbered, [](int i) { return keyLoadFrame(5000000 + i); }));
    }
    for (int host = 0; host < 750; ++host) {
        RawClient client(site.Port(), ("127.0." + std::to_string(42 + host / 250) + "." +
                                       std::to_string(1 + host % 250))
                                          .c_str());
        ASSERT_TRUE(client.Connected());
        ASSERT_EQ(client.Send(fileGetFrame("pages/none.htm")),
                  fileGetFrame("pages/none.htm").size());
        qint32 status = 0;
        QByteArray reply;
        ASSERT_TRUE(client.Reply(status, reply, 30000));
    }
    const qint64 elapsedMs = clock.elapsed();
    site.Stop();
    QByteArray text;
    qint64 files = 0;
    for (const QString& name : QDir(site.Path("")).entryList({"qrserve.log*"}, QDir::Files)) {
        QFile file(site.Path(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        EXPECT_LE(bytes.size(), 64 << 10) << name.toStdString();
        text += bytes;
        ++files;
    }
    // Renamed at its size, and none removed yet: every line is here to count.
    EXPECT_GE(files, 2);
    EXPECT_LE(files, 8);
    std::printf("the flood of %d ms left %lld lines in %lld files, %lld from 127.0.41.1\n",
                static_cast<int>(elapsedMs), static_cast<long long>(text.count('\n')),
                static_cast<long long>(files), static_cast<long long>(text.count("127.0.41.1:")));
    // Over 3750 refusals and 1500 connections' lines: the budgets of one address (its
    // connections' and its failures') and of all, with a summary a minute at most.
    const ServerLog::Bounds bounds;
    const auto linesOf = [&text](const QByteArray& from) { return text.count(from); };
    const qint64 perAddress = bounds.EventBurst + elapsedMs / bounds.EventRefillMs +
                              bounds.FailureBurst + elapsedMs / bounds.FailureRefillMs + 2;
    EXPECT_LE(linesOf("qrserve: 127.0.41.1:"), perAddress) << text.toStdString();
    EXPECT_LE(linesOf("qrserve: 127.0.41.2:"), perAddress) << text.toStdString();
    EXPECT_LE(text.count('\n'), bounds.TotalBurst + elapsedMs / bounds.TotalRefillMs + 1 +
                                    elapsedMs / bounds.SummaryMs + 2);
    EXPECT_TRUE(text.contains("lines of clients left out")) << text.toStdString();
    // Nothing went to standard error.
    EXPECT_FALSE(site.ErrorOutput().contains("qrserve: 127.0.4"));
}

// --- Searches off the event loop ---------------------------------------------------------------

// The packet of a search request of the form SIMPLE over the demo's database.
QByteArray searchPacket(const std::vector<PageRow>& rows) {
    QByteArray packed;
    EXPECT_FALSE(QueryArgPack(packed, pageRows({"SIMPLE", rows})));
    QByteArray packet;
    EXPECT_FALSE(U::PacketAppend(packet, QVariant(QStringLiteral("DEMO"))));
    EXPECT_FALSE(U::PacketAppend(packet, QVariant(QStringLiteral("SIMPLE"))));
    EXPECT_FALSE(U::PacketAppend(packet, QVariant(packed)));
    return packet;
}

QByteArray searchFrame(const std::vector<PageRow>& rows) {
    return KxRegSvr::TcpFrame::Encode(10002, searchPacket(rows));
}

// Every title word truncated to one letter, sixteen rows ORed: the costliest search of a form.
QByteArray heavySearchFrame() {
    std::vector<PageRow> rows;
    for (const char* letter :
         {"a", "b", "c", "d", "e", "f", "g", "i", "l", "m", "n", "p", "r", "s", "t", "v"})
        rows.push_back({1, QueryConjOr, QueryCmpEqual, 1, letter});
    return searchFrame(rows);
}

// `count` copies of `word` joined by blanks.
std::string wordsOf(const char* word, qint32 count) {
    std::string out;
    for (qint32 i = 0; i < count; ++i)
        out += (i == 0 ? "" : " ") + std::string(word);
    return out;
}

// The packet of a key seek of `text` in the demo's title list.
QByteArray seekPacket(const QString& text) {
    QByteArray packet;
    EXPECT_FALSE(U::PacketAppend(packet, QVariant(QStringLiteral("DEMO"))));
    EXPECT_FALSE(U::PacketAppend(packet, QVariant(QStringLiteral("TITLES"))));
    EXPECT_FALSE(U::PacketAppend(packet, QVariant(text)));
    EXPECT_FALSE(U::PacketAppend(packet, QVariant::fromValue<qint32>(SeekPrefix)));
    EXPECT_FALSE(U::PacketAppend(packet, QVariant::fromValue<qint32>(SeekAtLeast)));
    return packet;
}

// A row cache request for keys 1 to `count` of the title index.
QByteArray keyCacheFrame(qint32 count) {
    QByteArray packet;
    EXPECT_FALSE(U::PacketAppend(packet, QVariant(QStringLiteral("DEMO"))));
    EXPECT_FALSE(U::PacketAppend(packet, QVariant(QStringLiteral("DEMO_I.TIT"))));
    EXPECT_FALSE(U::PacketAppend(packet, QVariant::fromValue<qint32>(count)));
    for (qint32 i = 1; i <= count; ++i)
        EXPECT_FALSE(U::PacketAppend(packet, QVariant::fromValue<qint32>(i)));
    return KxRegSvr::TcpFrame::Encode(RemoteRequest::QRC_KEYLOADCACHE, packet);
}

// `count` copies of the UTF-8 text `unit`, without blanks: one word.
std::string oneWord(const char* unit, qint32 count) {
    std::string out;
    for (qint32 i = 0; i < count; ++i)
        out += unit;
    return out;
}

// Three light title words, each in a row of its own, among `empty` empty rows.
std::vector<PageRow> withEmptyRows(qint32 empty) {
    std::vector<PageRow> rows(static_cast<size_t>(empty), {2, QueryConjAnd, QueryCmpEqual, 0, ""});
    rows.push_back({1, QueryConjAnd, QueryCmpEqual, 0, "barone"});
    rows.push_back({1, QueryConjAnd, QueryCmpEqual, 0, "rampante"});
    rows.push_back({2, QueryConjAnd, QueryCmpEqual, 0, "Calvino"});
    return rows;
}

// `count` title rows of `word`, ORed.
std::vector<PageRow> sameRows(qint32 count, const char* word) {
    return std::vector<PageRow>(static_cast<size_t>(count),
                                {1, QueryConjOr, QueryCmpEqual, 0, word});
}

// Which searches the server counts light, to run on the thread kept for them: judged on the
// terms the search runs, a row cut into its words.
TEST_F(QrServeTest, FewTermsWithoutShortStemsAreLight) {
    struct Case {
        const char* name;
        std::vector<PageRow> rows;
        bool light;
    };
    std::vector<PageRow> sixteen;
    for (const char* letter :
         {"a", "b", "c", "d", "e", "f", "g", "i", "l", "m", "n", "p", "r", "s", "t", "v"})
        sixteen.push_back({1, QueryConjOr, QueryCmpEqual, 1, letter});
    std::string letters64;
    for (int i = 0; i < 64; ++i)
        letters64 += std::string(i == 0 ? "" : " ") + static_cast<char>('a' + i % 26);
    const std::string forty = wordsOf("a", 40000);
    const std::vector<Case> cases = {
        {"one word", {{2, QueryConjOr, QueryCmpEqual, 0, "Calvino"}}, true},
        {"a stem of three letters", {{1, QueryConjOr, QueryCmpEqual, 1, "bar"}}, true},
        {"three rows",
         {{1, QueryConjAnd, QueryCmpEqual, 0, "barone"},
          {2, QueryConjAnd, QueryCmpEqual, 0, "Calvino"},
          {1, QueryConjAnd, QueryCmpEqual, 1, "alber"}},
         true},
        {"empty rows of the page",
         {{1, QueryConjAnd, QueryCmpEqual, 0, ""},
          {2, QueryConjAnd, QueryCmpEqual, 0, "Calvino"},
          {3, QueryConjAnd, QueryCmpEqual, 0, ""},
          {4, QueryConjAnd, QueryCmpEqual, 0, ""},
          {5, QueryConjAnd, QueryCmpEqual, 1, ""}},
         true},
        {"three title words in one row",
         {{1, QueryConjAnd, QueryCmpEqual, 0, "il barone rampante nel"}},
         true},
        {"one letter truncated", {{1, QueryConjOr, QueryCmpEqual, 1, "b"}}, false},
        {"a stop word truncated searches nothing", {{1, QueryConjOr, QueryCmpEqual, 1, "a"}}, true},
        {"two letters truncated",
         {{2, QueryConjAnd, QueryCmpEqual, 0, "Calvino"},
          {1, QueryConjAnd, QueryCmpEqual, 1, "ba"}},
         false},
        {"letters joined by a hyphen", {{1, QueryConjAnd, QueryCmpEqual, 1, "b-c"}}, false},
        {"four rows",
         {{1, QueryConjOr, QueryCmpEqual, 0, "barone"},
          {1, QueryConjOr, QueryCmpEqual, 0, "alberi"},
          {1, QueryConjOr, QueryCmpEqual, 0, "citta"},
          {1, QueryConjOr, QueryCmpEqual, 0, "invisibili"}},
         false},
        {"four title words in one row",
         {{1, QueryConjAnd, QueryCmpEqual, 0, "barone rampante alberi citta"}},
         false},
        {"four authors joined by ||",
         {{2, QueryConjOr, QueryCmpEqual, 0, "Calvino || Eco || Levi || Sciascia"}},
         false},
        {"64 one-letter words truncated in one row",
         {{1, QueryConjOr, QueryCmpEqual, 1, letters64.c_str()}},
         false},
        {"a 40,000-word row", {{1, QueryConjOr, QueryCmpEqual, 0, forty.c_str()}}, false},
        {"a range of years", {{4, QueryConjOr, QueryCmpAtLeast, 0, "1900"}}, false},
        {"sixteen one-letter stems", sixteen, false},
        {"three words among as many rows as a page has", withEmptyRows(96), true},
        {"three words among more rows than a page has", withEmptyRows(97), false},
        {"three words among 19,000 empty rows", withEmptyRows(19000), false},
        {"12,000 rows of one word", sameRows(12000, "zq"), false},
    };
    RetrievalService service(s().local, {}, s().site.Path("tmp"));
    for (const Case& c : cases) {
        const QByteArray packet = searchPacket(c.rows);
        EXPECT_EQ(service.Light(RemoteRequest::QRC_QUERY, packet), c.light) << c.name;
        // More rows than a page has are heavy by their first bytes, unjudged.
        EXPECT_EQ(RetrievalService::MayBeLight(RemoteRequest::QRC_QUERY, packet),
                  c.rows.size() <= RetrievalService::kLightRows)
            << c.name;
    }
    // A search whose rows cannot be read is no light one; a key seek is.
    QByteArray broken;
    ASSERT_FALSE(U::PacketAppend(broken, QVariant(QStringLiteral("DEMO"))));
    ASSERT_FALSE(U::PacketAppend(broken, QVariant(QStringLiteral("SIMPLE"))));
    ASSERT_FALSE(U::PacketAppend(broken, QVariant(QByteArray("\x05broken"))));
    EXPECT_FALSE(service.Light(RemoteRequest::QRC_QUERY, broken));
    EXPECT_TRUE(service.Light(RemoteRequest::QRC_KEYSEEK, seekPacket(QStringLiteral("calvino"))));
    EXPECT_FALSE(service.Light(RemoteRequest::QRC_KEYSEEK, seekPacket(QString(300, u'a'))));
    // Judging leaves no error behind.
    EXPECT_EQ(U::LastErrorNumber(), 0);
}

// A search is judged by what it reads: three equal words that the catalogue's records hold
// over and over go with the heavy searches, however few its terms; rare words stay light.
TEST_F(QrServeTest, ASearchOfCommonWordsIsHeavy) {
    RetrievalService service(s().local, {}, s().site.Path("tmp"));
    // The demo's commonest title words but stop words: 6, 5 and 5 records.
    const QByteArray common = searchPacket({{1, QueryConjAnd, QueryCmpEqual, 0, "vita"},
                                            {1, QueryConjAnd, QueryCmpEqual, 0, "storia"},
                                            {1, QueryConjAnd, QueryCmpEqual, 0, "italiana"}});
    const QByteArray rare = searchPacket({{1, QueryConjAnd, QueryCmpEqual, 0, "rampante"}});
    EXPECT_TRUE(service.Light(RemoteRequest::QRC_QUERY, common));
    EXPECT_TRUE(service.Light(RemoteRequest::QRC_QUERY, rare));
    // A light search that may read fewer occurrences than these words hold in all (16).
    service.SetLightReads(10);
    EXPECT_FALSE(service.Light(RemoteRequest::QRC_QUERY, common));
    EXPECT_TRUE(service.Light(RemoteRequest::QRC_QUERY, rare));
    EXPECT_EQ(U::LastErrorNumber(), 0);
}

// A search request of the form SIMPLE whose fields are given packed: the database's and the
// form's names, then the rows as they travel.
QByteArray searchWithFields(const QVariant& database, const QVariant& form, const QVariant& rows) {
    QByteArray packet;
    EXPECT_FALSE(U::PacketAppend(packet, database));
    EXPECT_FALSE(U::PacketAppend(packet, form));
    EXPECT_FALSE(U::PacketAppend(packet, rows));
    return packet;
}

// Packed rows whose count is `count` (any packet value) and that hold `rows` rows of `value`.
QByteArray rowsCounted(const QVariant& count, qint32 rows, const QString& value) {
    QByteArray packed;
    EXPECT_FALSE(U::PacketAppend(packed, count));
    for (qint32 i = 0; i < rows; ++i) {
        for (qint32 n : {1, QueryConjAnd, QueryCmpEqual, 0})
            EXPECT_FALSE(U::PacketAppend(packed, QVariant::fromValue<qint32>(n)));
        EXPECT_FALSE(U::PacketAppend(packed, QVariant(value + QChar(0))));
        EXPECT_FALSE(U::PacketAppend(packed, QVariant::fromValue<qint32>(-1)));
        EXPECT_FALSE(U::PacketAppend(packed, QVariant::fromValue<qint32>(0)));
        EXPECT_FALSE(U::PacketAppend(packed, QVariant(QStringLiteral("TITLES"))));
        EXPECT_FALSE(U::PacketAppend(packed, QVariant::fromValue<qint32>(0)));
        EXPECT_FALSE(U::PacketAppend(packed, QVariant::fromValue<qint16>(0)));
    }
    return packed;
}

// What the first bytes of a costly request tell: whether it may be light, and so is judged, or
// is heavy unjudged. Read from the names' and the rows' lengths and the rows' count alone.
TEST_F(QrServeTest, TheFirstBytesTellWhatCannotBeLight) {
    const QVariant demo(QStringLiteral("DEMO"));
    const QVariant simple(QStringLiteral("SIMPLE"));
    const QString word = QStringLiteral("barone");
    struct Case {
        const char* name;
        qint32 command;
        QByteArray packet;
        bool mayBeLight;
        bool light;
    };
    QByteArray damaged = searchWithFields(demo, simple, rowsCounted(1, 1, word));
    damaged.chop(3);
    QByteArray cutCount;
    ASSERT_FALSE(U::PacketAppend(cutCount, demo));
    ASSERT_FALSE(U::PacketAppend(cutCount, simple));
    cutCount += U::PacketBytesHead(3) + QByteArray("\x03\x01\x00", 3);
    const std::vector<Case> cases = {
        {"one row", RemoteRequest::QRC_QUERY,
         searchWithFields(demo, simple, rowsCounted(1, 1, word)), true, true},
        {"the count as a 16-bit number", RemoteRequest::QRC_QUERY,
         searchWithFields(demo, simple, rowsCounted(QVariant::fromValue<qint16>(1), 1, word)), true,
         true},
        {"the count as a real", RemoteRequest::QRC_QUERY,
         searchWithFields(demo, simple, rowsCounted(1.0, 1, word)), true, true},
        {"the count as a text", RemoteRequest::QRC_QUERY,
         searchWithFields(demo, simple, rowsCounted(QStringLiteral(" 1 "), 1, word)), true, true},
        {"a count of 99 rows", RemoteRequest::QRC_QUERY,
         searchWithFields(demo, simple, rowsCounted(99, 99, QString())), true, true},
        {"a count of 99.5 rows", RemoteRequest::QRC_QUERY,
         searchWithFields(demo, simple, rowsCounted(99.5, 100, QString())), false, false},
        {"a count of 100 rows", RemoteRequest::QRC_QUERY,
         searchWithFields(demo, simple, rowsCounted(100, 100, QString())), false, false},
        {"a count of 100 as a text", RemoteRequest::QRC_QUERY,
         searchWithFields(demo, simple, rowsCounted(QStringLiteral("100"), 100, QString())), false,
         false},
        {"a count of 18,000 with one row", RemoteRequest::QRC_QUERY,
         searchWithFields(demo, simple, rowsCounted(18000, 1, word)), false, false},
        {"a count as a long text", RemoteRequest::QRC_QUERY,
         searchWithFields(demo, simple, rowsCounted(QString(40, u'0') + u'1', 1, word)), false,
         false},
        {"a count cut short", RemoteRequest::QRC_QUERY, cutCount, false, false},
        {"a packet cut short", RemoteRequest::QRC_QUERY, damaged, false, false},
        {"rows as a text", RemoteRequest::QRC_QUERY,
         searchWithFields(demo, simple, U::FromCp1252(rowsCounted(1, 1, word))), true, true},
        {"100 rows as a text: counted once decoded", RemoteRequest::QRC_QUERY,
         searchWithFields(demo, simple, U::FromCp1252(rowsCounted(100, 100, QString()))), true,
         false},
        {"rows longer than a light search's", RemoteRequest::QRC_QUERY,
         searchWithFields(demo, simple,
                          rowsCounted(1, 1, QString(RetrievalService::kLightRowsBytes, u'a'))),
         false, false},
        {"a database's name longer than a name", RemoteRequest::QRC_QUERY,
         searchWithFields(QString(RetrievalService::kNameBytes + 1, u'D'), simple,
                          rowsCounted(1, 1, word)),
         false, false},
        {"a form's name longer than a name", RemoteRequest::QRC_QUERY,
         searchWithFields(demo, QString(RetrievalService::kNameBytes + 1, u'S'),
                          rowsCounted(1, 1, word)),
         false, false},
        {"rows that are a number", RemoteRequest::QRC_QUERY, searchWithFields(demo, simple, 1),
         false, false},
        {"a key seek", RemoteRequest::QRC_KEYSEEK, seekPacket(QStringLiteral("calvino")), true,
         true},
        {"a record read", RemoteRequest::QRC_RECORDREAD, seekPacket(QStringLiteral("calvino")),
         false, false},
    };
    RetrievalService service(s().local, {}, s().site.Path("tmp"));
    for (const Case& c : cases) {
        EXPECT_EQ(RetrievalService::MayBeLight(c.command, c.packet), c.mayBeLight) << c.name;
        EXPECT_EQ(service.Light(c.command, c.packet), c.light) << c.name;
    }
    EXPECT_EQ(U::LastErrorNumber(), 0);
}

// A search of 12,000 rows, 700 KB, is held where its rows are unpacked (made to wait there until
// the test lets it go) while another terminal's small search comes: the small one is judged and
// answered meanwhile, and the large one once let go. The large one is held on a search thread,
// never on the judging thread, where every search's judgment would wait behind it.
TEST_F(QrServeTest, ALargeSearchHeldLeavesASmallSearchAnswered) {
    RetrievalService service(s().local, {}, s().site.Path("tmp"));
    ServerLimits limits;
    limits.SearchThreads = 2;
    limits.MaxConnections = 64;
    RetrievalServer server(service, limits);
    const QByteArray large = searchFrame(sameRows(12000, "zq"));
    ASSERT_GT(large.size(), 512 << 10);
    ASSERT_LE(large.size(), KxRegSvr::TcpFrame::kMaxRequestBody);
    const QByteArray small = searchFrame({{2, QueryConjOr, QueryCmpEqual, 0, "Calvino"}});
    std::mutex mutex;
    std::condition_variable changed;
    bool letGo = false;
    std::vector<RetrievalServer::Stage> heldAt;
    server.SetStageProbe([&](RetrievalServer::Stage stage, const QByteArray& request) {
        if (request.size() < (512 << 10))
            return;
        std::unique_lock<std::mutex> hold(mutex);
        heldAt.push_back(stage);
        changed.notify_all();
        changed.wait(hold, [&] { return letGo; });
    });
    QString error;
    ASSERT_FALSE(server.Listen(QHostAddress::LocalHost, 0, error)) << error.toStdString();
    const quint16 port = server.Port();
    qint32 smallStatus = -1;
    qint32 largeStatus = -1;
    bool largeHeld = false;
    bool smallAnswered = false;
    bool largeAnswered = false;
    QByteArray smallReply;
    ServedWhile([&] {
        RawClient big(port, "127.0.17.1");
        RawClient terminal(port, "127.0.17.2");
        QByteArray reply;
        if (big.Send(large) == large.size()) {
            std::unique_lock<std::mutex> hold(mutex);
            largeHeld =
                changed.wait_for(hold, std::chrono::seconds(30), [&] { return !heldAt.empty(); });
        }
        smallAnswered = largeHeld && terminal.Send(small) == small.size() &&
                        terminal.Reply(smallStatus, smallReply, 30000);
        {
            const std::lock_guard<std::mutex> hold(mutex);
            letGo = true;
            changed.notify_all();
        }
        largeAnswered = big.Reply(largeStatus, reply, 120000);
    });
    ASSERT_TRUE(largeHeld);
    EXPECT_EQ(heldAt, std::vector<RetrievalServer::Stage>{RetrievalServer::Stage::Running});
    EXPECT_TRUE(smallAnswered);
    EXPECT_EQ(smallStatus, 0) << smallReply.toStdString();
    // Answered, with its hits or as too costly for the server's time.
    EXPECT_TRUE(largeAnswered);
    EXPECT_TRUE(largeStatus == 0 || largeStatus == kErrSearchTooCostly) << largeStatus;
}

// Every search thread is held on a large search while 150 addresses each send a search of 700 KB
// and close their connection at once: the requests they left queued go with their connections,
// and the server's memory stays within what its places hold.
TEST_F(QrServeTest, LargeSearchesLeftByClosedConnectionsAreLetGo) {
    RetrievalService service(s().local, {}, s().site.Path("tmp"));
    ServerLimits limits;
    limits.SearchThreads = 2;
    limits.MaxConnections = 64;
    RetrievalServer server(service, limits);
    const QByteArray large = searchFrame(sameRows(12000, "zq"));
    ASSERT_GT(large.size(), 512 << 10);
    QTemporaryDir logs;
    QString error;
    ASSERT_FALSE(server.Log().Open(logs.filePath("qrserve.log"), 64 << 20, 0, error))
        << error.toStdString();
    std::mutex mutex;
    std::condition_variable changed;
    bool letGo = false;
    qint32 held = 0;
    server.SetStageProbe([&](RetrievalServer::Stage, const QByteArray& request) {
        if (request.size() < (512 << 10))
            return;
        std::unique_lock<std::mutex> hold(mutex);
        ++held;
        changed.notify_all();
        changed.wait(hold, [&] { return letGo; });
    });
    ASSERT_FALSE(server.Listen(QHostAddress::LocalHost, 0, error)) << error.toStdString();
    const quint16 port = server.Port();
    constexpr int kLeavers = 150;
    std::atomic<bool> sent{false};
    std::vector<std::unique_ptr<RawClient>> holders;
    std::thread clients([&] {
        // Both search threads held, each by an address of its own.
        for (int i = 0; i < 2; ++i)
            ClientSentFrom(port, "127.0.18.", 1 + i, large, holders);
        {
            std::unique_lock<std::mutex> hold(mutex);
            changed.wait_for(hold, std::chrono::seconds(30), [&] { return held == 2; });
        }
        for (int i = 0; i < kLeavers; ++i) {
            RawClient leaver(
                port, ("127.0." + std::to_string(20 + i / 250) + "." + std::to_string(i % 250 + 1))
                          .c_str());
            (void)leaver.Send(large, 30000);
        }
        sent = true;
    });
    const qint64 before = residentKiB(QCoreApplication::applicationPid());
    QEventLoop loop;
    QTimer poll;
    const QString logPath = logs.filePath("qrserve.log");
    // Until every leaver's connection has been seen closed, or one whose request had come whole
    // in the kernel was put out as part-way: its end will never be seen.
    qsizetype seenClosed = 0;
    qsizetype putOut = 0;
    QByteArray lines;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        server.Log().Flush();
        QFile log(logPath);
        if (!log.open(QIODevice::ReadOnly))
            return;
        lines = log.readAll();
        seenClosed = lines.count("closed by the client");
        putOut = lines.count("needed its place");
        if (putOut > 0 || (sent.load() && seenClosed >= kLeavers))
            loop.quit();
    });
    poll.start(20);
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);
    loop.exec();
    // Deferred deletions of the closed sockets.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const qint64 after = residentKiB(QCoreApplication::applicationPid());
    {
        const std::lock_guard<std::mutex> hold(mutex);
        letGo = true;
        changed.notify_all();
    }
    clients.join();
    std::printf("%d requests of %lld KB left queued: %lld KB more resident\n", kLeavers,
                static_cast<long long>(large.size() >> 10), static_cast<long long>(after - before));
    EXPECT_EQ(putOut, 0);
    QByteArray others;
    for (const QByteArray& line : lines.split('\n')) {
        if (!line.contains("closed by the client") && !line.contains("connected ("))
            others += line + '\n';
    }
    EXPECT_GE(seenClosed, kLeavers) << others.right(3000).toStdString();
    // 150 requests held would be over 100 MB; the places of the server hold at most 64 of them.
    EXPECT_LT(after - before, 48 << 10);
}

// The mappings of files whose names end with `suffix` that this process holds.
qint32 mappingsOf(const QString& suffix) {
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return -1;
    qint32 count = 0;
    for (const QByteArray& line : maps.readAll().split('\n'))
        if (QString::fromLocal8Bit(line).endsWith(suffix))
            ++count;
    return count;
}

// The indexes a search opened are the next search's, whichever search thread runs it: the pool
// hands a terminal's searches to whatever thread is idle, and a thread with indexes of its own
// would open and read them afresh (many times the search) and search colder on each change.
TEST_F(QrServeTest, SearchesOnEveryPlaceReadTheIndexesTheLastOneOpened) {
    RetrievalService service(s().local, {}, s().site.Path("tmp"));
    service.SetSearching(3, 0);
    const QByteArray search = searchPacket({{1, QueryConjOr, QueryCmpEqual, 1, "b"}});
    const qint32 before = mappingsOf(QStringLiteral("_L.TIT"));
    ASSERT_GE(before, 0);
    QByteArray first;
    for (qint32 place : {0, 1, 2, 1, 0}) {
        QByteArray packet = search;
        QString detail;
        ASSERT_FALSE(service.Answer(RemoteRequest::QRC_QUERY, packet, detail, place))
            << place << " " << U::LastErrorText().toStdString();
        if (first.isEmpty())
            first = packet;
        EXPECT_EQ(packet, first) << place;
        // Judging reads the keys' counts through the same indexes.
        EXPECT_FALSE(service.Light(RemoteRequest::QRC_QUERY, search, place));
    }
    EXPECT_EQ(mappingsOf(QStringLiteral("_L.TIT")), before + 1);
}

// The requests whose cost grows with what they carry: a word of 4,000 Cyrillic letters and
// "a" with 3,999 accents written apart in a truncated title row, a seek of 300,000 characters,
// a row cache request of 150,000 keys, searches of three common words from many addresses.
// Each is refused or answered within its limit, the cutting of texts runs on the search
// threads, and a terminal's record reads and small search are answered meanwhile, before the
// costly searches that fill every search thread.
TEST(QrServeSearchTest, CostlyRequestsLeaveATerminalServed) {
    DemoSite site;
    QString error;
    ASSERT_TRUE(site.Build(error) && site.Start(error, {"--search-threads", "2", "--search-time",
                                                        "3", "--max-connections", "80"}))
        << error.toStdString();
    struct Costly {
        const char* name;
        QByteArray frame;
        std::vector<qint32> statuses;  // what may answer it
    };
    const std::string cyrillic = oneWord("ж", 4000);
    const std::string accents = "a" + oneWord("\u0301", 3999);
    // Greek vowels with a breathing, whose romanisation moves every breathing to the front of
    // the run: once minutes of cutting, now a few dozen milliseconds; like the Cyrillic word, it
    // may still wait its turn behind the common searches past the search's time.
    const std::string greek = oneWord("ἁ", 4000);
    const std::vector<Costly> costly = {
        {"4,000 Cyrillic letters",
         searchFrame({{1, QueryConjOr, QueryCmpEqual, 1, cyrillic.c_str()}}),
         {0, kErrSearchTooCostly}},
        {"an a with 3,999 accents",
         searchFrame({{1, QueryConjOr, QueryCmpEqual, 1, accents.c_str()}}),
         {0}},
        {"4,000 Greek vowels",
         searchFrame({{1, QueryConjOr, QueryCmpEqual, 1, greek.c_str()}}),
         {0, kErrSearchTooCostly}},
        {"a seek of 300,000 characters",
         KxRegSvr::TcpFrame::Encode(RemoteRequest::QRC_KEYSEEK,
                                    seekPacket(QString(300000, QChar(0x4E2D)))),
         {kErrSearchRowTooLong}},
        {"a row cache of 150,000 keys", keyCacheFrame(150000), {kErrGeneral}},
        {"750 KB of a request not served",
         KxRegSvr::TcpFrame::Encode(12345, QByteArray(750000, 'x')),
         {kErrGeneral}},
        {"the header of a row cache of 750 KB",
         frameHeader(RemoteRequest::QRC_KEYLOADCACHE, 750000),
         {kErrGeneral}},
    };
    std::vector<std::unique_ptr<RawClient>> senders;
    for (size_t i = 0; i < costly.size(); ++i) {
        ASSERT_NO_FATAL_FAILURE(ClientSentFrom(site.Port(), "127.0.6.", static_cast<int>(i) + 1,
                                               costly[i].frame, senders));
    }
    // Searches of three common words from sixty addresses, over six connections.
    const QByteArray common = searchFrame({{1, QueryConjAnd, QueryCmpEqual, 0, "vita"},
                                           {1, QueryConjAnd, QueryCmpEqual, 0, "storia"},
                                           {1, QueryConjAnd, QueryCmpEqual, 0, "italiana"}});
    std::vector<std::unique_ptr<RawClient>> commons;
    for (int i = 0; i < 60; ++i) {
        ASSERT_NO_FATAL_FAILURE(ClientSentFrom(site.Port(), "127.0.7.", i + 1, common, commons));
    }
    // The terminal: record reads and key reads, then a small search.
    RawClient terminal(site.Port(), "127.0.8.1");
    ASSERT_TRUE(terminal.Connected());
    for (qint32 key = 1; key <= 20; ++key) {
        qint32 status = -1;
        QByteArray reply;
        ASSERT_EQ(terminal.Send(keyLoadFrame(key)), keyLoadFrame(key).size());
        ASSERT_TRUE(terminal.Reply(status, reply, 60000));
        EXPECT_EQ(status, 0) << reply.toStdString();
    }
    const QByteArray smallSearch = searchFrame({{2, QueryConjOr, QueryCmpEqual, 1, "Calvino"}});
    ASSERT_EQ(terminal.Send(smallSearch), smallSearch.size());
    qint32 status = -1;
    QByteArray reply;
    ASSERT_TRUE(terminal.Reply(status, reply, 60000));
    EXPECT_EQ(status, 0) << reply.toStdString();

    for (size_t i = 0; i < costly.size(); ++i) {
        SCOPED_TRACE(costly[i].name);
        qint32 costlyStatus = -1;
        QByteArray costlyReply;
        ASSERT_TRUE(senders[i]->Reply(costlyStatus, costlyReply, 120000));
        EXPECT_NE(std::find(costly[i].statuses.begin(), costly[i].statuses.end(), costlyStatus),
                  costly[i].statuses.end())
            << costlyStatus << " " << costlyReply.left(200).toStdString();
    }
    for (const auto& client : commons) {
        qint32 commonStatus = -1;
        QByteArray commonReply;
        ASSERT_TRUE(client->Reply(commonStatus, commonReply, 120000));
        EXPECT_EQ(commonStatus, 0) << commonReply.toStdString();
    }
}

// Each request kind is refused on its frame's header when the header announces more than any
// request of its kind needs, and a number not served is refused on its header too: the reply
// comes before the packet is sent, the packet is passed over when it comes, and the next
// request on the connection is answered.
TEST(QrServeSearchTest, ARequestLargerThanItsKindIsRefusedOnItsHeader) {
    DemoSite site;
    QString error;
    ASSERT_TRUE(site.Build(error) && site.Start(error)) << error.toStdString();
    struct Case {
        const char* name;
        qint32 command;
        qint32 announced;  // the packet's bytes
        qint32 status;
        const char* words;  // of the reply's text
    };
    const Case cases[] = {
        {"a row cache", RemoteRequest::QRC_KEYLOADCACHE, 750000, kErrGeneral,
         "bytes is larger than"},
        {"a record read", RemoteRequest::QRC_RECORDREAD, 100000, kErrGeneral,
         "bytes is larger than"},
        {"an index's header", RemoteRequest::QRC_INDEXINFO, 20000, kErrGeneral,
         "bytes is larger than"},
        {"a key read", RemoteRequest::QRC_KEYLOAD, 20000, kErrGeneral, "bytes is larger than"},
        {"an occurrence read", RemoteRequest::QRC_TIDSLOAD, 20000, kErrGeneral,
         "bytes is larger than"},
        {"a file", KxRegSvr::TcpFrame::kFileGet, 200000, kErrGeneral, "bytes is larger than"},
        {"a file's date", KxRegSvr::TcpFrame::kFileDate, 200000, kErrGeneral,
         "bytes is larger than"},
        {"a seek", RemoteRequest::QRC_KEYSEEK, 900000, kErrSearchRowTooLong, "4000"},
        {"a number not served", 12345, 750000, kErrGeneral, "is not served here"},
        {"a number not served, short", RemoteRequest::QRC_GETKXRINFO, 10, kErrGeneral,
         "is not served here"},
    };
    int host = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string from = "127.0.9." + std::to_string(++host);
        RawClient client(site.Port(), from.c_str());
        ASSERT_TRUE(client.Connected());
        const QByteArray head = frameHeader(c.command, c.announced);
        ASSERT_EQ(client.Send(head), head.size());
        qint32 status = -1;
        QByteArray reply;
        ASSERT_TRUE(client.Reply(status, reply, 60000));
        EXPECT_EQ(status, c.status);
        EXPECT_TRUE(reply.contains(c.words)) << reply.toStdString();
        // The packet announced, then a request as a workstation sends it.
        ASSERT_EQ(client.Send(QByteArray(c.announced, 'x'), 60000), c.announced);
        ASSERT_EQ(client.Send(keyLoadFrame(1)), keyLoadFrame(1).size());
        ASSERT_TRUE(client.Reply(status, reply, 60000));
        EXPECT_EQ(status, 0) << reply.toStdString();
    }
}

// Six clients, each from an address of its own, queue heavy searches; a seventh client's small
// search and its key read are answered while theirs still run.
TEST(QrServeSearchTest, HeavySearchesLeaveAnotherClientServed) {
    DemoSite site;
    QString error;
    ASSERT_TRUE(site.Build(error) && site.Start(error, {"--search-threads", "2"}))
        << error.toStdString();
    constexpr qint32 kSearches = 40;
    QByteArray queue;
    for (qint32 i = 0; i < kSearches; ++i)
        queue += heavySearchFrame();
    std::vector<std::unique_ptr<RawClient>> heavy;
    for (int i = 0; i < 6; ++i) {
        ASSERT_NO_FATAL_FAILURE(ClientSentFrom(site.Port(), "127.0.4.", i + 1, queue, heavy));
    }
    RawClient small(site.Port(), "127.0.5.1");
    ASSERT_TRUE(small.Connected());
    const QByteArray smallSearch = searchFrame({{2, QueryConjOr, QueryCmpEqual, 1, "Calvino"}});
    ASSERT_EQ(small.Send(smallSearch), smallSearch.size());
    qint32 status = -1;
    QByteArray reply;
    ASSERT_TRUE(small.Reply(status, reply, 60000));
    EXPECT_EQ(status, 0) << reply.toStdString();
    ASSERT_EQ(small.Send(keyLoadFrame(1)), keyLoadFrame(1).size());
    ASSERT_TRUE(small.Reply(status, reply, 60000));
    EXPECT_EQ(status, 0);
    // The heavy clients' searches are not all answered yet: the replies in hand now, taken
    // without waiting (a count that waited for each next reply would see the queues run out).
    std::vector<qint32> answered(heavy.size(), 0);
    qint32 all = 0;
    for (size_t i = 0; i < heavy.size(); ++i) {
        answered[i] = heavy[i]->TakeRepliesInHand();
        all += answered[i];
    }
    EXPECT_LT(all, 6 * kSearches);
    // And every one of them is answered in the end.
    for (size_t i = 0; i < heavy.size(); ++i) {
        for (; answered[i] < kSearches; ++answered[i]) {
            qint32 heavyStatus = -1;
            QByteArray heavyReply;
            ASSERT_TRUE(heavy[i]->Reply(heavyStatus, heavyReply, 60000));
            EXPECT_EQ(heavyStatus, 0);
        }
    }
}

// A search past the server's time budget is answered as too costly, and the workstation tells
// the reader so in the session's language.
TEST(QrServeSearchTest, ASearchPastItsBudgetIsTooCostly) {
    DemoSite site;
    QString error;
    ASSERT_TRUE(site.Build(error) && site.Start(error, {"--search-time", "0.000001"}))
        << error.toStdString();
    RawClient client(site.Port());
    ASSERT_TRUE(client.Connected());
    ASSERT_EQ(client.Send(heavySearchFrame()), heavySearchFrame().size());
    qint32 status = 0;
    QByteArray reply;
    ASSERT_TRUE(client.Reply(status, reply));
    EXPECT_EQ(status, kErrSearchTooCostly);
    EXPECT_TRUE(reply.contains("too costly")) << reply.toStdString();
    // Reads go on as before.
    ASSERT_EQ(client.Send(keyLoadFrame(1)), keyLoadFrame(1).size());
    ASSERT_TRUE(client.Reply(status, reply));
    EXPECT_EQ(status, 0);

    KxRegSvr::Registry remote;
    ASSERT_FALSE(remote.LogonFile(site.ClientRegistry(), "reader", "secret"))
        << U::LastErrorText().toStdString();
    KxRegSvr::InstallTcpRemote(remote, KxRegSvr::TcpSettings::FromIni(site.ClientIni()));
    QueryContext context;
    context.Catalog.Registry = &remote;
    context.Catalog.TempDir = site.Path("reg");
    QueryArgs args = pageRows({"SIMPLE", {{1, QueryConjOr, QueryCmpEqual, 1, "a"}}});
    KxRtxOle::Bloom set;
    U::ErrorClear();
    EXPECT_EQ(QueryRun(context, "SIMPLE", args, set, {}, nullptr, 0), -1);
    EXPECT_EQ(U::LastErrorNumber(), kErrSearchTooCostly);
    EXPECT_TRUE(U::LastErrorDescription().startsWith("La ricerca è troppo onerosa"))
        << U::LastErrorText().toStdString();
    remote.Logoff();
}

// A row of 40,000 words, from three connections at once, is refused at once with the row's
// limit, not cut and sought until the search's time is up; the workstation reads the refusal
// in the session's language. The server's other clients are served meanwhile.
TEST(QrServeSearchTest, AFortyThousandWordRowIsRefused) {
    DemoSite site;
    QString error;
    ASSERT_TRUE(site.Build(error) && site.Start(error, {"--search-threads", "2"}))
        << error.toStdString();
    const std::string forty = wordsOf("a", 40000);
    const QByteArray frame = searchFrame({{1, QueryConjOr, QueryCmpEqual, 1, forty.c_str()}});
    std::vector<std::unique_ptr<RawClient>> senders;
    for (int i = 0; i < 3; ++i) {
        senders.push_back(std::make_unique<RawClient>(site.Port()));
        ASSERT_TRUE(senders.back()->Connected());
        ASSERT_EQ(senders.back()->Send(frame), frame.size());
    }
    for (const auto& sender : senders) {
        qint32 status = 0;
        QByteArray reply;
        ASSERT_TRUE(sender->Reply(status, reply, 60000));
        EXPECT_EQ(status, kErrSearchRowTooLong);
        EXPECT_TRUE(reply.contains("100")) << reply.toStdString();
    }
    RawClient small(site.Port());
    ASSERT_TRUE(small.Connected());
    const QByteArray smallSearch = searchFrame({{2, QueryConjOr, QueryCmpEqual, 1, "Calvino"}});
    ASSERT_EQ(small.Send(smallSearch), smallSearch.size());
    qint32 status = -1;
    QByteArray reply;
    ASSERT_TRUE(small.Reply(status, reply, 60000));
    EXPECT_EQ(status, 0) << reply.toStdString();

    KxRegSvr::Registry remote;
    ASSERT_FALSE(remote.LogonFile(site.ClientRegistry(), "reader", "secret"))
        << U::LastErrorText().toStdString();
    KxRegSvr::InstallTcpRemote(remote, KxRegSvr::TcpSettings::FromIni(site.ClientIni()));
    QueryContext context;
    context.Catalog.Registry = &remote;
    context.Catalog.TempDir = site.Path("reg");
    QueryArgs args = pageRows({"SIMPLE", {{1, QueryConjOr, QueryCmpEqual, 1, forty.c_str()}}});
    KxRtxOle::Bloom set;
    U::ErrorClear();
    EXPECT_EQ(QueryRun(context, "SIMPLE", args, set, {}, nullptr, 0), -1);
    EXPECT_EQ(U::LastErrorNumber(), kErrSearchRowTooLong);
    EXPECT_EQ(U::LastErrorDescription(),
              "Una riga della ricerca può contenere al massimo 100 parole e 4000 caratteri: "
              "accorciarla e ripetere la ricerca.")
        << U::LastErrorText().toStdString();
    remote.Logoff();
}

// A search's row of 4,001 letters and a seek's text of as many are refused alike, each with the
// registry's sentence for a row too long, not a bare error number.
TEST(QrServeSearchTest, RowsTooLongAreRefusedInTheRegistrysWords) {
    DemoSite site;
    QString error;
    ASSERT_TRUE(site.Build(error) && site.Start(error, {})) << error.toStdString();
    const std::string row(SearchLimits::CharsMost + 1, 'x');
    const std::pair<const char*, QByteArray> refused[] = {
        {"a search", searchFrame({{1, QueryConjOr, QueryCmpEqual, 1, row.c_str()}})},
        {"a seek",
         KxRegSvr::TcpFrame::Encode(RemoteRequest::QRC_KEYSEEK,
                                    seekPacket(QString(SearchLimits::CharsMost + 1, QChar(u'x'))))},
    };
    for (const auto& [name, frame] : refused) {
        SCOPED_TRACE(name);
        RawClient client(site.Port());
        ASSERT_TRUE(client.Connected());
        ASSERT_EQ(client.Send(frame), frame.size());
        qint32 status = 0;
        QByteArray reply;
        ASSERT_TRUE(client.Reply(status, reply, 60000));
        EXPECT_EQ(status, kErrSearchRowTooLong);
        EXPECT_TRUE(
            reply.contains("A row of a search may hold at most 100 words and 4000 "
                           "characters: shorten it and search again."))
            << reply.toStdString();
    }
}

// --- The server's refusals in the reader's language ------------------------------------------

// Each kind of refusal a workstation meets from the server, through the workstation's own
// transport, as the reader reads it in the program's error box: in Italian, then in English (the
// program's catalogue, and the registry's texts in the reader's language), with nothing of the
// other language. Every search runs past the server's budget here: it is too costly.
TEST(QrServeRefusalTest, EachRefusalIsShownInTheSessionsLanguage) {
    Sessions sessions;
    ASSERT_TRUE(sessions.Open({"--search-time", "0.000001"})) << sessions.error.toStdString();
    QTemporaryDir logs;
    ASSERT_TRUE(logs.isValid());
    sessions.globals.Log.Writer().SetLogDir(logs.path());
    QStringList shown;
    U::SetMessageBoxHandler([&shown](const QString& text, qint32, const QString&) {
        shown.append(text);
        return 1;
    });
    // A retrieval request as the catalogue readers send it; true when it is refused.
    const auto refused = [&sessions](qint32 command, std::initializer_list<QVariant> fields) {
        QByteArray packet;
        return RemoteRequest::Append(packet, fields, "test") ||
               RemoteRequest::Exchange(sessions.remote, command, packet, "test");
    };
    const QVariant demo(QStringLiteral("DEMO"));
    const QVariant titles(QStringLiteral("DEMO_I.TIT"));
    const auto whole = [](qint32 value) { return QVariant::fromValue<qint32>(value); };
    struct Case {
        const char* name;
        std::function<bool()> fails;
        const char* italian;
        const char* english;
    };
    const Case cases[] = {
        {"a search too costly",
         [&] {
             QueryContext context;
             context.Catalog = sessions.remoteContext;
             QueryArgs args = pageRows({"SIMPLE", {{1, QueryConjOr, QueryCmpEqual, 1, "a"}}});
             KxRtxOle::Bloom set;
             return QueryRun(context, "SIMPLE", args, set, {}, nullptr, 0) == -1;
         },
         "La ricerca è troppo onerosa per il server", "The search is too costly for the server"},
        {"a list the server lacks",
         [&] {
             return refused(RemoteRequest::QRC_KEYSEEK, {demo, QStringLiteral("NOLIST"),
                                                         QStringLiteral("A"), whole(0), whole(0)});
         },
         "Il server di ricerca non ha potuto rispondere alla richiesta 10006 (\"DEMO\", "
         "\"NOLIST\"",
         "The retrieval server could not answer request 10006 (\"DEMO\", \"NOLIST\""},
        {"a file the server does not hand out",
         [&] {
             QDateTime date;
             return sessions.remote.RemoteFileDate("../server.ini", 0, date, {}, 0);
         },
         "Nome di file non valido: \"../server.ini\" non è un file che il server distribuisce.",
         "Bad file name: \"../server.ini\" is not a file the server hands out."},
        {"a database the server lacks",
         [&] {
             return refused(RemoteRequest::QRC_INDEXINFO, {QStringLiteral("ELSEWHERE"), titles});
         },
         "Il server di ricerca non ha la banca dati \"ELSEWHERE\".",
         "The retrieval server has no database \"ELSEWHERE\"."},
        {"a file of no database",
         [&] {
             return refused(RemoteRequest::QRC_RECORDREAD, {demo, QStringLiteral(".."), whole(1)});
         },
         "Nome di file non valido: \"..\" non è un file della banca dati \"DEMO\".",
         "Bad file name: \"..\" is no file of the database \"DEMO\"."},
        {"an index the server lacks",
         [&] {
             return refused(RemoteRequest::QRC_INDEXINFO, {demo, QStringLiteral("DEMO_I.NOPE")});
         },
         "Il server di ricerca non ha potuto rispondere alla richiesta 10000 (\"DEMO\", "
         "\"DEMO_I.NOPE\"): errore",
         "The retrieval server could not answer request 10000 (\"DEMO\", \"DEMO_I.NOPE\"): error"},
        {"a request short of a field", [&] { return refused(RemoteRequest::QRC_KEYLOAD, {demo}); },
         "Nella richiesta 10001 manca il campo 2.", "Request 10001 has no field 2."},
        {"a field of another type",
         [&] {
             return refused(RemoteRequest::QRC_KEYLOAD, {demo, titles, QStringLiteral("7")});
         },
         "Tipo non corrispondente: il campo 3 della richiesta 10001 non è un numero.",
         "Type mismatch: field 3 of request 10001 is not a number."},
        {"a request the server does not serve",
         [&] { return refused(RemoteRequest::QRC_GETKXRINFO, {demo}); },
         "Il server di ricerca non risponde alla richiesta 10007.",
         "The retrieval server does not answer request 10007."},
        {"fewer keys than none",
         [&] {
             return refused(RemoteRequest::QRC_KEYLOADCACHE, {demo, titles, whole(-1)});
         },
         "La richiesta 10005 chiede -1 voci.", "Request 10005 asks for -1 keys."},
        {"a request larger than its kind needs",
         [&] {
             return refused(RemoteRequest::QRC_KEYLOAD,
                            {demo, QString(30000, QLatin1Char('x')), whole(1)});
         },
         "byte è più grande di 12313 byte.", "bytes is larger than 12313 bytes."},
    };
    const auto showAll = [&] {
        QStringList boxes;
        for (const Case& c : cases) {
            Err::Clear();
            U::ErrorClear();
            shown.clear();
            EXPECT_TRUE(c.fails()) << c.name;
            (void)DispError(sessions.globals, {}, 48);
            EXPECT_EQ(shown.size(), 1) << c.name;
            boxes.append(shown.join(u'\n'));
        }
        return boxes;
    };
    const auto expectShown = [&](const QStringList& boxes, bool english) {
        ASSERT_EQ(boxes.size(), static_cast<qsizetype>(std::size(cases)));
        for (qsizetype i = 0; i < boxes.size(); ++i) {
            const Case& c = cases[i];
            const QString wanted = QString::fromUtf8(english ? c.english : c.italian);
            const QString other = QString::fromUtf8(english ? c.italian : c.english);
            EXPECT_TRUE(boxes[i].contains(wanted)) << c.name << ": " << boxes[i].toStdString();
            EXPECT_FALSE(boxes[i].contains(other)) << c.name << ": " << boxes[i].toStdString();
            // Nothing of the server's own English reaches the Italian reader.
            if (english)
                continue;
            for (const char* word : {"Bad file name", "could not answer", "Request 100",
                                     "Type mismatch", "too costly"}) {
                EXPECT_FALSE(boxes[i].contains(QLatin1String(word)))
                    << c.name << ": " << boxes[i].toStdString();
            }
        }
    };

    expectShown(showAll(), false);
    QTranslator catalogue;
    ASSERT_TRUE(catalogue.load(QStringLiteral(QR_CATALOGUE_EN)));
    ASSERT_TRUE(QCoreApplication::installTranslator(&catalogue));
    ASSERT_FALSE(sessions.remote.User().SetLanguage("EN"));
    const QStringList english = showAll();
    QCoreApplication::removeTranslator(&catalogue);
    expectShown(english, true);
    U::SetMessageBoxHandler({});
    sessions.remote.Logoff();
}

// --- What the server keeps to itself, and folders that are not there ---------------------------

// The server's own registry lies in its files folder here: it is not handed out, nor through a
// link, while the pages are.
TEST_F(QrServeTest, TheServersOwnRegistryIsNeverServed) {
    ASSERT_TRUE(QFile::link(s().site.Path("reg/server.json"), s().site.Path("reg/alias.json")));
    for (const QString& path : {QStringLiteral("server.json"), QStringLiteral("alias.json"),
                                QStringLiteral("pages/../server.json")}) {
        SCOPED_TRACE(path.toStdString());
        QByteArray packet;
        ASSERT_FALSE(U::PacketAppend(packet, QVariant(path)));
        for (const QByteArray& frame :
             {fileGetFrame(path),
              KxRegSvr::TcpFrame::Encode(KxRegSvr::TcpFrame::kFileDate, packet)}) {
            RawClient client(s().site.Port());
            ASSERT_TRUE(client.Connected());
            ASSERT_EQ(client.Send(frame), frame.size());
            qint32 status = 0;
            QByteArray reply;
            ASSERT_TRUE(client.Reply(status, reply));
            EXPECT_NE(status, 0);
            EXPECT_FALSE(reply.contains("argon2")) << reply.left(200).toStdString();
        }
    }
    RawClient client(s().site.Port());
    ASSERT_EQ(client.Send(fileGetFrame("pages/it/home.htm")),
              fileGetFrame("pages/it/home.htm").size());
    qint32 status = -1;
    QByteArray reply;
    ASSERT_TRUE(client.Reply(status, reply));
    EXPECT_EQ(status, 0) << reply.toStdString();
}

// The layout of docs/remote.md: the server's registry, INI file and key in a folder of their
// own, the pages in the files folder (here the demo's own folder, with its registry file, as a
// mixed layout has it). The server starts and serves the pages; its registry, INI file or keys
// are refused by whatever name, link or copy they are asked for.
TEST(QrServeLayoutTest, TheDocsLayoutServesPagesAndNoSecret) {
    DemoSite site;
    QString error;
    ASSERT_TRUE(site.Build(error)) << error.toStdString();
    ASSERT_TRUE(QDir().mkpath(site.Path("etc")));
    const QString registry = site.Path("etc/registry.json");
    const QString ini = site.Path("etc/server.ini");
    ASSERT_TRUE(QFile::rename(site.Path("reg/server.json"), registry));
    QFile original(site.ServerIni());
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    ASSERT_TRUE(writeBytes(
        ini, original.readAll().replace(site.Path("reg/server.json").toUtf8(), registry.toUtf8())));
    // What a careless copy leaves in the files folder.
    ASSERT_TRUE(QFile::copy(registry, site.Path("reg/pages/backup.txt")));
    ASSERT_EQ(::link(QFile::encodeName(ini).constData(),
                     QFile::encodeName(site.Path("reg/pages/settings.htm")).constData()),
              0);
    ASSERT_TRUE(QFile::copy(site.Path("qr.key"), site.Path("reg/pages/logo.bin")));
    ASSERT_TRUE(writeBytes(site.Path("reg/tls.pem"),
                           "-----BEGIN PRIVATE KEY-----\nMIIEvQIBADANBg\n-----END PRIVATE "
                           "KEY-----\n"));
    ASSERT_TRUE(writeBytes(site.Path("reg/notes.txt"),
                           "; terminals\r\n[QREGISTRY]\r\nFile=lettore<@>/srv/registry.json\r\n"));
    // Copies that read as what they are to their readers, in the shapes a hand leaves them.
    QFile iniFile(ini);
    ASSERT_TRUE(iniFile.open(QIODevice::ReadOnly));
    const QByteArray iniBytes = iniFile.readAll();
    QByteArray commented = iniBytes;
    commented.replace("[QREGISTRY]", "[QREGISTRY] ; the server's own");
    ASSERT_TRUE(writeBytes(site.Path("reg/pages/server-old.ini"), commented));
    ASSERT_TRUE(writeBytes(site.Path("reg/pages/server-key-first.txt"),
                           "DataDir=/srv/qrserve/data\r\n" + iniBytes));
    QFile registryFile(registry);
    ASSERT_TRUE(registryFile.open(QIODevice::ReadOnly));
    const QByteArray registryBytes = registryFile.readAll();
    ASSERT_TRUE(
        writeBytes(site.Path("reg/pages/spaced.htm"), QByteArray(1 << 20, ' ') + registryBytes));
    ASSERT_TRUE(writeBytes(site.Path("reg/pages/registry.gz"), Gzipped(registryBytes)));
    QFile credentialKey(site.Path("qr.key"));
    ASSERT_TRUE(credentialKey.open(QIODevice::ReadOnly));
    const QByteArray keyBytes = credentialKey.readAll();
    ASSERT_TRUE(writeBytes(site.Path("reg/pages/key.txt"), keyBytes + "\n"));
    ASSERT_TRUE(writeBytes(site.Path("reg/pages/key.hex"), keyBytes.toHex() + "\n"));
    QFile tlsKey(QStringLiteral(QR_REMOTE_DATA_DIR "/server.key"));
    ASSERT_TRUE(tlsKey.open(QIODevice::ReadOnly));
    const QByteArray der = QSslKey(tlsKey.readAll(), QSsl::Rsa).toDer();
    ASSERT_FALSE(der.isEmpty());
    ASSERT_TRUE(writeBytes(site.Path("reg/pages/server.der"), der));

    QrServeProcess server;
    ASSERT_TRUE(server.Start(
        {"--ini", ini, "--key-file", site.Path("qr.key"), "--files", site.Path("reg")}, error))
        << error.toStdString();
    const auto fetch = [&server](const QString& path, qint32& status, QByteArray& reply) {
        RawClient client(server.Port());
        return client.Connected() && client.Send(fileGetFrame(path)) == fileGetFrame(path).size() &&
               client.Reply(status, reply);
    };
    QFile page(site.Path("reg/pages/it/help.htm"));
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    qint32 status = -1;
    QByteArray reply;
    ASSERT_TRUE(fetch("pages/it/help.htm", status, reply));
    EXPECT_EQ(status, 0) << reply.toStdString();
    EXPECT_TRUE(reply.contains(page.readAll()));

    QFile keyFile(site.Path("qr.key"));
    ASSERT_TRUE(keyFile.open(QIODevice::ReadOnly));
    const QByteArray key = keyFile.readAll();
    for (const char* path :
         {"registry.json", "./registry.json", "pages/../registry.json", "client.json",
          "pages/backup.txt", "pages/settings.htm", "pages/logo.bin", "tls.pem",
          "../etc/server.ini", "pages/server-old.ini", "pages/server-key-first.txt",
          "pages/spaced.htm", "pages/registry.gz", "pages/key.txt", "pages/key.hex",
          "pages/server.der"}) {
        SCOPED_TRACE(path);
        status = 0;
        reply.clear();
        ASSERT_TRUE(fetch(QString::fromUtf8(path), status, reply));
        EXPECT_NE(status, 0);
        EXPECT_FALSE(reply.contains("argon2") || reply.contains("[QREGISTRY]") ||
                     reply.contains("PRIVATE KEY") || reply.contains(key) ||
                     reply.contains(key.toHex()) || reply.contains(der))
            << reply.left(200).toStdString();
    }
    // What the terminals fetch is served as it is: pages, a record template, a style sheet, a
    // script, a picture, the loans list; and so is a text shaped as settings that holds none of
    // the server's secrets.
    for (const char* path :
         {"pages/it/home.htm", "pages/en/record.htm", "pages/catalogue.css", "pages/quicksearch.js",
          "images/IT/ICCU/DEM/0000001/p1.png", "loans/demo-loans.txt", "notes.txt"}) {
        SCOPED_TRACE(path);
        QFile file(site.Path("reg/" + QString::fromUtf8(path)));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        status = -1;
        reply.clear();
        ASSERT_TRUE(fetch(QString::fromUtf8(path), status, reply));
        EXPECT_EQ(status, 0) << reply.left(200).toStdString();
        EXPECT_TRUE(reply.contains(file.readAll()));
    }
}

struct BadStart {
    const char* name;
    // Makes the site wrong; the options to start with; what standard error must name.
    std::function<QStringList(DemoSite&)> arrange;
    const char* says;
};

class QrServeBadStartTest : public ::testing::TestWithParam<BadStart> {};

// A server given a folder that is not there does not start, and says which and why.
TEST_P(QrServeBadStartTest, RefusesToStartNamingWhatIsMissing) {
    DemoSite site;
    QString error;
    ASSERT_TRUE(site.Build(error)) << error.toStdString();
    QProcess server;
    server.start(QStringLiteral(QR_QRSERVE_PATH), GetParam().arrange(site) + QStringList{"0"});
    ASSERT_TRUE(server.waitForFinished(30000));
    EXPECT_NE(server.exitCode(), 0);
    const QString said = QString::fromUtf8(server.readAllStandardError());
    EXPECT_TRUE(said.contains(QString::fromUtf8(GetParam().says))) << said.toStdString();
    EXPECT_FALSE(QString::fromUtf8(server.readAllStandardOutput()).contains("listening"));
}

// Section QRSERVE with the certificate `certificate` (the test data's server certificate when
// empty), the key `key` of the test data, and the authorities `clients` when not empty.
QString tlsSettings(const QString& certificate, const char* key, const QString& clients) {
    const QString data = QStringLiteral(QR_REMOTE_DATA_DIR);
    QString text = QStringLiteral("[QRSERVE]\r\nCertificate=%1\r\nPrivateKey=%2\r\n")
                       .arg(certificate.isEmpty() ? data + "/server.crt" : certificate, data + key);
    if (!clients.isEmpty())
        text += QStringLiteral("ClientCertificates=%1\r\n").arg(clients);
    return text;
}

// Points DataDir of the server's INI file at `folder`.
void setDataDir(DemoSite& site, const QByteArray& folder) {
    QFile ini(site.ServerIni());
    QByteArray text;
    if (ini.open(QIODevice::ReadOnly))
        text = ini.readAll();
    ini.close();
    text.replace(
        QRegularExpression("DataDir=[^\r\n]*").match(QString::fromUtf8(text)).captured().toUtf8(),
        "DataDir=" + folder);
    (void)writeBytes(site.ServerIni(), text);
}

QStringList usual(DemoSite& site, const QString& files) {
    return {"--ini", site.ServerIni(), "--key-file", site.Path("qr.key"), "--files", files};
}

// Section QRSERVE with a certificate of its own, valid from `start` to `end` (as openssl writes
// them, "20200101000000Z"), made by openssl in the site's folder with its key.
QString datedTls(DemoSite& site, const char* start, const char* end) {
    const QString folder = site.Path("dated");
    (void)QDir().mkpath(folder);
    (void)writeBytes(folder + "/index.txt", {});
    (void)writeBytes(folder + "/serial", "01\n");
    (void)writeBytes(folder + "/ca.cnf",
                     "[ca]\ndefault_ca=CA\n[CA]\ndatabase=index.txt\nserial=serial\n"
                     "new_certs_dir=.\ndefault_md=sha256\npolicy=p\n[p]\ncommonName=supplied\n");
    const auto run = [&folder](const QStringList& arguments) {
        QProcess openssl;
        openssl.setWorkingDirectory(folder);
        openssl.start(QStringLiteral("openssl"), arguments);
        return openssl.waitForFinished(60000) && openssl.exitCode() == 0;
    };
    if (!run({"req", "-new", "-newkey", "rsa:2048", "-nodes", "-keyout", "dated.key", "-out",
              "dated.csr", "-subj", "/CN=localhost"}) ||
        !run({"ca", "-batch", "-config", "ca.cnf", "-selfsign", "-keyfile", "dated.key", "-in",
              "dated.csr", "-out", "dated.crt", "-startdate", start, "-enddate", end}))
        return {};
    return QStringLiteral("[QRSERVE]\r\nCertificate=%1/dated.crt\r\nPrivateKey=%1/dated.key\r\n")
        .arg(folder);
}

INSTANTIATE_TEST_SUITE_P(
    Folders, QrServeBadStartTest,
    ::testing::Values(
        BadStart{"files_missing", [](DemoSite& s) { return usual(s, s.Path("nonexistent")); },
                 "nonexistent\" (--files) does not exist"},
        BadStart{"files_a_file", [](DemoSite& s) { return usual(s, s.Path("reg/registry.json")); },
                 "registry.json\" (--files) is not a folder"},
        BadStart{"data_missing",
                 [](DemoSite& s) {
                     setDataDir(s, "/nonexistent-data");
                     return usual(s, s.Files());
                 },
                 "\"/nonexistent-data\" (DataDir of section QREGISTRY"},
        // The data folder is there, the catalogue is not: the first file of it
        // that is missing is named.
        BadStart{"catalogue_missing",
                 [](DemoSite& s) {
                     (void)QDir().mkpath(s.Path("empty-data/demo/catalog"));
                     setDataDir(s, s.Path("empty-data").toUtf8());
                     return usual(s, s.Files());
                 },
                 "/empty-data/demo/catalog/DEMO"},
        // The TLS files of section QRSERVE: one that is not there is named as
        // missing; one there without a certificate as such.
        BadStart{"certificate_missing",
                 [](DemoSite& s) {
                     (void)s.AddServerSettings(tlsSettings(s.Path("none.crt"), "/server.key", {}));
                     return usual(s, s.Files());
                 },
                 "none.crt\" (Certificate of section QRSERVE) does not exist"},
        BadStart{"certificate_a_folder",
                 [](DemoSite& s) {
                     (void)s.AddServerSettings(tlsSettings(s.Files(), "/server.key", {}));
                     return usual(s, s.Files());
                 },
                 "(Certificate of section QRSERVE) is not a file"},
        BadStart{"certificate_without_one",
                 [](DemoSite& s) {
                     (void)s.AddServerSettings(
                         tlsSettings(s.Path("reg/registry.json"), "/server.key", {}));
                     return usual(s, s.Files());
                 },
                 "no certificate in \""},
        BadStart{"key_missing",
                 [](DemoSite& s) {
                     (void)s.AddServerSettings(tlsSettings({}, "/none.key", {}));
                     return usual(s, s.Files());
                 },
                 "none.key\" (PrivateKey of section QRSERVE) does not exist"},
        // Bytes that are no key (a certificate where the key belongs): the setting is named.
        BadStart{"key_no_key",
                 [](DemoSite& s) {
                     (void)s.AddServerSettings(tlsSettings({}, "/server.crt", {}));
                     return usual(s, s.Files());
                 },
                 "server.crt\" (PrivateKey of section QRSERVE) holds no unencrypted RSA or EC "
                 "key"},
        // A key that is not the certificate's (a site that renewed only its certificate):
        // both settings are named.
        BadStart{"key_not_the_certificates",
                 [](DemoSite& s) {
                     (void)s.AddServerSettings(tlsSettings({}, "/workstation.key", {}));
                     return usual(s, s.Files());
                 },
                 "workstation.key\" (PrivateKey of section QRSERVE) and the certificate \""},
        // A certificate out of its dates fails every handshake: the server does not start, and
        // says which setting names it and when it ran out.
        BadStart{"certificate_expired",
                 [](DemoSite& s) {
                     (void)s.AddServerSettings(datedTls(s, "20200101000000Z", "20210101000000Z"));
                     return usual(s, s.Files());
                 },
                 "dated.crt\" (Certificate of section QRSERVE) expired on 2021-01-01"},
        BadStart{"certificate_not_yet_valid",
                 [](DemoSite& s) {
                     (void)s.AddServerSettings(datedTls(s, "20990101000000Z", "21000101000000Z"));
                     return usual(s, s.Files());
                 },
                 "dated.crt\" (Certificate of section QRSERVE) is not valid before 2099-01-01"},
        BadStart{"client_certificates_missing",
                 [](DemoSite& s) {
                     (void)s.AddServerSettings(
                         tlsSettings({}, "/server.key", s.Path("none-ca.crt")));
                     return usual(s, s.Files());
                 },
                 "none-ca.crt\" (ClientCertificates of section QRSERVE) does not "
                 "exist"},
        BadStart{"ini_missing",
                 [](DemoSite& s) {
                     QStringList options = usual(s, s.Files());
                     options[1] = s.Path("none.ini");
                     return options;
                 },
                 "none.ini\" (--ini) does not exist"}),
    [](const ::testing::TestParamInfo<BadStart>& info) { return std::string(info.param.name); });

// --- Catalogue generations ----------------------------------------------------------------------

// The demo site over a catalogue of its own, which the test builds and rebuilds with the builder.
class RebuiltSite final {
public:
    DemoSite site;
    QString error;

    QString Catalog() const { return data_.filePath(QStringLiteral("demo/catalog")); }

    // Builds the catalogue from `copies` copies of the demo's records.
    bool BuildCatalog(int copies) { return RunDemoCatalogBuild(Catalog(), copies, error); }

    bool Start(const QStringList& options) {
        if (!site.Build(error))
            return false;
        if (!QDir().mkpath(Catalog()) || !BuildCatalog(1))
            return false;
        KxRtxOle::IniStore ini(site.ServerIni());
        if (ini.SetValue("QREGISTRY", "DataDir", data_.path())) {
            error = "cannot write the data folder";
            return false;
        }
        return site.Start(error, options);
    }

    // The files of the catalogue's folder that the server keeps open though they were removed.
    qint32 RemovedFilesOpen() const {
        qint32 count = 0;
        const QDir fds(QStringLiteral("/proc/%1/fd").arg(site.ProcessId()));
        for (const QString& fd : fds.entryList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
            const QString target = QFile::symLinkTarget(fds.filePath(fd));
            if (target.startsWith(data_.path()) && target.endsWith(QStringLiteral(" (deleted)")))
                ++count;
        }
        return count;
    }

private:
    QTemporaryDir data_;
};

// What the server answered to a key count asked for in a generation.
struct GenerationAnswer {
    qint32 status = -1;
    qint32 keys = -1;
    QString generation;
    QByteArray text;
};

// The key count of the record list (one key a record), asked in `generation` ("" at a session's
// first request; no generation at all as a workstation that knows none asks).
GenerationAnswer askKeys(RawClient& client, const std::optional<QString>& generation) {
    QByteArray packet;
    EXPECT_FALSE(U::PacketAppend(packet, QVariant(QStringLiteral("DEMO"))));
    EXPECT_FALSE(U::PacketAppend(packet, QVariant(QStringLiteral("DEMO_I.LST"))));
    if (generation) {
        EXPECT_FALSE(RemoteRequest::AppendGeneration(packet, *generation));
    }
    const QByteArray frame = KxRegSvr::TcpFrame::Encode(RemoteRequest::QRC_INDEXINFO, packet);
    GenerationAnswer answer;
    if (client.Send(frame) != frame.size())
        return answer;
    QByteArray reply;
    if (!client.Reply(answer.status, reply))
        return answer;
    if (answer.status != 0) {
        answer.text = reply;
        return answer;
    }
    EXPECT_TRUE(RemoteRequest::TakeGeneration(reply, answer.generation));
    qsizetype position = 1;
    QVariant keys;
    if (U::PacketRead(reply, position, keys))
        answer.keys = keys.toInt();
    return answer;
}

// A session that began before a rebuild reads its own catalogue after it: the server keeps the
// old generation's files open while sessions ask for it; a new session reads the new catalogue,
// and so does a workstation that names no generation.
TEST(QrServeGenerationTest, ASessionOnTheOldGenerationReadsItAcrossARebuild) {
    RebuiltSite rebuilt;
    ASSERT_TRUE(rebuilt.Start({"--generation-hold", "600"})) << rebuilt.error.toStdString();
    RawClient client(rebuilt.site.Port());
    ASSERT_TRUE(client.Connected());
    const GenerationAnswer first = askKeys(client, QString());
    ASSERT_EQ(first.status, 0) << first.text.toStdString();
    ASSERT_GT(first.keys, 0);
    ASSERT_TRUE(first.generation.startsWith(".mkcatalog-")) << first.generation.toStdString();

    ASSERT_TRUE(rebuilt.BuildCatalog(2)) << rebuilt.error.toStdString();
    ASSERT_FALSE(QDir(QDir(rebuilt.Catalog()).filePath(first.generation)).exists());
    const GenerationAnswer old = askKeys(client, first.generation);
    EXPECT_EQ(old.status, 0) << old.text.toStdString();
    EXPECT_EQ(old.keys, first.keys);
    EXPECT_EQ(old.generation, first.generation);
    // A second connection of the same session, as after a reconnection.
    RawClient again(rebuilt.site.Port());
    EXPECT_EQ(askKeys(again, first.generation).keys, first.keys);

    const GenerationAnswer fresh = askKeys(client, QString());
    EXPECT_EQ(fresh.status, 0) << fresh.text.toStdString();
    EXPECT_EQ(fresh.keys, 2 * first.keys);
    EXPECT_NE(fresh.generation, first.generation);
    EXPECT_EQ(askKeys(client, fresh.generation).keys, 2 * first.keys);
    EXPECT_EQ(askKeys(client, std::nullopt).keys, 2 * first.keys);
    EXPECT_GT(rebuilt.RemovedFilesOpen(), 0);
}

// A terminal that goes on reading the old generation cannot keep it: the hold runs from the
// rebuild, not from its last request. Then the server closes the old files, the terminal hears
// that the catalogue was renewed, and its next session reads the new one.
TEST(QrServeGenerationTest, ATerminalReadingOnDoesNotStretchTheHold) {
    RebuiltSite rebuilt;
    ASSERT_TRUE(rebuilt.Start({"--generation-hold", "2"})) << rebuilt.error.toStdString();
    RawClient client(rebuilt.site.Port());
    ASSERT_TRUE(client.Connected());
    const GenerationAnswer first = askKeys(client, QString());
    ASSERT_EQ(first.status, 0) << first.text.toStdString();
    ASSERT_TRUE(rebuilt.BuildCatalog(2)) << rebuilt.error.toStdString();
    // Reading on, a request every 100 ms; each answer is of the old catalogue until the renewal.
    GenerationAnswer old;
    const QDeadlineTimer deadline(60000);
    for (;;) {
        old = askKeys(client, first.generation);
        if (old.status != 0 || deadline.hasExpired())
            break;
        EXPECT_EQ(old.keys, first.keys);
        QTest::qWait(100);
    }
    EXPECT_EQ(old.status, kErrCatalogRenewed) << old.text.toStdString();
    const QDeadlineTimer closing(20000);
    while (rebuilt.RemovedFilesOpen() > 0 && !closing.hasExpired())
        QTest::qWait(20);
    EXPECT_EQ(rebuilt.RemovedFilesOpen(), 0);
    const GenerationAnswer fresh = askKeys(client, QString());
    EXPECT_EQ(fresh.status, 0) << fresh.text.toStdString();
    EXPECT_EQ(fresh.keys, 2 * first.keys);
}

// Past the hold time the server closes the replaced generation's files, and a session that still
// reads it hears that the catalogue was renewed, never the new catalogue's keys; the
// workstation's search says so, and its next session reads the new catalogue.
TEST(QrServeGenerationTest, PastTheHoldTimeTheOldGenerationIsClosedAndARequestIsRenewed) {
    RebuiltSite rebuilt;
    ASSERT_TRUE(rebuilt.Start({"--generation-hold", "0.2"})) << rebuilt.error.toStdString();
    // The workstation's own pins, apart from the other tests'.
    CatalogPins pins;
    const CatalogPins::Use use(pins);
    KxRegSvr::Registry remote;
    ASSERT_FALSE(remote.LogonFile(rebuilt.site.ClientRegistry(), "reader", "secret"))
        << U::LastErrorText().toStdString();
    KxRegSvr::InstallTcpRemote(remote, KxRegSvr::TcpSettings::FromIni(rebuilt.site.ClientIni()));
    QueryContext context;
    context.Catalog.Registry = &remote;
    context.Catalog.TempDir = rebuilt.site.Path("reg");
    const auto search = [&] {
        QueryArgs args = pageRows({"SIMPLE", {{2, QueryConjOr, QueryCmpEqual, 1, "Calvino"}}});
        KxRtxOle::Bloom set;
        U::ErrorClear();
        return QueryRun(context, "SIMPLE", args, set, {}, nullptr, 0);
    };
    const qint32 hits = search();
    ASSERT_GT(hits, 0) << U::LastErrorText().toStdString();

    RawClient client(rebuilt.site.Port());
    const GenerationAnswer first = askKeys(client, QString());
    ASSERT_EQ(first.status, 0) << first.text.toStdString();
    ASSERT_TRUE(rebuilt.BuildCatalog(2)) << rebuilt.error.toStdString();
    // Nobody asks for the old generation: its files are closed.
    const QDeadlineTimer deadline(20000);
    while (rebuilt.RemovedFilesOpen() > 0 && !deadline.hasExpired())
        QTest::qWait(20);
    EXPECT_EQ(rebuilt.RemovedFilesOpen(), 0);

    const GenerationAnswer old = askKeys(client, first.generation);
    EXPECT_EQ(old.status, kErrCatalogRenewed);
    EXPECT_TRUE(old.text.contains("search again")) << old.text.toStdString();
    EXPECT_EQ(old.keys, -1);
    // The workstation's session read the old one: its search is renewed, in its words.
    EXPECT_EQ(search(), -1);
    EXPECT_EQ(U::LastErrorNumber(), kErrCatalogRenewed) << U::LastErrorText().toStdString();
    // Searching again, the session reads the new catalogue.
    pins.Clear();
    EXPECT_EQ(search(), 2 * hits) << U::LastErrorText().toStdString();
    remote.Logoff();
}

// --- A flood of silent addresses beside a working terminal -------------------------------------

QByteArray recordReadFrame(qint32 recNo) {
    QByteArray packet;
    EXPECT_FALSE(U::PacketAppend(packet, QVariant(QStringLiteral("DEMO"))));
    EXPECT_FALSE(U::PacketAppend(packet, QVariant(QStringLiteral("DEMOREC"))));
    EXPECT_FALSE(U::PacketAppend(packet, QVariant::fromValue<qint32>(recNo)));
    return KxRegSvr::TcpFrame::Encode(RemoteRequest::QRC_RECORDREAD, packet);
}

// What a terminal saw of the server: each request's time from its sending to its whole reply,
// on the connections it held and on an operation's new connection (from the connect), and the
// flood's connections the server let go meanwhile, each for a newcomer it took.
struct TerminalTimes {
    std::vector<qint64> Held;
    std::vector<qint64> Opening;
    std::vector<qint64> HeldLetGo;
    std::vector<qint64> OpeningLetGo;
    qint32 Asked = 0;
    qint32 Answered = 0;
    std::vector<std::string> Failures;
    // The requests that took over half a second, when and how long their connect took.
    std::vector<std::string> Slow;

    static qint64 Percentile(std::vector<qint64> ms, double p) {
        if (ms.empty())
            return -1;
        std::sort(ms.begin(), ms.end());
        return ms[std::min(ms.size() - 1, static_cast<size_t>(p * static_cast<double>(ms.size())))];
    }
    qint64 Worst() const { return std::max(Percentile(Held, 1.0), Percentile(Opening, 1.0)); }
};

// The connections a server has let go so far, for a terminal beside them; none without a flood.
using LetGoCount = std::function<qint64()>;

// A terminal's connection over TLS, as RawClient's over plain TCP: blocking with time-outs, from
// an address of its own, trusting any certificate (what is measured is the server's turn).
class TlsClient final {
public:
    TlsClient(quint16 port, const char* from) {
        QSslConfiguration trusting = QSslConfiguration::defaultConfiguration();
        trusting.setPeerVerifyMode(QSslSocket::VerifyNone);
        socket_.setSslConfiguration(trusting);
        if (!socket_.bind(QHostAddress(QString::fromLatin1(from))))
            return;
        socket_.connectToHostEncrypted(QStringLiteral("127.0.0.1"), port);
        connected_ = socket_.waitForEncrypted(10000);
    }
    bool Connected() const { return connected_; }
    qsizetype Send(const QByteArray& bytes) {
        if (!connected_ || socket_.write(bytes) != bytes.size())
            return 0;
        while (socket_.bytesToWrite() > 0 || socket_.encryptedBytesToWrite() > 0) {
            if (!socket_.waitForBytesWritten(10000))
                return 0;
        }
        return bytes.size();
    }
    bool Reply(qint32& status, QByteArray& payload, int ms = 10000) {
        const QDeadlineTimer deadline(ms);
        while (!deadline.hasExpired() && connected_) {
            if (TakeReply(buffer_, status, payload))
                return true;
            if (socket_.bytesAvailable() == 0 &&
                !socket_.waitForReadyRead(static_cast<int>(deadline.remainingTime())))
                return false;
            buffer_ += socket_.readAll();
        }
        return false;
    }

private:
    QSslSocket socket_;
    bool connected_ = false;
    QByteArray buffer_;
};

// A terminal at work for `forMs`: a record read a second on its session connection, and a
// small search every 0.3 s on its operation connection, opened anew every `reopenMs`; with
// `splitMs`, a new connection's first request comes in two pieces that far apart (its first ten
// bytes, then the rest), as over a slow or distant link.
template <typename Client>
TerminalTimes terminalAtWork(quint16 port, const char* from, Client& session, qint64 forMs,
                             qint64 reopenMs, const LetGoCount& letGo, qint64 splitMs = 0) {
    TerminalTimes times;
    const QByteArray search = searchFrame({{2, QueryConjOr, QueryCmpEqual, 1, "Calvino"}});
    std::unique_ptr<Client> operation;
    QElapsedTimer clock;
    clock.start();
    qint64 opened = 0;
    qint64 nextRead = 0;
    qint64 nextSearch = 0;
    qint32 recNo = 0;
    qint64 connectMs = 0;
    qint64 letGoBefore = 0;
    const auto ask = [&](Client& client, const QByteArray& frame, const QElapsedTimer& took,
                         const char* what, bool opening) {
        ++times.Asked;
        if (!opening)
            letGoBefore = letGo();
        qint32 status = -1;
        QByteArray reply;
        bool sent = false;
        if (opening && splitMs > 0) {
            sent = client.Send(frame.left(10)) == 10;
            std::this_thread::sleep_for(std::chrono::milliseconds(splitMs));
            sent = sent && client.Send(frame.mid(10)) == frame.size() - 10;
        } else {
            sent = client.Send(frame) == frame.size();
        }
        if (sent && client.Reply(status, reply) && status == 0)
            ++times.Answered;
        else
            times.Failures.push_back(std::string(what) + (opening ? " on a new connection" : "") +
                                     " at " + std::to_string(clock.elapsed()) + " ms, status " +
                                     std::to_string(status));
        const qint64 ms = took.elapsed();
        const qint64 letGoMeanwhile = letGo() - letGoBefore;
        (opening ? times.Opening : times.Held).push_back(ms);
        (opening ? times.OpeningLetGo : times.HeldLetGo).push_back(letGoMeanwhile);
        if (ms > 500)
            times.Slow.push_back(std::string(what) + " at " + std::to_string(clock.elapsed()) +
                                 " ms took " + std::to_string(ms) + " ms, " +
                                 std::to_string(connectMs) + " ms of it to connect, " +
                                 std::to_string(letGoMeanwhile) + " connections let go meanwhile");
    };
    while (clock.elapsed() < forMs) {
        const qint64 now = clock.elapsed();
        if (now >= nextRead) {
            nextRead += 1000;
            QElapsedTimer took;
            took.start();
            connectMs = 0;
            ask(session, recordReadFrame(1 + recNo++ % 50), took, "a record read", false);
        } else if (now >= nextSearch) {
            nextSearch += 300;
            QElapsedTimer took;
            took.start();
            const bool opening = !operation || now - opened >= reopenMs;
            connectMs = 0;
            if (opening) {
                // The last operation's connection closed, the next one's opened.
                operation.reset();
                letGoBefore = letGo();
                operation = std::make_unique<Client>(port, from);
                connectMs = took.elapsed();
                opened = now;
            }
            ask(*operation, search, took, "a search", opening);
        } else {
            // A reader's pace, not a wait for the server.
            std::this_thread::sleep_for(
                std::chrono::milliseconds(std::min(nextRead, nextSearch) - now));
        }
    }
    return times;
}

void printTimes(const char* what, const TerminalTimes& times) {
    std::printf("%s: %d requests, %d answered\n", what, times.Asked, times.Answered);
    for (const auto& [on, ms, letGo] :
         {std::make_tuple("on connections held", &times.Held, &times.HeldLetGo),
          std::make_tuple("on new connections", &times.Opening, &times.OpeningLetGo)}) {
        std::printf(
            "  %s: %zu, median %lld ms, 90%% %lld ms, worst %lld ms; connections let go "
            "meanwhile: median %lld, 90%% %lld, most %lld\n",
            on, ms->size(), static_cast<long long>(TerminalTimes::Percentile(*ms, 0.5)),
            static_cast<long long>(TerminalTimes::Percentile(*ms, 0.9)),
            static_cast<long long>(TerminalTimes::Percentile(*ms, 1.0)),
            static_cast<long long>(TerminalTimes::Percentile(*letGo, 0.5)),
            static_cast<long long>(TerminalTimes::Percentile(*letGo, 0.9)),
            static_cast<long long>(TerminalTimes::Percentile(*letGo, 1.0)));
    }
    for (const std::string& failed : times.Failures)
        std::printf("  %s failed\n", failed.c_str());
    for (const std::string& slow : times.Slow)
        std::printf("  %s\n", slow.c_str());
}

// The kernel's memory of the system's TCP sockets, in KiB.
qint64 kernelTcpKiB() {
    QFile stat(QStringLiteral("/proc/net/sockstat"));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : stat.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.value(0) == "TCP:" && fields.size() >= 2 && fields[fields.size() - 2] == "mem")
            return fields.last().toLongLong() * (::sysconf(_SC_PAGESIZE) / 1024);
    }
    return -1;
}

// Addresses (QR_FLOOD_ADDRESSES, 1,000 unless told) that each hold one connection that sends
// nothing (or, with QR_FLOOD_BYTES, that many bytes of the largest search a frame takes), and
// open it again whenever the server closes it, beside a terminal at work (started
// before them, or after them: `floodFirst`), its operation connection opened anew every 0.6 s
// rather than 5 s, so that many a new connection meets the flood. The server is full the whole
// time; the terminal's new operation connections find places, and each of its requests is
// answered while the server works through a few turns' newcomers, also on the connections it
// holds (QR_FLOOD_WORST_MS: and within that many milliseconds). For a tool run that measures:
// QR_FLOOD_DRIBBLE_MS sends the flood's bytes one at a time that far apart, QR_FLOOD_SPLIT_MS
// sends the terminal's new connections' first requests in two pieces, and QR_FLOOD_TLS=1 makes
// the server and the terminal speak TLS.
template <typename Client>
void terminalBeside(bool floodFirst, qint64 floodBytes, qint64 splitMs) {
    if (splitMs == 0)
        splitMs = qgetenv("QR_FLOOD_SPLIT_MS").toLongLong();
    const QByteArray told = qgetenv("QR_FLOOD_ADDRESSES");
    const int addresses = told.isEmpty() ? 1000 : told.toInt();
    const qint64 bytes =
        std::min<qint64>(floodBytes >= 0 ? floodBytes : qgetenv("QR_FLOOD_BYTES").toLongLong(),
                         8 + KxRegSvr::TcpFrame::kMaxRequestBody);
    QByteArray firstBytes;
    if (bytes > 0) {
        firstBytes = frameHeader(RemoteRequest::QRC_QUERY, KxRegSvr::TcpFrame::kMaxRequestBody - 4);
        firstBytes += QByteArray(std::max<qint64>(bytes - firstBytes.size(), 0), 'x');
        firstBytes.truncate(bytes);
    }
    if (!AddressFlood::RaiseFileLimit(static_cast<rlim_t>(addresses) + 1024)) {
        GTEST_SKIP() << "the flood needs " << addresses + 1024 << " open files";
    }
    // The server holds fewer connections waiting for their first bytes than there are addresses,
    // so that it lets the flood's go the whole time, and enough that the others fit the kernel's
    // queue (QR_FLOOD_WAITING: that many, 0 for the server's own, as many as its files allow).
    const QByteArray waitingTold = qgetenv("QR_FLOOD_WAITING");
    const int waiting =
        waitingTold.isEmpty() ? addresses - std::min(addresses / 2, 1000) : waitingTold.toInt();
    QStringList options;
    if (waiting > 0)
        options << QStringLiteral("--max-waiting") << QString::number(waiting);
    DemoSite site;
    QString error;
    ASSERT_TRUE(site.Build(error)) << error.toStdString();
    if (std::is_same_v<Client, TlsClient>) {
        ASSERT_TRUE(site.AddServerSettings(tlsSettings({}, "/server.key", {})));
    }
    ASSERT_TRUE(site.Start(error, options)) << error.toStdString();
    const char* const terminal = "127.0.19.1";
    std::unique_ptr<Client> session;
    const auto openSession = [&] {
        session = std::make_unique<Client>(site.Port(), terminal);
        ASSERT_TRUE(session->Connected());
    };
    if (!floodFirst) {
        ASSERT_NO_FATAL_FAILURE(openSession());
        printTimes("the terminal alone",
                   terminalAtWork(site.Port(), terminal, *session, 2000, 1000, [] { return 0; }));
    }
    const qint64 cpuBefore = ProcessTimes::ProcessorUs(site.ProcessId()) / 1000;
    const qint64 kernelBefore = kernelTcpKiB();
    AddressFlood flood(site.Port(), addresses, firstBytes, 20,
                       static_cast<int>(qgetenv("QR_FLOOD_DRIBBLE_MS").toInt()));
    // The server is full once it closes the flood's connections for the next; as many have
    // given way as there are addresses.
    ASSERT_TRUE(flood.WaitClosedByServer(addresses, 60000)) << "the server never filled";
    if (floodFirst) {
        ASSERT_NO_FATAL_FAILURE(openSession());
    }
    const qint64 closedBefore = flood.ClosedByServer();
    const qint64 cpuAtWork = ProcessTimes::ProcessorUs(site.ProcessId()) / 1000;
    const TerminalTimes times = terminalAtWork(
        site.Port(), terminal, *session, 6000, 600, [&flood] { return flood.ClosedByServerNow(); },
        splitMs);
    const qint64 cpuAfter = ProcessTimes::ProcessorUs(site.ProcessId()) / 1000;
    const qint64 taken = flood.ClosedByServer() - closedBefore;
    const QString log = QString::fromUtf8(site.ErrorOutput());
    printTimes(floodFirst ? "the terminal, come after the flood" : "the terminal beside the flood",
               times);
    std::printf(
        "%d addresses: %lld connections taken and let go while the terminal worked, "
        "%.1f µs of the server's processor each (%lld in all, %lld ms)\n",
        addresses, static_cast<long long>(taken),
        taken > 0 ? 1000.0 * static_cast<double>(cpuAfter - cpuAtWork) / static_cast<double>(taken)
                  : 0.0,
        static_cast<long long>(flood.ClosedByServer()),
        static_cast<long long>(cpuAfter - cpuBefore));
    std::printf(
        "the server's peak resident memory %lld KiB, the kernel's TCP memory %lld KiB "
        "more than before the flood\n",
        static_cast<long long>(peakResidentKiB(site.ProcessId())),
        static_cast<long long>(kernelTcpKiB() - kernelBefore));
    EXPECT_EQ(times.Answered, times.Asked)
        << (times.Failures.empty() ? std::string() : times.Failures.front()) << "\n"
        << log.right(3000).toStdString();
    // A request on a connection held is read within a few of the server's turns, each taking at
    // most a burst of newcomers, however slowly the turns come: a few hundred connections let go
    // while a request waits are the most seen, and not for one in ten of them. A server that
    // took every newcomer waiting first would work through the listener's queue, which holds
    // nearly one connection of each address, and those that came meanwhile, for most requests
    // (thousands seen). A new connection waits in that queue behind at most one of each address.
    const qint64 held90 = TerminalTimes::Percentile(times.HeldLetGo, 0.9);
    const qint64 opening90 = TerminalTimes::Percentile(times.OpeningLetGo, 0.9);
    EXPECT_LT(held90, addresses / 2) << log.right(3000).toStdString();
    // A request in two pieces waits for its second on the client's clock, not the server's.
    if (splitMs == 0) {
        EXPECT_LT(opening90, addresses + addresses / 2) << log.right(3000).toStdString();
    }
    // The wall clock's bound only on a tool run that asks for it: on a busy machine it measures
    // the processor the server was given, not what it did.
    const QByteArray worstMs = qgetenv("QR_FLOOD_WORST_MS");
    if (!worstMs.isEmpty()) {
        EXPECT_LT(times.Worst(), worstMs.toLongLong()) << log.right(3000).toStdString();
    }
    for (const QString& line : log.split(u'\n')) {
        if (line.startsWith(QStringLiteral("qrserve: %1:").arg(QLatin1String(terminal)))) {
            EXPECT_FALSE(line.contains(QLatin1String("refused")) ||
                         line.contains(QLatin1String("needed its place")))
                << line.toStdString();
        }
    }
}

void terminalBesideSilentAddresses(bool floodFirst, qint64 floodBytes = -1, qint64 splitMs = 0) {
    if (qgetenv("QR_FLOOD_TLS") == "1")
        terminalBeside<TlsClient>(floodFirst, floodBytes, splitMs);
    else
        terminalBeside<RawClient>(floodFirst, floodBytes, splitMs);
}

TEST(QrServeFloodTest, SilentAddressesLeaveAWorkingTerminalServed) {
    terminalBesideSilentAddresses(false);
}

TEST(QrServeFloodTest, ATerminalComingAfterSilentAddressesIsServed) {
    terminalBesideSilentAddresses(true);
}

// Addresses that each send one byte and stop, beside a terminal whose new connections send their
// first request in two pieces 200 ms apart: the places outnumber the addresses, the flood's
// connections end at the frame's time-out, and none of the terminal's gives way to them.
TEST(QrServeFloodTest, OneByteAddressesLeaveATerminalOnASlowLinkServed) {
    terminalBesideSilentAddresses(false, 1, 200);
}

}  // namespace
