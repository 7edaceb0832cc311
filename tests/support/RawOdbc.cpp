/*
 * Calls the unixODBC driver manager directly through dlopen and dlsym instead of linking it. The
 * constructor resolves each entry point and allocates an ODBC 3 environment and one connection
 * handle. Connect comes before Query or Execute, which allocate and free a statement on each call.
 * The free functions build on Query to count PostgreSQL client backends, and format bytes as
 * SQLite hex.
 */
#include "tests/support/RawOdbc.h"

#include <chrono>
#include <thread>

#include <dlfcn.h>
#include <stdexcept>

namespace Dorvex::Test {

// Throws with the symbol's name when the library lacks it, so a missing entry point fails in the
// constructor rather than at its first call.
template <typename F> F RawOdbc::Resolve(const char* name)
{
    void* symbol = ::dlsym(m_library, name);
    if (!symbol)
        throw std::runtime_error(std::string("missing ") + name);
    return reinterpret_cast<F>(symbol);
}

RawOdbc::RawOdbc()
{
#ifdef DORVEX_KEEP_LIBRARIES_LOADED
    // Under the leak checker, as the application does: the installer library holds the drivers'
    // ini cache, which would be reported as leaked once the last driver unloads it.
    ::dlopen("libodbcinst.so.2", RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
#endif
    m_library = ::dlopen("libodbc.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!m_library)
        throw std::runtime_error(std::string("Error loading libodbc.so.2: ") + ::dlerror());
    m_allocHandle = Resolve<decltype(m_allocHandle)>("SQLAllocHandle");
    m_freeHandle = Resolve<decltype(m_freeHandle)>("SQLFreeHandle");
    m_setEnvAttr = Resolve<decltype(m_setEnvAttr)>("SQLSetEnvAttr");
    m_driverConnect = Resolve<decltype(m_driverConnect)>("SQLDriverConnect");
    m_disconnect = Resolve<decltype(m_disconnect)>("SQLDisconnect");
    m_execDirect = Resolve<decltype(m_execDirect)>("SQLExecDirect");
    m_numResultCols = Resolve<decltype(m_numResultCols)>("SQLNumResultCols");
    m_fetch = Resolve<decltype(m_fetch)>("SQLFetch");
    m_getData = Resolve<decltype(m_getData)>("SQLGetData");
    m_getDiagRec = Resolve<decltype(m_getDiagRec)>("SQLGetDiagRec");
    if (!SQL_SUCCEEDED(m_allocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &m_env)))
        throw std::runtime_error("SQLAllocHandle(ENV) failed");
    // The ODBC version is set on the environment before the connection handle is allocated from
    // it, the order the driver manager expects.
    m_setEnvAttr(m_env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    if (!SQL_SUCCEEDED(m_allocHandle(SQL_HANDLE_DBC, m_env, &m_dbc)))
        throw std::runtime_error("SQLAllocHandle(DBC) failed");
}

RawOdbc::~RawOdbc()
{
    // Only a successful Connect sets m_connected, so after a failed connect or no connect
    // SQLDisconnect is skipped. The connection handle is freed before the environment it came
    // from.
    if (m_connected)
        m_disconnect(m_dbc);
    if (m_dbc)
        m_freeHandle(SQL_HANDLE_DBC, m_dbc);
    if (m_env)
        m_freeHandle(SQL_HANDLE_ENV, m_env);
    // The driver manager stays loaded: drivers register exit handlers.
}

std::string RawOdbc::Diagnostics(SQLSMALLINT type, SQLHANDLE handle)
{
    std::string text;
    // Records are numbered from 1, and the loop stops at the first one SQLGetDiagRec does not
    // return. Each record becomes the five-character SQLSTATE, a space and the message, one per
    // line.
    for (SQLSMALLINT record = 1;; ++record) {
        SQLCHAR state[6] = {};
        SQLCHAR message[1024] = {};
        SQLINTEGER native = 0;
        SQLSMALLINT length = 0;
        if (!SQL_SUCCEEDED(
                m_getDiagRec(type, handle, record, state, &native, message, sizeof message, &length)))
            break;
        text += std::string(reinterpret_cast<char*>(state)) + " " + reinterpret_cast<char*>(message) + "\n";
    }
    return text;
}

void RawOdbc::Connect(const std::string& dsn, const std::string& user, const std::string& password)
{
    // For example, dsn "pg" with user "u" and no password gives "DSN=pg;UID=u;", because an empty
    // user or password is left out.
    std::string text = "DSN=" + dsn + ";";
    if (!user.empty())
        text += "UID=" + user + ";";
    if (!password.empty())
        text += "PWD=" + password + ";";
    SQLSMALLINT outLength = 0;
    const SQLRETURN rc = m_driverConnect(m_dbc, nullptr, reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS,
                                         nullptr, 0, &outLength, SQL_DRIVER_NOPROMPT);
    if (!SQL_SUCCEEDED(rc))
        throw std::runtime_error("connect to " + dsn + " failed: " + Diagnostics(SQL_HANDLE_DBC, m_dbc));
    m_connected = true;
}

void RawOdbc::Execute(const std::string& sql)
{
    Query(sql);
}

std::vector<std::vector<std::string>> RawOdbc::Query(const std::string& sql)
{
    SQLHSTMT stmt = nullptr;
    if (!SQL_SUCCEEDED(m_allocHandle(SQL_HANDLE_STMT, m_dbc, &stmt)))
        throw std::runtime_error("SQLAllocHandle(STMT) failed: " + Diagnostics(SQL_HANDLE_DBC, m_dbc));
    std::vector<std::vector<std::string>> rows;
    std::string error;
    SQLRETURN rc = m_execDirect(stmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.c_str())), SQL_NTS);
    // SQL_NO_DATA from SQLExecDirect, as from an update or delete that touches no rows, counts as
    // success.
    if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA) {
        error = Diagnostics(SQL_HANDLE_STMT, stmt);
    } else {
        SQLSMALLINT columns = 0;
        m_numResultCols(stmt, &columns);
        // A statement with no result columns, such as an insert, is never fetched and yields no
        // rows.
        while (columns > 0 && SQL_SUCCEEDED(m_fetch(stmt))) {
            std::vector<std::string> row;
            for (SQLUSMALLINT c = 1; c <= static_cast<SQLUSMALLINT>(columns); ++c) {
                char buffer[4096] = {};
                SQLLEN indicator = 0;
                // Each value is read as text into a 4096-byte buffer, so a longer value comes back
                // cut to its first 4095 bytes.
                m_getData(stmt, c, SQL_C_CHAR, buffer, sizeof buffer, &indicator);
                row.push_back(indicator == SQL_NULL_DATA ? "<NULL>" : std::string(buffer));
            }
            rows.push_back(std::move(row));
        }
    }
    // The statement is freed before any throw, so a failed statement leaves no handle behind.
    m_freeHandle(SQL_HANDLE_STMT, stmt);
    if (!error.empty())
        throw std::runtime_error("statement failed: " + sql + ": " + error);
    return rows;
}

int ClientBackendCount(RawOdbc& odbc)
{
    // The count arrives as text in the first cell of the first row, and at() throws if the query
    // returns no row.
    return std::stoi(odbc.Query("select count(*) from pg_stat_activity where backend_type = 'client backend'")
                         .at(0)
                         .at(0));
}

int SettledClientBackendCount(RawOdbc& odbc)
{
    auto count = [&] {
        return ClientBackendCount(odbc);
    };
    int before = count();
    // Samples every 200 ms and stops once two readings in a row agree. The 25 rounds cap the
    // sleeping at about five seconds.
    for (int i = 0; i < 25; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        const int now = count();
        if (now == before)
            break;
        before = now;
    }
    return before;
}

std::string SqliteHex(const std::string& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string hex;
    for (const unsigned char byte : bytes)
        hex += {digits[byte >> 4], digits[byte & 15]};
    return hex;
}

} // namespace Dorvex::Test
