// An ODBC driver for tests that passes everything to the SQLite driver it links, but reads
// columns with SQLGetData as SQL Server's drivers do: SQL_GETDATA_EXTENSIONS reports
// SQL_GD_BLOCK only, and SQLGetData refuses a column at or below a bound one, or below the
// column it read last in the row. The driver manager finds every function this file does not
// define in the SQLite driver.
#include <sql.h>
#include <sqlext.h>

#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <mutex>
#include <set>

namespace {

// The SQLite driver's own function of that name.
template <typename F> F Real(const char* name)
{
    static void* const library = ::dlopen(DORVEX_SQLITE_DRIVER, RTLD_NOW);
    void* function = library ? ::dlsym(library, name) : nullptr;
    if (!function)
        std::abort();
    return reinterpret_cast<F>(function);
}

struct StatementState
{
    std::set<SQLUSMALLINT> bound;
    SQLUSMALLINT lastRead = 0; // the column SQLGetData read last in the row; 0 none
};

std::mutex g_mutex;
std::map<SQLHSTMT, StatementState> g_statements;

void NewRow(SQLHSTMT statement)
{
    std::lock_guard lock(g_mutex);
    g_statements[statement].lastRead = 0;
}

} // namespace

extern "C" {

SQLRETURN SQL_API SQLGetInfo(SQLHDBC connection, SQLUSMALLINT type, SQLPOINTER value, SQLSMALLINT length,
                             SQLSMALLINT* valueLength)
{
    if (type != SQL_GETDATA_EXTENSIONS)
        return Real<decltype(&SQLGetInfo)>("SQLGetInfo")(connection, type, value, length, valueLength);
    if (value)
        *static_cast<SQLUINTEGER*>(value) = SQL_GD_BLOCK;
    if (valueLength)
        *valueLength = sizeof(SQLUINTEGER);
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLBindCol(SQLHSTMT statement, SQLUSMALLINT column, SQLSMALLINT type, SQLPOINTER value,
                             SQLLEN length, SQLLEN* indicator)
{
    const SQLRETURN rc =
        Real<decltype(&SQLBindCol)>("SQLBindCol")(statement, column, type, value, length, indicator);
    if (SQL_SUCCEEDED(rc)) {
        std::lock_guard lock(g_mutex);
        auto& bound = g_statements[statement].bound;
        if (value)
            bound.insert(column);
        else
            bound.erase(column);
    }
    return rc;
}

SQLRETURN SQL_API SQLFreeStmt(SQLHSTMT statement, SQLUSMALLINT option)
{
    {
        std::lock_guard lock(g_mutex);
        if (option == SQL_DROP)
            g_statements.erase(statement);
        else if (option == SQL_UNBIND)
            g_statements[statement].bound.clear();
    }
    return Real<decltype(&SQLFreeStmt)>("SQLFreeStmt")(statement, option);
}

SQLRETURN SQL_API SQLFreeHandle(SQLSMALLINT type, SQLHANDLE handle)
{
    if (type == SQL_HANDLE_STMT) {
        std::lock_guard lock(g_mutex);
        g_statements.erase(handle);
    }
    return Real<decltype(&SQLFreeHandle)>("SQLFreeHandle")(type, handle);
}

SQLRETURN SQL_API SQLFetch(SQLHSTMT statement)
{
    NewRow(statement);
    return Real<decltype(&SQLFetch)>("SQLFetch")(statement);
}

SQLRETURN SQL_API SQLFetchScroll(SQLHSTMT statement, SQLSMALLINT orientation, SQLLEN offset)
{
    NewRow(statement);
    return Real<decltype(&SQLFetchScroll)>("SQLFetchScroll")(statement, orientation, offset);
}

SQLRETURN SQL_API SQLGetData(SQLHSTMT statement, SQLUSMALLINT column, SQLSMALLINT type, SQLPOINTER value,
                             SQLLEN length, SQLLEN* indicator)
{
    {
        std::lock_guard lock(g_mutex);
        auto& state = g_statements[statement];
        const bool afterBound = state.bound.empty() || *state.bound.rbegin() < column;
        // Without an error record of its own: the caller sees the failure alone.
        if (!afterBound || column < state.lastRead)
            return SQL_ERROR;
        state.lastRead = column;
    }
    return Real<decltype(&SQLGetData)>("SQLGetData")(statement, column, type, value, length, indicator);
}

} // extern "C"
