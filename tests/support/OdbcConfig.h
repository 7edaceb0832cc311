#pragma once

#include "tests/support/TempDir.h"

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Dorvex::Test {

// Driver names registered in the private odbcinst.ini.
inline constexpr const char* kSqliteDriver = "SQLite3";
inline constexpr const char* kPostgresDriver = "PostgreSQL Unicode";
inline constexpr const char* kMariaDbDriver = "MariaDB";

// A private ODBC configuration: odbcinst.ini with the SQLite3, PostgreSQL Unicode and MariaDB
// drivers and an odbc.ini of our own, with ODBCSYSINI and ODBCINI pointing at them. /etc is
// never read or written. unixODBC keeps the first configuration directory it sees for the
// life of the process, so there is one configuration per test process: Instance(). TMPDIR
// then names a directory inside it, so that the temp files of the process and of its
// children go when it goes.
class OdbcConfig
{
public:
    // The process's configuration, created and put into the environment on first use.
    static OdbcConfig& Instance();

    OdbcConfig(const OdbcConfig&) = delete;
    OdbcConfig& operator=(const OdbcConfig&) = delete;

    using Attributes = std::vector<std::pair<std::string, std::string>>;

    // Adds or replaces a DSN, rewrites odbc.ini and drops the driver manager's cached copy.
    void AddDsn(const std::string& name, const std::string& driver, const Attributes& attributes);
    // Adds a SQLite DSN over the given database file (created on first connect).
    void AddSqliteDsn(const std::string& name, const std::filesystem::path& database);

    const std::filesystem::path& Directory() const noexcept { return m_dir.Path(); }
    std::filesystem::path OdbcIniPath() const { return m_dir / "odbc.ini"; }
    // A scratch directory for database files, inside the configuration's temp dir.
    std::filesystem::path DataDirectory() const { return m_dir / "data"; }

    // A database file in the data directory whose path is exactly the length in characters,
    // its folder's name filling it up; the folder is made. Throws when the data directory's
    // own path leaves no room.
    std::filesystem::path DatabasePathOfLength(std::size_t length) const;

    // A database file whose whole path the program's product recognition reads (it reads 63
    // characters of the database name), so that a product's name in the file name counts: in
    // the data directory, or, where TMPDIR makes that path too long, in a directory of the
    // configuration's own under /tmp.
    std::filesystem::path ProductDatabasePath(const std::string& file);

    // Adds or replaces a driver in odbcinst.ini ("Driver", "Driver64", ...).
    void AddDriver(const std::string& name, const Attributes& attributes);

    // Removes a DSN, if present.
    void RemoveDsn(const std::string& name);

private:
    OdbcConfig();

    struct Dsn
    {
        std::string name;
        std::string driver;
        Attributes attributes;
    };
    struct Driver
    {
        std::string name;
        Attributes attributes;
    };
    void WriteOdbcIni() const;
    void WriteOdbcInstIni() const;

    TempDir m_dir{"dorvex-odbc"};
    std::unique_ptr<TempDir> m_shortDir;
    std::vector<Dsn> m_dsns;
    std::vector<Driver> m_drivers;
};

// Where Debian puts the ODBC drivers, and the i386 ones that the 32-bit bridge server loads.
std::filesystem::path OdbcDriverDirectory();
std::filesystem::path OdbcDriverDirectory32();

} // namespace Dorvex::Test
