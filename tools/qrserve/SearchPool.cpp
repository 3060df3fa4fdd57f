#include "tools/qrserve/SearchPool.h"

#include <algorithm>

SearchPool::SearchPool(qint32 threads) {
    const qint32 count = std::max(threads, 1);
    mostPerClient_ = std::max(count - 1, 1);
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
    }
    wake_.notify_all();
    for (std::thread& thread : threads_)
        thread.join();
}

void SearchPool::Submit(const QString& client, Job job) {
    {
        const std::lock_guard<std::mutex> hold(mutex_);
        std::deque<Job>& queue = queues_[client];
        if (queue.empty())
            turn_.push_back(client);
        queue.push_back(std::move(job));
    }
    wake_.notify_one();
}

qint32 SearchPool::Queued() const {
    const std::lock_guard<std::mutex> hold(mutex_);
    qint32 count = 0;
    for (const auto& [client, queue] : queues_)
        count += static_cast<qint32>(queue.size());
    return count;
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
    std::unique_lock<std::mutex> hold(mutex_);
    for (;;) {
        Job job;
        QString client;
        wake_.wait(hold, [&] { return stopping_ || takeNext(job, client); });
        if (!job)
            return;
        hold.unlock();
        job(place);
        job = nullptr;
        hold.lock();
        if (--running_[client] == 0)
            running_.erase(client);
        // A client held back by its share may go on now.
        wake_.notify_all();
    }
}
