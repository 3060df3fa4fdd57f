#pragma once

#include <QString>
#include <array>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// Runs the server's costly requests off its event loop, on a bounded set of threads, fairly
// between clients. Each client (an address) has a queue of its own and a free thread takes the
// first job of the next client in turn, so that one client's queue of heavy searches waits
// behind the others' single ones instead of in front of them. No client holds more than all the
// threads but one: a client that comes while the others search finds a thread free.
//
// Three kinds of job, each with queues of its own:
// - a judgment (whether a search is light) runs on the judging threads (`judgeThreads`, after
//   the light ones), which take nothing else: judging never waits for a search to end. While no
//   heavy job runs or waits, an idle light thread takes a judgment first, and a search it
//   judges light runs there at once when no other light job waits (SubmitJudged): a small
//   search on a quiet server wakes one thread, not two, and the search threads, which no heavy job
//   holds, take any light job that comes meanwhile;
// - a light job (a search whose whole work is small, a key seek) goes before any heavy one: any
//   free search thread takes one first, and the light threads (`lightThreads`, after the
//   others) take no heavy one, so that a small search never waits for a heavy one to end,
//   however many heavy ones there are. Of the light jobs queued, the one of least cost goes
//   first (the client's turn among equals): a terminal's search of a few keys never waits
//   behind a pile of larger light ones;
// - a heavy job runs on the search threads, the clients in turn.
//
// A job goes to the thread that went idle last: on a quiet server one thread answers request
// after request with its caches (the processor's and its place's open indexes) still warm,
// where handing each to the thread idle longest costs a small search about twice its work.
class SearchPool final {
public:
    // A job runs on thread `place` (0 to Threads() - 1), one job per thread at a time.
    using Job = std::function<void(qint32 place)>;
    enum class Kind { Heavy, Light, Judge };

    // `threads` threads for light and heavy jobs, `lightThreads` more for light jobs only and
    // `judgeThreads` more for judgments only.
    explicit SearchPool(qint32 threads, qint32 lightThreads = 0, qint32 judgeThreads = 0);
    // Waits for the jobs that run; the queued ones never run.
    ~SearchPool();
    SearchPool(const SearchPool&) = delete;
    SearchPool& operator=(const SearchPool&) = delete;

    qint32 Threads() const { return static_cast<qint32>(threads_.size()); }
    // Set when the request of a job has gone (its connection closed): the job need not run.
    using Gone = std::shared_ptr<std::atomic<bool>>;
    // Queues `job` of `kind` for `client`; `cost` orders the light jobs (the least first).
    void Submit(const QString& client, Job job, Kind kind = Kind::Heavy, qint64 cost = 0,
                Gone gone = {});
    // Queues `job` as judged by the judgment that runs on thread `place`: light (of `cost`) or
    // heavy. A light job judged on a light thread, with no other light job waiting, runs there
    // and then, before this returns.
    void SubmitJudged(const QString& client, Job job, bool light, qint64 cost, qint32 place,
                      Gone gone = {});
    // Takes the queued jobs of `client` whose requests have gone out of the queues, with what
    // they hold: a client that closes each connection once it has sent its request leaves
    // nothing queued behind, however many it sends while the threads are busy.
    void Withdraw(const QString& client);
    // The jobs queued and not yet begun.
    qint32 Queued() const;
    // The threads waiting for a job.
    qint32 Idle() const;

private:
    // What an idle thread waits on: its own signal, so that the pool chooses who wakes.
    struct Sleeper {
        std::condition_variable Wake;
        bool Called = false;
    };
    // The threads called under the mutex, signalled once it is let go: a thread signalled while
    // the mutex is held wakes only to wait for it, and a hand-off costs two wake-ups instead of
    // one (at most one thread of each kind is called at a time).
    class Calls final {
    public:
        Calls() = default;
        Calls(const Calls&) = delete;
        Calls& operator=(const Calls&) = delete;
        void Add(Sleeper& sleeper) { called_[count_++] = &sleeper; }
        ~Calls() {
            for (size_t i = 0; i < count_; ++i)
                called_[i]->Wake.notify_one();
        }

    private:
        std::array<Sleeper*, 3> called_{};
        size_t count_ = 0;
    };
    struct Entry {
        Job Run;
        qint64 Cost = 0;
        Gone Left;
    };
    // The queued jobs of one kind, by client, and the clients in turn.
    struct Line {
        std::map<QString, std::deque<Entry>> Queues;
        std::deque<QString> Turn;  // clients with queued jobs, the next first
    };

    void work(qint32 place);
    // The next job that thread `place` may run, taken off its queue; false when none may.
    bool takeNext(qint32 place, Job& job, QString& client, Kind& kind);
    // The first job in turn (`cheapest`: of least cost) of a client that may run one more
    // (`bounded`: fewer heavy jobs running than a client may hold).
    bool takeFrom(Line& line, bool bounded, bool cheapest, Job& job, QString& client);
    Kind placeKind(qint32 place) const;
    // No heavy job runs or waits: the search threads are free for a light job; under the mutex.
    bool quiet() const;
    // Calls a thread for each queued job that an idle thread may take; under the mutex.
    void wakeIdle(Calls& calls);
    // Calls the thread idle the shortest time among `idle`, if one is; under the mutex.
    void wakeOne(std::vector<qint32>& idle, Calls& calls);
    std::vector<qint32>& idleOf(Kind kind);

    mutable std::mutex mutex_;
    Line heavy_;
    Line light_;
    Line judge_;
    std::map<QString, qint32> running_;  // heavy jobs that run, by client
    qint32 generalThreads_ = 1;
    qint32 lightThreads_ = 0;
    qint32 mostPerClient_ = 1;
    bool stopping_ = false;
    std::vector<std::unique_ptr<Sleeper>> sleepers_;
    // Places of idle threads of each kind, the last to go idle at the back.
    std::vector<qint32> idle_;
    std::vector<qint32> idleLight_;
    std::vector<qint32> idleJudge_;
    std::vector<std::thread> threads_;
};
