// The worker pool that fitness testing shares individuals out with, and the
// per-thread notice buffers that keep each individual's notices apart.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/notices.h"
#include "engine/worker_pool.h"

namespace {

TEST(WorkerPool, CallsEveryItemOnceBatchAfterBatch)
{
    for (uint64_t jobs : {1, 2, 3, 8}) {
        WorkerPool pool(jobs);
        EXPECT_EQ(pool.jobs(), jobs);
        for (uint64_t count : {0, 1, 2, 7, 500}) {
            std::vector<int> calls(count, 0);  // one writer per entry
            pool.run(count, [&calls](uint64_t i) { ++calls[i]; });
            EXPECT_EQ(calls, std::vector<int>(count, 1)) << jobs << " jobs, " << count << " items";
        }
    }
}

TEST(WorkerPool, OneJobWorksOnTheCallingThreadOnly)
{
    WorkerPool pool(1);
    std::set<std::thread::id> threads;
    pool.run(50, [&threads](uint64_t) { threads.insert(std::this_thread::get_id()); });
    EXPECT_EQ(threads, std::set<std::thread::id>{std::this_thread::get_id()});
}

TEST(WorkerPool, SeveralJobsShareTheItemsOut)
{
    // Each item waits until a second thread has taken one, which only
    // happens when the items really are shared out; a pool that worked them
    // one by one on one thread would wait here forever, so the wait is
    // bounded and its outcome checked.
    WorkerPool pool(2);
    std::mutex lock;
    std::set<std::thread::id> threads;
    std::atomic<bool> shared{false};
    pool.run(2, [&](uint64_t) {
        {
            const std::lock_guard<std::mutex> hold(lock);
            threads.insert(std::this_thread::get_id());
            if (threads.size() == 2)
                shared = true;
        }
        for (int spins = 0; !shared && spins < 2000; ++spins)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    EXPECT_TRUE(shared);
}

TEST(WorkerPool, RethrowsTheFailureOfTheLowestItemAfterAllCallsEnded)
{
    for (uint64_t jobs : {1, 3}) {
        WorkerPool pool(jobs);
        std::atomic<int> finished{0};
        try {
            pool.run(40, [&](uint64_t i) {
                if (i == 7 || i == 30)
                    throw std::runtime_error("item " + std::to_string(i));
                ++finished;
            });
            ADD_FAILURE() << "no exception with " << jobs << " jobs";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), "item 7") << jobs << " jobs";
        }
        if (jobs > 1) {
            EXPECT_EQ(finished, 38) << "every other item still ran";
        }
        // The pool goes on working after a failure.
        std::vector<int> calls(10, 0);
        pool.run(10, [&calls](uint64_t i) { ++calls[i]; });
        EXPECT_EQ(calls, std::vector<int>(10, 1));
    }
}

TEST(WorkerPool, UsableCoresIsAtLeastOneAndAtMostTheMachines)
{
    const uint64_t cores = WorkerPool::usable_cores();
    EXPECT_GE(cores, 1u);
    if (std::thread::hardware_concurrency() != 0) {
        EXPECT_LE(cores, std::thread::hardware_concurrency());
    }
}

TEST(NoticeBuffer, KeepsThisThreadsNoticesUntilItEnds)
{
    testing::internal::CaptureStderr();
    notices::out() << "straight to standard error\n";
    {
        const NoticeBuffer outer;
        EXPECT_EQ(outer.text(), "") << "nothing written yet";
        notices::out() << "outer ";
        {
            const NoticeBuffer inner;
            notices::out() << "inner";
            EXPECT_EQ(inner.text(), "inner");
        }
        notices::out() << "again";
        EXPECT_EQ(outer.text(), "outer again");
    }
    notices::out() << "and straight again\n";
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "straight to standard error\nand straight again\n");
}

TEST(NoticeBuffer, BelongsToTheThreadThatHoldsIt)
{
    testing::internal::CaptureStderr();
    const NoticeBuffer mine;
    std::thread other([] { notices::out() << "from another thread" << std::endl; });
    other.join();
    notices::out() << "mine";
    EXPECT_EQ(mine.text(), "mine");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "from another thread\n");
}

}  // namespace
