#pragma once

#include "tests/support/OdbcConfig.h"
#include "tests/support/TempDir.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace Dorvex::Test {

class ServerWatchdog;

// Where a server's temp dir goes: under TMPDIR, unless the path of its Unix socket would not
// fit a socket address (107 bytes); then under /tmp.
std::filesystem::path ServerDirectoryBase();

// A throw-away PostgreSQL server on a Unix socket in a temp dir (no TCP port), with a test
// database and a DSN for it in the private ODBC configuration. Stopped on destruction, and
// by its watchdog when this process ends without one.
class PostgresServer
{
public:
    // The reason the server cannot run here (its package is absent), or none.
    static std::optional<std::string> UnavailableReason();

    // Starts the server and registers the DSN; throws std::runtime_error when it fails.
    PostgresServer(OdbcConfig& config, const std::string& dsn, const std::string& database = "dorvextest");
    ~PostgresServer();

    const std::string& Dsn() const noexcept { return m_dsn; }
    // A DSN over the same database whose driver fetches through a cursor (UseDeclareFetch=1,
    // Fetch=1000), for large results: the DSN's name followed by "Cursor".
    const std::string& CursorDsn() const noexcept { return m_cursorDsn; }
    // Runs SQL through psql as the superuser on the test database; throws on failure.
    void Execute(const std::string& sql) const;
    // The server's process (from its pid file) and the temp dir it lives in.
    pid_t ServerPid() const;
    const std::filesystem::path& Directory() const noexcept { return m_dir.Path(); }

private:
    std::string Bin(const std::string& tool) const;
    std::vector<std::string> AsServerUser(std::vector<std::string> argv) const;

    TempDir m_dir{"dorvex-pg", ServerDirectoryBase()};
    std::string m_dsn;
    std::string m_cursorDsn;
    std::string m_database;
    std::unique_ptr<ServerWatchdog> m_server;
};

// A throw-away MariaDB server on a Unix socket in a temp dir (networking off), with a test
// database and a DSN for it. Stopped on destruction, and by its watchdog when this process
// ends without one.
class MariaDbServer
{
public:
    static std::optional<std::string> UnavailableReason();

    MariaDbServer(OdbcConfig& config, const std::string& dsn, const std::string& database = "dorvextest");
    ~MariaDbServer();

    const std::string& Dsn() const noexcept { return m_dsn; }
    void Execute(const std::string& sql) const;
    pid_t ServerPid() const;
    const std::filesystem::path& Directory() const noexcept { return m_dir.Path(); }

private:
    TempDir m_dir{"dorvex-maria", ServerDirectoryBase()};
    std::string m_dsn;
    std::string m_database;
    std::unique_ptr<ServerWatchdog> m_server;
};

// The process's servers, started on first use under the DSNs "DorvexPg" and "DorvexMaria" and
// stopped at exit. Null when the server package is absent or the server does not start; the
// reason is written to whyNot (each later call gives the same reason without trying again).
PostgresServer* SharedPostgresServer(std::string* whyNot);
MariaDbServer* SharedMariaDbServer(std::string* whyNot);

// The kinds of data source the tests that run on every driver take.
enum class SourceKind
{
    Sqlite,
    Postgres,
    MariaDb,
};

// A data source of the kind: for SQLite, sqliteName over a database of its own, made on first
// use; for a server, the shared server's. Empty (and the reason in whyNot) when the server
// cannot run here.
std::string SourceDsn(SourceKind kind, const std::string& sqliteName, std::string* whyNot);

// Whether the tests that need a server that cannot run here are to be skipped:
// DORVEX_SKIP_SERVERS=1 in the environment. Without it they fail.
bool SkipServerTestsAsked();

// In a test body or SetUp, where the needed server cannot run: fail the test with the reason,
// or skip it when skipping was asked for.
#define DORVEX_SERVER_MISSING(whyNot)                                                                        \
    if (::Dorvex::Test::SkipServerTestsAsked())                                                              \
        GTEST_SKIP() << (whyNot);                                                                            \
    else                                                                                                     \
        FAIL() << (whyNot) << " (DORVEX_SKIP_SERVERS=1 skips the tests that need it)"

// In a test body: the shared server, or fail (skip) the test with the reason.
#define DORVEX_REQUIRE_POSTGRES(var)                                                                         \
    std::string var##_whyNot;                                                                                \
    auto* var = ::Dorvex::Test::SharedPostgresServer(&var##_whyNot);                                         \
    if (!var) {                                                                                              \
        DORVEX_SERVER_MISSING(var##_whyNot);                                                                 \
    }                                                                                                        \
    static_assert(true)
#define DORVEX_REQUIRE_MARIADB(var)                                                                          \
    std::string var##_whyNot;                                                                                \
    auto* var = ::Dorvex::Test::SharedMariaDbServer(&var##_whyNot);                                          \
    if (!var) {                                                                                              \
        DORVEX_SERVER_MISSING(var##_whyNot);                                                                 \
    }                                                                                                        \
    static_assert(true)

} // namespace Dorvex::Test
