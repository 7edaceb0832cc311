// A termination signal ends a batch run within a bound, whatever the driver or the bridge
// server is doing: a server that does not answer keeps neither the run nor its names.
#include "tests/batch/DorvexProcess.h"
#include "tests/support/DbServers.h"
#include "tests/support/OdbcConfig.h"
#include "tests/support/Process.h"
#include "tests/support/RawOdbc.h"
#include "tests/support/TempDir.h"
#include "tests/support/Waiting.h"

#include <gmock/gmock.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <optional>
#include <unistd.h>

using namespace Dorvex::Test;
using ::testing::IsEmpty;

namespace {

using Clock = std::chrono::steady_clock;

// From the signal to the end: the program's bound (3 s) and what its hurried end may take
// (1 s to hold the Qt thread, 1.5 s of writing), with room for a loaded machine.
constexpr auto kSignalBound = std::chrono::seconds(8);

std::size_t Occurrences(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// A backend of the server's that runs a statement now (its process title ends with the
// command), or -1.
pid_t BackendRunning(pid_t postmaster, const std::string& command)
{
    std::error_code error;
    for (auto task =
             std::filesystem::directory_iterator("/proc/" + std::to_string(postmaster) + "/task", error);
         !error && task != std::filesystem::directory_iterator(); task.increment(error)) {
        std::ifstream children(task->path() / "children");
        pid_t child = 0;
        while (children >> child) {
            const auto title = ReadBytes("/proc/" + std::to_string(child) + "/cmdline");
            if (title.find("dorvextest") != std::string::npos && title.find(command) != std::string::npos)
                return child;
        }
    }
    return -1;
}

class SignalBound : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        OdbcConfig& config = OdbcConfig::Instance();
        config.AddSqliteDsn("SignalBound", config.DataDirectory() / "bound.db");
    }

    // The arguments of a run; the files of the last run go.
    std::vector<std::string> Arguments(const std::string& dsn, const std::string& bits,
                                       const std::string& sql)
    {
        std::filesystem::remove(Path("out.lst"));
        std::filesystem::remove(Path("run.log"));
        return {"-o", dsn, "-i", bits, "-b", "-s", sql, "-f", Path("out.lst"), "-l", Path("run.log")};
    }

    std::string Path(const std::string& name) const { return (m_dir.Path() / name).string(); }

    // Sends SIGTERM once the run has taken its log, and checks the end: within the bound,
    // with 143 named once, "cancelled" in the log, the bridge server ended and no name left.
    // beforeSignal runs between the two.
    void ExpectEndWithinTheBound(DorvexChild& run, const std::function<void()>& beforeSignal = {})
    {
        ASSERT_GT(run.Pid(), 0);
        ASSERT_TRUE(Eventually([&] { return std::filesystem::exists(Path("run.log")); }));
        if (beforeSignal)
            beforeSignal();
        const pid_t server = ServerOf(run.Pid());
        const auto signalled = Clock::now();
        ASSERT_EQ(::kill(run.Pid(), SIGTERM), 0);
        const DorvexRun end = run.Wait(60);
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - signalled);
        RecordProperty("signal_to_end_ms", static_cast<int>(took.count()));
        std::printf("signal to end: %lld ms\n", static_cast<long long>(took.count()));
        EXPECT_LT(took, kSignalBound);
        EXPECT_EQ(end.exitCode, 128 + SIGTERM) << end.errors;
        EXPECT_EQ(Occurrences(end.errors, "exit code"), 1u) << end.errors;
        EXPECT_NE(end.errors.find("exit code 143, the run was stopped by a signal"), std::string::npos)
            << end.errors;
        const auto log = ReadBytes(Path("run.log"));
        EXPECT_EQ(log.rfind("cancelled\r\n", 0), 0u) << log;
        if (server > 0) {
            EXPECT_TRUE(Eventually([&] { return ProcessEnded(server); })) << "the bridge server lives on";
        }
        EXPECT_THAT(ChannelNamesOf(run.Pid()), IsEmpty());
    }

    TempDir m_dir{"dorvex-bound"};
};

TEST_F(SignalBound, StoppedServerDoesNotKeepTheRun)
{
    DORVEX_REQUIRE_POSTGRES(postgres);
    DORVEX_REQUIRE_MARIADB(maria);
    const struct
    {
        const char* name;
        std::string dsn;
        const char* bits;
        pid_t stopped;
    } cases[] = {
        {"connect to a stopped postmaster", postgres->Dsn(), "64", postgres->ServerPid()},
        {"connect to a stopped postmaster through the bridge", postgres->Dsn(), "32", postgres->ServerPid()},
        {"connect to a stopped mariadbd", maria->Dsn(), "64", maria->ServerPid()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StoppedProcess stopped(c.stopped);
        DorvexChild run(Arguments(c.dsn, c.bits, "select 1;"), m_dir.Path() / "config", {}, -1,
                        c.bits == std::string("32") ? DORVEX_BRIDGED_EXECUTABLE : "");
        ExpectEndWithinTheBound(run);
    }
}

TEST_F(SignalBound, StoppedBackendDoesNotKeepTheRun)
{
    DORVEX_REQUIRE_POSTGRES(postgres);
    for (const char* bits : {"64", "32"}) {
        SCOPED_TRACE(bits);
        DorvexChild run(Arguments(postgres->Dsn(), bits, "select 1; select pg_sleep(3);"),
                        m_dir.Path() / "config", {}, -1,
                        bits == std::string("32") ? DORVEX_BRIDGED_EXECUTABLE : "");
        std::optional<StoppedProcess> stopped;
        ExpectEndWithinTheBound(run, [&] {
            // The first statement's end is logged before the sleep starts; only then is a
            // backend showing SELECT the sleep's.
            ASSERT_TRUE(Eventually([&] { return ReadBytes(Path("run.log")) == "1 rows outputted\r\n"; }));
            pid_t backend = -1;
            ASSERT_TRUE(
                Eventually([&] { return (backend = BackendRunning(postgres->ServerPid(), "SELECT")) > 0; }));
            stopped.emplace(backend);
        });
        EXPECT_EQ(ReadBytes(Path("out.lst")), "1\r\n");
        EXPECT_EQ(ReadBytes(Path("run.log")), "cancelled\r\n1 rows outputted\r\n");
    }
}

// SIGTERM while a procedure returns one result per row: the statement is cancelled, also when
// the signal comes between two of its results, and the log counts exactly the rows that reached
// the output file whole, whatever the driver does with the rest of the results.
TEST_F(SignalBound, ManyResultSetsEndWithTheRowsOfTheFile)
{
    DORVEX_REQUIRE_MARIADB(maria);
    {
        RawOdbc odbc;
        odbc.Connect(maria->Dsn());
        odbc.Execute("drop procedure if exists many_results");
        odbc.Execute("create procedure many_results() begin declare i int default 0; "
                     "while i < 3000000 do select i; set i = i + 1; end while; end");
    }
    // Where the signal lands between the driver's calls differs from run to run.
    for (int attempt = 0; attempt < 3; ++attempt) {
        SCOPED_TRACE(attempt);
        DorvexChild run(Arguments(maria->Dsn(), "64", "call many_results();"), m_dir.Path() / "config");
        ASSERT_GT(run.Pid(), 0);
        ASSERT_TRUE(Eventually([&] {
            std::error_code error;
            return std::filesystem::file_size(Path("out.lst"), error) > 20000 && !error;
        }));
        const auto signalled = Clock::now();
        ASSERT_EQ(::kill(run.Pid(), SIGTERM), 0);
        const DorvexRun end = run.Wait(60);
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - signalled);
        std::printf("signal to end: %lld ms\n", static_cast<long long>(took.count()));
        // Cancelled: the program did not have to end itself at the bound (3 s).
        EXPECT_LT(took, std::chrono::seconds(3));
        EXPECT_EQ(end.exitCode, 128 + SIGTERM) << end.errors;
        const auto rows = ReadBytes(Path("out.lst"));
        EXPECT_TRUE(rows.ends_with("\r\n"));
        EXPECT_EQ(ReadBytes(Path("run.log")),
                  "cancelled\r\n" + std::to_string(Occurrences(rows, "\r\n")) + " rows outputted\r\n");
    }
}

// A signal while the command file is still being read: the log may be a file that the rest
// of the script includes, so it is left as it is, and standard error says so.
TEST_F(SignalBound, CommandFileFromAPipeThatStaysOpen)
{
    const std::string kept = "select 1 as kept;\n";
    WriteBytes(Path("keep.sql"), kept);
    int fds[2];
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    const std::string script = "select 2;\n";
    ASSERT_EQ(::write(fds[1], script.data(), script.size()), static_cast<ssize_t>(script.size()));
    DorvexChild run({"-o", "SignalBound", "-i", "64", "-b", "-c",
                     "/proc/" + std::to_string(::getpid()) + "/fd/" + std::to_string(fds[0]), "-l",
                     Path("keep.sql"), "-f", Path("out.lst")},
                    m_dir.Path() / "config");
    ASSERT_GT(run.Pid(), 0);
    // The rest of the script (an include of keep.sql) would come later.
    ASSERT_TRUE(Eventually([&] { return ThreadWaitsIn(run.Pid(), "pipe_read"); }));
    const auto signalled = Clock::now();
    ASSERT_EQ(::kill(run.Pid(), SIGTERM), 0);
    const DorvexRun end = run.Wait(60);
    EXPECT_LT(Clock::now() - signalled, kSignalBound);
    EXPECT_EQ(end.exitCode, 128 + SIGTERM) << end.errors;
    EXPECT_EQ(Occurrences(end.errors, "exit code"), 1u) << end.errors;
    EXPECT_NE(end.errors.find("exit code 143, the run was stopped by a signal before its log was written"),
              std::string::npos)
        << end.errors;
    EXPECT_EQ(ReadBytes(Path("keep.sql")), kept);
    EXPECT_FALSE(std::filesystem::exists(Path("out.lst")));
    ::close(fds[0]);
    ::close(fds[1]);
}

TEST_F(SignalBound, BridgeServerThatNeverAnswersFailsTheConnect)
{
    // A copy of the program beside a server that only sleeps.
    const auto program = m_dir.Path() / "dorvex";
    std::filesystem::copy_file(DORVEX_EXECUTABLE, program);
    WriteBytes(m_dir.Path() / "ZnOdbcShmServer32.exe", "#!/bin/sh\nexec sleep 600\n");
    std::filesystem::permissions(m_dir.Path() / "ZnOdbcShmServer32.exe", std::filesystem::perms::owner_all);
    DorvexChild run(Arguments("SignalBound", "32", "select 1;"), m_dir.Path() / "config", {}, -1, program);
    ASSERT_GT(run.Pid(), 0);
    pid_t server = -1;
    ASSERT_TRUE(Eventually([&] { return (server = ServerOf(run.Pid())) > 0; }));
    const DorvexRun end = run.Wait(60);
    EXPECT_EQ(end.exitCode, 7) << end.errors;
    EXPECT_NE(end.errors.find("ODBC Connection Failed"), std::string::npos) << end.errors;
    EXPECT_NE(end.errors.find("the server did not answer within"), std::string::npos) << end.errors;
    EXPECT_TRUE(Eventually([&] { return ProcessEnded(server); })) << "the silent server lives on";
    EXPECT_THAT(ChannelNamesOf(run.Pid()), IsEmpty());
}

} // namespace
