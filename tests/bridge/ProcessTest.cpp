/*
 * Tests the process wrapper that launches the shared-memory bridge server. It checks how the
 * server's executable path is derived, that a failed launch leaves no descriptor or child behind,
 * that destroying the wrapper kills and reaps the server, and that the server ends when its client
 * is killed. The last test drives a ShmChannelManager through a factory subclass that records each
 * started pid. It kills that server and checks that the manager reports cancelled sends before it
 * starts a fresh one. Process facts are read through /proc, poll on process descriptors, kill with
 * signal 0 and waitpid.
 */
#include "OdbcBridgeCommonLib/Process.h"
#include "OdbcBridgeCommonLib/ShmChannelManager.h"
#include "platform/Wait.h"
#include "tests/bridge/Descriptors.h"
#include "tests/bridge/WireBytes.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <poll.h>
#include <set>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace Zentrova;
using namespace Dorvex::Test;

namespace {

// Waits, up to a bound, until the process has ended.
bool Ends(pid_t pid)
{
    // A process descriptor becomes readable when the process exits. If opening fails because the
    // pid no longer exists (ESRCH), the process has already ended, so that also counts as ended.
    const int fd = Platform::OpenProcessFd(pid);
    if (fd < 0)
        return errno == ESRCH;
    pollfd poll = {fd, POLLIN, 0};
    // The poll waits at most 20000 ms, so ready is 1 only when the descriptor became readable and
    // 0 on a timeout.
    const int ready = ::poll(&poll, 1, 20000);
    ::close(fd);
    return ready == 1;
}

bool IsGone(pid_t pid)
{
    // Signal 0 only checks that the pid exists. A zombie still exists, so ESRCH means the process
    // has both ended and been reaped.
    return ::kill(pid, 0) != 0 && errno == ESRCH;
}

TEST(Process, ServerPathLiesBesideTheProgram)
{
    EXPECT_EQ(ServerExecutablePathBeside("/opt/dorvex/bin/dorvex", Architecture::Bits64),
              "/opt/dorvex/bin/ZnOdbcShmServer64.exe");
    EXPECT_EQ(ServerExecutablePathBeside("/opt/dorvex/bin/dorvex", Architecture::Bits32),
              "/opt/dorvex/bin/ZnOdbcShmServer32.exe");
    // An architecture value outside the enum falls back to the 32-bit server name.
    EXPECT_EQ(ServerExecutablePathBeside("/opt/dorvex/bin/dorvex", static_cast<Architecture>(7)),
              "/opt/dorvex/bin/ZnOdbcShmServer32.exe");
    // A program in the root directory puts the server in the root directory, with no doubled
    // separator.
    EXPECT_EQ(ServerExecutablePathBeside("/dorvex", Architecture::Bits32), "/ZnOdbcShmServer32.exe");
    const auto self = std::filesystem::read_symlink("/proc/self/exe");
    // Without an explicit program path, the server is looked for beside the running test binary,
    // as resolved through /proc/self/exe.
    EXPECT_EQ(ServerExecutablePath(Architecture::Bits64), self.parent_path() / "ZnOdbcShmServer64.exe");
    ProcessFactory factory;
    // Only the 64-bit server is expected beside the test binary, so availability is true for 64
    // bits and false for 32.
    EXPECT_TRUE(factory.IsAvailable(Architecture::Bits64));
    EXPECT_FALSE(factory.IsAvailable(Architecture::Bits32));
}

TEST(Process, MissingServerFailsWithErrnoAndLeaksNothing)
{
    const auto before = OpenDescriptors(::getpid());
    // The thrown text carries the errno value of the failed launch after its fixed prefix.
    EXPECT_EQ(ThrownText<std::runtime_error>([] { Process("/nonexistent/ZnOdbcShmServer32.exe", u"x"); }),
              "CreateProcess failed: 2");
    // Comparing the descriptor sets from before and after the failed launch proves that any pipes
    // or descriptors opened for it were closed.
    EXPECT_EQ(OpenDescriptors(::getpid()), before);
    // With no children left to wait for, waitpid fails with ECHILD. This proves the failed launch
    // left no unreaped child.
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

TEST(Process, DestroyingTheProcessKillsAndReapsTheServer)
{
    const auto before = OpenDescriptors(::getpid());
    pid_t pid = 0;
    {
        Process process(Architecture::Bits64, u"DorvexNoSuchChannel");
        pid = process.ProcessId();
        const auto handles = process.GetWaitHandles();
        // The process exposes exactly one wait handle. It must not be ready while the server is
        // still running.
        ASSERT_EQ(handles.size(), 1u);
        EXPECT_FALSE(Platform::IsReady(handles[0]));
        // The server gets the lifeline and no other descriptor of ours.
        EXPECT_EQ(BridgeLikeDescriptors(pid), (std::set<int>{3}));
    }
    // The Process has left scope here. Its destructor must have both killed and waited for the
    // server, or kill(pid, 0) would still find a zombie.
    EXPECT_TRUE(IsGone(pid)) << "killed and reaped, no zombie";
    EXPECT_EQ(OpenDescriptors(::getpid()), before);
}

TEST(Process, ServerEndsWhenTheClientIsKilled)
{
    // The pipe carries the server's pid from the forked client back to this test.
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    const pid_t client = ::fork();
    ASSERT_GE(client, 0);
    // The child creates a Process and never destroys it: pause blocks until the parent's SIGKILL.
    // So the server can only end because its client died, not because a destructor ran.
    if (client == 0) {
        ::close(report[0]);
        Process process(Architecture::Bits64, u"DorvexNoSuchChannel");
        const pid_t server = process.ProcessId();
        [[maybe_unused]] auto written = ::write(report[1], &server, sizeof server);
        ::pause();
        ::_exit(0);
    }
    ::close(report[1]);
    pid_t server = 0;
    ASSERT_EQ(::read(report[0], &server, sizeof server), static_cast<ssize_t>(sizeof server));
    ::close(report[0]);
    // The descriptor on the server is opened before the client is killed. This lets the test see
    // the server's exit even though the server is not its child.
    const int serverFd = Platform::OpenProcessFd(server);
    ASSERT_GE(serverFd, 0);
    EXPECT_FALSE(Platform::IsReady(serverFd));
    ::kill(client, SIGKILL);
    ::waitpid(client, nullptr, 0);
    pollfd poll = {serverFd, POLLIN, 0};
    // The server must end within 20 seconds of its client's death. Only the lifeline's closing can
    // cause that.
    EXPECT_EQ(::poll(&poll, 1, 20000), 1) << "the server outlived its killed client";
    ::close(serverFd);
}

// Keeps the servers the process factory starts, for their process ids.
class RecordingProcessFactory : public ProcessFactory
{
public:
    explicit RecordingProcessFactory(std::vector<pid_t>& pids) : m_pids(pids) {}
    // Starts a real Process and records its pid before handing ownership to the manager, so the
    // test can later signal and inspect that exact server.
    std::unique_ptr<IShmServer> Create(Architecture architecture, const std::u16string& name) override
    {
        auto process = std::make_unique<Process>(architecture, name);
        m_pids.push_back(process->ProcessId());
        return process;
    }

private:
    // A reference to the test's vector. The test declares the vector before the manager, so the
    // reference stays valid as long as the factory does.
    std::vector<pid_t>& m_pids;
};

std::vector<std::uint8_t> Echo(ShmChannelManager& manager, std::int32_t value)
{
    // Sends a request of kind 5 that carries one int32. The test server echoes the payload, so the
    // answer is the value's four little-endian bytes.
    return manager.Send(5, [&](BufferView& view) { view.Write(value); });
}

TEST(Process, ServerOutlivesTheThreadThatStartedItAndIsRestartedAfterItDied)
{
    std::vector<pid_t> pids;
    ShmChannelManager manager(Architecture::Bits64, std::make_unique<RecordingProcessFactory>(pids));
    // The first request is made from a separate thread, which is where the server gets started.
    // After that thread is joined, the same server must still answer from the main thread.
    std::thread starter([&] { EXPECT_EQ(Echo(manager, 1), (Bytes{1, 0, 0, 0})); });
    starter.join();
    ASSERT_EQ(pids.size(), 1u);
    EXPECT_EQ(Echo(manager, 2), (Bytes{2, 0, 0, 0}));
    // The second echo did not start another server: the count stays at one.
    EXPECT_EQ(pids.size(), 1u);
    EXPECT_FALSE(IsGone(pids[0]));

    // Guards the kill below: a pid of 0 or less would signal a whole process group instead of the
    // server.
    ASSERT_GT(pids[0], 0);
    ::kill(pids[0], SIGKILL);
    // The server's end must be observed before the next send. Otherwise the cancellations below
    // could race with the kill.
    ASSERT_TRUE(Ends(pids[0]));
    // The thread's channel is cancelled by its server thread's end, then the management
    // exchange by the server's; the request after that reaches a new server.
    EXPECT_THROW(Echo(manager, 3), SharedMemoryBufferClient::SendCanceledException);
    EXPECT_THROW(Echo(manager, 4), SharedMemoryBufferClient::SendCanceledException);
    // After the two cancelled sends, the manager has started a second server.
    ASSERT_EQ(pids.size(), 2u);
    // Starting the replacement also reaped the killed server, so no zombie of it remains.
    EXPECT_TRUE(IsGone(pids[0])) << "the old server is reaped";
    EXPECT_EQ(Echo(manager, 5), (Bytes{5, 0, 0, 0}));
}

} // namespace
