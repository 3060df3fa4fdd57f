#pragma once

#include <QString>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

// Runs the server's costly requests off its event loop, on a bounded set of threads, fairly
// between clients. Each client (an address) has a queue of its own and a free thread takes the
// first job of the next client in turn, so that one client's queue of heavy searches waits
// behind the others' single ones instead of in front of them. No client holds more than all the
// threads but one: a client that comes while the others search finds a thread free.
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

private:
    void work(qint32 place);
    // The next job that may run, taken off its queue; false when none may.
    bool takeNext(Job& job, QString& client);

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::map<QString, std::deque<Job>> queues_;
    std::deque<QString> turn_;  // clients with queued jobs, the next first
    std::map<QString, qint32> running_;
    qint32 mostPerClient_ = 1;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};
