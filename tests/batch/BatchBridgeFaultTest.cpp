// A batch run through the bridge under bad luck: its server killed between two statements, and
// a /dev/shm too small for a statement or a value. Each ends the run with exit code 9 and a log
// that names the statement and why.
#include "tests/batch/DorvexProcess.h"
#include "tests/support/OdbcConfig.h"
#include "tests/support/Process.h"
#include "tests/support/TempDir.h"
#include "tests/support/Waiting.h"

#include <gmock/gmock.h>

#include <csignal>
#include <fstream>

using namespace Dorvex::Test;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;

namespace {

constexpr const char* kDsn = "BridgeFaults";

class BridgeFaults : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        OdbcConfig& config = OdbcConfig::Instance();
        config.AddSqliteDsn(kDsn, config.DataDirectory() / "faults.db");
    }

    std::filesystem::path WriteScript(const std::string& name, const std::string& text)
    {
        const auto path = m_dir / name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    TempDir m_dir{"dorvex-bridge-faults"};
};

TEST_F(BridgeFaults, AServerKilledBetweenStatementsFailsTheRunWithTheBridgesMessage)
{
    std::string script;
    for (int i = 1; i <= 20000; ++i)
        script += "select " + std::to_string(i) + " as v;\n";
    const auto output = m_dir / "out.lst";
    const auto log = m_dir / "run.log";
    DorvexChild run({"-o", kDsn, "-i", "32", "-b", "-c", WriteScript("s.sql", script).string(), "-f",
                     output.string(), "-l", log.string()},
                    m_dir / "config", {}, -1, DORVEX_BRIDGED_EXECUTABLE);
    ASSERT_GT(run.Pid(), 0);
    // Killed once statements have run: between two of them, in one, or in its fetch.
    ASSERT_TRUE(Eventually([&] {
        std::error_code error;
        return std::filesystem::file_size(output, error) > 0 && !error;
    }));
    const pid_t server = ServerOf(run.Pid());
    ASSERT_GT(server, 0);
    ASSERT_EQ(::kill(server, SIGKILL), 0);
    const auto result = run.Wait(60);
    EXPECT_EQ(result.exitCode, 9) << result.errors;
    EXPECT_THAT(ReadBytes(log),
                MatchesRegex("Statement Failed: The bridge server for 32-bit data sources cannot be reached: "
                             "[^\r\n]*\\. (SQL|Fetch) State 08S01\r\nSQL: select [0-9]+ as v\r\n"));
}

// Runs the program in a mount namespace of its own whose /dev/shm is a tmpfs of 2 MB; false
// when this process may not make one.
bool CanMountPrivateDevShm()
{
    return ::geteuid() == 0 && RunCommand({"unshare", "-m", "--propagation", "private", "sh", "-c",
                                           "mount -t tmpfs -o size=2m tmpfs /dev/shm"},
                                          "/dev/null") == 0;
}

TEST_F(BridgeFaults, ADevShmTooSmallForAStatementOrAValueFailsItAndSaysSo)
{
    if (!CanMountPrivateDevShm())
        GTEST_SKIP() << "a private mount namespace needs root and mount rights";
    struct Case
    {
        const char* name;
        std::string statement;
        // Where the room runs out: the request's writer, or the server's.
        std::string failure;
    };
    const Case cases[] = {
        {"a statement longer than the room", "select '" + std::string(1500000, 'x') + "' as v",
         "The request does not fit the bridge channel: /dev/shm is full: "},
        {"a value longer than the room", "select hex(randomblob(600000)) as v",
         "The bridge server failed: /dev/shm is full: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto log = m_dir / "run.log";
        std::filesystem::remove(log);
        DorvexChild run({"-m", "--propagation", "private", "sh", "-c",
                         "mount -t tmpfs -o size=2m tmpfs /dev/shm && exec \"$0\" \"$@\"",
                         DORVEX_BRIDGED_EXECUTABLE, "-o", kDsn, "-i", "32", "-b", "-c",
                         WriteScript("long.sql", c.statement + ";\n").string(), "-f",
                         (m_dir / "out.lst").string(), "-l", log.string()},
                        m_dir / "config", {}, -1, "/usr/bin/unshare");
        const auto result = run.Wait(60);
        EXPECT_EQ(result.exitCode, 9) << result.errors;
        const auto text = ReadBytes(log);
        EXPECT_THAT(text, HasSubstr("Statement Failed: " + c.failure));
        EXPECT_THAT(text, HasSubstr("\r\nSQL: " + c.statement.substr(0, 20)));
    }
}

} // namespace
