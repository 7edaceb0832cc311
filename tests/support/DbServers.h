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
    // A DSN over the same database whose driver fetches through a cursor (UseDeclareFetch=1),
    // for large results: the DSN's name followed by "Cursor".
    const std::string& CursorDsn() const noexcept { return m_cursorDsn; }
    // Runs SQL through psql as the superuser on the test database; throws on failure.
    void Execute(const std::string& sql) const;
    // The server's process (from its pid file) and the temp dir it lives in.
    pid_t ServerPid() const;
    const std::filesystem::path& Directory() const noexcept { return m_dir.Path(); }

private:
    std::string Bin(const std::string& tool) const;
    std::vector<std::string> AsServerUser(std::vector<std::string> argv) const;

    TempDir m_dir{"dorvex-pg"};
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
    TempDir m_dir{"dorvex-maria"};
    std::string m_dsn;
    std::string m_database;
    std::unique_ptr<ServerWatchdog> m_server;
};

// The process's servers, started on first use under the DSNs "DorvexPg" and "DorvexMaria" and
// stopped at exit. Null when the server package is absent; the reason is written to whyNot.
PostgresServer* SharedPostgresServer(std::string* whyNot);
MariaDbServer* SharedMariaDbServer(std::string* whyNot);

// In a test body: the shared server, or skip the test with the reason.
#define DORVEX_REQUIRE_POSTGRES(var)                                                                         \
    std::string var##_whyNot;                                                                                \
    auto* var = ::Dorvex::Test::SharedPostgresServer(&var##_whyNot);                                         \
    if (!var)                                                                                                \
    GTEST_SKIP() << var##_whyNot
#define DORVEX_REQUIRE_MARIADB(var)                                                                          \
    std::string var##_whyNot;                                                                                \
    auto* var = ::Dorvex::Test::SharedMariaDbServer(&var##_whyNot);                                          \
    if (!var)                                                                                                \
    GTEST_SKIP() << var##_whyNot

} // namespace Dorvex::Test
