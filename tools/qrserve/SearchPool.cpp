#include "tools/qrserve/SearchPool.h"

#include <algorithm>

SearchPool::SearchPool(qint32 threads) {
    const qint32 count = std::max(threads, 1);
    mostPerClient_ = std::max(count - 1, 1);
    sleepers_.reserve(static_cast<size_t>(count));
    for (qint32 place = 0; place < count; ++place)
        sleepers_.push_back(std::make_unique<Sleeper>());
    threads_.reserve(static_cast<size_t>(count));
    for (qint32 place = 0; place < count; ++place)
        threads_.emplace_back([this, place] { work(place); });
}

SearchPool::~SearchPool() {
    {
        const std::lock_guard<std::mutex> hold(mutex_);
        stopping_ = true;
        queues_.clear();
        turn_.clear();
        for (const std::unique_ptr<Sleeper>& sleeper : sleepers_) {
            sleeper->Called = true;
            sleeper->Wake.notify_one();
        }
    }
    for (std::thread& thread : threads_)
        thread.join();
}

void SearchPool::Submit(const QString& client, Job job) {
    const std::lock_guard<std::mutex> hold(mutex_);
    std::deque<Job>& queue = queues_[client];
    if (queue.empty())
        turn_.push_back(client);
    queue.push_back(std::move(job));
    wakeOne();
}

qint32 SearchPool::Queued() const {
    const std::lock_guard<std::mutex> hold(mutex_);
    qint32 count = 0;
    for (const auto& [client, queue] : queues_)
        count += static_cast<qint32>(queue.size());
    return count;
}

qint32 SearchPool::Idle() const {
    const std::lock_guard<std::mutex> hold(mutex_);
    return static_cast<qint32>(idle_.size());
}

void SearchPool::wakeOne() {
    if (idle_.empty())
        return;
    Sleeper& sleeper = *sleepers_[static_cast<size_t>(idle_.back())];
    idle_.pop_back();
    sleeper.Called = true;
    sleeper.Wake.notify_one();
}

bool SearchPool::takeNext(Job& job, QString& client) {
    for (auto at = turn_.begin(); at != turn_.end(); ++at) {
        const auto held = running_.find(*at);
        if (held != running_.end() && held->second >= mostPerClient_)
            continue;
        client = *at;
        turn_.erase(at);
        std::deque<Job>& queue = queues_[client];
        job = std::move(queue.front());
        queue.pop_front();
        // Its next job waits behind every other client's.
        if (queue.empty())
            queues_.erase(client);
        else
            turn_.push_back(client);
        ++running_[client];
        return true;
    }
    return false;
}

void SearchPool::work(qint32 place) {
    Sleeper& self = *sleepers_[static_cast<size_t>(place)];
    std::unique_lock<std::mutex> hold(mutex_);
    for (;;) {
        Job job;
        QString client;
        if (stopping_)
            return;
        if (!takeNext(job, client)) {
            idle_.push_back(place);
            self.Called = false;
            self.Wake.wait(hold, [&] { return self.Called; });
            continue;
        }
        // More may run than this thread takes: another thread, if one is idle, takes the next.
        if (!turn_.empty())
            wakeOne();
        hold.unlock();
        job(place);
        job = nullptr;
        hold.lock();
        if (--running_[client] == 0)
            running_.erase(client);
    }
}
