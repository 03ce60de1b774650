#include "files/waiting_threads.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>
#include <vector>

namespace files {
namespace {

// Work that records each index it is called with and, for the calls that must all run at the
// same time, waits until every one of them has begun (giving up after a while, so that work run
// one after another fails the test instead of hanging it).
class Rendezvous {
  public:
    explicit Rendezvous(std::size_t count, std::size_t together)
        : m_calls(count), m_together(together) {}

    void operator()(std::size_t index) {
        ++m_calls.at(index);
        if (index >= m_together) {
            return;
        }
        std::unique_lock<std::mutex> guard(m_mutex);
        ++m_arrived;
        m_allArrived.notify_all();
        if (!m_allArrived.wait_for(guard, std::chrono::seconds(10),
                                   [this] { return m_arrived == m_together; })) {
            m_apart = true;
        }
    }

    bool eachCalledOnce() const {
        return std::all_of(m_calls.begin(), m_calls.end(),
                           [](const std::atomic<int>& calls) { return calls == 1; });
    }
    bool ranTogether() const { return !m_apart; }

  private:
    std::vector<std::atomic<int>> m_calls;
    std::size_t m_together;
    std::mutex m_mutex;
    std::condition_variable m_allArrived;
    std::size_t m_arrived = 0;
    bool m_apart = false;
};

TEST(WaitingThreads, RunEveryIndexOnceAndUpToTheMostThreadsAllAtTheSameTime) {
    WaitingThreads threads;
    constexpr std::size_t kMost = WaitingThreads::kMostThreads;
    // Growing, shrinking and growing again: the threads kept from one call serve the next.
    for (const std::size_t count : {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{5},
                                    std::size_t{3}, kMost + 1, kMost + 9, std::size_t{10}}) {
        SCOPED_TRACE("count " + std::to_string(count));
        // Each on a kept thread, the calling thread waiting, so that none queues behind work
        // done there; beyond the most threads kept, the rest run on the calling thread.
        Rendezvous work(count, count <= kMost + 1 ? count : 0);
        const std::thread::id caller = std::this_thread::get_id();
        std::atomic<std::size_t> onCaller{0};
        threads.runAll(count, [&](std::size_t index) {
            onCaller += std::this_thread::get_id() == caller ? 1 : 0;
            work(index);
        });
        EXPECT_TRUE(work.eachCalledOnce());
        EXPECT_TRUE(work.ranTogether());
        const std::size_t expectedOnCaller = count == 1 ? 1 : count > kMost ? count - kMost : 0;
        EXPECT_EQ(onCaller, expectedOnCaller);
    }
}

TEST(WaitingThreads, InUseByAnotherCallRunThatCallsWorkOnThreadsOfItsOwn) {
    WaitingThreads threads;
    Rendezvous inner(4, 4);
    // Each outer call starts an inner run on the same threads while they are busy with it.
    std::vector<std::atomic<int>> outerCalls(3);
    const auto outer = [&](std::size_t index) {
        ++outerCalls.at(index);
        if (index == 1) {
            threads.runAll(4, [&](std::size_t i) { inner(i); });
        }
    };
    threads.runAll(3, outer);
    for (const std::atomic<int>& calls : outerCalls) {
        EXPECT_EQ(calls, 1);
    }
    EXPECT_TRUE(inner.eachCalledOnce());
    EXPECT_TRUE(inner.ranTogether());
}

TEST(WaitingThreads, TwoThreadsUsingThemAtOnceBothGetTheirWorkDone) {
    WaitingThreads threads;
    for (int round = 0; round < 50; ++round) {
        Rendezvous first(6, 6);
        Rendezvous second(6, 6);
        std::thread other([&] { threads.runAll(6, [&](std::size_t i) { second(i); }); });
        threads.runAll(6, [&](std::size_t i) { first(i); });
        other.join();
        ASSERT_TRUE(first.eachCalledOnce() && second.eachCalledOnce()) << "round " << round;
        ASSERT_TRUE(first.ranTogether() && second.ranTogether()) << "round " << round;
    }
}

}  // namespace
}  // namespace files
