// A served search's cost beside the same search run in the program itself, and beside the
// transport alone.
//
// The catalogue: the demo's configuration over the records of periouni.mrc repeated (`--copies=N`,
// default 65: 199,160 records), built once into the bench folder (bench/RepeatedRecords.h). The
// same searches of the form "SIMPLE" run three ways:
//   local/<name>   QueryRun in this process, its indexes kept open between searches, as a
//                  workstation with the catalogue on its own disk runs them;
//   served/<name>  the search request sent to qrserve (started here on a free loopback port, its
//                  binary QR_QRSERVE_PATH or $QR_QRSERVE) and its answer read whole;
//   transport      the cheapest request (an index's header) over the same connection.
// A served search should cost about its local figure plus the transport's. `--clients=N` adds
// N - 1 clients that repeat the heaviest search meanwhile, and prints how long a small request of
// one more client waits beside them.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/RepeatedRecords.h"
#include "client/database/RemoteRequest.h"
#include "client/query/QueryArgRecord.h"
#include "client/query/QueryContext.h"
#include "client/query/qlcModuleQueryRun.h"
#include "platform/rtx/Bloom.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/rtx/UtilityPackets.h"
#include "platform/session/Registry.h"
#include "platform/session/TcpTransport.h"
#include "tests/TestData.h"

namespace {

namespace U = KxRtxOle::Utility;

qint32 copies = 65;
qint32 clients = 1;

struct Row {
    const char* Field;  // of the form SIMPLE
    qint32 Trunc;
    const char* Value;
};

struct Search {
    const char* Name;
    std::vector<Row> Rows;
};

// The form's fields by their order in it.
qint32 fieldNo(const char* field) {
    static const QStringList fields{"TITOLO", "AUTORE", "SOGGETTO", "ANNO"};
    return static_cast<qint32>(fields.indexOf(QLatin1String(field))) + 1;
}

const std::vector<Search>& searches() {
    static const std::vector<Search> list = {
        {"word", {{"TITOLO", 0, "journal"}}},
        {"two_words", {{"TITOLO", 0, "journal international"}}},
        {"truncated", {{"TITOLO", 1, "statis"}}},
        // Sixteen truncated words ORed: the heavy search that stalled every terminal.
        {"sixteen_truncated",
         {{"TITOLO", 1, "a"},
          {"TITOLO", 1, "b"},
          {"TITOLO", 1, "c"},
          {"TITOLO", 1, "d"},
          {"TITOLO", 1, "e"},
          {"TITOLO", 1, "f"},
          {"TITOLO", 1, "g"},
          {"TITOLO", 1, "i"},
          {"TITOLO", 1, "l"},
          {"TITOLO", 1, "m"},
          {"TITOLO", 1, "n"},
          {"TITOLO", 1, "p"},
          {"TITOLO", 1, "r"},
          {"TITOLO", 1, "s"},
          {"TITOLO", 1, "t"},
          {"TITOLO", 1, "v"}}},
    };
    return list;
}

QueryArgs argsOf(const Search& search) {
    QueryArgs args(1);
    for (const Row& row : search.Rows) {
        QueryArgRecord& r = QueryArgAdd(args);
        r.FieldNo = fieldNo(row.Field);
        r.Conj = QueryConjOr;
        r.Cmp = QueryCmpEqual;
        r.Trunc = row.Trunc;
        r.Value = QString::fromLatin1(row.Value) + QChar(0);
        r.Indexes = QStringLiteral("TITLES");
    }
    return args;
}

// The site: the catalogue, the demo's registry over it, an INI file for the server.
struct Site {
    QString folder;
    QString registryFile;
    QString iniFile;
    KxRegSvr::Registry local;
    QueryContext context;
    QProcess server;
    quint16 port = 0;
};

bool fail(const QString& text) {
    std::fprintf(stderr, "served_search_bench: %s\n", qPrintable(text));
    return true;
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

bool prepare(Site& site) {
    site.folder = BenchRecords::Folder() + QStringLiteral("/served%1").arg(copies);
    const QString catalog = site.folder + QStringLiteral("/catalog");
    if (BenchRecords::Build(catalog, copies))
        return fail("cannot build the catalogue: " + U::LastErrorText());
    QFile demo(QStringLiteral(QR_SOURCE_DIR "/demo/registry/registry.json"));
    if (!demo.open(QIODevice::ReadOnly))
        return fail("cannot read the demo registry");
    QJsonObject root = QJsonDocument::fromJson(demo.readAll()).object();
    QJsonArray databases = root[QStringLiteral("Databases")].toArray();
    QJsonObject database = databases[0].toObject();
    database[QStringLiteral("Folder")] = catalog;
    databases[0] = database;
    root[QStringLiteral("Databases")] = databases;
    site.registryFile = site.folder + QStringLiteral("/registry.json");
    if (!writeFile(site.registryFile, QJsonDocument(root).toJson()))
        return fail("cannot write " + site.registryFile);
    // What the registry names beside itself (pages, stop words, word lists) is the demo's.
    const QDir source(QStringLiteral(QR_SOURCE_DIR "/demo/registry"));
    QDirIterator files(source.path(), QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString file = files.next();
        const QString target = site.folder + "/" + source.relativeFilePath(file);
        if (QFileInfo(file).fileName() == QLatin1String("registry.json") || QFile::exists(target))
            continue;
        QDir().mkpath(QFileInfo(target).absolutePath());
        (void)QFile::copy(file, target);
    }
    site.iniFile = site.folder + QStringLiteral("/server.ini");
    if (!writeFile(site.iniFile, ("[QREGISTRY]\nFile=lettore,lettore<@>" + site.registryFile +
                                  "\n[QRSERVE]\nSearchTime=60\n")
                                     .toUtf8()))
        return fail("cannot write " + site.iniFile);
    if (site.local.LogonFile(site.registryFile, QStringLiteral("lettore"),
                             QStringLiteral("lettore")))
        return fail("cannot log on: " + U::LastErrorText());
    site.context.Catalog.Registry = &site.local;
    site.context.Catalog.TempDir = site.folder;
    site.context.IndexCache = std::make_shared<QueryIndexCache>();

    const QByteArray binary = qgetenv("QR_QRSERVE");
    site.server.setProgram(binary.isEmpty() ? QStringLiteral(QR_QRSERVE_PATH)
                                            : QString::fromLocal8Bit(binary));
    // Every client of the bench comes from 127.0.0.1.
    site.server.setArguments({QStringLiteral("--ini"), site.iniFile,
                              QStringLiteral("--max-per-address"), QStringLiteral("64"),
                              QStringLiteral("0")});
    site.server.setStandardErrorFile(site.folder + QStringLiteral("/qrserve.log"));
    site.server.start();
    QByteArray out;
    const QDeadlineTimer deadline(30000);
    while (!out.contains('\n') && !deadline.hasExpired() &&
           site.server.waitForReadyRead(static_cast<int>(deadline.remainingTime())))
        out += site.server.readAllStandardOutput();
    const QByteArray line = out.left(out.indexOf('\n'));
    site.port = static_cast<quint16>(line.mid(line.lastIndexOf(':') + 1).toUInt());
    if (site.port == 0)
        return fail("qrserve gave no port: " + QString::fromUtf8(out));
    return false;
}

Site& site() {
    static Site* s = [] {
        auto* made = new Site;
        if (prepare(*made))
            std::exit(1);
        return made;
    }();
    return *s;
}

// One client of the server: a connection of its own.
struct Client {
    std::unique_ptr<KxRegSvr::TcpTransport> transport;

    explicit Client(quint16 port) {
        KxRegSvr::TcpSettings settings;
        settings.Address = QStringLiteral("127.0.0.1:%1").arg(port);
        settings.TimeoutMs = 120000;
        transport = std::make_unique<KxRegSvr::TcpTransport>(settings);
        if (transport->Connect(QStringLiteral("catalog")))
            std::exit(fail("cannot connect: " + U::LastErrorText()));
    }

    // The hits of `search`, -1 on failure.
    qint32 Run(const Search& search) {
        QByteArray rows;
        QByteArray packet;
        if (qlcModule::QueryArgPack(rows, argsOf(search)) ||
            U::PacketAppend(packet, QStringLiteral("DEMO")) ||
            U::PacketAppend(packet, QStringLiteral("SIMPLE")) || U::PacketAppend(packet, rows) ||
            transport->SendRequest(RemoteRequest::QRC_QUERY, packet))
            return -1;
        qsizetype position = 1;
        QVariant hits;
        return U::PacketRead(packet, position, hits) ? hits.toInt() : -1;
    }

    bool Header() {
        QByteArray packet;
        return U::PacketAppend(packet, QStringLiteral("DEMO")) ||
               U::PacketAppend(packet, QStringLiteral("DEMO_I.TIT")) ||
               transport->SendRequest(RemoteRequest::QRC_INDEXINFO, packet);
    }
};

void BM_Local(benchmark::State& state, const Search* search) {
    Site& s = site();
    qint32 hits = 0;
    for (auto _ : state) {
        QueryArgs args = argsOf(*search);
        KxRtxOle::Bloom result;
        hits =
            qlcModule::QueryRun(s.context, QStringLiteral("SIMPLE"), args, result, {}, nullptr, 0);
        if (hits < 0) {
            state.SkipWithError(qPrintable(U::LastErrorText()));
            return;
        }
    }
    state.counters["hits"] = hits;
}

void BM_Served(benchmark::State& state, const Search* search) {
    Client client(site().port);
    qint32 hits = 0;
    for (auto _ : state) {
        hits = client.Run(*search);
        if (hits < 0) {
            state.SkipWithError(qPrintable(U::LastErrorText()));
            return;
        }
    }
    state.counters["hits"] = hits;
}

void BM_Transport(benchmark::State& state) {
    Client client(site().port);
    for (auto _ : state) {
        if (client.Header()) {
            state.SkipWithError(qPrintable(U::LastErrorText()));
            return;
        }
    }
}

// N - 1 clients repeat the heaviest search; one more sends small requests meanwhile.
void busyServer() {
    if (clients <= 1)
        return;
    const Search& heavy = searches().back();
    std::atomic<bool> stop{false};
    std::vector<std::thread> heavyOnes;
    for (qint32 i = 1; i < clients; ++i)
        heavyOnes.emplace_back([&] {
            Client client(site().port);
            while (!stop.load())
                (void)client.Run(heavy);
        });
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    Client small(site().port);
    std::vector<qint64> took;
    for (int i = 0; i < 40; ++i) {
        QElapsedTimer clock;
        clock.start();
        if (small.Run(searches().front()) < 0)
            std::exit(fail("the small search failed: " + U::LastErrorText()));
        took.push_back(clock.nsecsElapsed() / 1000);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    stop = true;
    for (std::thread& t : heavyOnes)
        t.join();
    std::sort(took.begin(), took.end());
    std::printf(
        "a small search beside %d clients repeating \"%s\": median %lld us, slowest %lld us\n",
        clients - 1, heavy.Name, static_cast<long long>(took[took.size() / 2]),
        static_cast<long long>(took.back()));
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg.startsWith("--copies="))
            copies = arg.mid(9).toInt();
        else if (arg.startsWith("--clients="))
            clients = arg.mid(10).toInt();
        else
            rest.push_back(argv[i]);
    }
    int count = static_cast<int>(rest.size());
    benchmark::Initialize(&count, rest.data());
    if (!QFile::exists(BenchRecords::Periouni())) {
        std::fprintf(stderr, "served_search_bench: skipped: %s\n", TestData::SkipText().c_str());
        return 0;
    }
    for (const Search& search : searches()) {
        benchmark::RegisterBenchmark((std::string("local/") + search.Name).c_str(), BM_Local,
                                     &search)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((std::string("served/") + search.Name).c_str(), BM_Served,
                                     &search)
            ->Unit(benchmark::kMicrosecond)
            ->UseRealTime();
    }
    benchmark::RegisterBenchmark("transport", BM_Transport)
        ->Unit(benchmark::kMicrosecond)
        ->UseRealTime();
    benchmark::RunSpecifiedBenchmarks();
    busyServer();
    benchmark::Shutdown();
    Site& s = site();
    s.context.IndexCache->Clear();
    s.server.terminate();
    s.server.waitForFinished(5000);
    return 0;
}
