// Shared-memory names of the bridge do not outlive a program and its server that die together:
// every name goes as soon as both ends have opened what it names.
#include "tests/batch/DorvexProcess.h"
#include "tests/support/OdbcConfig.h"
#include "tests/support/Process.h"
#include "tests/support/TempDir.h"
#include "tests/support/Waiting.h"

#include <gmock/gmock.h>

#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <random>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Dorvex::Test;
using ::testing::IsEmpty;

namespace {

constexpr const char* kDsn = "BridgeNames";
// Long enough that the run is still fetching when its first rows are written.
constexpr const char* kManyRows =
    "with recursive c(n) as (select 1 union all select n + 1 from c where n < 1000000) "
    "select n, 'row ' || n from c;";

bool MapsName(pid_t pid, const std::string& part)
{
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    std::stringstream text;
    text << maps.rdbuf();
    return text.str().find(part) != std::string::npos;
}

class BridgeNames : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        OdbcConfig& config = OdbcConfig::Instance();
        config.AddSqliteDsn(kDsn, config.DataDirectory() / "names.db");
    }

    // Starts the program through the bridge (the build's server, under the 32-bit name).
    std::unique_ptr<DorvexChild> Start(std::vector<std::string> arguments,
                                       const std::map<std::string, std::string>& extra = {},
                                       bool ownGroup = false)
    {
        return std::make_unique<DorvexChild>(arguments, m_dir / "config", extra, -1,
                                             DORVEX_BRIDGED_EXECUTABLE, ownGroup);
    }

    // Waits until the server has ended, then lists the names left of the client.
    std::vector<std::string> NamesLeft(pid_t client, pid_t server)
    {
        EXPECT_TRUE(Eventually([&] { return ProcessEnded(server); }));
        return ChannelNamesOf(client);
    }

    TempDir m_dir{"dorvex-names"};
};

TEST_F(BridgeNames, NoneOutlivesABatchRunKilledMidFetchWithItsServer)
{
    const auto output = m_dir / "out.lst";
    auto run = Start({"-o", kDsn, "-i", "32", "-b", "-s", kManyRows, "-f", output.string()});
    const pid_t client = run->Pid();
    ASSERT_GT(client, 0);
    ASSERT_TRUE(Eventually([&] {
        std::error_code error;
        return std::filesystem::file_size(output, error) > 0 && !error;
    }));
    const pid_t server = ServerOf(client);
    ASSERT_GT(server, 0);
    ASSERT_FALSE(ProcessEnded(client)) << "the run ended before it could be killed";
    // Stopped first, so that neither notices the other's end and tidies up.
    ASSERT_EQ(::kill(client, SIGSTOP), 0);
    ASSERT_EQ(::kill(server, SIGKILL), 0);
    ASSERT_EQ(::kill(client, SIGKILL), 0);
    run->Wait(30);
    EXPECT_THAT(NamesLeft(client, server), IsEmpty());
}

TEST_F(BridgeNames, NoneOutlivesAWindowInterruptedWithItsServer)
{
    auto run = Start({"-o", kDsn, "-i", "32"}, {{"QT_QPA_PLATFORM", "offscreen"}}, true);
    ASSERT_GT(run->Pid(), 0);
    pid_t server = -1;
    // Connected and settled: the server holds the management channel, the window a thread
    // channel, and every thread of both waits, on three polls in a row (so not between two steps).
    const auto settled = [&] {
        server = ServerOf(run->Pid());
        return server > 0 && MapsName(server, "ThreadManagementChannel_") &&
               MapsName(run->Pid(), "ZnOdbcShmThreadEvent_") && AllThreadsWaiting(run->Pid()) &&
               AllThreadsWaiting(server);
    };
    int settledPolls = 0;
    ASSERT_TRUE(Eventually([&] {
        settledPolls = settled() ? settledPolls + 1 : 0;
        return settledPolls >= 3;
    }));
    // Interrupted as from its terminal: the whole process group. The server ends; the window
    // may stay.
    ASSERT_EQ(::kill(-run->Pid(), SIGINT), 0);
    EXPECT_THAT(NamesLeft(run->Pid(), server), IsEmpty());
}

// The id of a process that has ended and been reaped.
pid_t EndedProcessId()
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

// Makes a channel name in /dev/shm as a process of that id makes it: a mapping or a FIFO.
std::filesystem::path MakeName(const std::string& name)
{
    const auto path = std::filesystem::path("/dev/shm") / name;
    if (name.ends_with("_Mapping")) {
        std::ofstream(path) << "x";
        std::filesystem::permissions(path, std::filesystem::perms::owner_read |
                                               std::filesystem::perms::owner_write);
    } else {
        ::mkfifo(path.c_str(), 0600);
    }
    return path;
}

TEST_F(BridgeNames, ARunRemovesTheNamesOfEndedProcessesOnly)
{
    const auto dead = std::to_string(EndedProcessId());
    const auto live = std::to_string(::getpid());
    const auto id = std::to_string(std::random_device()() % 1000000 + 1);
    struct Name
    {
        std::filesystem::path path;
        bool stays;
    };
    std::vector<Name> names = {
        {MakeName("ThreadManagementChannel_" + dead + "_" + id + "_Mapping"), false},
        {MakeName("ThreadManagementChannel_" + dead + "_" + id + "_RequestEvent"), false},
        {MakeName("ZnOdbcShmThreadEvent_" + dead + "_" + id + "_5_Mapping"), false},
        {MakeName("ZnOdbcShmThreadEvent_" + dead + "_" + id + "_5_ServerThread"), false},
        {MakeName("ThreadManagementChannel_" + live + "_" + id + "_Mapping"), true},
        {MakeName("ZnOdbcShmThreadEvent_" + live + "_" + id + "_6_ResponseEvent"), true},
    };
    // Made before the live process of its id started: by an ended one whose id came again.
    const auto reused = MakeName("ZnOdbcShmThreadEvent_" + live + "_" + id + "_7_Mapping");
    const timespec old[2] = {{946684800, 0}, {946684800, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, reused.c_str(), old, AT_SYMLINK_NOFOLLOW), 0);
    names.push_back({reused, false});
    if (::geteuid() == 0) {
        // Another user's names are theirs to remove.
        const auto other = MakeName("ThreadManagementChannel_" + dead + "_" + id + "_ResponseEvent");
        ASSERT_EQ(::chown(other.c_str(), 65534, 65534), 0);
        names.push_back({other, true});
    }

    const auto result =
        RunDorvex({"-o", kDsn, "-i", "32", "-b", "-s", "select 1;", "-f", (m_dir / "out.lst").string()},
                  m_dir / "config", {}, 60, DORVEX_BRIDGED_EXECUTABLE);
    EXPECT_EQ(result.exitCode, 0) << result.errors;
    for (const auto& name : names) {
        std::error_code error;
        EXPECT_EQ(std::filesystem::exists(std::filesystem::symlink_status(name.path, error)), name.stays)
            << name.path;
        std::filesystem::remove(name.path, error);
    }
}

} // namespace
