// A served search's cost beside the same search run in the program itself, and beside the
// transport alone.
//
// The catalogue: the demo's configuration over the records of periouni.mrc repeated (`--copies=N`,
// default 65: 199,160 records), built once into the bench folder (bench/RepeatedRecords.h). The
// same searches of the form "SIMPLE" run three ways:
//   local/<name>   QueryRun in this process, its indexes kept open between searches, as a
//                  workstation with the catalogue on its own disk runs them;
//   served/<name>  the search request sent to qrserve (started here on a free loopback port, its
//                  binary QR_QRSERVE_PATH or $QR_QRSERVE) and its answer read whole; its
//                  counter server_cpu_us is the server's processor time per search, to set
//                  beside local/<name>'s CPU;
//   transport      the cheapest request (an index's header) over the same connection.
// A served search should cost about its local figure plus the transport's. Google Benchmark
// times each way on its own, on whatever processors the system gives them: its local and served
// rows are not for comparing. The table that follows ("side by side") runs each search locally
// and served in turn (`--pairs=N` of each, default 15), once with no rest between them and once
// each after a rest (`--pause-ms=N`, default 20), with this thread and the server's threads
// held to one processor (`--table-cpu=N`), and sets their medians side by side: wall time, the
// processor time of the side that searched (this thread; the server's threads, from the
// scheduler's counts) and its wait for a processor, the transport and the ratio served /
// (local + transport). `--clients=N` adds
// N - 1 clients that repeat the heaviest search meanwhile, and prints the percentiles of a small
// search of one more client beside them and alone; `--search-threads=N` starts the server with N
// search threads (default its own). `--rebuild-hold=S` starts the server with a generation hold
// of S seconds and rebuilds the catalogue under a terminal that reads every `--terminal-every=S`
// seconds (default 2): it prints when the terminal read the new catalogue and when the server's
// deleted open files dropped to 0, from the rebuild's end. `--rows-beside` prints the small
// search's percentiles alone, beside six clients that repeat one row of 64 one-letter words
// truncated, and beside three connections that repeat one row of 40,000 words; `--search-time=S`
// gives the server that search time (default 60 s here). `--files-beside` prints the times of a
// terminal's page fetches (the page's date, then the page) alone, beside six clients that ask
// for a gzip of 300 KB that unpacks to 300 MiB, beside six that fetch a file of 60 MiB, and
// beside six that fetch files of 60 MiB written anew before each request (`--page-fetches=N`
// of each, default 100). `--costly-beside` prints a terminal's
// record reads and small searches alone and beside clients that repeat each request whose cost
// grows with what it carries (a title row of one word of 4,000 Cyrillic letters, "a" with 3,999
// accents written apart, a seek of 300,000 characters, a row cache request of 150,000 keys,
// sixty addresses searching three of the catalogue's commonest title words, sixty searching three
// title words judged light, 750 KB of a request of a number not served), each sender from an
// address of its own, with how those were answered. `--large-beside` prints a terminal's small
// searches alone and beside twenty addresses each repeating a search whose rows fill the 1 MiB
// frame (rows of one word, empty rows, three light words among empty rows), `--small-searches=N`
// of each (default 200), beside the first `--large-kinds=N` of them (default 3). `--port=N` starts
// the server on that port (default 0: a free one); `--help` lists these options before the
// benchmark library's.

#include <benchmark/benchmark.h>
#include <sched.h>
#include <time.h>
#include <unistd.h>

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
#include <functional>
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
#include "platform/rtx/ErrorNumbers.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/rtx/UtilityPackets.h"
#include "platform/session/Registry.h"
#include "platform/session/TcpTransport.h"
#include "tests/ProcessTimes.h"
#include "tests/TestData.h"
#include "tests/remote/Gzipped.h"
#include "tests/remote/RawClient.h"

namespace {

namespace U = KxRtxOle::Utility;

qint32 copies = 65;
qint32 clients = 1;
bool rowsBeside = false;
bool filesBeside = false;
int pageFetchCount = 100;
bool costlyBeside = false;
bool largeBeside = false;
int smallSearchCount = 200;
int largeKinds = 3;
double searchTime = 60;
qint32 searchThreads = 0;
double rebuildHold = 0;
double terminalEvery = 2;
quint16 serverPort = 0;
qint32 pairs = 15;
qint32 pauseMs = 20;
qint32 tableCpu = -2;  // -2: the one the bench runs on when the table starts; -1: none

constexpr char kOwnOptions[] =
    "served_search_bench options:\n"
    "  --copies=N           the catalogue holds N copies of the records (default 65)\n"
    "  --clients=N          N - 1 clients repeat the heaviest search while one more searches\n"
    "                       (default 1: none)\n"
    "  --search-threads=N   the server's search threads (default: its own)\n"
    "  --rebuild-hold=S     rebuilds the catalogue under a terminal, with a generation hold of\n"
    "                       S seconds (default 0: no rebuild)\n"
    "  --terminal-every=S   how often that terminal reads, in seconds (default 2)\n"
    "  --rows-beside        a small search alone, beside six clients repeating a row of 64\n"
    "                       one-letter truncated words, and beside three connections repeating\n"
    "                       a row of 40,000 words\n"
    "  --costly-beside      a terminal's record reads and small searches alone and beside\n"
    "                       clients repeating each kind of costly request\n"
    "  --large-beside       a terminal's small searches alone and beside twenty addresses\n"
    "                       each repeating a search whose rows fill the 1 MiB frame\n"
    "  --small-searches=N   the terminal's small searches of each of those (default 200)\n"
    "  --large-kinds=N      only the first N of those searches (default 3)\n"
    "  --search-time=S      the server's search time in seconds (default 60)\n"
    "  --files-beside       a terminal's page fetches alone, beside six clients asking a gzip\n"
    "                       bomb, beside six fetching a file of 60 MiB, and beside six\n"
    "                       fetching files of 60 MiB written anew each time\n"
    "  --page-fetches=N     the page fetches of each of those (default 100)\n"
    "  --port=N             the server's port (default 0: a free one)\n"
    "  --pairs=N            the searches of each kind run locally and served in turn for the\n"
    "                       side-by-side table (default 15; 0: no table)\n"
    "  --pause-ms=N         the rest before each search of the table's second run (default\n"
    "                       20; 0: none)\n"
    "  --table-cpu=N        the processor both sides of the table search on (default: the one\n"
    "                       the bench is on when the table starts; -1: wherever the system\n"
    "                       puts them)\n"
    "\n";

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

// One title row of `count` words: one-letter words in turn, truncated or not.
const Search& longRow(const char* name, qint32 count, qint32 trunc) {
    static std::vector<std::unique_ptr<std::pair<std::string, Search>>> made;
    auto entry = std::make_unique<std::pair<std::string, Search>>();
    for (qint32 i = 0; i < count; ++i)
        entry->first += std::string(i == 0 ? "" : " ") + static_cast<char>('a' + i % 26);
    entry->second = {name, {{"TITOLO", trunc, entry->first.c_str()}}};
    made.push_back(std::move(entry));
    return made.back()->second;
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
                                  "\n[QRSERVE]\nSearchTime=" + QString::number(searchTime) + "\n")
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
    QStringList arguments{QStringLiteral("--ini"),
                          site.iniFile,
                          QStringLiteral("--files"),
                          site.folder,
                          QStringLiteral("--max-per-address"),
                          QStringLiteral("64")};
    if (searchThreads > 0)
        arguments << QStringLiteral("--search-threads") << QString::number(searchThreads);
    if (rebuildHold > 0)
        arguments << QStringLiteral("--generation-hold") << QString::number(rebuildHold);
    site.server.setArguments(arguments << QString::number(serverPort));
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

    // Record `recNo` of the catalogue; true on failure.
    bool Read(qint32 recNo) {
        QByteArray packet;
        return U::PacketAppend(packet, QStringLiteral("DEMO")) ||
               U::PacketAppend(packet, QStringLiteral("DEMOREC")) ||
               U::PacketAppend(packet, QVariant::fromValue<qint32>(recNo)) ||
               transport->SendRequest(RemoteRequest::QRC_RECORDREAD, packet);
    }

    // Request `command` with `packet`; true when it failed or was refused.
    bool Send(qint32 command, QByteArray packet) { return transport->SendRequest(command, packet); }

    bool Header() {
        QByteArray packet;
        return U::PacketAppend(packet, QStringLiteral("DEMO")) ||
               U::PacketAppend(packet, QStringLiteral("DEMO_I.TIT")) ||
               transport->SendRequest(RemoteRequest::QRC_INDEXINFO, packet);
    }

    // The key count of the title index in `generation` ("": the current one, which replaces
    // it); true on failure.
    bool Keys(QString& generation, qint32& keys) {
        QByteArray packet;
        if (U::PacketAppend(packet, QStringLiteral("DEMO")) ||
            U::PacketAppend(packet, QStringLiteral("DEMO_I.TIT")) ||
            RemoteRequest::AppendGeneration(packet, generation) ||
            transport->SendRequest(RemoteRequest::QRC_INDEXINFO, packet))
            return true;
        (void)RemoteRequest::TakeGeneration(packet, generation);
        qsizetype position = 1;
        QVariant count;
        keys = U::PacketRead(packet, position, count) ? count.toInt() : -1;
        return false;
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
    const qint64 pid = site().server.processId();
    const qint64 before = ProcessTimes::ProcessorUs(pid);
    for (auto _ : state) {
        hits = client.Run(*search);
        if (hits < 0) {
            state.SkipWithError(qPrintable(U::LastErrorText()));
            return;
        }
    }
    state.counters["hits"] = hits;
    // What the server spent on each search, beside the client's wait for it.
    const qint64 after = ProcessTimes::ProcessorUs(pid);
    if (before >= 0 && after >= before && state.iterations() > 0)
        state.counters["server_cpu_us"] =
            static_cast<double>(after - before) / static_cast<double>(state.iterations());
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

// A thread's time on a processor and its time waiting for one, in nanoseconds, from the
// system's scheduler counts (/proc/<pid>/task/<tid>/schedstat); false when unknown.
bool threadTimes(const QString& task, qint64& ran, qint64& waited) {
    QFile stat(task + QStringLiteral("/schedstat"));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QList<QByteArray> fields = stat.readAll().trimmed().split(' ');
    if (fields.size() < 2)
        return false;
    ran = fields[0].toLongLong();
    waited = fields[1].toLongLong();
    return true;
}

// This thread's processor time in nanoseconds: the scheduler's counts of the running thread lag
// behind by up to a tick.
qint64 threadCpuNs() {
    timespec now{};
    if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now) != 0)
        return 0;
    return qint64{now.tv_sec} * 1000000000 + now.tv_nsec;
}

// The sums of threadTimes over the threads of process `pid`.
void processTimes(const QString& pid, qint64& ran, qint64& waited) {
    ran = waited = 0;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        qint64 r = 0;
        qint64 w = 0;
        if (threadTimes(tasks.filePath(task), r, w)) {
            ran += r;
            waited += w;
        }
    }
}

// This thread and every thread of the server held to processor `cpu` while it lives (-1, or a
// processor that cannot be had: none), their own sets given back after. The processors of a
// shared or virtual machine do not run alike (one search took 91 ms on one and 112 ms on another
// at the same time): the two sides of a comparison run on the same one.
class OneProcessor final {
public:
    explicit OneProcessor(int cpu) {
        if (cpu < 0)
            return;
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(cpu, &one);
        std::vector<pid_t> threads{gettid()};
        const QDir tasks(QStringLiteral("/proc/%1/task").arg(site().server.processId()));
        for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            threads.push_back(task.toInt());
        for (const pid_t thread : threads) {
            cpu_set_t own;
            if (sched_getaffinity(thread, sizeof own, &own) != 0)
                continue;
            if (sched_setaffinity(thread, sizeof one, &one) != 0) {
                std::fprintf(stderr, "served_search_bench: processor %d cannot be had\n", cpu);
                restore();
                return;
            }
            kept_.emplace_back(thread, own);
        }
        cpu_ = cpu;
    }
    ~OneProcessor() { restore(); }
    OneProcessor(const OneProcessor&) = delete;
    OneProcessor& operator=(const OneProcessor&) = delete;
    int Cpu() const { return cpu_; }

private:
    void restore() {
        for (const auto& [thread, own] : kept_)
            (void)sched_setaffinity(thread, sizeof own, &own);
        kept_.clear();
    }
    int cpu_ = -1;
    std::vector<std::pair<pid_t, cpu_set_t>> kept_;
};

// One search timed: its wall time, the processor time of the side that ran it (this thread for
// a local one, the server's threads for a served one) and that side's wait for a processor, in
// microseconds.
struct Timed {
    std::vector<qint64> Wall;
    std::vector<qint64> Ran;
    std::vector<qint64> Waited;
};

qint64 median(std::vector<qint64> values) {
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The same searches run in this process and served, in turn, `pairs` times each after one
// untimed run of each (both sides' indexes open and their pages read once), each search after
// `restMs` of rest on both sides; their medians side by side with the transport's. `cpu`: the
// processor both sides are held to (-1: none).
void sideBySide(qint32 restMs, int cpu) {
    Site& s = site();
    Client client(s.port);
    const QString server = QString::number(s.server.processId());
    const QString self = QStringLiteral("/proc/self/task/%1").arg(gettid());
    const auto rest = [restMs] {
        if (restMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(restMs));
    };
    const auto local = [&s](const Search& search) {
        QueryArgs args = argsOf(search);
        KxRtxOle::Bloom result;
        return qlcModule::QueryRun(s.context, QStringLiteral("SIMPLE"), args, result, {}, nullptr,
                                   0);
    };
    std::vector<qint64> transport;
    for (qint32 i = 0; i < pairs; ++i) {
        rest();
        QElapsedTimer clock;
        clock.start();
        if (client.Header())
            std::exit(fail("the transport failed: " + U::LastErrorText()));
        transport.push_back(clock.nsecsElapsed() / 1000);
    }
    const double transportMs = static_cast<double>(median(transport)) / 1000;
    std::printf(
        "side by side, medians of %d searches each, local and served in turn%s, %s (ms; ran: "
        "on a processor, this thread locally, the server's threads served; waited: for a "
        "processor):\n"
        "%-20s %9s %9s %9s | %9s %9s %9s | %9s %7s\n",
        pairs,
        restMs > 0 ? qPrintable(QStringLiteral(", each after %1 ms of rest").arg(restMs)) : "",
        cpu >= 0 ? qPrintable(QStringLiteral("both on processor %1").arg(cpu))
                 : "on the processors the system chose",
        "search", "local", "ran", "waited", "served", "ran", "waited", "transport", "ratio");
    for (const Search& search : searches()) {
        if (local(search) < 0 || client.Run(search) < 0)
            std::exit(fail("the search failed: " + U::LastErrorText()));
        Timed near;
        Timed far;
        for (qint32 i = 0; i < pairs; ++i) {
            qint64 ran0 = 0;
            qint64 waited0 = 0;
            qint64 ran1 = 0;
            qint64 waited1 = 0;
            QElapsedTimer clock;
            rest();
            (void)threadTimes(self, ran0, waited0);
            const qint64 cpu0 = threadCpuNs();
            clock.start();
            if (local(search) < 0)
                std::exit(fail("the local search failed: " + U::LastErrorText()));
            near.Wall.push_back(clock.nsecsElapsed() / 1000);
            near.Ran.push_back((threadCpuNs() - cpu0) / 1000);
            (void)threadTimes(self, ran1, waited1);
            near.Waited.push_back((waited1 - waited0) / 1000);
            rest();
            processTimes(server, ran0, waited0);
            clock.start();
            if (client.Run(search) < 0)
                std::exit(fail("the served search failed: " + U::LastErrorText()));
            far.Wall.push_back(clock.nsecsElapsed() / 1000);
            processTimes(server, ran1, waited1);
            far.Ran.push_back((ran1 - ran0) / 1000);
            far.Waited.push_back((waited1 - waited0) / 1000);
        }
        const auto ms = [](const std::vector<qint64>& values) {
            return static_cast<double>(median(values)) / 1000;
        };
        std::printf("%-20s %9.2f %9.2f %9.2f | %9.2f %9.2f %9.2f | %9.2f %7.2f\n", search.Name,
                    ms(near.Wall), ms(near.Ran), ms(near.Waited), ms(far.Wall), ms(far.Ran),
                    ms(far.Waited), transportMs, ms(far.Wall) / (ms(near.Wall) + transportMs));
    }
}

// The times of `count` small searches of one client, one every 20 ms, in microseconds, sorted.
std::vector<qint64> smallSearches(Client& small, int count) {
    std::vector<qint64> took;
    for (int i = 0; i < count; ++i) {
        QElapsedTimer clock;
        clock.start();
        if (small.Run(searches().front()) < 0)
            std::exit(fail("the small search failed: " + U::LastErrorText()));
        took.push_back(clock.nsecsElapsed() / 1000);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::sort(took.begin(), took.end());
    return took;
}

void printPercentiles(const char* what, const std::vector<qint64>& took) {
    const auto at = [&](double q) {
        return static_cast<long long>(took[std::min(
            took.size() - 1, static_cast<size_t>(q * static_cast<double>(took.size())))]);
    };
    std::printf("%-44s p50 %7lld us  p90 %7lld us  p95 %7lld us  p99 %7lld us  max %7lld us\n",
                what, at(0.5), at(0.9), at(0.95), at(0.99), static_cast<long long>(took.back()));
}

// `count` clients (connections of their own) repeat `heavy` while one more sends small searches;
// the small searches' times, and how the heavy ones were answered.
std::vector<qint64> besideHeavy(Client& small, const Search& heavy, qint32 count, int smallCount,
                                std::string& answers) {
    std::atomic<bool> stop{false};
    std::atomic<qint64> ran{0};
    std::atomic<qint64> refused{0};
    std::atomic<qint32> lastError{0};
    std::vector<std::thread> heavyOnes;
    for (qint32 i = 0; i < count; ++i)
        heavyOnes.emplace_back([&] {
            Client client(site().port);
            while (!stop.load()) {
                if (client.Run(heavy) >= 0) {
                    ++ran;
                } else {
                    ++refused;
                    lastError = U::LastErrorNumber();
                }
            }
        });
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    std::vector<qint64> took = smallSearches(small, smallCount);
    stop = true;
    for (std::thread& t : heavyOnes)
        t.join();
    answers = std::to_string(ran.load()) + " answered, " + std::to_string(refused.load()) +
              " refused" +
              (refused.load() > 0 ? " (error " + std::to_string(lastError.load()) + ")" : "");
    return took;
}

// The small search alone, beside six clients of 64-word truncated rows, and beside three
// connections of 40,000-word rows.
void rowsBesideSmall() {
    if (!rowsBeside)
        return;
    constexpr int kSmall = 200;
    Client small(site().port);
    const Search& sixtyFour = longRow("sixty_four_truncated_words", 64, 1);
    const Search& forty = longRow("forty_thousand_words", 40000, 0);
    std::printf(
        "a small search (\"%s\", %d times), the server's search threads: %s, search "
        "time %g s\n",
        searches().front().Name, kSmall,
        searchThreads > 0 ? qPrintable(QString::number(searchThreads)) : "its own", searchTime);
    printPercentiles("alone:", smallSearches(small, kSmall));
    std::string answers;
    const std::vector<qint64> besideSixtyFour = besideHeavy(small, sixtyFour, 6, kSmall, answers);
    printPercentiles("beside 6 clients of 64-word truncated rows:", besideSixtyFour);
    std::printf("  their searches: %s\n", answers.c_str());
    const std::vector<qint64> besideForty = besideHeavy(small, forty, 3, kSmall, answers);
    printPercentiles("beside 3 connections of 40,000-word rows:", besideForty);
    std::printf("  their searches: %s\n", answers.c_str());
}

// Lines of text, `megabytes` MiB of them, at `path`.
bool writeLines(const QString& path, qint64 megabytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QByteArray block;
    while (block.size() < (1 << 20))
        block += "0000002\tPRESTITO\t15/01/2027\tIl barone rampante\n";
    block.truncate(1 << 20);
    for (qint64 i = 0; i < megabytes; ++i) {
        if (file.write(block) != block.size())
            return false;
    }
    return true;
}

// The times of `count` fetches of a page by one terminal, one every 20 ms, in microseconds,
// sorted.
std::vector<qint64> pageFetches(KxRegSvr::TcpFileStore& terminal, const QString& target,
                                int count) {
    std::vector<qint64> took;
    for (int i = 0; i < count; ++i) {
        QElapsedTimer clock;
        clock.start();
        if (terminal.FileDownload(QStringLiteral("pages/it/home.htm"), target))
            std::exit(fail("the page fetch failed: " + U::LastErrorText()));
        took.push_back(clock.nsecsElapsed() / 1000);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::sort(took.begin(), took.end());
    return took;
}

// A terminal's page fetches alone and beside six clients that ask for what `remote` names (the
// client's number for "%1"), `rewrite` writing it anew before each request.
void pagesBeside(const char* what, const QString& remote,
                 const std::function<void(qint32)>& rewrite) {
    Site& s = site();
    KxRegSvr::TcpSettings settings;
    settings.Address = QStringLiteral("127.0.0.1:%1").arg(s.port);
    settings.TimeoutMs = 120000;
    std::atomic<bool> stop{false};
    std::atomic<qint64> answered{0};
    std::atomic<qint64> refused{0};
    std::vector<std::thread> askers;
    for (qint32 i = 1; i <= 6; ++i)
        askers.emplace_back([&, i] {
            KxRegSvr::TcpFileStore client(settings, [] { return QStringLiteral("catalog"); });
            const QString target = s.folder + QStringLiteral("/fetched/asker%1").arg(i);
            while (!stop.load()) {
                if (rewrite)
                    rewrite(i);
                const QString path = remote.contains(QLatin1String("%1")) ? remote.arg(i) : remote;
                if (client.FileDownload(path, target)) {
                    ++refused;
                    U::ErrorClear();
                } else {
                    ++answered;
                }
            }
        });
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    KxRegSvr::TcpFileStore terminal(settings, [] { return QStringLiteral("catalog"); });
    const std::vector<qint64> took =
        pageFetches(terminal, s.folder + QStringLiteral("/fetched/page.htm"), pageFetchCount);
    stop = true;
    for (std::thread& t : askers)
        t.join();
    printPercentiles(what, took);
    std::printf("  their requests: %lld answered, %lld refused\n",
                static_cast<long long>(answered.load()), static_cast<long long>(refused.load()));
}

void filesBesidePages() {
    if (!filesBeside)
        return;
    Site& s = site();
    QDir().mkpath(s.folder + QStringLiteral("/fetched"));
    const QByteArray bomb = GzippedZeros(qint64{300} << 20);
    QFile bombFile(s.folder + QStringLiteral("/pages/bomb.htm"));
    if (bomb.isEmpty() || !bombFile.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        bombFile.write(bomb) != bomb.size())
        std::exit(fail("cannot write the gzip bomb"));
    bombFile.close();
    if (!writeLines(s.folder + QStringLiteral("/pages/large.txt"), 60))
        std::exit(fail("cannot write the large file"));
    std::printf("a terminal's page fetch (its date, then the page), %d times, %lld-byte bomb:\n",
                pageFetchCount, static_cast<long long>(bomb.size()));
    KxRegSvr::TcpSettings settings;
    settings.Address = QStringLiteral("127.0.0.1:%1").arg(s.port);
    settings.TimeoutMs = 120000;
    KxRegSvr::TcpFileStore terminal(settings, [] { return QStringLiteral("catalog"); });
    printPercentiles("alone:", pageFetches(terminal, s.folder + QStringLiteral("/fetched/page.htm"),
                                           pageFetchCount));
    pagesBeside("beside 6 clients asking a gzip bomb:", QStringLiteral("pages/bomb.htm"), {});
    pagesBeside("beside 6 clients fetching a file of 60 MiB:", QStringLiteral("pages/large.txt"),
                {});
    pagesBeside("beside 6 fetching 60 MiB written anew:", QStringLiteral("pages/large%1.txt"),
                [&s](qint32 i) {
                    if (!writeLines(s.folder + QStringLiteral("/pages/large%1.txt").arg(i), 60))
                        std::exit(fail("cannot write a large file"));
                });
}

// N - 1 clients repeat the heaviest search; one more sends small searches meanwhile, and alone
// before them.
void busyServer() {
    if (clients <= 1)
        return;
    const Search& heavy = searches().back();
    constexpr int kSmall = 200;
    Client small(site().port);
    const std::vector<qint64> alone = smallSearches(small, kSmall);
    std::atomic<bool> stop{false};
    std::vector<std::thread> heavyOnes;
    for (qint32 i = 1; i < clients; ++i)
        heavyOnes.emplace_back([&] {
            Client client(site().port);
            while (!stop.load())
                (void)client.Run(heavy);
        });
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const std::vector<qint64> beside = smallSearches(small, kSmall);
    stop = true;
    for (std::thread& t : heavyOnes)
        t.join();
    std::printf("a small search (\"%s\", %d times), the server's search threads: %s\n",
                searches().front().Name, kSmall,
                searchThreads > 0 ? qPrintable(QString::number(searchThreads)) : "its own");
    printPercentiles("alone:", alone);
    const std::string loaded =
        "beside " + std::to_string(clients - 1) + " clients repeating \"" + heavy.Name + "\":";
    printPercentiles(loaded.c_str(), beside);
}

// The times of `count` record reads of one terminal, one every 5 ms, in microseconds, sorted.
std::vector<qint64> recordReads(Client& terminal, int count) {
    std::vector<qint64> took;
    for (int i = 0; i < count; ++i) {
        QElapsedTimer clock;
        clock.start();
        if (terminal.Read(1 + (i * 7919) % 1000))
            std::exit(fail("the record read failed: " + U::LastErrorText()));
        took.push_back(clock.nsecsElapsed() / 1000);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::sort(took.begin(), took.end());
    return took;
}

// The packet of a search of the form SIMPLE with one title row of `value`.
QByteArray titleSearch(const QString& value, qint32 trunc) {
    QueryArgs args(1);
    QueryArgRecord& row = QueryArgAdd(args);
    row.FieldNo = fieldNo("TITOLO");
    row.Conj = QueryConjAnd;
    row.Cmp = QueryCmpEqual;
    row.Trunc = trunc;
    row.Value = value + QChar(0);
    row.Indexes = QStringLiteral("TITLES");
    QByteArray rows;
    QByteArray packet;
    if (qlcModule::QueryArgPack(rows, args) || U::PacketAppend(packet, QStringLiteral("DEMO")) ||
        U::PacketAppend(packet, QStringLiteral("SIMPLE")) || U::PacketAppend(packet, rows))
        std::exit(fail("cannot pack a search: " + U::LastErrorText()));
    return packet;
}

// The title words tried for the searches of common words, with their hits in the program's own
// search, the commonest first.
const std::vector<std::pair<qint32, QString>>& titleWordHits() {
    static const char* const candidates[] = {
        "journal",    "international", "revue",    "rivista",  "bulletin",
        "bollettino", "studi",         "review",   "science",  "society",
        "research",   "annali",        "atti",     "archivio", "zeitschrift",
        "storia",     "italiana",      "medicine", "der",      "des",
        "of",         "and",           "the",      "di",       "de",
        "la"};
    static const std::vector<std::pair<qint32, QString>> found = [] {
        std::vector<std::pair<qint32, QString>> made;
        for (const char* word : candidates) {
            QueryArgs args = argsOf({"common", {{"TITOLO", 0, word}}});
            KxRtxOle::Bloom result;
            const qint32 hits = qlcModule::QueryRun(site().context, QStringLiteral("SIMPLE"), args,
                                                    result, {}, nullptr, 0);
            made.emplace_back(hits, QString::fromLatin1(word));
        }
        std::sort(made.rbegin(), made.rend());
        return made;
    }();
    return found;
}

// Three of the catalogue's commonest title words that are searched (no stop words), by their hits
// in the program's own search.
QString commonWords() {
    const std::vector<std::pair<qint32, QString>>& found = titleWordHits();
    std::printf("the commonest title words tried: %s %d, %s %d, %s %d\n",
                qPrintable(found[0].second), found[0].first, qPrintable(found[1].second),
                found[1].first, qPrintable(found[2].second), found[2].first);
    return found[0].second + u' ' + found[1].second + u' ' + found[2].second;
}

// The three title words tried whose hits are the most in all below `most`: a search that the
// server still judges light, at the top of what it lets go with the light ones.
QString lightWords(qint32 most) {
    const std::vector<std::pair<qint32, QString>>& found = titleWordHits();
    qint32 best = -1;
    QString words;
    for (size_t a = 0; a < found.size(); ++a)
        for (size_t b = a + 1; b < found.size(); ++b)
            for (size_t c = b + 1; c < found.size(); ++c) {
                const qint32 sum = found[a].first + found[b].first + found[c].first;
                if (sum < most && sum > best) {
                    best = sum;
                    words = found[a].second + u' ' + found[b].second + u' ' + found[c].second;
                }
            }
    std::printf("three title words of %d hits in all: %s\n", best, qPrintable(words));
    return words;
}

// The times of `count` small searches (a rare title word, a light search however many clients
// share the terminal's address) of one terminal, one every 20 ms, in microseconds, sorted.
std::vector<qint64> rareSearches(Client& terminal, int count) {
    const QByteArray packet = titleSearch(QStringLiteral("statistical"), 0);
    std::vector<qint64> took;
    for (int i = 0; i < count; ++i) {
        QElapsedTimer clock;
        clock.start();
        if (terminal.Send(RemoteRequest::QRC_QUERY, packet))
            std::exit(fail("the small search failed: " + U::LastErrorText()));
        took.push_back(clock.nsecsElapsed() / 1000);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::sort(took.begin(), took.end());
    return took;
}

// How the replies of the clients repeating one request went.
struct SenderAnswers {
    std::atomic<qint64> Answered{0};
    std::atomic<qint64> Refused{0};
    std::atomic<qint32> LastError{0};  // -1: no reply came
};

// Sends `frame` again and again from address `from` (one of 127.0.0.0/8), each once its reply
// came, until `stop`; counts the replies in `answers`.
void repeatFrame(const std::string& from, const QByteArray& frame, const std::atomic<bool>& stop,
                 SenderAnswers& answers) {
    RawClient client(site().port, from.c_str());
    while (!stop.load() && client.Connected()) {
        qint32 status = -1;
        QByteArray reply;
        if (client.Send(frame, 120000) != frame.size() || !client.Reply(status, reply, 120000)) {
            ++answers.Refused;
            answers.LastError = -1;
            break;
        }
        if (status == 0) {
            ++answers.Answered;
        } else {
            ++answers.Refused;
            answers.LastError = status;
        }
    }
}

// A terminal's record reads and small searches alone, then beside clients that repeat each
// costly request, with how theirs were answered.
void costlyRequestsBeside() {
    if (!costlyBeside)
        return;
    struct Costly {
        const char* Name;
        qint32 Command;
        QByteArray Packet;
        qint32 Senders;
    };
    QByteArray seek;
    (void)U::PacketAppend(seek, QStringLiteral("DEMO"));
    (void)U::PacketAppend(seek, QStringLiteral("TITLES"));
    (void)U::PacketAppend(seek, QString(300000, QChar(0x4E2D)));
    (void)U::PacketAppend(seek, QVariant::fromValue<qint32>(0x80));
    (void)U::PacketAppend(seek, QVariant::fromValue<qint32>(3));
    QByteArray cache;
    (void)U::PacketAppend(cache, QStringLiteral("DEMO"));
    (void)U::PacketAppend(cache, QStringLiteral("DEMO_I.TIT"));
    (void)U::PacketAppend(cache, QVariant::fromValue<qint32>(150000));
    for (qint32 i = 1; i <= 150000; ++i)
        (void)U::PacketAppend(cache, QVariant::fromValue<qint32>(i));
    const std::vector<Costly> costly = {
        {"a word of 4,000 Cyrillic letters, truncated", RemoteRequest::QRC_QUERY,
         titleSearch(QString(4000, QChar(0x0436)), 1), 6},
        {"\"a\" and 3,999 accents, truncated", RemoteRequest::QRC_QUERY,
         titleSearch(u'a' + QString(3999, QChar(0x0301)), 1), 6},
        {"a seek of 300,000 characters", RemoteRequest::QRC_KEYSEEK, seek, 3},
        {"a row cache of 150,000 keys", RemoteRequest::QRC_KEYLOADCACHE, cache, 6},
        {"three common words", RemoteRequest::QRC_QUERY, titleSearch(commonWords(), 0), 60},
        {"three title words judged light", RemoteRequest::QRC_QUERY,
         titleSearch(lightWords(18500), 0), 60},
        {"750 KB of a request not served", 12345, QByteArray(750000, 'x'), 6},
    };
    constexpr int kReads = 300;
    constexpr int kSmall = 50;
    Client terminal(site().port);
    std::printf(
        "a terminal's record reads (%d, one every 5 ms) and small searches (\"%s\", %d), "
        "the server's search threads: %s, search time %g s\n",
        kReads, "statistical", kSmall,
        searchThreads > 0 ? qPrintable(QString::number(searchThreads)) : "its own", searchTime);
    printPercentiles("record reads alone:", recordReads(terminal, kReads));
    printPercentiles("small searches alone:", rareSearches(terminal, kSmall));
    for (const Costly& c : costly) {
        std::atomic<bool> stop{false};
        SenderAnswers answers;
        std::vector<std::thread> senders;
        // Each sender from an address of its own, as the terminals of a reading room.
        const QByteArray frame = KxRegSvr::TcpFrame::Encode(c.Command, c.Packet);
        for (qint32 i = 0; i < c.Senders; ++i)
            senders.emplace_back([&, i] {
                const std::string from = "127.0.10." + std::to_string(i + 1);
                repeatFrame(from, frame, stop, answers);
            });
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        const std::vector<qint64> reads = recordReads(terminal, kReads);
        const std::vector<qint64> small = rareSearches(terminal, kSmall);
        stop = true;
        for (std::thread& t : senders)
            t.join();
        std::printf("beside %d clients repeating %s (%lld answered, %lld refused%s):\n", c.Senders,
                    c.Name, static_cast<long long>(answers.Answered.load()),
                    static_cast<long long>(answers.Refused.load()),
                    answers.Refused.load() > 0
                        ? qPrintable(QStringLiteral(", error %1").arg(answers.LastError.load()))
                        : "");
        printPercentiles("  record reads:", reads);
        printPercentiles("  small searches:", small);
    }
}

// The packet of a search of the form SIMPLE whose rows fill the frame: `lightWords` title rows
// of three words a light search may hold, then as many title rows of `value` as the frame takes.
QByteArray frameFillingSearch(const char* value, bool lightWords) {
    const auto packetOf = [&](qint32 rows) {
        Search search{"filling", {}};
        if (lightWords)
            search.Rows = {
                {"TITOLO", 0, "statistical"}, {"TITOLO", 0, "review"}, {"AUTORE", 0, "rossi"}};
        search.Rows.insert(search.Rows.end(), static_cast<size_t>(rows), Row{"TITOLO", 0, value});
        QByteArray packed;
        QByteArray packet;
        if (qlcModule::QueryArgPack(packed, argsOf(search)) ||
            U::PacketAppend(packet, QStringLiteral("DEMO")) ||
            U::PacketAppend(packet, QStringLiteral("SIMPLE")) || U::PacketAppend(packet, packed))
            std::exit(fail("cannot pack a search: " + U::LastErrorText()));
        return packet;
    };
    // The frame's body holds the command and the packet.
    const qint64 room = KxRegSvr::TcpFrame::kMaxRequestBody - 4;
    const qint64 one = packetOf(1).size();
    const qint64 each = packetOf(2).size() - one;
    return packetOf(static_cast<qint32>(1 + (room - one) / each));
}

// A terminal's small searches alone, then beside twenty addresses each repeating a search whose
// rows fill the 1 MiB frame (rows of "zq", empty rows, three light words and empty rows), with
// how theirs were answered.
void largeSearchesBeside() {
    if (!largeBeside)
        return;
    struct Large {
        const char* Name;
        QByteArray Packet;
    };
    const std::vector<Large> large = {
        {"rows of \"zq\"", frameFillingSearch("zq", false)},
        {"empty rows", frameFillingSearch("", false)},
        {"three light words and empty rows", frameFillingSearch("", true)},
    };
    constexpr qint32 kSenders = 20;
    Client terminal(site().port);
    std::printf(
        "a terminal's small searches (\"%s\", %d, one every 20 ms) beside %d addresses each "
        "repeating a search that fills the frame, the server's search threads: %s, search time "
        "%g s\n",
        "statistical", smallSearchCount, kSenders,
        searchThreads > 0 ? qPrintable(QString::number(searchThreads)) : "its own", searchTime);
    printPercentiles("small searches alone:", rareSearches(terminal, smallSearchCount));
    for (size_t kind = 0; kind < large.size() && kind < static_cast<size_t>(largeKinds); ++kind) {
        const Large& l = large[kind];
        std::atomic<bool> stop{false};
        SenderAnswers answers;
        std::vector<std::thread> senders;
        const QByteArray frame = KxRegSvr::TcpFrame::Encode(RemoteRequest::QRC_QUERY, l.Packet);
        for (qint32 i = 0; i < kSenders; ++i)
            senders.emplace_back([&, i] {
                const std::string from = "127.0.21." + std::to_string(i + 1);
                repeatFrame(from, frame, stop, answers);
            });
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        const std::vector<qint64> small = rareSearches(terminal, smallSearchCount);
        stop = true;
        for (std::thread& t : senders)
            t.join();
        std::printf(
            "beside %d addresses repeating %s, %lld bytes (%lld answered, %lld refused%s):\n",
            kSenders, l.Name, static_cast<long long>(frame.size()),
            static_cast<long long>(answers.Answered.load()),
            static_cast<long long>(answers.Refused.load()),
            answers.Refused.load() > 0
                ? qPrintable(QStringLiteral(", error %1").arg(answers.LastError.load()))
                : "");
        printPercentiles("  small searches:", small);
    }
}

// The files of `folder` that process `pid` keeps open though they were removed.
qint32 removedFilesOpen(qint64 pid, const QString& folder) {
    qint32 count = 0;
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    for (const QString& fd : fds.entryList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
        const QString target = QFile::symLinkTarget(fds.filePath(fd));
        if (target.startsWith(folder) && target.endsWith(QStringLiteral(" (deleted)")))
            ++count;
    }
    return count;
}

// A rebuild under a terminal that reads every few seconds: when it reads the new catalogue and
// when the server lets the old one go, from the rebuild's end.
void rebuildUnderATerminal() {
    if (rebuildHold <= 0)
        return;
    Site& s = site();
    const QString catalog = s.folder + QStringLiteral("/catalog");
    Client terminal(s.port);
    QString generation;
    qint32 keys = 0;
    if (terminal.Keys(generation, keys))
        std::exit(fail("the terminal's first read failed: " + U::LastErrorText()));
    const QString first = generation;
    std::atomic<bool> built{false};
    QElapsedTimer clock;
    clock.start();
    std::thread builder([&] {
        if (BenchRecords::Build(catalog, copies, true))
            std::exit(fail("the rebuild failed: " + U::LastErrorText()));
        built = true;
    });
    qint64 builtAt = -1;
    qint64 newAt = -1;
    qint64 closedAt = -1;
    qint32 openAtBuild = 0;
    qint32 oldReads = 0;
    qint64 nextRead = 0;
    const qint64 limit = static_cast<qint64>((rebuildHold + 120) * 1000);
    while ((newAt < 0 || closedAt < 0) && (builtAt < 0 || clock.elapsed() - builtAt < limit)) {
        if (builtAt < 0 && built) {
            builtAt = clock.elapsed();
            openAtBuild = removedFilesOpen(s.server.processId(), catalog);
        }
        if (builtAt >= 0 && closedAt < 0 && removedFilesOpen(s.server.processId(), catalog) == 0)
            closedAt = clock.elapsed();
        if (newAt < 0 && clock.elapsed() >= nextRead) {
            nextRead = clock.elapsed() + static_cast<qint64>(terminalEvery * 1000);
            if (!terminal.Keys(generation, keys)) {
                if (generation != first)
                    newAt = clock.elapsed();
                else if (builtAt >= 0)
                    ++oldReads;
            } else if (U::LastErrorNumber() == kErrCatalogRenewed) {
                // "Search again": the terminal reads the current catalogue from here on.
                U::ErrorClear();
                generation.clear();
                nextRead = 0;
            } else {
                std::exit(fail("the terminal's read failed: " + U::LastErrorText()));
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    builder.join();
    const auto after = [&](qint64 at) {
        return at < 0 ? QStringLiteral("never") : QString::number((at - builtAt) / 1000.0, 'f', 1);
    };
    std::printf(
        "rebuild of %d copies under a terminal reading every %g s, hold %g s: built in "
        "%.1f s; %d reads of the old catalogue after it; the new one read at %s s, the "
        "%d removed files open at the rebuild's end closed at %s s\n",
        copies, terminalEvery, rebuildHold, builtAt / 1000.0, oldReads, qPrintable(after(newAt)),
        openAtBuild, qPrintable(after(closedAt)));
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
        else if (arg.startsWith("--search-threads="))
            searchThreads = arg.mid(17).toInt();
        else if (arg.startsWith("--rebuild-hold="))
            rebuildHold = arg.mid(15).toDouble();
        else if (arg.startsWith("--terminal-every="))
            terminalEvery = arg.mid(17).toDouble();
        else if (arg == "--rows-beside")
            rowsBeside = true;
        else if (arg == "--files-beside")
            filesBeside = true;
        else if (arg.startsWith("--page-fetches="))
            pageFetchCount = std::max(arg.mid(15).toInt(), 1);
        else if (arg == "--costly-beside")
            costlyBeside = true;
        else if (arg == "--large-beside")
            largeBeside = true;
        else if (arg.startsWith("--small-searches="))
            smallSearchCount = std::max(arg.mid(17).toInt(), 1);
        else if (arg.startsWith("--large-kinds="))
            largeKinds = std::max(arg.mid(14).toInt(), 0);
        else if (arg.startsWith("--search-time="))
            searchTime = arg.mid(14).toDouble();
        else if (arg.startsWith("--port="))
            serverPort = arg.mid(7).toUShort();
        else if (arg.startsWith("--pairs="))
            pairs = std::max(arg.mid(8).toInt(), 0);
        else if (arg.startsWith("--pause-ms="))
            pauseMs = std::max(arg.mid(11).toInt(), 0);
        else if (arg.startsWith("--table-cpu="))
            tableCpu = std::max(arg.mid(12).toInt(), -1);
        else
            rest.push_back(argv[i]);
        // The benchmark library's help follows, and ends the program.
        if (arg == QLatin1String("--help"))
            std::fputs(kOwnOptions, stdout);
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
    if (pairs > 0) {
        const OneProcessor pinned(tableCpu == -2 ? sched_getcpu() : tableCpu);
        sideBySide(0, pinned.Cpu());
        if (pauseMs > 0)
            sideBySide(pauseMs, pinned.Cpu());
    }
    busyServer();
    rowsBesideSmall();
    filesBesidePages();
    costlyRequestsBeside();
    largeSearchesBeside();
    rebuildUnderATerminal();
    benchmark::Shutdown();
    Site& s = site();
    s.context.IndexCache->Clear();
    s.server.terminate();
    s.server.waitForFinished(5000);
    return 0;
}
