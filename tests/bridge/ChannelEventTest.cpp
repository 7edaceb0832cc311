/*
 * Tests the events of a shared-memory channel, with both of its ends opened in one process, which
 * signal and wait on request and response events alongside other handles. A wait that takes a
 * signal resets the event, so signals made before a wait count once. A pending signal wins over
 * another ready handle and over the peer's hang-up. Consume takes a signal without waiting, and a
 * server's Cancel ends its wait for a request without losing a request that comes later. Ready
 * handles other than the event are reported by their position in the wait list.
 */
#include "OdbcBridgeCommonLib/SharedMemoryBuffer.h"
#include "OdbcBridgeCommonLib/SharedMemoryBufferServer.h"
#include "platform/NamedFifo.h"

#include <gtest/gtest.h>

#include <future>
#include <optional>
#include <thread>
#include <unistd.h>

using namespace Zentrova;

namespace {

std::u16string UniqueName()
{
    static int counter = 0;
    // Names carry the process id and a counter so that channels of different tests and processes
    // do not share a name.
    const auto text = "DorvexEventTest_" + std::to_string(::getpid()) + "_" + std::to_string(++counter);
    return {text.begin(), text.end()};
}

// Both ends of a channel in this process: the client's (creator's) and the server's.
struct Ends
{
    // Members are initialised in declaration order, so name is set before either buffer uses it,
    // and the client end is made before the server's.
    std::u16string name = UniqueName();
    std::optional<SharedMemoryBuffer> client{std::in_place, name, 256, false};
    SharedMemoryBuffer server{name, 256, true};
};

// A descriptor that is ready or not, as a cancel handle.
struct Handle
{
    Platform::NamedFifo fifo = Platform::NamedFifo::Create(
        "DorvexEventTestHandle_" + std::to_string(::getpid()) + "_" + std::to_string(++count),
        Platform::NamedFifo::End::Both);
    static inline int count = 0;
};

TEST(ChannelEvent, AutoResetAndSignalWinsOverAReadyHandle)
{
    Ends ends;
    Handle other;
    auto& event = ends.server.RequestEvent();
    const Platform::WaitHandle list[] = {event.Fd(), other.fifo.Fd()};
    EXPECT_FALSE(event.IsSet());
    ends.client->RequestEvent().Signal();
    ends.client->RequestEvent().Signal();
    EXPECT_TRUE(event.IsSet());
    other.fifo.Signal();
    auto wake = event.Wait(list);
    // The event is first in the list, and its signal is reported even though the FIFO is ready
    // too.
    EXPECT_TRUE(wake.signalled);
    // Two signals before a wait are one.
    wake = event.Wait(list);
    EXPECT_FALSE(wake.signalled);
    // Position 1 is the FIFO in the list.
    EXPECT_EQ(wake.position, 1u);
}

TEST(ChannelEvent, WaiterSleepingOnTheFifoIsWokenAndLeavesNothingBehind)
{
    Ends ends;
    Handle other;
    auto& event = ends.server.RequestEvent();
    const Platform::WaitHandle list[] = {event.Fd(), other.fifo.Fd()};
    for (int round = 0; round < 3; ++round) {
        auto waited = std::async(std::launch::async, [&] { return event.Wait(list); });
        // Long enough for the waiter to have gone from the word to the FIFO.
        std::this_thread::sleep_for(ChannelEvent::kWordWait * 3);
        // Each of the three rounds checks that the wake leaves the event's descriptor not ready
        // for the next round.
        ends.client->RequestEvent().Signal();
        EXPECT_TRUE(waited.get().signalled) << round;
        EXPECT_FALSE(Platform::IsReady(event.Fd())) << "a byte the signal left counts as none";
    }
    other.fifo.Signal();
    const auto wake = event.Wait(list);
    EXPECT_FALSE(wake.signalled);
    EXPECT_EQ(wake.position, 1u);
}

TEST(ChannelEvent, HangUpIsSeenAfterAPendingSignal)
{
    Ends ends;
    auto& event = ends.server.RequestEvent();
    const Platform::WaitHandle list[] = {event.Fd()};
    ends.client->RequestEvent().Signal();
    // Destroying the client end hangs up its side after the signal was made.
    ends.client.reset();
    EXPECT_TRUE(event.Wait(list).signalled) << "the request there wins over the hang-up";
    const auto wake = event.Wait(list);
    EXPECT_FALSE(wake.signalled);
    // With the signal taken, the hang-up shows as position 0, the event itself, without a signal.
    EXPECT_EQ(wake.position, 0u);
}

TEST(ChannelEvent, ConsumeTakesWhatADeadPeerLeft)
{
    Ends ends;
    Handle other;
    ends.client->ResponseEvent().Signal();
    EXPECT_TRUE(ends.client->ResponseEvent().Consume());
    // The second Consume finds nothing, and the wait that follows reports the FIFO rather than the
    // event.
    EXPECT_FALSE(ends.client->ResponseEvent().Consume());
    other.fifo.Signal();
    const Platform::WaitHandle list[] = {ends.client->ResponseEvent().Fd(), other.fifo.Fd()};
    EXPECT_FALSE(ends.client->ResponseEvent().Wait(list).signalled);
}

TEST(ChannelEvent, CancelEndsTheServersWaitOnTheWord)
{
    const auto name = UniqueName();
    SharedMemoryBuffer client(name, 256, false);
    SharedMemoryBufferServer server(name, 256, false);
    auto waited = std::async(std::launch::async, [&] { return server.WaitForRequest(); });
    server.Cancel();
    EXPECT_EQ(waited.get(), SharedMemoryBufferServer::Wake::Cancelled);
    client.RequestEvent().Signal();
    // The request signalled after the cancel is still pending, and the next wait returns it as a
    // request rather than a cancel.
    EXPECT_TRUE(server.WakePending());
    EXPECT_EQ(server.WaitForRequest(), SharedMemoryBufferServer::Wake::Request);
    EXPECT_FALSE(server.WakePending());
}

} // namespace
