#pragma once

#include "OdbcClientLib/OdbcApi.h"

#include <string>
#include <vector>

namespace Dorvex::Test {

// Plain driver-manager calls through dlopen, for tests that prepare data or check the
// fixtures without going through the client library.
class RawOdbc
{
public:
    RawOdbc();
    ~RawOdbc();
    RawOdbc(const RawOdbc&) = delete;
    RawOdbc& operator=(const RawOdbc&) = delete;

    // Connects to the DSN; throws std::runtime_error with the diagnostics when it fails.
    void Connect(const std::string& dsn, const std::string& user = "", const std::string& password = "");
    // Runs a statement; throws on failure.
    void Execute(const std::string& sql);
    // Runs a query and returns every row, each value as text ("<NULL>" for null).
    std::vector<std::vector<std::string>> Query(const std::string& sql);

private:
    template <typename F> F Resolve(const char* name);
    std::string Diagnostics(SQLSMALLINT type, SQLHANDLE handle);

    void* m_library = nullptr;
    SQLHENV m_env = nullptr;
    SQLHDBC m_dbc = nullptr;
    bool m_connected = false;

    SQLRETURN (*m_allocHandle)(SQLSMALLINT, SQLHANDLE, SQLHANDLE*) = nullptr;
    SQLRETURN (*m_freeHandle)(SQLSMALLINT, SQLHANDLE) = nullptr;
    SQLRETURN (*m_setEnvAttr)(SQLHENV, SQLINTEGER, SQLPOINTER, SQLINTEGER) = nullptr;
    SQLRETURN(*m_driverConnect)
    (SQLHDBC, SQLHWND, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT, SQLSMALLINT*, SQLUSMALLINT) = nullptr;
    SQLRETURN (*m_disconnect)(SQLHDBC) = nullptr;
    SQLRETURN (*m_execDirect)(SQLHSTMT, SQLCHAR*, SQLINTEGER) = nullptr;
    SQLRETURN (*m_numResultCols)(SQLHSTMT, SQLSMALLINT*) = nullptr;
    SQLRETURN (*m_fetch)(SQLHSTMT) = nullptr;
    SQLRETURN (*m_getData)(SQLHSTMT, SQLUSMALLINT, SQLSMALLINT, SQLPOINTER, SQLLEN, SQLLEN*) = nullptr;
    SQLRETURN(*m_getDiagRec)
    (SQLSMALLINT, SQLHANDLE, SQLSMALLINT, SQLCHAR*, SQLINTEGER*, SQLCHAR*, SQLSMALLINT,
     SQLSMALLINT*) = nullptr;
};

// The number of PostgreSQL client backends now.
int ClientBackendCount(RawOdbc& odbc);
// The number of PostgreSQL client backends once it has stopped changing (for at most about five
// seconds): backends of earlier tests may still be ending, so a leak shows as more, never fewer.
int SettledClientBackendCount(RawOdbc& odbc);

// The upper-case hexadecimal digits of the bytes, as SQLite's hex() gives them.
std::string SqliteHex(const std::string& bytes);

} // namespace Dorvex::Test
