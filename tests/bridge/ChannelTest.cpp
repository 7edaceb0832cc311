/*
 * Exercises ShmChannelManager against in-process fake servers made by FakeShmServerFactory, so no
 * server program is started. Each test sends requests through Send, whose callback writes the
 * request payload into a BufferView. It then checks the returned payload bytes, the exceptions
 * thrown, the names left under /dev/shm and the fake server's request counters. Channels belong to
 * the calling thread, so tests start extra std::thread instances to get fresh channels. Restart
 * tests kill the latest fake and watch how the next requests behave.
 */
#include "CommonNonMfcLib/StringUtil.h"
#include "OdbcBridgeCommonLib/Process.h"
#include "OdbcBridgeCommonLib/ShmChannelManager.h"
#include "tests/bridge/Descriptors.h"
#include "tests/bridge/FakeShmServer.h"
#include "tests/bridge/WireBytes.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <future>
#include <spawn.h>
#include <sstream>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// The process environment, passed unchanged to the program posix_spawnp starts in the descriptor
// test.
extern char** environ;

using namespace Zentrova;
using namespace Dorvex::Test;

namespace {

// The fake factory uses this size for the servers' thread channels and the manager uses it too, so
// both ends agree on the mapping size; a payload of this size must therefore overflow.
constexpr std::uint32_t kChannelSize = 64 * 1024;
using Canceled = SharedMemoryBufferClient::SendCanceledException;

// A channel manager whose server is an in-process fake.
struct Bridge
{
    // The handler runs on the fake server for each request; the default Echo answers with the
    // request payload.
    explicit Bridge(TestBridgeServer::Handler handler = TestBridgeServer::Echo)
        : servers(std::make_shared<FakeServers>()),
          manager(Architecture::Bits32,
                  std::make_unique<FakeShmServerFactory>(servers, kChannelSize, handler), kChannelSize)
    {}

    // Sends request type 3 with one little-endian int32 payload; under the Echo handler the result
    // is the same four bytes, e.g. Echo(1) gives {1, 0, 0, 0}.
    Bytes Echo(std::int32_t value)
    {
        return manager.Send(3, [&](BufferView& view) { view.Write(value); });
    }
    // The most recently started fake, so after a restart this is the new server, with counters of
    // its own.
    TestBridgeServer& Server() { return servers->Latest()->Server(); }

    std::shared_ptr<FakeServers> servers;
    ShmChannelManager manager;
};

std::string Decimal(std::uint64_t value)
{
    return std::to_string(value);
}

// Lists the /dev/shm names that begin with prefix; an empty result shows the objects' names were
// removed.
std::vector<std::string> SharedMemoryEntries(const std::string& prefix)
{
    std::vector<std::string> entries;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/shm"))
        if (entry.path().filename().string().starts_with(prefix))
            entries.push_back(entry.path().filename().string());
    return entries;
}

TEST(Channel, RequestFrameAndEchoedResult)
{
    // RequestPayload starts after the 4-byte length field, so this captures the whole frame: the
    // length field plus the bytes it announces.
    Bytes request;
    Bridge bridge([&](SharedMemoryBufferServer& server) {
        const auto length = server.RequestPayload().Remaining();
        request.assign(server.View(), server.View() + 4 + length);
        return TestBridgeServer::Echo(server);
    });
    EXPECT_EQ(bridge.manager.Send(9, [](BufferView& v) { v.Write<std::int32_t>(0x11223344); }),
              (Bytes{0x44, 0x33, 0x22, 0x11}));
    // Length 8 covers the 4-byte type and the 4-byte payload; then type 9, then the payload, all
    // little-endian.
    EXPECT_EQ(request, (Bytes{8, 0, 0, 0, 9, 0, 0, 0, 0x44, 0x33, 0x22, 0x11}));
    EXPECT_TRUE(bridge.manager.Send(10, [](BufferView&) {}).empty());
    // With no payload the length field counts only the type, and the result is empty.
    EXPECT_EQ(request, (Bytes{4, 0, 0, 0, 10, 0, 0, 0}));
}

// Answers a request whose record is a shape number with a response frame of that shape.
bool ShapedResponse(SharedMemoryBufferServer& server)
{
    // The payload starts at the type field, which is read and dropped; the shape number is the
    // int32 Echo wrote after it.
    auto request = server.RequestPayload();
    request.Read<std::uint32_t>();
    const auto shape = request.Read<std::int32_t>();
    // Copies a ready-made frame to the start of the shared view, over the request.
    const auto put = [&](const Bytes& bytes) {
        std::memcpy(server.View(), bytes.data(), bytes.size());
    };
    switch (shape) {
    case 0:
        // Length 4, type 0 and nothing after it: a success with an empty result.
        put({4, 0, 0, 0, 0, 0, 0, 0});
        break;
    case 1:
        // A length of 3 is shorter than the 4-byte type field it must hold.
        put({3, 0, 0, 0, 0, 0, 0, 0});
        break;
    case 2: {
        // With the 4-byte length field this frame would end one byte past the channel: (Size() -
        // 3) + 4 = Size() + 1.
        const std::uint32_t length = server.Size() - 3;
        std::memcpy(server.View(), &length, sizeof length);
        break;
    }
    case 3:
        // Type 1 with the 3-byte string "abc" after its 4-byte count; the client raises it as
        // ServerException.
        put({11, 0, 0, 0, 1, 0, 0, 0, 3, 0, 0, 0, 'a', 'b', 'c'});
        break;
    case 4:
        // A response type the client does not handle.
        put({4, 0, 0, 0, 2, 0, 0, 0});
        break;
    case 5:
        // Type 1 whose string count of 5 claims bytes the frame's length of 8 does not leave.
        put({8, 0, 0, 0, 1, 0, 0, 0, 5, 0, 0, 0});
        break;
    default:
        // Any other shape: success with the two payload bytes 7, 7.
        put({6, 0, 0, 0, 0, 0, 0, 0, 7, 7});
    }
    // The response is signalled only once the frame is in place.
    server.SignalResponse();
    return true;
}

TEST(Channel, ResponseFramesOfEveryShape)
{
    Bridge bridge(ShapedResponse);
    EXPECT_TRUE(bridge.Echo(0).empty());
    // kRead149 and kLimit182 are the expected texts from WireBytes.h.
    EXPECT_EQ(ThrownText<std::logic_error>([&] { bridge.Echo(1); }), kRead149);
    EXPECT_EQ(ThrownText<std::logic_error>([&] { bridge.Echo(2); }), kLimit182);
    EXPECT_EQ(ThrownText<SharedMemoryBufferClient::ServerException>([&] { bridge.Echo(3); }), "abc");
    EXPECT_EQ(ThrownText<std::logic_error>([&] { bridge.Echo(4); }), "Unexpected response type: 2");
    EXPECT_EQ(ThrownText<std::logic_error>([&] { bridge.Echo(5); }), kRead149);
    // None of these drops the channel.
    EXPECT_EQ(bridge.Echo(6), (Bytes{7, 7}));
    // A single management request over all seven exchanges: bad responses keep the thread's
    // channel and its server thread.
    EXPECT_EQ(bridge.Server().ManagementRequests(), 1);
}

TEST(Channel, OverflowSendsNothingAndKeepsTheChannel)
{
    int requests = 0;
    Bridge bridge([&](SharedMemoryBufferServer& server) {
        ++requests;
        return TestBridgeServer::Echo(server);
    });
    EXPECT_EQ(bridge.Echo(1), (Bytes{1, 0, 0, 0}));
    const Bytes big(kChannelSize, 1);
    // The oversized write throws inside the callback, before anything is signalled to the server.
    EXPECT_EQ(ThrownText<BufferViewOverflowException>(
                  [&] { bridge.manager.Send(3, [&](BufferView& view) { WriteByteVector(view, big); }); }),
              "attempted to write " + Decimal(kChannelSize) + " bytes to a buffer with room for only " +
                  Decimal(kChannelSize - 12));
    EXPECT_EQ(bridge.Echo(2), (Bytes{2, 0, 0, 0}));
    // Two handler calls for three sends: the overflowed request never reached the server.
    EXPECT_EQ(requests, 2);
    EXPECT_EQ(bridge.Server().ManagementRequests(), 1);
}

// The bytes a file system holds for a file.
std::uint64_t HeldBytes(const std::string& path)
{
    struct stat status = {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
    // st_blocks counts 512-byte units, so this is the space allocated to the file, not its size.
    return static_cast<std::uint64_t>(status.st_blocks) * 512;
}

// A channel's pages are reserved before they are written, the start with the channel and the
// rest as a frame grows, so that a full /dev/shm fails a write instead of faulting on it.
TEST(Channel, FramesReserveTheirPagesAsTheyGrow)
{
    constexpr std::uint32_t kSize = 4 * 1024 * 1024;
    const std::u16string name = u"DorvexBridgeTest_reserve_" + Utf8ToWide(Decimal(::getpid()));
    // Made directly, outside any manager, with a 4 MiB size.
    SharedMemoryBuffer channel(name, kSize, false);
    const auto path = "/dev/shm/" + KernelObjectName(name, kMappingSuffix);
    const auto start = HeldBytes(path);
    // Only the start is reserved at creation: at least kChannelReservedAtStart and less than twice
    // that.
    EXPECT_GE(start, kChannelReservedAtStart);
    EXPECT_LT(start, 2u * kChannelReservedAtStart);
    auto view = channel.FrameView();
    const Bytes part(1024 * 1024, 0x5A);
    view.WriteBytes(part.data(), part.size());
    // After 1 MiB is written the held space covers it but not yet the whole channel.
    EXPECT_GE(HeldBytes(path), part.size());
    EXPECT_LT(HeldBytes(path), std::uint64_t{kSize});
    // Writes whole 1 MiB parts while they fit; a last part that does not fit is skipped, hence the
    // bound of kSize minus one part.
    while (view.Remaining() >= part.size())
        view.WriteBytes(part.data(), part.size());
    EXPECT_GE(HeldBytes(path), std::uint64_t{kSize} - part.size());
}

TEST(Channel, RequestBytesAreClearedFromTheViewAfterTheExchange)
{
    Bytes seen;
    Bridge bridge([&](SharedMemoryBufferServer& server) {
        auto request = server.RequestPayload();
        request.Read<std::uint32_t>();
        // The rest of the payload after the type: the string's 4-byte count and its UTF-16 units.
        const auto password = request.Take(request.Remaining());
        seen.assign(password.begin(), password.end());
        server.Respond(0, [](BufferView& view) { view.Write<std::uint16_t>(0); });
        return true;
    });
    const std::u16string password = u"s3cret-password";
    const auto result = bridge.manager.Send(1, [&](BufferView& view) { WriteWideString(view, password); });
    EXPECT_EQ(result, (Bytes{0, 0}));
    // The 15 UTF-16 units give 4 + 30 = 34 bytes.
    EXPECT_EQ(seen.size(), 4 + 2 * password.size());
    const auto& channel = bridge.manager.GetThreadChannel();
    // The 8-byte header plus the payload spans every byte the request took in the channel; after
    // the exchange all of them must read zero.
    const Bytes request(channel.View(), channel.View() + 8 + seen.size());
    EXPECT_EQ(request, Bytes(request.size(), 0));
}

TEST(Channel, SendIsCanceledWhenTheServerThreadEnds)
{
    // A handler that returns false ends the server thread without answering, so the client wakes
    // on a cancel handle.
    Bridge bridge([](SharedMemoryBufferServer&) { return false; });
    bridge.manager.GetThreadChannel();
    // The second handle signals the end of the server thread; its number appears in the exception
    // text.
    const auto waitList = bridge.manager.GetThreadChannel().WaitList();
    ASSERT_EQ(waitList.size(), 2u);
    try {
        bridge.Echo(1);
        FAIL() << "not canceled";
    } catch (const Canceled& e) {
        EXPECT_EQ(e.what(), "Send canceled by handle " + Decimal(waitList[1]));
        EXPECT_EQ(e.Handle(), waitList[1]);
    }
    // The thread's next request builds a new channel with a new server thread.
    bridge.manager.GetThreadChannel();
    // Two management requests: the first channel's and the one built after the cancellation.
    EXPECT_EQ(bridge.Server().ManagementRequests(), 2);
}

TEST(Channel, ResponseWinsOverTheServerThreadEndingRightAfterIt)
{
    // Echoes and then ends the server thread, so the response and the end can both be ready when
    // the client wakes; the response must be returned.
    Bridge bridge([](SharedMemoryBufferServer& server) {
        TestBridgeServer::Echo(server);
        return false;
    });
    for (std::int32_t i = 0; i < 100; ++i) {
        EXPECT_EQ(bridge.Echo(i), (Bytes{static_cast<std::uint8_t>(i), 0, 0, 0}));
        // Drops the channel so each of the 100 rounds races on a new channel and server thread.
        bridge.manager.DiscardThreadChannel();
    }
}

TEST(Channel, ServerThatFailsToCreateAThread)
{
    Bridge bridge;
    EXPECT_EQ(bridge.Echo(1), (Bytes{1, 0, 0, 0}));
    // The server now refuses to create threads with code 8, which reaches the client in the
    // exception text.
    bridge.Server().FailThreadCreation(8);
    // A new thread has no channel yet, so its request needs a management exchange; the main
    // thread's channel from the first Echo would hide the failure.
    std::thread([&] {
        EXPECT_EQ(ThrownText<std::runtime_error>([&] { bridge.Echo(2); }),
                  "Server failed to create thread: 8");
        bridge.Server().FailThreadCreation(0);
        // Nothing was kept: the same thread's next request asks again.
        EXPECT_EQ(bridge.Echo(3), (Bytes{3, 0, 0, 0}));
    }).join();
    // Three management requests, all to one server: the main thread's, the failed one and the
    // retry.
    EXPECT_EQ(bridge.Server().ManagementRequests(), 3);
    EXPECT_EQ(bridge.servers->Count(), 1u);
}

TEST(Channel, ChannelNamesTellProcessManagerAndThread)
{
    Bridge first;
    Bridge second;
    const auto pid = Decimal(::getpid());
    const auto firstId = Decimal(first.manager.ManagerId());
    // Each manager gets its own id, which keeps the names of two managers in one process apart.
    EXPECT_NE(first.manager.ManagerId(), second.manager.ManagerId());
    EXPECT_EQ(first.manager.ManagementChannelName(),
              Utf8ToWide("ThreadManagementChannel_" + pid + "_" + firstId));

    std::vector<std::int32_t> threadIds;
    // Each thread is joined before the next starts, so threadIds and the server's request list are
    // in the same order.
    for (int i = 0; i < 2; ++i)
        std::thread([&] {
            first.Echo(1);
            threadIds.push_back(::gettid());
        }).join();
    second.Echo(1);
    const auto requests = first.Server().Requests();
    ASSERT_EQ(requests.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(requests[i].first, threadIds[i]);
        EXPECT_EQ(requests[i].second,
                  Utf8ToWide("ZnOdbcShmThreadEvent_" + pid + "_" + firstId + "_" + Decimal(threadIds[i])));
    }
    // second's only request came from the main thread, so its name ends in this thread's id.
    EXPECT_EQ(second.Server().Requests().at(0).second,
              Utf8ToWide("ZnOdbcShmThreadEvent_" + pid + "_" + Decimal(second.manager.ManagerId()) + "_" +
                         Decimal(::gettid())));
    // The thread channels' common start, from the management channel's name.
    EXPECT_EQ(ThreadChannelPrefix(first.manager.ManagementChannelName()),
              Utf8ToWide("ZnOdbcShmThreadEvent_" + pid + "_" + firstId + "_"));
    // A name lacking the process and manager parts, or starting otherwise, gives an empty prefix.
    EXPECT_EQ(ThreadChannelPrefix(u"ThreadManagementChannel_"), u"");
    EXPECT_EQ(ThreadChannelPrefix(u"Other_1_2"), u"");
}

TEST(Channel, ServerStartsWithTheFirstRequestAndObjectsComeLazily)
{
    Bridge bridge;
    const auto prefix =
        "ThreadManagementChannel_" + Decimal(::getpid()) + "_" + Decimal(bridge.manager.ManagerId());
    // Reads /proc/self/maps, which lists a mapping by its path even after the name is removed.
    const auto mapped = [&] {
        std::ifstream maps("/proc/self/maps");
        std::stringstream text;
        text << maps.rdbuf();
        return text.str().find("/dev/shm/" + prefix + "_Mapping") != std::string::npos;
    };
    EXPECT_EQ(bridge.servers->Count(), 0u);
    EXPECT_FALSE(mapped());
    bridge.Echo(1);
    EXPECT_EQ(bridge.servers->Count(), 1u);
    // Made for the first request; its names went once the server held it.
    EXPECT_TRUE(mapped());
    EXPECT_TRUE(SharedMemoryEntries(prefix).empty());
    // A second thread's channel goes to the same server.
    std::thread([&] { bridge.Echo(2); }).join();
    EXPECT_EQ(bridge.servers->Count(), 1u);
    // A thread's channel needs its names only until the server thread has opened it.
    EXPECT_TRUE(SharedMemoryEntries("ZnOdbcShmThreadEvent_" + Decimal(::getpid()) + "_" +
                                    Decimal(bridge.manager.ManagerId()))
                    .empty());
}

TEST(Channel, ServerThatCannotStartIsAnErrorOfTheRequest)
{
    Bridge bridge;
    bridge.servers->failure = "CreateProcess failed: 2";
    EXPECT_EQ(ThrownText<std::runtime_error>([&] { bridge.Echo(1); }), "CreateProcess failed: 2");
    // The same text a second time: a failed start is not remembered, and each request tries again.
    EXPECT_EQ(ThrownText<std::runtime_error>([&] { bridge.Echo(1); }), "CreateProcess failed: 2");
    bridge.servers->failure.clear();
    EXPECT_EQ(bridge.Echo(2), (Bytes{2, 0, 0, 0}));
}

TEST(Channel, ObjectPreCreatedUnderTheNameIsNotAdopted)
{
    Bridge bridge;
    const auto base =
        "ThreadManagementChannel_" + Decimal(::getpid()) + "_" + Decimal(bridge.manager.ManagerId());
    const auto mapping = "/" + base + "_Mapping";
    // Takes the mapping's name before the manager's first request, with permissions others may
    // read.
    const int fd = ::shm_open(mapping.c_str(), O_RDWR | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(fd, 0);
    // 17 is EEXIST: the manager refuses an object it did not create.
    EXPECT_EQ(ThrownText<std::runtime_error>([&] { bridge.Echo(1); }),
              "Unable to create/open file mapping object for thread: 17");
    // What the failed attempt made is gone again; the squatter's object stays.
    EXPECT_EQ(SharedMemoryEntries(base), (std::vector<std::string>{base + "_Mapping"}));
    // No server was started because the management channel could not be made.
    EXPECT_EQ(bridge.servers->Count(), 0u);
    ::close(fd);
    ::shm_unlink(mapping.c_str());
    // Once the name is free, the next request succeeds.
    EXPECT_EQ(bridge.Echo(2), (Bytes{2, 0, 0, 0}));
}

TEST(Channel, ClientFailuresWithErrno)
{
    const auto name = u"DorvexBridgeTest_client_" + Utf8ToWide(Decimal(::getpid()));
    SharedMemoryBufferClient client(name, 256);
    // A second client under the same name fails with EEXIST (17).
    EXPECT_EQ(ThrownText<std::runtime_error>([&] { SharedMemoryBufferClient(name, 256); }),
              "Unable to create/open thread management request event: 17");
    // Used as a closed descriptor, so waiting on it fails with EBADF (9).
    const Platform::WaitHandle closed = 9999;
    client.SetCancelHandles({&closed, 1});
    // The wait list holds the response handle and the one cancel handle set here.
    EXPECT_EQ(client.WaitList().size(), 2u);
    EXPECT_EQ(ThrownText<std::runtime_error>([&] { client.Send(1); }), "Error waiting for response: 9");
    // A server for a name no client made fails with ENOENT (2).
    EXPECT_EQ(ThrownText<std::runtime_error>([&] { SharedMemoryBufferServer(name + u"x", 256, false); }),
              "Unable to create/open thread management request event: 2");
    // A server asking for 512 bytes of a 256-byte channel gets EINVAL (22), as SharedMemory::Open
    // does when the sizes differ.
    EXPECT_EQ(ThrownText<std::runtime_error>([&] { SharedMemoryBufferServer(name, 512, false); }),
              "Unable to create/open file mapping object for thread: 22");
    // With the last argument true, the server fails to open the server thread's object with ENOENT
    // (2).
    EXPECT_EQ(ThrownText<std::runtime_error>([&] { SharedMemoryBufferServer(name, 256, true); }),
              "Error opening server thread: 2");
}

TEST(Channel, ServerLearnsWhenAThreadChannelGoes)
{
    Bridge bridge;
    // The ended thread's channel must be destroyed with the thread, which the server counts as one
    // client gone.
    std::thread([&] { bridge.Echo(1); }).join();
    EXPECT_TRUE(bridge.Server().WaitForClientsGone(1)) << "the ended thread's channel was not destroyed";
    bridge.Echo(2);
    // Discarding the main thread's channel makes the second.
    bridge.manager.DiscardThreadChannel();
    EXPECT_TRUE(bridge.Server().WaitForClientsGone(2));
}

TEST(Channel, RestartAfterTheServerDiedWhileIdle)
{
    Bridge bridge;
    std::promise<void> restarted;
    std::promise<void> otherReady;
    // Another thread holds a channel to the old server across the restart.
    std::thread other([&] {
        EXPECT_EQ(bridge.Echo(10), (Bytes{10, 0, 0, 0}));
        otherReady.set_value();
        restarted.get_future().wait();
        EXPECT_EQ(bridge.Echo(11), (Bytes{11, 0, 0, 0}));
    });
    // Waits until the other thread's channel to the old server exists.
    otherReady.get_future().wait();
    EXPECT_EQ(bridge.Echo(1), (Bytes{1, 0, 0, 0}));
    // Stops every thread of the old server, then signals its end handle.
    bridge.servers->Latest()->Kill();

    EXPECT_THROW(bridge.Echo(2), Canceled) << "the thread's channel lost its server thread";
    std::promise<void> serve;
    // Servers made from here wait for serve, so the restarted server takes no requests yet.
    bridge.servers->gate = serve.get_future().share();
    EXPECT_THROW(bridge.Echo(3), Canceled) << "the management exchange lost its server";
    // The second server was started by the restart.
    EXPECT_EQ(bridge.servers->Count(), 2u);
    // The request the dead server never took is not left for the new one.
    const auto requestEvent = Platform::NamedFifo::Open(
        WideToUtf8(bridge.manager.ManagementChannelName()) + "_RequestEvent", Platform::NamedFifo::End::Read);
    // Nothing is pending on the management request event for the new server.
    EXPECT_FALSE(Platform::IsReady(requestEvent.Fd()));
    serve.set_value();
    // Once the gate opens, the new server answers.
    EXPECT_EQ(bridge.Echo(4), (Bytes{4, 0, 0, 0}));
    restarted.set_value();
    other.join();
    // The new server saw exactly the two requests made to it: nothing the old one left.
    EXPECT_EQ(bridge.Server().ManagementRequests(), 2);
}

TEST(Channel, RestartWhoseServerCannotStartIsTriedAgainByTheNextRequest)
{
    Bridge bridge;
    EXPECT_EQ(bridge.Echo(1), (Bytes{1, 0, 0, 0}));
    bridge.servers->Latest()->Kill();
    // The thread's channel lost its server thread.
    EXPECT_THROW(bridge.Echo(2), Canceled);
    bridge.servers->failure = "CreateProcess failed: 2";
    // The restart could not start a server, and the error belongs to the request.
    EXPECT_EQ(ThrownText<std::runtime_error>([&] { bridge.Echo(3); }), "CreateProcess failed: 2");
    bridge.servers->failure.clear();
    // The ended server still cancels the next exchange, which starts a new one.
    EXPECT_THROW(bridge.Echo(4), Canceled);
    EXPECT_EQ(bridge.Echo(5), (Bytes{5, 0, 0, 0}));
    // The failed start made no server, so exactly one was added after the kill.
    EXPECT_EQ(bridge.servers->Count(), 2u);
}

TEST(Channel, ServerThatCannotStartOrDoesNotAnswerLeavesNoNames)
{
    // Two failing starts: the factory throws, or the server runs but never answers within the
    // manager's 200 ms.
    const struct
    {
        const char* name;
        std::string failure;
        bool silent;
        std::string thrown;
    } cases[] = {
        {"cannot start", "CreateProcess failed: 2", false, "CreateProcess failed: 2"},
        {"does not answer", "", true, "the server did not answer within 200 ms"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto servers = std::make_shared<FakeServers>();
        servers->failure = c.failure;
        servers->silent = c.silent;
        // The fourth argument is how long the manager waits for the server's answer; it appears in
        // the thrown text.
        ShmChannelManager manager(Architecture::Bits32,
                                  std::make_unique<FakeShmServerFactory>(servers, kChannelSize), kChannelSize,
                                  std::chrono::milliseconds(200));
        const auto echo = [&](std::int32_t value) {
            return manager.Send(3, [&](BufferView& view) { view.Write(value); });
        };
        EXPECT_EQ(ThrownText<std::runtime_error>([&] { echo(1); }), c.thrown);
        // Neither failure leaves names that start with the management channel's name.
        EXPECT_TRUE(SharedMemoryEntries(WideToUtf8(manager.ManagementChannelName())).empty());
        // The next request starts a server again.
        servers->failure.clear();
        servers->silent = false;
        EXPECT_EQ(echo(2), (Bytes{2, 0, 0, 0}));
    }
}

TEST(Channel, EightThreadsOfAThousandRequests)
{
    Bridge bridge;
    std::vector<std::thread> threads;
    std::atomic<int> wrong{0};
    for (std::int32_t t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (std::int32_t i = 0; i < 1000; ++i) {
                // t in the high 16 bits and i in the low bits give 8000 distinct values, so a
                // response delivered to the wrong thread would show.
                const std::int32_t value = t << 16 | i;
                const auto result = bridge.manager.Send(7, [&](BufferView& view) {
                    view.Write(value);
                    WriteWideString(view, u"x");
                });
                BufferView reader(const_cast<std::uint8_t*>(result.data()), result.size());
                // A right answer is 10 bytes: the int32, then "x" as a 4-byte count and one UTF-16
                // unit.
                if (result.size() != 10 || reader.Read<std::int32_t>() != value ||
                    ReadWideString(reader) != u"x")
                    ++wrong;
            }
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(wrong, 0);
    // One management request per thread: each thread keeps its channel for all 1000 sends.
    EXPECT_EQ(bridge.Server().ManagementRequests(), 8);
}

TEST(Channel, StartedProgramsInheritNoBridgeDescriptor)
{
    // Descriptors open before the bridge exists are not counted as its own.
    const auto before = BridgeLikeDescriptors(::getpid());
    Bridge bridge;
    bridge.Echo(1);
    // A Process made for a name with "_none" appended adds its descriptors to those checked.
    Process server(Architecture::Bits64, bridge.manager.ManagementChannelName() + u"_none");
    std::set<int> ours;
    for (const int fd : BridgeLikeDescriptors(::getpid()))
        if (!before.contains(fd))
            ours.insert(fd);
    // At least five new descriptors must be open, or the check below would show nothing.
    ASSERT_GE(ours.size(), 5u);

    pid_t child = 0;
    char sleepName[] = "sleep";
    char forever[] = "600";
    char* argv[] = {sleepName, forever, nullptr};
    // Starts a long-running program so its descriptor table can be read while it runs.
    ASSERT_EQ(::posix_spawnp(&child, "sleep", nullptr, nullptr, argv, environ), 0);
    // Any of the bridge's descriptor numbers open in the child means it was inherited.
    for (const int fd : BridgeLikeDescriptors(child))
        EXPECT_FALSE(ours.contains(fd)) << "the child holds descriptor " << fd;
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
}

} // namespace
