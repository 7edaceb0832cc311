#include "app/frame/CBatchSignals.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>

namespace {

void (*HandlerOf(int signalNumber))(int)
{
    struct sigaction action = {};
    sigaction(signalNumber, nullptr, &action);
    return action.sa_handler;
}

} // namespace

// A signal that comes before the watcher is there is noted and reported once it watches.
TEST(BatchSignals, ASignalBeforeTheWatcherIsReportedOnceItWatches)
{
    CBatchSignals::CatchEarly();
    ASSERT_EQ(std::raise(SIGHUP), 0);
    {
        CBatchSignals watcher;
        QSignalSpy received(&watcher, &CBatchSignals::Received);
        ASSERT_TRUE(received.wait(5000));
        EXPECT_EQ(received.takeFirst().at(0).toInt(), SIGHUP);
        // The watcher queues the report before it sets the interrupt.
        EXPECT_TRUE(QTest::qWaitFor([&] { return watcher.Interrupt()->Interrupted(); }, 5000));
    }
    EXPECT_EQ(HandlerOf(SIGHUP), SIG_DFL);
}

// Without a watcher after all, the default actions come back; where nothing was caught early,
// the actions are left as they were (an ignored SIGINT stays ignored).
TEST(BatchSignals, EndingTheEarlyCatchRestoresTheDefaultsOnlyAfterACatch)
{
    std::signal(SIGINT, SIG_IGN);
    CBatchSignals::EndEarlyCatch();
    EXPECT_EQ(HandlerOf(SIGINT), SIG_IGN);

    CBatchSignals::CatchEarly();
    EXPECT_NE(HandlerOf(SIGTERM), SIG_DFL);
    CBatchSignals::EndEarlyCatch();
    EXPECT_EQ(HandlerOf(SIGTERM), SIG_DFL);
    EXPECT_EQ(HandlerOf(SIGINT), SIG_DFL);
}
