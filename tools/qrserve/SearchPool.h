#pragma once

#include <QString>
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
// Light jobs (a search whose rows are few, a key seek) have queues of their own and go first:
// any free thread takes one before a heavy job, and the light threads (`lightThreads`, after the
// others) take nothing else, so that a small search never waits for a heavy one to end, however
// many heavy ones there are.
//
// A job goes to the thread that went idle last: on a quiet server one thread answers request
// after request with its caches (the processor's and its place's open indexes) still warm,
// where handing each to the thread idle longest costs a small search about twice its work.
class SearchPool final {
public:
    // A job runs on thread `place` (0 to Threads() - 1), one job per thread at a time.
    using Job = std::function<void(qint32 place)>;

    // `threads` threads for every job, and `lightThreads` more for light jobs only.
    explicit SearchPool(qint32 threads, qint32 lightThreads = 0);
    // Waits for the jobs that run; the queued ones never run.
    ~SearchPool();
    SearchPool(const SearchPool&) = delete;
    SearchPool& operator=(const SearchPool&) = delete;

    qint32 Threads() const { return static_cast<qint32>(threads_.size()); }
    // Queues `job` for `client`; `light` for a job that costs little.
    void Submit(const QString& client, Job job, bool light = false);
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
    // The queued jobs of one kind, by client, and the clients in turn.
    struct Line {
        std::map<QString, std::deque<Job>> Queues;
        std::deque<QString> Turn;  // clients with queued jobs, the next first
    };

    void work(qint32 place);
    // The next job that thread `place` may run, taken off its queue; false when none may.
    bool takeNext(qint32 place, Job& job, QString& client, bool& light);
    bool takeFrom(Line& line, bool bounded, Job& job, QString& client);
    bool lightPlace(qint32 place) const { return place >= generalThreads_; }
    // Wakes a thread for each queued job that an idle thread may take; under the mutex.
    void wakeIdle();
    // Wakes the thread idle the shortest time among `idle`, if one is; under the mutex.
    void wakeOne(std::vector<qint32>& idle);

    mutable std::mutex mutex_;
    Line heavy_;
    Line light_;
    std::map<QString, qint32> running_;  // heavy jobs that run, by client
    qint32 generalThreads_ = 1;
    qint32 mostPerClient_ = 1;
    bool stopping_ = false;
    std::vector<std::unique_ptr<Sleeper>> sleepers_;
    // Places of idle threads, the last to go idle at the back.
    std::vector<qint32> idle_;
    std::vector<qint32> idleLight_;
    std::vector<std::thread> threads_;
};
