#include "app/workspace/WindowWorker.h"
#include "tests/runroad/TestRunHost.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

using namespace Zentrova;
using Dorvex::Test::TestRunHost;

namespace {

using Clock = std::chrono::steady_clock;

// Waits on the test's thread without running the window's calls.
bool SpinUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(10))
{
    const auto end = Clock::now() + limit;
    while (!done()) {
        if (Clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

TEST(WindowWorker, JobsRunInTurnAndPostBackToTheWindow)
{
    TestRunHost window;
    WindowWorker worker(window);
    std::vector<int> order; // written on the window's thread only
    for (int i = 1; i <= 3; ++i) {
        EXPECT_NE(worker.Submit([&order, i](const WorkerJobContext& job) {
            job.PostToWindow([&order, i] { order.push_back(i); });
        }),
                  0u);
    }
    ASSERT_TRUE(window.RunUntil([&] { return order.size() == 3; }));
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));

    // A job's wait for the window's thread ends when the window has run the call.
    int answer = 0;
    std::atomic<bool> called{false};
    const auto id =
        worker.Submit([&](const WorkerJobContext& job) { called = job.CallOnWindow([&] { answer = 42; }); });
    ASSERT_TRUE(window.RunUntil([&] { return answer == 42; }));
    ASSERT_TRUE(SpinUntil([&] { return worker.IsDone(id); }));
    EXPECT_TRUE(called);
}

TEST(WindowWorker, StopJobDropsAQueuedJobAndEndsARunningOne)
{
    TestRunHost window;
    WindowWorker worker(window);
    std::atomic<bool> started{false};
    std::atomic<bool> secondRan{false};
    // Blocks until asked to stop.
    const auto first = worker.Submit([&](const WorkerJobContext& job) {
        started = true;
        std::mutex mutex;
        std::condition_variable_any never;
        std::unique_lock lock(mutex);
        never.wait(lock, job.StopToken(), [] { return false; });
    });
    const auto second = worker.Submit([&](const WorkerJobContext&) { secondRan = true; });
    ASSERT_TRUE(SpinUntil([&] { return started.load(); }));
    EXPECT_TRUE(worker.IsBusy());
    EXPECT_FALSE(worker.IsWaitingForWindow());
    EXPECT_FALSE(worker.IsDone(second));
    EXPECT_TRUE(worker.StopJob(second));
    EXPECT_TRUE(worker.IsDone(second));
    EXPECT_FALSE(worker.IsDone(first));
    EXPECT_TRUE(worker.StopJob(first, std::chrono::seconds(2)));
    EXPECT_TRUE(worker.IsDone(first));
    EXPECT_FALSE(worker.IsBusy());

    // The worker goes on with later jobs.
    std::atomic<bool> thirdRan{false};
    const auto third = worker.Submit([&](const WorkerJobContext&) { thirdRan = true; });
    ASSERT_TRUE(SpinUntil([&] { return worker.IsDone(third); }));
    EXPECT_TRUE(thirdRan);
    EXPECT_FALSE(secondRan);
}

// A wait for a job queued behind a running one ends when both have run; a wait that outlasts
// its bound says so.
TEST(WindowWorker, WaitUntilDoneWaitsForAQueuedJob)
{
    TestRunHost window;
    WindowWorker worker(window);
    std::atomic<bool> release{false};
    std::atomic<bool> secondRan{false};
    worker.Submit([&](const WorkerJobContext&) {
        while (!release)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    const auto second = worker.Submit([&](const WorkerJobContext&) { secondRan = true; });
    EXPECT_FALSE(worker.WaitUntilDone(second, std::chrono::milliseconds(50)));
    release = true;
    EXPECT_TRUE(worker.WaitUntilDone(second, std::chrono::seconds(10)));
    EXPECT_TRUE(secondRan);
    EXPECT_TRUE(worker.WaitUntilDone(second, std::chrono::milliseconds(0)));
}

// A cancel that comes before the blocking call starts is lost: the worker cancels again until
// the job returns.
TEST(WindowWorker, StopCancelsUntilTheJobReturns)
{
    TestRunHost window;
    WindowWorker worker(window);
    std::atomic<int> cancels{0};
    std::atomic<bool> started{false};
    worker.Submit(
        [&](const WorkerJobContext&) {
            started = true;
            while (cancels < 3)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        },
        [&] { ++cancels; });
    ASSERT_TRUE(SpinUntil([&] { return started.load(); }));
    EXPECT_TRUE(worker.Stop());
    EXPECT_GE(cancels, 3);
    EXPECT_EQ(worker.Submit([](const WorkerJobContext&) {}), 0u) << "a stopped worker takes no job";
}

// The window's thread stops its worker while a job waits for that thread: the wait ends at
// once and the call it posted never runs.
TEST(WindowWorker, StopEndsAJobWaitingForTheWindowThread)
{
    TestRunHost window;
    WindowWorker worker(window);
    std::atomic<int> answered{-1};
    bool ran = false;
    worker.Submit(
        [&](const WorkerJobContext& job) { answered = job.CallOnWindow([&] { ran = true; }) ? 1 : 0; });
    ASSERT_TRUE(SpinUntil([&] { return worker.IsWaitingForWindow(); }));
    EXPECT_EQ(window.PendingCalls(), 1u);

    const auto start = Clock::now();
    EXPECT_TRUE(worker.Stop());
    EXPECT_FALSE(worker.IsWaitingForWindow());
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(2));
    EXPECT_EQ(answered, 0);
    ASSERT_TRUE(window.RunUntil([&] { return window.PendingCalls() == 0; }, std::chrono::seconds(1)));
    EXPECT_FALSE(ran);
}

// A job that neither stops nor yields to its cancel is left behind after the bound; it keeps
// what it uses and ends on its own.
TEST(WindowWorker, StopGivesUpOnAJobAfterTheBound)
{
    auto window = std::make_unique<TestRunHost>();
    auto worker = std::make_unique<WindowWorker>(*window);
    auto release = std::make_shared<std::atomic<bool>>(false);
    auto ended = std::make_shared<std::atomic<bool>>(false);
    std::atomic<bool> started{false};
    worker->Submit([&started, release, ended](const WorkerJobContext& job) {
        started = true;
        while (!*release)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        job.PostToWindow([] { ADD_FAILURE() << "posted after the worker stopped"; });
        *ended = true;
    });
    ASSERT_TRUE(SpinUntil([&] { return started.load(); }));
    const auto start = Clock::now();
    EXPECT_FALSE(worker->Stop(std::chrono::milliseconds(100)));
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(2));
    worker.reset();
    *release = true;
    EXPECT_TRUE(SpinUntil([&] { return ended->load(); }));
    EXPECT_EQ(window->PendingCalls(), 0u);
}

TEST(LifeToken, WrappedCallsEndWithTheToken)
{
    int calls = 0;
    LifeToken token;
    auto call = token.Wrap([&calls](int n) { calls += n; });
    call(2);
    token.Renew();
    call(3);
    auto later = token.Wrap([&calls] { ++calls; });
    later();
    EXPECT_EQ(calls, 3);
}

} // namespace
