#include "platform/NamedFifo.h"
#include "platform/SharedMemory.h"
#include "platform/Wait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace Zentrova::Platform;

namespace {

std::string UniqueName(const char* what)
{
    // The counter and the process id together keep names apart across tests in one run and across
    // processes.
    static int counter = 0;
    return std::string("DorvexBridgeTest_") + what + "_" + std::to_string(::getpid()) + "_" +
           std::to_string(++counter);
}

// Returns the code of a thrown std::system_error, or 0 when the call returns; other exceptions
// pass through.
int ErrorOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const std::system_error& e) {
        return e.code().value();
    }
    return 0;
}

mode_t ModeOf(const std::string& path)
{
    struct stat status = {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
    // Keeps only the permission, setuid, setgid and sticky bits.
    return status.st_mode & 07777;
}

bool Exists(const std::string& path)
{
    struct stat status = {};
    return ::stat(path.c_str(), &status) == 0;
}

TEST(SharedMemory, CreatedPrivateAndExclusiveAndUnlinked)
{
    const auto name = "/" + UniqueName("map");
    const auto path = "/dev/shm" + name;
    {
        auto memory = SharedMemory::Create(name, 4096);
        memory.Map();
        // Only the owner may read or write the created object.
        EXPECT_EQ(ModeOf(path), 0600u);
        // The name exists now: a second creation fails instead of adopting it.
        EXPECT_EQ(ErrorOf([&] { SharedMemory::Create(name, 4096); }), EEXIST);

        auto peer = SharedMemory::Open(name, 4096);
        peer.Map();
        memory.Data()[10] = 42;
        EXPECT_EQ(peer.Data()[10], 42);
        // Opening with a size other than the object's fails with EINVAL.
        EXPECT_EQ(ErrorOf([&] { SharedMemory::Open(name, 8192); }), EINVAL);
        // Unlinking removes the name; mappings already made stay and keep sharing the bytes.
        memory.Unlink();
        EXPECT_FALSE(Exists(path));
        EXPECT_EQ(peer.Data()[10], 42);
    }
    {
        // Without Unlink, the destructor removes the name.
        auto memory = SharedMemory::Create(name, 16);
        EXPECT_TRUE(Exists(path));
    }
    EXPECT_FALSE(Exists(path));
}

TEST(SharedMemory, NameThatSomeoneElseMadeIsNeverAdopted)
{
    const auto name = "/" + UniqueName("squat");
    const auto path = "/dev/shm" + name;
    // A name made outside SharedMemory, readable by others.
    const int fd = ::shm_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, 4096), 0);
    ::fchmod(fd, 0644);
    EXPECT_EQ(ErrorOf([&] { SharedMemory::Create(name, 4096); }), EEXIST);
    // The creator's failure leaves the other object alone.
    EXPECT_TRUE(Exists(path));
    // A peer refuses an object others may read.
    EXPECT_EQ(ErrorOf([&] { SharedMemory::Open(name, 4096); }), EACCES);
    // Only root can give the object to another owner; a peer then refuses it with EPERM because it
    // is not its own.
    if (::geteuid() == 0) {
        ::fchmod(fd, 0600);
        ASSERT_EQ(::fchown(fd, 65534, 65534), 0);
        EXPECT_EQ(ErrorOf([&] { SharedMemory::Open(name, 4096); }), EPERM);
    }
    ::close(fd);
    ::shm_unlink(name.c_str());
}

TEST(NamedFifo, CreatedPrivateAndExclusive)
{
    const auto name = UniqueName("fifo");
    const auto path = NamedFifo::PathOf(name).string();
    {
        auto fifo = NamedFifo::Create(name, NamedFifo::End::Both);
        EXPECT_EQ(ModeOf(path), 0600u);
        EXPECT_EQ(ErrorOf([&] { NamedFifo::Create(name, NamedFifo::End::Both); }), EEXIST);
        // Close-on-exec, so programs started from this process do not inherit it.
        EXPECT_EQ(::fcntl(fifo.Fd(), F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
    }
    EXPECT_FALSE(Exists(path));

    // A plain file or someone else's FIFO under the name is refused by the peer.
    const auto fileName = UniqueName("file");
    const auto filePath = NamedFifo::PathOf(fileName);
    ::close(::open(filePath.c_str(), O_CREAT | O_WRONLY, 0600));
    // A regular file under the FIFO's name is refused with EINVAL.
    EXPECT_EQ(ErrorOf([&] { NamedFifo::Open(fileName, NamedFifo::End::Read); }), EINVAL);
    ::unlink(filePath.c_str());
    ASSERT_EQ(::mkfifo(filePath.c_str(), 0600), 0);
    ::chmod(filePath.c_str(), 0666);
    // A FIFO that others may write is refused with EACCES.
    EXPECT_EQ(ErrorOf([&] { NamedFifo::Open(fileName, NamedFifo::End::Both); }), EACCES);
    ::unlink(filePath.c_str());
}

TEST(NamedFifo, EventResetsWhenTaken)
{
    const auto name = UniqueName("event");
    auto event = NamedFifo::Create(name, NamedFifo::End::Both);
    auto peer = NamedFifo::Open(name, NamedFifo::End::Read);
    EXPECT_FALSE(IsReady(peer.Fd()));
    // Two signals before a take: one Consume clears them both, and a second finds nothing.
    EXPECT_TRUE(event.Signal());
    EXPECT_TRUE(event.Signal());
    EXPECT_TRUE(IsReady(peer.Fd()));
    EXPECT_TRUE(peer.Consume());
    EXPECT_FALSE(IsReady(peer.Fd()));
    EXPECT_FALSE(peer.Consume());
}

TEST(NamedFifo, ReaderSeesHangUpWhenTheWriterCloses)
{
    const auto name = UniqueName("lifeline");
    auto reader = NamedFifo::Create(name, NamedFifo::End::Read);
    // No writer has come yet: nothing to see.
    EXPECT_FALSE(IsReady(reader.Fd()));
    {
        auto writer = NamedFifo::Open(name, NamedFifo::End::Write);
        EXPECT_FALSE(IsReady(reader.Fd()));
    }
    // Once the only writer closes, the reader shows ready with a hang-up, and WaitForAny returns
    // its index 0.
    EXPECT_TRUE(IsReady(reader.Fd()));
    const WaitHandle handles[] = {reader.Fd()};
    EXPECT_EQ(WaitForAny(handles), 0u);

    // A writer that holds both ends (the client's request event): its peer's read end hangs up
    // when it goes.
    const auto eventName = UniqueName("request");
    std::optional<NamedFifo> client(NamedFifo::Create(eventName, NamedFifo::End::Both));
    auto server = NamedFifo::Open(eventName, NamedFifo::End::Read);
    EXPECT_FALSE(IsReady(server.Fd()));
    client.reset();
    EXPECT_TRUE(IsReady(server.Fd()));
    // A hang-up carries no event, so Consume takes nothing.
    EXPECT_FALSE(server.Consume());
}

TEST(Wait, FirstHandleWinsWhenSeveralAreReady)
{
    auto response = NamedFifo::Create(UniqueName("response"), NamedFifo::End::Both);
    auto cancel = NamedFifo::Create(UniqueName("cancel"), NamedFifo::End::Both);
    cancel.Signal();
    response.Signal();
    const WaitHandle handles[] = {response.Fd(), cancel.Fd()};
    // With both ready the lower index wins; once the response is taken, the cancel at index 1 is
    // reported.
    EXPECT_EQ(WaitForAny(handles), 0u);
    response.Consume();
    EXPECT_EQ(WaitForAny(handles), 1u);
    const WaitHandle closed[] = {response.Fd(), 9999};
    // A closed descriptor in the list makes WaitForAny throw EBADF.
    EXPECT_EQ(ErrorOf([&] { WaitForAny(closed); }), EBADF);
}

// Atomic because the signal handler writes it and the test reads it.
std::atomic<int> g_interruptions{0};
void CountInterruption(int)
{
    ++g_interruptions;
}

TEST(Wait, InterruptedWaitGoesOn)
{
    struct sigaction action = {};
    action.sa_handler = CountInterruption;
    struct sigaction previous = {};
    g_interruptions = 0;
    ASSERT_EQ(::sigaction(SIGUSR1, &action, &previous), 0); // no SA_RESTART: poll fails with EINTR
    auto event = NamedFifo::Create(UniqueName("eintr"), NamedFifo::End::Both);
    const pthread_t waiter = ::pthread_self();
    // pthread_kill sends each signal to the waiting thread, not to any thread of the process.
    std::thread signaller([&] {
        // Most of these land while the waiter is inside poll.
        for (int i = 0; i < 20; ++i) {
            ::pthread_kill(waiter, SIGUSR1);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        event.Signal();
    });
    const WaitHandle handles[] = {event.Fd()};
    // Returns only once the event is signalled, after the interruptions.
    EXPECT_EQ(WaitForAny(handles), 0u);
    signaller.join();
    EXPECT_GE(g_interruptions, 1); // signals sent while one is pending merge
    ::sigaction(SIGUSR1, &previous, nullptr);
}

} // namespace
