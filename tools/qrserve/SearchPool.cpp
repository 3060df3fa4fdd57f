/*
 * Hands queued jobs to a fixed set of threads, choosing both which client's job runs next and
 * which thread wakes for it. Submit puts a job in its client's queue and calls an idle thread
 * through wakeIdle; that thread picks a job in takeNext, calls a further thread if more can run,
 * and runs its own with the mutex released. Queues, turns, idle lists and the counts of running
 * heavy jobs share one mutex, which the helpers that read or change them expect to be held. A
 * client stands in a line's Turn once while its queue there has jobs, and not at all otherwise.
 */
#include "tools/qrserve/SearchPool.h"

#include <algorithm>

SearchPool::SearchPool(qint32 threads, qint32 lightThreads, qint32 judgeThreads) {
    generalThreads_ = std::max(threads, 1);
    lightThreads_ = std::max(lightThreads, 0);
    const qint32 count = generalThreads_ + lightThreads_ + std::max(judgeThreads, 0);
    // With four general threads a client may run three heavy jobs at once; with a single one it
    // may still run one, or no heavy job could start.
    mostPerClient_ = std::max(generalThreads_ - 1, 1);
    sleepers_.reserve(static_cast<size_t>(count));
    // Every sleeper exists before the first thread starts, since work() looks its own up without
    // the mutex.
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
        judge_ = {};
        for (const std::unique_ptr<Sleeper>& sleeper : sleepers_) {
            // Satisfies the wait in work(), whose loop then sees stopping_ and returns; a busy
            // thread sees it once its job ends.
            sleeper->Called = true;
            sleeper->Wake.notify_one();
        }
    }
    for (std::thread& thread : threads_)
        thread.join();
}

// With 4 general, 2 light and 1 judging thread, places 0 to 3 are Heavy, 4 and 5 Light, and 6
// Judge.
SearchPool::Kind SearchPool::placeKind(qint32 place) const {
    if (place < generalThreads_)
        return Kind::Heavy;
    return place < generalThreads_ + lightThreads_ ? Kind::Light : Kind::Judge;
}

std::vector<qint32>& SearchPool::idleOf(Kind kind) {
    switch (kind) {
        case Kind::Light:
            return idleLight_;
        case Kind::Judge:
            return idleJudge_;
        case Kind::Heavy:
            break;
    }
    return idle_;
}

void SearchPool::Submit(const QString& client, Job job, Kind kind, qint64 cost, Gone gone) {
    // Declared first, signalled last: the called thread finds the mutex free.
    Calls calls;
    const std::lock_guard<std::mutex> hold(mutex_);
    Line& line = kind == Kind::Judge ? judge_ : kind == Kind::Light ? light_ : heavy_;
    std::deque<Entry>& queue = line.Queues[client];
    if (queue.empty())
        line.Turn.push_back(client);
    queue.push_back({std::move(job), cost, std::move(gone)});
    wakeIdle(calls);
}

void SearchPool::SubmitJudged(const QString& client, Job job, bool light, qint64 cost, qint32 place,
                              Gone gone) {
    if (light && placeKind(place) == Kind::Light) {
        std::unique_lock<std::mutex> hold(mutex_);
        if (light_.Turn.empty()) {
            // The job runs unlocked, as it may take long or call the pool itself, and the mutex is
            // not recursive.
            hold.unlock();
            job(place);
            return;
        }
    }
    Submit(client, std::move(job), light ? Kind::Light : Kind::Heavy, cost, std::move(gone));
}

void SearchPool::Withdraw(const QString& client) {
    // The requests they hold are let go once the mutex is.
    std::vector<Job> released;
    const std::lock_guard<std::mutex> hold(mutex_);
    for (Line* line : {&heavy_, &light_, &judge_}) {
        const auto found = line->Queues.find(client);
        if (found == line->Queues.end())
            continue;
        std::deque<Entry>& queue = found->second;
        for (auto at = queue.begin(); at != queue.end();) {
            // A job submitted without a flag stays queued.
            if (at->Left && at->Left->load()) {
                released.push_back(std::move(at->Run));
                at = queue.erase(at);
            } else {
                ++at;
            }
        }
        // A client left in Turn without jobs would have takeFrom read the front of an empty queue.
        if (queue.empty()) {
            line->Queues.erase(found);
            line->Turn.erase(std::remove(line->Turn.begin(), line->Turn.end(), client),
                             line->Turn.end());
        }
    }
}

qint32 SearchPool::Queued() const {
    const std::lock_guard<std::mutex> hold(mutex_);
    qint32 count = 0;
    for (const Line* line : {&heavy_, &light_, &judge_})
        for (const auto& [client, queue] : line->Queues)
            count += static_cast<qint32>(queue.size());
    return count;
}

qint32 SearchPool::Idle() const {
    const std::lock_guard<std::mutex> hold(mutex_);
    return static_cast<qint32>(idle_.size() + idleLight_.size() + idleJudge_.size());
}

void SearchPool::wakeOne(std::vector<qint32>& idle, Calls& calls) {
    if (idle.empty())
        return;
    Sleeper& sleeper = *sleepers_[static_cast<size_t>(idle.back())];
    // Off the list at once, so that a second call under the same lock picks another thread.
    idle.pop_back();
    sleeper.Called = true;
    calls.Add(sleeper);
}

bool SearchPool::quiet() const {
    return running_.empty() && heavy_.Turn.empty();
}

void SearchPool::wakeIdle(Calls& calls) {
    // A light job wakes a light thread first: the others stay free for the heavy ones.
    if (!light_.Turn.empty())
        wakeOne(idleLight_.empty() ? idle_ : idleLight_, calls);
    // A judgment wakes an idle light thread while no heavy job runs or waits, else the judging
    // thread. A heavy job queued meanwhile calls here too: the judging thread then takes the
    // judgment that the light thread may no longer take.
    if (!judge_.Turn.empty())
        wakeOne(quiet() && !idleLight_.empty() ? idleLight_ : idleJudge_, calls);
    // The same bound as in takeFrom: a thread woken for clients that all hold their most would
    // find nothing to take.
    const bool heavyMayRun =
        std::any_of(heavy_.Turn.begin(), heavy_.Turn.end(), [this](const QString& client) {
            const auto held = running_.find(client);
            return held == running_.end() || held->second < mostPerClient_;
        });
    if (heavyMayRun)
        wakeOne(idle_, calls);
}

bool SearchPool::takeFrom(Line& line, bool bounded, bool cheapest, Job& job, QString& client) {
    auto chosen = line.Turn.end();
    qint64 chosenCost = 0;
    for (auto at = line.Turn.begin(); at != line.Turn.end(); ++at) {
        const auto held = running_.find(*at);
        // A client at its bound is passed over but keeps its place in the turn.
        if (bounded && held != running_.end() && held->second >= mostPerClient_)
            continue;
        const qint64 cost = line.Queues[*at].front().Cost;
        // Only the front job of each client is compared, and a tie keeps the earlier turn: for
        // costs 5, 2, 2 the second client is chosen.
        if (chosen == line.Turn.end() || cost < chosenCost) {
            chosen = at;
            chosenCost = cost;
        }
        if (!cheapest)
            break;
    }
    if (chosen == line.Turn.end())
        return false;
    client = *chosen;
    line.Turn.erase(chosen);
    std::deque<Entry>& queue = line.Queues[client];
    job = std::move(queue.front().Run);
    queue.pop_front();
    // Its next job waits behind every other client's.
    if (queue.empty())
        line.Queues.erase(client);
    else
        line.Turn.push_back(client);
    return true;
}

bool SearchPool::takeNext(qint32 place, Job& job, QString& client, Kind& kind) {
    const Kind own = placeKind(place);
    if (own == Kind::Judge) {
        kind = Kind::Judge;
        return takeFrom(judge_, false, false, job, client);
    }
    kind = Kind::Light;
    if (takeFrom(light_, false, true, job, client))
        return true;
    if (own == Kind::Light) {
        kind = Kind::Judge;
        return quiet() && takeFrom(judge_, false, false, job, client);
    }
    kind = Kind::Heavy;
    if (!takeFrom(heavy_, true, false, job, client))
        return false;
    // Counted before the mutex is let go, so that the next thread to choose sees this job against
    // the client's bound.
    ++running_[client];
    return true;
}

void SearchPool::work(qint32 place) {
    Sleeper& self = *sleepers_[static_cast<size_t>(place)];
    std::vector<qint32>& idle = idleOf(placeKind(place));
    std::unique_lock<std::mutex> hold(mutex_);
    for (;;) {
        Job job;
        QString client;
        Kind kind = Kind::Heavy;
        if (stopping_)
            return;
        if (!takeNext(place, job, client, kind)) {
            idle.push_back(place);
            // Listed and reset under the mutex that wait() releases, so no call is lost in
            // between. The woken thread chooses afresh, and sleeps again if a busy one took the
            // job first.
            self.Called = false;
            self.Wake.wait(hold, [&] { return self.Called; });
            continue;
        }
        // More may run than this thread takes: another thread, if one is idle, takes the next.
        {
            Calls calls;
            wakeIdle(calls);
            hold.unlock();
        }
        job(place);
        // Lets go of what the job holds while the mutex is free, rather than at the end of the
        // loop's pass, when it is held.
        job = nullptr;
        hold.lock();
        // A count of zero is erased because quiet() takes an empty map to mean that no heavy job
        // runs.
        if (kind == Kind::Heavy && --running_[client] == 0)
            running_.erase(client);
    }
}
