// The bridge server under faults: a server killed during a request, a client killed outright,
// client threads that end, and many runs from successive threads.
#include "CommonNonMfcLib/StringUtil.h"
#include "OdbcClientLib/ZnOdbcShmBackEnd.h"
#include "tests/bridge_parity/BuiltServer.h"
#include "tests/support/DbServers.h"
#include "tests/support/OdbcConfig.h"
#include "tests/support/Process.h"
#include "tests/support/RawOdbc.h"
#include "tests/support/TempDir.h"
#include "tests/support/Waiting.h"

#include <gmock/gmock.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace Dorvex::Test;
using namespace Zentrova;
using ::testing::HasSubstr;

namespace {

// Kills one process; never a process group or every process, whatever the id.
void KillProcess(pid_t pid)
{
    ASSERT_GT(pid, 0);
    EXPECT_EQ(::kill(pid, SIGKILL), 0);
}

// Whether our child has been reaped: no child of that id is left to wait for. WNOWAIT leaves a
// zombie as it is.
bool Reaped(pid_t pid)
{
    EXPECT_GT(pid, 0);
    siginfo_t info{};
    return pid > 0 && ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == -1 &&
           errno == ECHILD;
}

std::size_t TaskCount(pid_t pid)
{
    std::size_t count = 0;
    std::error_code error;
    for (auto it = std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error);
         !error && it != std::filesystem::directory_iterator(); it.increment(error))
        ++count;
    return count;
}

// The process's mappings of thread channels, found by their names.
std::size_t ChannelMappingsOf(pid_t pid)
{
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    std::size_t channels = 0;
    for (std::string line; std::getline(maps, line);) {
        if (line.find("/dev/shm/ZnOdbcShmThreadEvent_") != std::string::npos)
            ++channels;
    }
    return channels;
}

SQLWCHAR* W(std::u16string& text)
{
    return reinterpret_cast<SQLWCHAR*>(text.data());
}

std::string FirstDiagnostic(IZnOdbcBackEnd& backEnd, ZnOdbcHandle handle, SQLSMALLINT type = SQL_HANDLE_STMT)
{
    SQLWCHAR state[6] = {}, message[512] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    backEnd.GetDiagRecW(type, handle, 1, state, &native, message, 512, &length);
    return WideToUtf8(std::u16string(AsChar16(state))) + " " + WideToUtf8(std::u16string(AsChar16(message)));
}

// One connection and statement through the bridge.
struct Session
{
    Session(IZnOdbcBackEnd& backEnd, std::u16string dsn, std::u16string user) : bridge(backEnd)
    {
        EXPECT_EQ(bridge.AllocEnv(&env), SQL_SUCCESS);
        EXPECT_EQ(bridge.AllocConnect(env, &dbc), SQL_SUCCESS);
        std::u16string password;
        const auto rc = bridge.ConnectW(dbc, W(dsn), W(user), W(password));
        EXPECT_TRUE(SqlSucceeded(rc)) << rc;
        EXPECT_EQ(bridge.AllocStmt(dbc, &stmt), SQL_SUCCESS);
    }
    ~Session()
    {
        bridge.FreeStmt(stmt, SQL_DROP);
        bridge.Disconnect(dbc);
        bridge.FreeConnect(dbc);
        bridge.FreeEnv(env);
    }
    SQLRETURN Exec(std::u16string sql) { return bridge.ExecDirectW(stmt, W(sql), SQL_NTS); }
    // Runs a query to its end through a bound wide-text column; the rows fetched.
    int Query(std::u16string sql)
    {
        if (!SqlSucceeded(Exec(std::move(sql))))
            return -1;
        SQLWCHAR text[64] = {};
        SQLLEN indicator = 0;
        bridge.BindCol(stmt, 1, SQL_C_WCHAR, text, sizeof text, &indicator);
        int rows = 0;
        while (SqlSucceeded(bridge.Fetch(stmt)))
            ++rows;
        bridge.FreeStmt(stmt, SQL_CLOSE);
        bridge.FreeStmt(stmt, SQL_UNBIND);
        return rows;
    }

    IZnOdbcBackEnd& bridge;
    ZnOdbcHandle env, dbc, stmt;
};

class BridgeFaults : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        OdbcConfig& config = OdbcConfig::Instance();
        config.AddSqliteDsn("FaultLite", config.DataDirectory() / "faults.db");
    }

    std::shared_ptr<StartedServers> started = std::make_shared<StartedServers>();
    ZnOdbcShmBackEnd bridge{Architecture::Bits32, std::make_unique<BuiltServerFactory>(started)};
};

TEST_F(BridgeFaults, AServerKilledDuringARequestFailsItAndTheServerIsStartedAgain)
{
    DORVEX_REQUIRE_POSTGRES(server);
    const auto dsn = Utf8ToWide(server->Dsn());
    RawOdbc watcher;
    watcher.Connect(server->Dsn(), "postgres");
    {
        Session session(bridge, dsn, u"postgres");
        const pid_t first = started->Latest();
        ASSERT_GT(first, 0);
        SQLRETURN sleeping = SQL_SUCCESS;
        std::thread runner([&] { sleeping = session.Exec(u"select pg_sleep(60) as fault_sleep"); });
        const bool running = Eventually([&] {
            return watcher.Query("select count(*) from pg_stat_activity where state = 'active' and "
                                 "query like '%fault_sleep%' and pid <> pg_backend_pid()")[0][0] == "1";
        });
        EXPECT_TRUE(running);
        KillProcess(first);
        runner.join();
        EXPECT_EQ(sleeping, SQL_ERROR);
        EXPECT_THAT(FirstDiagnostic(bridge, session.stmt), HasSubstr("Send canceled by handle "));
        // The database does not notice the ended client while it sleeps.
        watcher.Query("select pg_terminate_backend(pid) from pg_stat_activity where query like "
                      "'%fault_sleep%' and pid <> pg_backend_pid()");

        // This thread's channel went with its server thread; the request after that finds the
        // server gone and starts a new one, and fails as well. Neither waits.
        for (const std::size_t servers : {1u, 2u}) {
            ZnOdbcHandle env;
            EXPECT_EQ(bridge.AllocEnv(&env), SQL_SUCCESS_WITH_INFO);
            EXPECT_THAT(FirstDiagnostic(bridge, env, SQL_HANDLE_ENV), HasSubstr("Send canceled by handle "));
            EXPECT_EQ(started->Pids().size(), servers);
            bridge.FreeEnv(env);
        }
        EXPECT_TRUE(ProcessEnded(first));
    }
    // The new server serves the following requests.
    Session again(bridge, dsn, u"postgres");
    EXPECT_EQ(again.Query(u"select 'after the restart'"), 1);
    EXPECT_EQ(started->Pids().size(), 2u);
}

// Resident memory of the process, in KiB.
long ResidentKiB(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    }
    return -1;
}

TEST_F(BridgeFaults, TheMemoryOfALargeResultGoesBackWhenItsStatementIsClosed)
{
#ifdef __SANITIZE_ADDRESS__
    // Only the 64-bit server is built with the sanitizers.
    if (!IsElf32(BridgeServerUnderTest(DORVEX_BRIDGE_SERVER)))
        GTEST_SKIP() << "the server runs under AddressSanitizer, whose allocator keeps freed memory "
                        "(quarantine) instead of giving it back: its resident memory says nothing";
#endif
    DORVEX_REQUIRE_POSTGRES(server);
    Session session(bridge, Utf8ToWide(server->Dsn()), u"postgres");
    const pid_t pid = started->Latest();
    ASSERT_GT(pid, 0);
    const long before = ResidentKiB(pid);
    // Over 100 MiB in many small pieces, which the driver holds whole until the cursor is
    // closed, fetched in blocks through five bound columns.
    ASSERT_TRUE(SqlSucceeded(session.Exec(
        u"select g, repeat('x', 50) || g, g * 2, 'abc' || g, now() from generate_series(1, 400000) g")));
    SQLWCHAR text[5][64] = {};
    SQLLEN indicators[5] = {};
    for (SQLUSMALLINT column = 1; column <= 5; ++column)
        bridge.BindCol(session.stmt, column, SQL_C_WCHAR, text[column - 1], sizeof text[0],
                       &indicators[column - 1]);
    int rows = 0;
    while (SqlSucceeded(bridge.Fetch(session.stmt)))
        ++rows;
    EXPECT_EQ(rows, 400000);
    const long fetched = ResidentKiB(pid);
    EXPECT_GT(fetched - before, 64 * 1024) << "the result was not large";
    bridge.FreeStmt(session.stmt, SQL_CLOSE);
    EXPECT_LT(ResidentKiB(pid) - before, 32 * 1024) << "fetched at " << fetched << " KiB";
}

TEST_F(BridgeFaults, HandlesOfAnEndedServerAreNeverTakenForTheNewServers)
{
    auto old = std::make_unique<Session>(bridge, u"FaultLite", u"");
    const pid_t first = started->Latest();
    ASSERT_NO_FATAL_FAILURE(KillProcess(first));
    ASSERT_TRUE(Eventually([&] { return ProcessEnded(first); }));
    // The first request finds its server thread gone, the second starts a new server.
    for (int request = 0; request < 2; ++request) {
        ZnOdbcHandle env;
        EXPECT_EQ(bridge.AllocEnv(&env), SQL_SUCCESS_WITH_INFO);
        bridge.FreeEnv(env);
    }
    ASSERT_EQ(started->Pids().size(), 2u);

    // The new server's numbers lie above the old one's, and the old handles are never asked of
    // it: they went with their server, and say so.
    Session fresh(bridge, u"FaultLite", u"");
    EXPECT_GT(fresh.env.value, old->stmt.value);
    EXPECT_EQ(old->Exec(u"select 1"), SQL_INVALID_HANDLE);
    EXPECT_EQ(bridge.AllocStmt(old->dbc, &old->stmt), SQL_ERROR);
    EXPECT_THAT(FirstDiagnostic(bridge, old->dbc, SQL_HANDLE_DBC), HasSubstr("cannot be reached"));
    EXPECT_EQ(bridge.Disconnect(old->dbc), SQL_SUCCESS);
    old.reset();
    EXPECT_EQ(fresh.Query(u"select 'still connected'"), 1);
}

TEST_F(BridgeFaults, AServerThatDiedIsReapedByTheRequestThatFindsItGone)
{
    Session session(bridge, u"FaultLite", u"");
    const pid_t first = started->Latest();
    ASSERT_NO_FATAL_FAILURE(KillProcess(first));
    ASSERT_TRUE(Eventually([&] { return ProcessEnded(first); }));
    EXPECT_FALSE(Reaped(first));

    EXPECT_EQ(session.Exec(u"select 1"), SQL_ERROR);
    EXPECT_THAT(FirstDiagnostic(bridge, session.stmt), HasSubstr("cannot be reached"));
    EXPECT_TRUE(Eventually([&] { return Reaped(first); }, std::chrono::seconds(5))) << "a zombie stays";
    EXPECT_EQ(started->Pids().size(), 1u);

    // The next request still finds the server gone and starts a new one.
    ZnOdbcHandle env;
    EXPECT_EQ(bridge.AllocEnv(&env), SQL_SUCCESS_WITH_INFO);
    bridge.FreeEnv(env);
    ASSERT_EQ(started->Pids().size(), 2u);
    Session fresh(bridge, u"FaultLite", u"");
    EXPECT_EQ(fresh.Query(u"select 'after the restart'"), 1);
    EXPECT_EQ(started->Pids().size(), 2u);
}

TEST_F(BridgeFaults, AClientKilledOutrightLeavesNoServerAndNoChannelNames)
{
    TempDir dir("dorvex-fault-client");
    const auto log = dir.Path() / "client.log";
    const pid_t client = SpawnCommand({DORVEX_FAULT_CLIENT}, log);
    ASSERT_GT(client, 0);
    pid_t server = -1;
    const bool ready = Eventually([&] {
        std::ifstream in(log);
        return static_cast<bool>(in >> server);
    });
    ASSERT_TRUE(ready);
    EXPECT_FALSE(ProcessEnded(server));
    // The unserved channel's four names; the management channel's went once the server held it.
    EXPECT_EQ(ChannelNamesOf(client).size(), 4u);

    ASSERT_NO_FATAL_FAILURE(KillProcess(client));
    int status = 0;
    ASSERT_EQ(::waitpid(client, &status, 0), client);
    EXPECT_TRUE(Eventually([&] { return ProcessEnded(server); }));
    EXPECT_THAT(ChannelNamesOf(client), ::testing::IsEmpty());
}

TEST_F(BridgeFaults, AClientThreadThatEndsFreesItsServerThread)
{
    Session session(bridge, u"FaultLite", u"");
    const pid_t server = started->Latest();
    ASSERT_GT(server, 0);
    const auto threads = TaskCount(server);
    std::thread([&] { EXPECT_EQ(session.Query(u"select 1"), 1); }).join();
    EXPECT_TRUE(Eventually([&] { return TaskCount(server) == threads; })) << TaskCount(server);
}

TEST_F(BridgeFaults, TwoHundredRunsFromSuccessiveThreadsLeaveThreadsAndMappingsBounded)
{
    Session session(bridge, u"FaultLite", u"");
    const pid_t server = started->Latest();
    ASSERT_GT(server, 0);
    const auto threads = TaskCount(server);
    const auto mappings = ChannelMappingsOf(server);
    const auto ownMappings = ChannelMappingsOf(::getpid());
    int failures = 0;
    for (int run = 0; run < 200; ++run) {
        std::thread([&] {
            if (session.Query(u"select 'run' union all select 'again'") != 2)
                ++failures;
        }).join();
    }
    EXPECT_EQ(failures, 0);
    // Each run's server thread ends after its client thread; a few may still be on their way out.
    EXPECT_TRUE(Eventually([&] { return TaskCount(server) <= threads + 2; })) << TaskCount(server);
    // No channel stays mapped on either side.
    EXPECT_TRUE(Eventually([&] { return ChannelMappingsOf(server) <= mappings + 2; }))
        << ChannelMappingsOf(server);
    EXPECT_EQ(ChannelMappingsOf(::getpid()), ownMappings);
    EXPECT_EQ(started->Pids().size(), 1u);
}

} // namespace
