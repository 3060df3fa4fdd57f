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
// A job goes to the thread that went idle last: on a quiet server one thread answers request
// after request with its caches (the processor's and its place's open indexes) still warm,
// where handing each to the thread idle longest costs a small search about twice its work.
class SearchPool final {
public:
    // A job runs on thread `place` (0 to Threads() - 1), one job per thread at a time.
    using Job = std::function<void(qint32 place)>;

    explicit SearchPool(qint32 threads);
    // Waits for the jobs that run; the queued ones never run.
    ~SearchPool();
    SearchPool(const SearchPool&) = delete;
    SearchPool& operator=(const SearchPool&) = delete;

    qint32 Threads() const { return static_cast<qint32>(threads_.size()); }
    // Queues `job` for `client`.
    void Submit(const QString& client, Job job);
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

    void work(qint32 place);
    // The next job that may run, taken off its queue; false when none may.
    bool takeNext(Job& job, QString& client);
    // Wakes the thread idle the shortest time, if one is; under the mutex.
    void wakeOne();

    mutable std::mutex mutex_;
    std::map<QString, std::deque<Job>> queues_;
    std::deque<QString> turn_;  // clients with queued jobs, the next first
    std::map<QString, qint32> running_;
    qint32 mostPerClient_ = 1;
    bool stopping_ = false;
    std::vector<std::unique_ptr<Sleeper>> sleepers_;
    std::vector<qint32> idle_;  // places of idle threads, the last to go idle at the back
    std::vector<std::thread> threads_;
};
