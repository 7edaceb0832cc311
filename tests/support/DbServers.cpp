/*
 * Starts throw-away PostgreSQL and MariaDB servers for tests, each in its own temp dir and
 * reachable only by a Unix socket, and registers DSNs for them in the process's OdbcConfig. Each
 * constructor runs the setup tools through RunCommand, logs to files in the server's directory,
 * and on failure throws an error that carries the log's text. As root, the directories are given
 * to the server's account and the tools run as it. A ServerWatchdog owns each running server.
 * SharedServer keeps one server of each kind per process, or the reason it could not start, and
 * SourceDsn maps a SourceKind to a DSN.
 */
#include "tests/support/DbServers.h"

#include "tests/support/Process.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <stdexcept>
#include <string_view>
#include <thread>
#include <unistd.h>

namespace Dorvex::Test {
namespace {

// Fixed install paths; UnavailableReason reports a server as absent when its tools are not
// executable here.
const std::filesystem::path kPostgresBin = "/usr/lib/postgresql/15/bin";
const std::filesystem::path kMariaDbd = "/usr/sbin/mariadbd";
const std::filesystem::path kMariaDbInstall = "/usr/bin/mariadb-install-db";
const std::filesystem::path kMariaDbClient = "/usr/bin/mariadb";

bool IsRoot()
{
    return ::geteuid() == 0;
}

// Only as root, since another user cannot hand files away. The chown results are ignored, but an
// unknown account throws. The directory itself is changed after its contents.
void GiveTo(const std::filesystem::path& path, const char* user)
{
    if (!IsRoot())
        return;
    const passwd* entry = ::getpwnam(user);
    if (!entry)
        throw std::runtime_error(std::string("no user ") + user);
    for (const auto& item : std::filesystem::recursive_directory_iterator(path))
        (void)::chown(item.path().c_str(), entry->pw_uid, entry->pw_gid);
    (void)::chown(path.c_str(), entry->pw_uid, entry->pw_gid);
}

// A nonzero status throws, with the whole log appended, so a failing setup step shows its tool's
// output in the test report.
void Check(int status, const std::string& what, const std::filesystem::path& log)
{
    if (status != 0)
        throw std::runtime_error(what + " failed (" + std::to_string(status) + "), see " + log.string() +
                                 ":\n" + ReadBytes(log));
}

// The number on the first line of a server's pid file, or -1.
pid_t PidFromFile(const std::filesystem::path& file)
{
    // strtol reads the leading digits and stops at the newline, so "4321\n/dir..." gives 4321.
    // Text that does not start with a positive number gives 0 or less, hence -1.
    const std::string text = ReadBytes(file);
    const long pid = std::strtol(text.c_str(), nullptr, 10);
    return pid > 0 ? static_cast<pid_t>(pid) : -1;
}

// Polls every 100 ms until ready() is true or the limit passes. A single slow check can run past
// the limit, because the time is only compared between calls.
template <typename Ready> bool WaitFor(Ready ready, std::chrono::seconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (ready())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

} // namespace

std::filesystem::path ServerDirectoryBase()
{
    const char* base = std::getenv("TMPDIR");
    const std::filesystem::path tmp = base && *base ? base : "/tmp";
    // The temp dir's name and the longer socket name below it.
    constexpr std::size_t kRoom = 107 - std::string_view("/dorvex-maria-XXXXXX/.s.PGSQL.5432").size();
    // kRoom is 107 minus the 34 characters of the name pattern, so 73. A 60-character TMPDIR is
    // kept, while an 80-character one falls back to /tmp. OdbcConfig's constructor points TMPDIR
    // at its own tmp directory, so servers usually land there.
    return tmp.string().size() <= kRoom ? tmp : std::filesystem::path("/tmp");
}

std::optional<std::string> PostgresServer::UnavailableReason()
{
    if (!IsExecutable(kPostgresBin / "initdb") || !IsExecutable(kPostgresBin / "pg_ctl"))
        return "PostgreSQL 15 server is not installed (" + kPostgresBin.string() + ")";
    if (!IsExecutable(OdbcDriverDirectory() / "psqlodbcw.so") &&
        !std::filesystem::exists(OdbcDriverDirectory() / "psqlodbcw.so"))
        return std::string("odbc-postgresql is not installed");
    return std::nullopt;
}

std::string PostgresServer::Bin(const std::string& tool) const
{
    return (kPostgresBin / tool).string();
}

std::vector<std::string> PostgresServer::AsServerUser(std::vector<std::string> argv) const
{
    // runuser is put in front only as root. Otherwise the tool runs as the current user, which
    // works because initdb names the database superuser "postgres" whatever the OS user is.
    if (IsRoot())
        argv.insert(argv.begin(), {"runuser", "-u", "postgres", "--"});
    return argv;
}

PostgresServer::PostgresServer(OdbcConfig& config, const std::string& dsn, const std::string& database)
    : m_dsn(dsn), m_cursorDsn(dsn + "Cursor"), m_database(database)
{
    const auto dir = m_dir.Path();
    const auto log = dir / "setup.log";
    // The directory must belong to postgres before initdb, which runs as postgres, can create the
    // data directory inside it.
    GiveTo(dir, "postgres");
    const auto data = (dir / "data").string();
    // Trust authentication lets every later tool connect as postgres without a password over the
    // socket.
    Check(RunCommand(AsServerUser({Bin("initdb"), "-A", "trust", "-U", "postgres", "-E", "UTF8",
                                   "--locale=C.UTF-8", "-D", data}),
                     log),
          "initdb", log);
    // Repeated so that every file then in the directory belongs to postgres before the server
    // starts.
    GiveTo(dir, "postgres");
    // The postmaster in the foreground, as the watchdog's own child; setpriv changes user in
    // place. SIGQUIT is its immediate shutdown.
    std::vector<std::string> server{Bin("postgres"),     "-D", data,       "-k", dir.string(), "-c",
                                    "listen_addresses=", "-c", "fsync=off"};
    if (IsRoot())
        server.insert(server.begin(),
                      {"setpriv", "--reuid=postgres", "--regid=postgres", "--init-groups", "--"});
    m_server = std::make_unique<ServerWatchdog>(server, SIGQUIT, dir, dir / "server.log");
    // pg_isready exits 0 once the server accepts connections on the socket. Each try overwrites
    // ping.log, and the wait gives up after 60 seconds.
    const bool ready = WaitFor(
        [&] {
            return RunCommand(
                       {Bin("pg_isready"), "-q", "-h", dir.string(), "-U", "postgres", "-d", "postgres"},
                       dir / "ping.log") == 0;
        },
        std::chrono::seconds(60));
    if (!ready)
        throw std::runtime_error("postgres did not come up, see " + (dir / "server.log").string() + ":\n" +
                                 ReadBytes(dir / "server.log"));
    // createdb runs only after the server is ready, because it connects through the socket.
    Check(RunCommand(AsServerUser({Bin("createdb"), "-h", dir.string(), "-U", "postgres", database}), log),
          "createdb", log);
    // Servername holds the socket directory rather than a host name, so the driver connects over
    // the same Unix socket.
    const OdbcConfig::Attributes attributes{
        {"Servername", dir.string()}, {"Database", database}, {"Username", "postgres"}};
    config.AddDsn(dsn, kPostgresDriver, attributes);
    // Without a cursor the driver holds a whole result in memory; with one it cannot tell the
    // row count of a select. 1000 rows a fetch, as the README recommends: the driver's default
    // of 100 makes a large export much slower.
    auto cursor = attributes;
    cursor.emplace_back("UseDeclareFetch", "1");
    cursor.emplace_back("Fetch", "1000");
    // A second DSN over the same database; the plain DSN keeps its default fetching.
    config.AddDsn(m_cursorDsn, kPostgresDriver, cursor);
}

PostgresServer::~PostgresServer() = default;

pid_t PostgresServer::ServerPid() const
{
    // postmaster.pid sits in the data directory and gives the postmaster's pid on its first line.
    return PidFromFile(m_dir / "data" / "postmaster.pid");
}

void PostgresServer::Execute(const std::string& sql) const
{
    const auto log = m_dir / "psql.log";
    // -X ignores any psqlrc, and ON_ERROR_STOP=1 makes a failing statement exit nonzero, so Check
    // throws for an SQL error too.
    Check(RunCommand(AsServerUser({"psql", "-X", "-q", "-v", "ON_ERROR_STOP=1", "-h", m_dir.Path().string(),
                                   "-U", "postgres", "-d", m_database, "-c", sql}),
                     log),
          "psql", log);
}

std::optional<std::string> MariaDbServer::UnavailableReason()
{
    // All three binaries and the ODBC driver must be present; the first one missing gives the
    // reason.
    if (!IsExecutable(kMariaDbd) || !IsExecutable(kMariaDbInstall) || !IsExecutable(kMariaDbClient))
        return std::string("MariaDB server is not installed (mariadb-server)");
    if (!std::filesystem::exists(OdbcDriverDirectory() / "libmaodbc.so"))
        return std::string("odbc-mariadb is not installed");
    return std::nullopt;
}

MariaDbServer::MariaDbServer(OdbcConfig& config, const std::string& dsn, const std::string& database)
    : m_dsn(dsn), m_database(database)
{
    // Unlike PostgreSQL, nothing is wrapped in runuser; as root, both tools instead take
    // --user=mysql and change user themselves.
    const auto dir = m_dir.Path();
    const auto log = dir / "setup.log";
    const auto data = (dir / "data").string();
    const auto socket = (dir / "mysqld.sock").string();
    // A temp dir of its own: servers set up side by side in one /tmp collide on their
    // temporary table files.
    const auto tmp = (dir / "tmp").string();
    // data and tmp are created before GiveTo so that, as root, they belong to mysql too.
    std::filesystem::create_directories(dir / "data");
    std::filesystem::create_directories(tmp);
    GiveTo(dir, "mysql");
    // --no-defaults keeps system option files from changing the install or the server.
    std::vector<std::string> install{kMariaDbInstall.string(),
                                     "--no-defaults",
                                     "--datadir=" + data,
                                     "--tmpdir=" + tmp,
                                     "--auth-root-authentication-method=normal",
                                     "--skip-test-db"};
    // --skip-networking leaves only the socket. The pid file is what ServerPid reads, and
    // server.log is what a failed start reports.
    std::vector<std::string> server{kMariaDbd.string(),
                                    "--no-defaults",
                                    "--datadir=" + data,
                                    "--socket=" + socket,
                                    "--tmpdir=" + tmp,
                                    "--skip-networking",
                                    "--pid-file=" + (dir / "mysqld.pid").string(),
                                    "--log-error=" + (dir / "server.log").string(),
                                    "--innodb-buffer-pool-size=32M",
                                    "--skip-log-bin"};
    if (IsRoot()) {
        install.push_back("--user=mysql");
        server.push_back("--user=mysql");
    }
    Check(RunCommand(install, log), "mariadb-install-db", log);
    // MariaDB is stopped with SIGKILL. The watchdog's output goes to setup.log, while the server's
    // own errors go to server.log through --log-error.
    m_server = std::make_unique<ServerWatchdog>(server, SIGKILL, dir, log);
    const bool ready = WaitFor(
        [&] {
            // The server is ready once a root client can run a query over the socket; the wait
            // gives up after 60 seconds.
            return RunCommand({kMariaDbClient.string(), "--no-defaults", "-S", socket, "-u", "root", "-e",
                               "select 1"},
                              dir / "ping.log") == 0;
        },
        std::chrono::seconds(60));
    if (!ready)
        throw std::runtime_error("mariadbd did not come up, see " + (dir / "server.log").string() + ":\n" +
                                 ReadBytes(dir / "server.log"));
    // The name is quoted with backticks and the database is created in utf8mb4.
    Check(RunCommand({kMariaDbClient.string(), "--no-defaults", "-S", socket, "-u", "root", "-e",
                      "CREATE DATABASE `" + database + "` CHARACTER SET utf8mb4"},
                     log),
          "create database", log);
    config.AddDsn(dsn, kMariaDbDriver,
                  {{"Socket", socket}, {"Database", database}, {"User", "root"}, {"Option", "3"}});
}

MariaDbServer::~MariaDbServer() = default;

pid_t MariaDbServer::ServerPid() const
{
    return PidFromFile(m_dir / "mysqld.pid");
}

void MariaDbServer::Execute(const std::string& sql) const
{
    const auto log = m_dir / "client.log";
    // The database name is the client's positional argument, so the SQL runs against the test
    // database, and a failing statement throws.
    Check(RunCommand({kMariaDbClient.string(), "--no-defaults", "-S", (m_dir / "mysqld.sock").string(), "-u",
                      "root", m_database, "-e", sql},
                     log),
          "mariadb client", log);
}

namespace {

// The server made on first use, or the reason there is none, kept for the later calls.
template <typename Server> Server* SharedServer(const std::string& dsn, std::string* whyNot)
{
    // These statics belong to each Server type, so there is one PostgreSQL and one MariaDB server
    // per process. The unique_ptr is destroyed at exit, which stops the server.
    static std::unique_ptr<Server> server;
    static std::string failure;
    // A server is tried only while there is neither a server nor a recorded failure, so a failed
    // start is not retried.
    if (!server && failure.empty()) {
        if (auto reason = Server::UnavailableReason())
            failure = *reason;
        else
            try {
                // OdbcConfig::Instance() is evaluated before the server is built, so TMPDIR
                // already points at the configuration's tmp directory when ServerDirectoryBase
                // runs. The database name defaults to "dorvextest".
                server = std::make_unique<Server>(OdbcConfig::Instance(), dsn);
            } catch (const std::exception& error) {
                failure = error.what();
            }
    }
    // whyNot is written only when there is no server, and is left untouched on success.
    if (!server)
        *whyNot = failure;
    return server.get();
}

} // namespace

PostgresServer* SharedPostgresServer(std::string* whyNot)
{
    return SharedServer<PostgresServer>("DorvexPg", whyNot);
}

MariaDbServer* SharedMariaDbServer(std::string* whyNot)
{
    return SharedServer<MariaDbServer>("DorvexMaria", whyNot);
}

std::string SourceDsn(SourceKind kind, const std::string& sqliteName, std::string* whyNot)
{
    switch (kind) {
    case SourceKind::Sqlite: {
        // Kept to the end of the process, as the servers are: the database goes with the
        // configuration's directory.
        static std::vector<std::string> made;
        // Each SQLite name is registered once per process. A second SourceDsn(Sqlite, "X") returns
        // "X" without calling AddSqliteDsn again.
        if (std::find(made.begin(), made.end(), sqliteName) == made.end()) {
            OdbcConfig& config = OdbcConfig::Instance();
            config.AddSqliteDsn(sqliteName, config.DataDirectory() / (sqliteName + ".db"));
            made.push_back(sqliteName);
        }
        return sqliteName;
    }
    case SourceKind::Postgres:
        if (auto* server = SharedPostgresServer(whyNot))
            return server->Dsn();
        break;
    case SourceKind::MariaDb:
        if (auto* server = SharedMariaDbServer(whyNot))
            return server->Dsn();
        break;
    }
    // Reached only when a shared server is missing; the empty DSN comes with the reason
    // SharedServer wrote to whyNot.
    return {};
}

bool SkipServerTestsAsked()
{
    const char* value = std::getenv("DORVEX_SKIP_SERVERS");
    // Only the exact value "1" counts, so "true" or "yes" do not skip.
    return value && std::strcmp(value, "1") == 0;
}

} // namespace Dorvex::Test
