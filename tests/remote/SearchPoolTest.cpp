#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tools/qrserve/SearchPool.h"

namespace {

// A gate that jobs wait at until the test opens it, and the order in which jobs ran.
class Gate final {
public:
    void Wait() {
        std::unique_lock<std::mutex> hold(mutex_);
        open_.wait(hold, [this] { return opened_; });
    }
    void Open() {
        {
            const std::lock_guard<std::mutex> hold(mutex_);
            opened_ = true;
        }
        open_.notify_all();
    }
    void Ran(const std::string& name) {
        const std::lock_guard<std::mutex> hold(mutex_);
        order_.push_back(name);
        ran_.notify_all();
    }
    // Waits (bounded) until `count` jobs ran; the order they ran in.
    std::vector<std::string> After(size_t count) {
        std::unique_lock<std::mutex> hold(mutex_);
        ran_.wait_for(hold, std::chrono::seconds(30), [&] { return order_.size() >= count; });
        return order_;
    }

private:
    std::mutex mutex_;
    std::condition_variable open_;
    std::condition_variable ran_;
    bool opened_ = false;
    std::vector<std::string> order_;
};

// Opens the gates it names when the test leaves its scope, early or not. Declared after the pool,
// it goes first: the pool's threads then finish the jobs they hold (which still touch the gates
// and the test's values, all declared before the pool) and the pool joins them.
class OpenAtEnd final {
public:
    OpenAtEnd(std::initializer_list<Gate*> gates) : gates_(gates) {}
    OpenAtEnd(const OpenAtEnd&) = delete;
    OpenAtEnd& operator=(const OpenAtEnd&) = delete;
    ~OpenAtEnd() {
        for (Gate* gate : gates_)
            gate->Open();
    }

private:
    std::vector<Gate*> gates_;
};

TEST(SearchPoolTest, OneClientsQueueDoesNotGoBeforeAnothersSearch) {
    Gate gate;
    SearchPool pool(1);
    const OpenAtEnd release{&gate};
    // The one thread is held while the queues fill.
    pool.Submit("hold", [&](qint32) {
        gate.Wait();
        gate.Ran("hold");
    });
    for (int i = 0; i < 5; ++i)
        pool.Submit("heavy", [&, i](qint32) { gate.Ran("heavy" + std::to_string(i)); });
    pool.Submit("small", [&](qint32) { gate.Ran("small"); });
    gate.Open();
    const std::vector<std::string> order = gate.After(7);
    ASSERT_EQ(order.size(), 7u);
    // The small client's one search runs after one of the heavy client's, not after all five.
    EXPECT_EQ(order[1], "heavy0");
    EXPECT_EQ(order[2], "small");
}

TEST(SearchPoolTest, AClientNeverHoldsEveryThread) {
    Gate gate;
    Gate other;
    SearchPool pool(3);
    const OpenAtEnd release{&gate};
    // The heavy client's searches hold their threads until the gate opens: two of three.
    for (int i = 0; i < 6; ++i)
        pool.Submit("heavy", [&](qint32) {
            gate.Wait();
            gate.Ran("heavy");
        });
    pool.Submit("small", [&](qint32) { other.Ran("small"); });
    EXPECT_EQ(other.After(1), std::vector<std::string>{"small"});
    gate.Open();
    EXPECT_EQ(gate.After(6).size(), 6u);
}

TEST(SearchPoolTest, RequestsOneAfterAnotherStayOnTheWarmThread) {
    // A quiet server: each search comes once the last is answered. Every one runs on the thread
    // that ran the one before, whose caches hold what it read, whichever client sends it.
    std::vector<qint32> places;
    std::vector<std::unique_ptr<Gate>> dones;
    SearchPool pool(4);
    for (int i = 0; i < 40; ++i) {
        // The threads are idle before the next request comes, as between a reply and the
        // workstation's next request.
        for (int wait = 0; wait < 10000 && pool.Idle() < 4; ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        Gate& done = *dones.emplace_back(std::make_unique<Gate>());
        pool.Submit("client" + QString::number(i % 3), [&](qint32 place) {
            places.push_back(place);
            done.Ran("job");
        });
        ASSERT_EQ(done.After(1).size(), 1u);
    }
    ASSERT_EQ(places.size(), 40u);
    EXPECT_EQ(std::count(places.begin(), places.end(), places.front()), 40);
}

TEST(SearchPoolTest, EachThreadRunsInAPlaceOfItsOwn) {
    std::mutex mutex;
    std::vector<qint32> busy(4, 0);
    bool shared = false;
    Gate done;
    {
        SearchPool pool(4);
        for (int i = 0; i < 200; ++i)
            pool.Submit("client" + QString::number(i % 7), [&](qint32 place) {
                {
                    const std::lock_guard<std::mutex> hold(mutex);
                    if (place < 0 || place >= 4 || busy[static_cast<size_t>(place)]++ > 0)
                        shared = true;
                }
                std::this_thread::sleep_for(std::chrono::microseconds(100));
                {
                    const std::lock_guard<std::mutex> hold(mutex);
                    --busy[static_cast<size_t>(place)];
                }
                done.Ran("job");
            });
        EXPECT_EQ(done.After(200).size(), 200u);
    }
    EXPECT_FALSE(shared);
}

// Waits (bounded) until every thread of `pool` is idle.
void untilIdle(const SearchPool& pool) {
    for (int wait = 0; wait < 10000 && pool.Idle() < pool.Threads(); ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// Queues the heavy searches of `count` clients, which wait at `gate` once begun, and waits
// (bounded) until `running` of them began.
void holdHeavy(SearchPool& pool, Gate& gate, Gate& started, int count, size_t running) {
    for (int i = 0; i < count; ++i)
        pool.Submit("heavy" + QString::number(i), [&gate, &started](qint32) {
            started.Ran("heavy");
            gate.Wait();
            gate.Ran("heavy");
        });
    ASSERT_EQ(started.After(running).size(), running);
}

// Queues a light job of `client` that notes the place it ran on in `ranOn` and then in `done`.
void submitLight(SearchPool& pool, const QString& client, qint32& ranOn, Gate& done) {
    pool.Submit(
        client,
        [&ranOn, &done, name = client.toStdString()](qint32 place) {
            ranOn = place;
            done.Ran(name);
        },
        SearchPool::Kind::Light);
}

// Every thread but the light one holds a heavy search, and more heavy ones wait: a light job
// still runs at once, on the light thread.
TEST(SearchPoolTest, ALightJobRunsWhileHeavyOnesHoldEveryOtherThread) {
    Gate gate;
    Gate started;
    Gate other;
    qint32 ranOn = -1;
    SearchPool pool(2, 1);
    const OpenAtEnd release{&gate};
    ASSERT_EQ(pool.Threads(), 3);
    untilIdle(pool);
    ASSERT_NO_FATAL_FAILURE(holdHeavy(pool, gate, started, 6, 2));
    submitLight(pool, "small", ranOn, other);
    EXPECT_EQ(other.After(1), std::vector<std::string>{"small"});
    EXPECT_EQ(ranOn, 2);
    EXPECT_EQ(started.After(0).size(), 2u);
    gate.Open();
    EXPECT_EQ(gate.After(6).size(), 6u);
}

// A free thread takes the light jobs before the heavy ones queued before them; a light thread
// never takes a heavy one.
TEST(SearchPoolTest, LightJobsGoFirstAndTheLightThreadTakesNoHeavyOne) {
    Gate gate;
    Gate lightGate;
    Gate started;
    std::vector<qint32> heavyPlaces;
    SearchPool pool(1, 1);
    const OpenAtEnd release{&gate, &lightGate};
    untilIdle(pool);
    pool.Submit("hold", [&](qint32 place) {
        started.Ran("hold");
        gate.Wait();
        heavyPlaces.push_back(place);
        gate.Ran("hold");
    });
    ASSERT_EQ(started.After(1).size(), 1u);
    // The light thread is held too: the next light jobs wait for the thread that runs "hold".
    pool.Submit(
        "busy",
        [&](qint32) {
            started.Ran("busy");
            lightGate.Wait();
        },
        SearchPool::Kind::Light);
    ASSERT_EQ(started.After(2).size(), 2u);
    for (int i = 0; i < 3; ++i)
        pool.Submit("heavy" + QString::number(i), [&, i](qint32 place) {
            heavyPlaces.push_back(place);
            gate.Ran("heavy" + std::to_string(i));
        });
    for (int i = 0; i < 2; ++i)
        pool.Submit(
            "small" + QString::number(i), [&, i](qint32) { gate.Ran("small" + std::to_string(i)); },
            SearchPool::Kind::Light);
    gate.Open();
    const std::vector<std::string> order = gate.After(6);
    lightGate.Open();
    EXPECT_EQ(order,
              (std::vector<std::string>{"hold", "small0", "small1", "heavy0", "heavy1", "heavy2"}));
    EXPECT_EQ(std::count(heavyPlaces.begin(), heavyPlaces.end(), 0), 4);
}

// Both search threads hold heavy searches and the light thread a light one: a search is still
// judged at once, on the judging thread, and once judged light runs on the light thread as soon
// as that is free, while the heavy ones still hold theirs.
TEST(SearchPoolTest, JudgingWaitsForNoSearchAndALightSearchFindsAPlace) {
    Gate heavyGate;
    Gate lightGate;
    Gate started;
    Gate judged;
    Gate answered;
    qint32 judgedOn = -1;
    qint32 ranOn = -1;
    SearchPool pool(2, 1, 1);
    const OpenAtEnd release{&heavyGate, &lightGate};
    ASSERT_EQ(pool.Threads(), 4);
    untilIdle(pool);
    ASSERT_NO_FATAL_FAILURE(holdHeavy(pool, heavyGate, started, 4, 2));
    pool.Submit(
        "busy",
        [&](qint32) {
            started.Ran("busy");
            lightGate.Wait();
        },
        SearchPool::Kind::Light);
    ASSERT_EQ(started.After(3).size(), 3u);
    pool.Submit(
        "small",
        [&](qint32 place) {
            judgedOn = place;
            submitLight(pool, "small", ranOn, answered);
            judged.Ran("judged");
        },
        SearchPool::Kind::Judge);
    EXPECT_EQ(judged.After(1), std::vector<std::string>{"judged"});
    EXPECT_EQ(judgedOn, 3);
    lightGate.Open();
    EXPECT_EQ(answered.After(1), std::vector<std::string>{"small"});
    EXPECT_EQ(ranOn, 2);
    // The heavy ones still wait at their gate: two begun, none more.
    EXPECT_EQ(started.After(0).size(), 3u);
    heavyGate.Open();
    EXPECT_EQ(started.After(5).size(), 5u);
}

// On a quiet pool the light thread judges, and a search it judges light runs there and then,
// with no other thread woken for it. While a heavy search runs, or the light thread is busy, the
// judging thread judges; a search judged heavy goes to the search threads wherever it was judged.
TEST(SearchPoolTest, AQuietPoolJudgesOnTheLightThreadAndRunsALightSearchThere) {
    struct Case {
        const char* name;
        bool heavyRuns;
        bool lightBusy;
        bool judgedLight;
        qint32 judgedOn;
        std::vector<qint32> ranOn;  // any of these
        bool ranBeforeTheVerdictReturned;
    };
    const std::vector<Case> cases = {
        {"quiet, judged light", false, false, true, 2, {2}, true},
        {"quiet, judged heavy", false, false, false, 2, {0, 1}, false},
        {"a heavy search runs, judged light", true, false, true, 3, {2}, false},
        {"the light thread busy, judged light", false, true, true, 3, {0, 1}, false},
    };
    for (const Case& c : cases) {
        Gate gate;
        Gate started;
        Gate done;
        std::atomic<qint32> judgedOn{-1};
        std::atomic<qint32> ranOn{-1};
        std::atomic<bool> ranBeforeReturn{false};
        SearchPool pool(2, 1, 1);
        const OpenAtEnd release{&gate};
        untilIdle(pool);
        if (c.heavyRuns) {
            ASSERT_NO_FATAL_FAILURE(holdHeavy(pool, gate, started, 1, 1)) << c.name;
        }
        if (c.lightBusy) {
            pool.Submit(
                "busy",
                [&](qint32) {
                    started.Ran("busy");
                    gate.Wait();
                },
                SearchPool::Kind::Light);
            ASSERT_EQ(started.After(1).size(), 1u) << c.name;
        }
        pool.Submit(
            "terminal",
            [&](qint32 place) {
                judgedOn = place;
                pool.SubmitJudged(
                    "terminal",
                    [&](qint32 runPlace) {
                        ranOn = runPlace;
                        done.Ran("search");
                    },
                    c.judgedLight, 10, place);
                ranBeforeReturn = ranOn.load() >= 0;
                done.Ran("judged");
            },
            SearchPool::Kind::Judge);
        EXPECT_EQ(done.After(2).size(), 2u) << c.name;
        EXPECT_EQ(judgedOn.load(), c.judgedOn) << c.name;
        EXPECT_NE(std::find(c.ranOn.begin(), c.ranOn.end(), ranOn.load()), c.ranOn.end())
            << c.name << ": ran on " << ranOn.load();
        if (c.ranBeforeTheVerdictReturned) {
            EXPECT_TRUE(ranBeforeReturn.load()) << c.name;
        }
        gate.Open();
    }
}

// Of the light jobs queued, the least costly goes first, whoever queued earlier: a terminal's
// search of a few keys does not wait behind a pile of larger light ones.
TEST(SearchPoolTest, TheLeastCostlyLightJobGoesFirst) {
    Gate gate;
    Gate started;
    SearchPool pool(1, 0);
    const OpenAtEnd release{&gate};
    untilIdle(pool);
    pool.Submit("hold", [&](qint32) {
        started.Ran("hold");
        gate.Wait();
    });
    ASSERT_EQ(started.After(1).size(), 1u);
    for (int i = 0; i < 5; ++i)
        pool.Submit(
            "address" + QString::number(i),
            [&, i](qint32) { gate.Ran("larger" + std::to_string(i)); }, SearchPool::Kind::Light,
            18000 + i);
    pool.Submit(
        "terminal", [&](qint32) { gate.Ran("terminal"); }, SearchPool::Kind::Light, 130);
    gate.Open();
    const std::vector<std::string> order = gate.After(6);
    ASSERT_EQ(order.size(), 6u);
    EXPECT_EQ(order.front(), "terminal");
    EXPECT_EQ(order[1], "larger0");
}

// Searches whose connections closed while every thread was busy leave the queues with what they
// hold once withdrawn; the other clients' still run, in their turn.
TEST(SearchPoolTest, WithdrawnSearchesLetTheirRequestsGo) {
    Gate gate;
    Gate started;
    SearchPool pool(1);
    const OpenAtEnd release{&gate};
    pool.Submit("hold", [&](qint32) {
        started.Ran("hold");
        gate.Wait();
        gate.Ran("hold");
    });
    ASSERT_EQ(started.After(1).size(), 1u);
    // What each request holds, shared: its count tells how many are still held.
    const auto request = std::make_shared<std::string>(1 << 20, 'x');
    std::vector<SearchPool::Gone> gone;
    for (int i = 0; i < 100; ++i) {
        gone.push_back(std::make_shared<std::atomic<bool>>(false));
        pool.Submit(
            "client" + QString::number(i), [&, request](qint32) { gate.Ran("withdrawn"); },
            i % 2 == 0 ? SearchPool::Kind::Heavy : SearchPool::Kind::Light, i, gone.back());
    }
    const auto kept = std::make_shared<std::atomic<bool>>(false);
    pool.Submit(
        "client0", [&, request](qint32) { gate.Ran("kept"); }, SearchPool::Kind::Heavy, 0, kept);
    pool.Submit("other", [&](qint32) { gate.Ran("other"); });
    EXPECT_EQ(pool.Queued(), 102);
    for (int i = 0; i < 100; ++i) {
        gone[static_cast<size_t>(i)]->store(true);
        pool.Withdraw("client" + QString::number(i));
    }
    EXPECT_EQ(pool.Queued(), 2);
    // The kept one's and this test's.
    EXPECT_EQ(request.use_count(), 2);
    gate.Open();
    EXPECT_EQ(gate.After(3), (std::vector<std::string>{"hold", "kept", "other"}));
}

}  // namespace
