// Shared-memory names of the bridge do not outlive a program and its server that die together:
// every name goes as soon as both ends have opened what it names.
#include "tests/batch/DorvexProcess.h"
#include "tests/support/OdbcConfig.h"
#include "tests/support/Process.h"
#include "tests/support/TempDir.h"
#include "tests/support/Waiting.h"

#include <gmock/gmock.h>

#include <csignal>
#include <fstream>
#include <sstream>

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

} // namespace
