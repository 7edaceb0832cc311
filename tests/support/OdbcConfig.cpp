/*
 * Builds a private unixODBC configuration for the test process: driver and DSN lists kept in
 * memory and rewritten in full to odbcinst.ini and odbc.ini after each change. Instance makes the
 * single configuration on first use, and its constructor points ODBCSYSINI, ODBCINSTINI, ODBCINI
 * and TMPDIR at files under its temp dir. Every write clears unixODBC's ini cache in any loaded
 * driver-manager library, so a DSN added later is seen at once. It also makes database paths of a
 * given length or short enough for a length limit.
 */
#include "tests/support/OdbcConfig.h"

#include <algorithm>
#include <cstdlib>
#include <dlfcn.h>
#include <sstream>
#include <stdexcept>

namespace Dorvex::Test {

std::filesystem::path OdbcDriverDirectory()
{
    // Fixed multiarch directories; DriverInstalledFor chooses the i386 one for a 32-bit server.
    return "/usr/lib/x86_64-linux-gnu/odbc";
}

std::filesystem::path OdbcDriverDirectory32()
{
    return "/usr/lib/i386-linux-gnu/odbc";
}

namespace {

// unixODBC caches what it read of the ini files; a DSN written later must be seen at once.
void ClearIniCache()
{
    for (const char* name : {"libodbcinst.so.2", "libodbc.so.2"}) {
        // RTLD_NOLOAD only finds a library that is already loaded and never loads one, so nothing
        // is done before the driver manager is in use. dlclose then drops the reference this
        // dlopen took.
        void* library = ::dlopen(name, RTLD_NOW | RTLD_NOLOAD);
        if (!library)
            continue;
        if (auto clear = reinterpret_cast<void (*)()>(::dlsym(library, "__clear_ini_cache")))
            clear();
        ::dlclose(library);
    }
}

} // namespace

OdbcConfig& OdbcConfig::Instance()
{
    // Made on the first call and destroyed at exit. Anything that reads the ODBC environment must
    // come after this call.
    static OdbcConfig config;
    return config;
}

OdbcConfig::OdbcConfig()
{
    const auto sys = m_dir / "sys";
    std::filesystem::create_directories(sys);
    std::filesystem::create_directories(DataDirectory());
    // Relative names, as Debian's own entries: each driver manager looks in the driver directory
    // of its own architecture, so the 32-bit bridge server loads the i386 drivers.
    m_drivers = {
        {kSqliteDriver, {{"Description", "SQLite3 ODBC Driver"}, {"Driver", "libsqlite3odbc.so"}}},
        {kPostgresDriver,
         {{"Description", "PostgreSQL ODBC driver (Unicode version)"}, {"Driver", "psqlodbcw.so"}}},
        {kMariaDbDriver, {{"Description", "MariaDB Connector/ODBC"}, {"Driver", "libmaodbc.so"}}},
    };
    // odbcinst.ini and an empty system odbc.ini go in sys. WriteOdbcIni then writes the file that
    // ODBCINI names.
    WriteOdbcInstIni();
    WriteBytes(sys / "odbc.ini", "");
    WriteOdbcIni();
    ::setenv("ODBCSYSINI", sys.c_str(), 1);
    ::setenv("ODBCINSTINI", "odbcinst.ini", 1);
    ::setenv("ODBCINI", OdbcIniPath().c_str(), 1);
    // Whatever this process and its children put into the temp dir goes with the
    // configuration: a child that ends with _exit (a death test's) cannot remove its own.
    // The servers' own users pass through on the way to their directories.
    const auto tmp = m_dir / "tmp";
    std::filesystem::create_directories(tmp);
    // The owner has full rights, while group and others may only pass through, without listing.
    // That lets a server's account reach its own directory below without reading its neighbours.
    for (const auto& directory : {m_dir.Path(), tmp})
        std::filesystem::permissions(directory, std::filesystem::perms::owner_all |
                                                    std::filesystem::perms::group_exec |
                                                    std::filesystem::perms::others_exec);
    ::setenv("TMPDIR", tmp.c_str(), 1);
}

void OdbcConfig::AddDsn(const std::string& name, const std::string& driver, const Attributes& attributes)
{
    // A DSN with the same name is removed first, so a re-added name appears once, at the end of
    // the list. The whole file is rewritten, and WriteOdbcIni clears the cache.
    std::erase_if(m_dsns, [&](const Dsn& dsn) { return dsn.name == name; });
    m_dsns.push_back({name, driver, attributes});
    WriteOdbcIni();
}

void OdbcConfig::RemoveDsn(const std::string& name)
{
    // A name that is absent changes nothing, but the file is still rewritten.
    std::erase_if(m_dsns, [&](const Dsn& dsn) { return dsn.name == name; });
    WriteOdbcIni();
}

void OdbcConfig::AddSqliteDsn(const std::string& name, const std::filesystem::path& database)
{
    AddDsn(name, kSqliteDriver, {{"Database", database.string()}, {"Timeout", "2000"}});
}

std::filesystem::path OdbcConfig::DatabasePathOfLength(std::size_t length) const
{
    const std::string file = "long.db";
    // fixed counts the data directory, two separators and "long.db". With a 40-character data
    // directory and length 100, fixed is 49, so the folder name has 51 'f's and the path is
    // exactly 100 characters.
    const std::size_t fixed = DataDirectory().string().size() + 1 + 1 + file.size();
    // The folder name must be 1 to 255 characters, otherwise the call throws.
    if (length <= fixed || length - fixed > 255)
        throw std::runtime_error("no database path of " + std::to_string(length) + " characters under " +
                                 DataDirectory().string());
    const auto folder = DataDirectory() / std::string(length - fixed, 'f');
    std::filesystem::create_directories(folder);
    return folder / file;
}

std::filesystem::path OdbcConfig::ProductDatabasePath(const std::string& file)
{
    constexpr std::size_t kRecognitionChars = 63;
    auto path = DataDirectory() / file;
    if (path.string().size() <= kRecognitionChars)
        return path;
    // The short directory is made under /tmp on first need and reused by later calls. It lives as
    // long as this configuration.
    if (!m_shortDir)
        m_shortDir = std::make_unique<TempDir>("dorvex-odbc", "/tmp");
    path = m_shortDir->Path() / file;
    if (path.string().size() > kRecognitionChars)
        throw std::runtime_error("the database name " + path.string() + " is longer than recognition reads");
    return path;
}

void OdbcConfig::AddDriver(const std::string& name, const Attributes& attributes)
{
    std::erase_if(m_drivers, [&](const Driver& driver) { return driver.name == name; });
    m_drivers.push_back({name, attributes});
    WriteOdbcInstIni();
    // Needed here because WriteOdbcInstIni, unlike WriteOdbcIni, does not clear the cache itself.
    ClearIniCache();
}

void OdbcConfig::WriteOdbcInstIni() const
{
    std::ostringstream inst;
    // Each driver becomes a section of key=value lines followed by a blank line, in the order of
    // m_drivers.
    for (const auto& driver : m_drivers) {
        inst << "[" << driver.name << "]\n";
        for (const auto& [key, value] : driver.attributes)
            inst << key << "=" << value << "\n";
        inst << "\n";
    }
    WriteBytes(m_dir / "sys" / "odbcinst.ini", inst.str());
}

void OdbcConfig::WriteOdbcIni() const
{
    std::ostringstream ini;
    // First the list of name=driver pairs, then one section per DSN that starts with Driver=.
    // AddSqliteDsn("A", p), for example, gives the section "[A]", then Driver=, Database=p and
    // Timeout=2000.
    ini << "[ODBC Data Sources]\n";
    for (const auto& dsn : m_dsns)
        ini << dsn.name << "=" << dsn.driver << "\n";
    for (const auto& dsn : m_dsns) {
        ini << "\n[" << dsn.name << "]\n"
            << "Driver=" << dsn.driver << "\n";
        for (const auto& [key, value] : dsn.attributes)
            ini << key << "=" << value << "\n";
    }
    WriteBytes(OdbcIniPath(), ini.str());
    ClearIniCache();
}

} // namespace Dorvex::Test
