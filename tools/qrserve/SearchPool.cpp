#include "tools/qrserve/SearchPool.h"

#include <algorithm>

SearchPool::SearchPool(qint32 threads, qint32 lightThreads) {
    generalThreads_ = std::max(threads, 1);
    const qint32 count = generalThreads_ + std::max(lightThreads, 0);
    mostPerClient_ = std::max(generalThreads_ - 1, 1);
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
        heavy_ = {};
        light_ = {};
        for (const std::unique_ptr<Sleeper>& sleeper : sleepers_) {
            sleeper->Called = true;
            sleeper->Wake.notify_one();
        }
    }
    for (std::thread& thread : threads_)
        thread.join();
}

void SearchPool::Submit(const QString& client, Job job, bool light) {
    const std::lock_guard<std::mutex> hold(mutex_);
    Line& line = light ? light_ : heavy_;
    std::deque<Job>& queue = line.Queues[client];
    if (queue.empty())
        line.Turn.push_back(client);
    queue.push_back(std::move(job));
    wakeIdle();
}

qint32 SearchPool::Queued() const {
    const std::lock_guard<std::mutex> hold(mutex_);
    qint32 count = 0;
    for (const Line* line : {&heavy_, &light_})
        for (const auto& [client, queue] : line->Queues)
            count += static_cast<qint32>(queue.size());
    return count;
}

qint32 SearchPool::Idle() const {
    const std::lock_guard<std::mutex> hold(mutex_);
    return static_cast<qint32>(idle_.size() + idleLight_.size());
}

void SearchPool::wakeOne(std::vector<qint32>& idle) {
    if (idle.empty())
        return;
    Sleeper& sleeper = *sleepers_[static_cast<size_t>(idle.back())];
    idle.pop_back();
    sleeper.Called = true;
    sleeper.Wake.notify_one();
}

void SearchPool::wakeIdle() {
    // A light job wakes a light thread first: the others stay free for the heavy ones.
    if (!light_.Turn.empty())
        wakeOne(idleLight_.empty() ? idle_ : idleLight_);
    const bool heavyMayRun =
        std::any_of(heavy_.Turn.begin(), heavy_.Turn.end(), [this](const QString& client) {
            const auto held = running_.find(client);
            return held == running_.end() || held->second < mostPerClient_;
        });
    if (heavyMayRun)
        wakeOne(idle_);
}

bool SearchPool::takeFrom(Line& line, bool bounded, Job& job, QString& client) {
    for (auto at = line.Turn.begin(); at != line.Turn.end(); ++at) {
        const auto held = running_.find(*at);
        if (bounded && held != running_.end() && held->second >= mostPerClient_)
            continue;
        client = *at;
        line.Turn.erase(at);
        std::deque<Job>& queue = line.Queues[client];
        job = std::move(queue.front());
        queue.pop_front();
        // Its next job waits behind every other client's.
        if (queue.empty())
            line.Queues.erase(client);
        else
            line.Turn.push_back(client);
        return true;
    }
    return false;
}

bool SearchPool::takeNext(qint32 place, Job& job, QString& client, bool& light) {
    light = true;
    if (takeFrom(light_, false, job, client))
        return true;
    light = false;
    if (lightPlace(place) || !takeFrom(heavy_, true, job, client))
        return false;
    ++running_[client];
    return true;
}

void SearchPool::work(qint32 place) {
    Sleeper& self = *sleepers_[static_cast<size_t>(place)];
    std::vector<qint32>& idle = lightPlace(place) ? idleLight_ : idle_;
    std::unique_lock<std::mutex> hold(mutex_);
    for (;;) {
        Job job;
        QString client;
        bool light = false;
        if (stopping_)
            return;
        if (!takeNext(place, job, client, light)) {
            idle.push_back(place);
            self.Called = false;
            self.Wake.wait(hold, [&] { return self.Called; });
            continue;
        }
        // More may run than this thread takes: another thread, if one is idle, takes the next.
        wakeIdle();
        hold.unlock();
        job(place);
        job = nullptr;
        hold.lock();
        if (!light && --running_[client] == 0)
            running_.erase(client);
    }
}
