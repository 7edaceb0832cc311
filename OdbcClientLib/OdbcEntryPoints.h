#pragma once

#include "OdbcClientLib/DynamicLibrary.h"
#include "OdbcClientLib/OdbcApi.h"

#include <string>

namespace Zentrova {

// The libraries the in-process back end loads; tests may name others.
struct OdbcLibraryNames
{
    std::string driverManager = "libodbc.so.2";
    std::string installer = "libodbcinst.so.2";
};

// The driver manager's and the installer's entry points, resolved by name at run time. Each
// name is taken from the driver manager when it exports it, else from the installer.
class OdbcEntryPoints
{
public:
    // Loads both libraries and resolves every entry. Throws std::runtime_error
    // "Error loading " + library + ": " + the loader's message when a library cannot be
    // opened or a name is exported by neither.
    explicit OdbcEntryPoints(const OdbcLibraryNames& names = {});
    // Closes the driver manager, then the installer.
    ~OdbcEntryPoints();

    OdbcEntryPoints(const OdbcEntryPoints&) = delete;
    OdbcEntryPoints& operator=(const OdbcEntryPoints&) = delete;

    decltype(&::SQLAllocConnect) SQLAllocConnect = nullptr;
    decltype(&::SQLAllocEnv) SQLAllocEnv = nullptr;
    decltype(&::SQLAllocStmt) SQLAllocStmt = nullptr;
    decltype(&::SQLBindCol) SQLBindCol = nullptr;
    decltype(&::SQLBindParameter) SQLBindParameter = nullptr;
    decltype(&::SQLCancel) SQLCancel = nullptr;
    decltype(&::SQLColAttributesW) SQLColAttributesW = nullptr;
    decltype(&::SQLColumnsA) SQLColumnsA = nullptr;
    decltype(&::SQLColumnsW) SQLColumnsW = nullptr;
    decltype(&::SQLConfigDataSourceW) SQLConfigDataSourceW = nullptr;
    decltype(&::SQLConnectA) SQLConnectA = nullptr;
    decltype(&::SQLConnectW) SQLConnectW = nullptr;
    decltype(&::SQLDataSourcesA) SQLDataSourcesA = nullptr;
    decltype(&::SQLDataSourcesW) SQLDataSourcesW = nullptr;
    decltype(&::SQLDescribeColA) SQLDescribeColA = nullptr;
    decltype(&::SQLDescribeColW) SQLDescribeColW = nullptr;
    decltype(&::SQLDescribeParam) SQLDescribeParam = nullptr;
    decltype(&::SQLDriversW) SQLDriversW = nullptr;
    decltype(&::SQLDisconnect) SQLDisconnect = nullptr;
    decltype(&::SQLDriverConnectW) SQLDriverConnectW = nullptr;
    decltype(&::SQLEndTran) SQLEndTran = nullptr;
    decltype(&::SQLErrorA) SQLErrorA = nullptr;
    decltype(&::SQLErrorW) SQLErrorW = nullptr;
    decltype(&::SQLExecDirectA) SQLExecDirectA = nullptr;
    decltype(&::SQLExecDirectW) SQLExecDirectW = nullptr;
    decltype(&::SQLFetch) SQLFetch = nullptr;
    decltype(&::SQLFreeConnect) SQLFreeConnect = nullptr;
    decltype(&::SQLFreeEnv) SQLFreeEnv = nullptr;
    decltype(&::SQLFreeHandle) SQLFreeHandle = nullptr;
    decltype(&::SQLFreeStmt) SQLFreeStmt = nullptr;
    decltype(&::SQLGetConnectAttrW) SQLGetConnectAttrW = nullptr;
    decltype(&::SQLGetData) SQLGetData = nullptr;
    decltype(&::SQLGetDiagFieldA) SQLGetDiagFieldA = nullptr;
    decltype(&::SQLGetDiagFieldW) SQLGetDiagFieldW = nullptr;
    decltype(&::SQLGetDiagRecA) SQLGetDiagRecA = nullptr;
    decltype(&::SQLGetDiagRecW) SQLGetDiagRecW = nullptr;
    decltype(&::SQLGetInfoA) SQLGetInfoA = nullptr;
    decltype(&::SQLGetInfoW) SQLGetInfoW = nullptr;
    decltype(&::SQLInstallerErrorW) SQLInstallerErrorW = nullptr;
    decltype(&::SQLMoreResults) SQLMoreResults = nullptr;
    decltype(&::SQLNumParams) SQLNumParams = nullptr;
    decltype(&::SQLNumResultCols) SQLNumResultCols = nullptr;
    decltype(&::SQLPrepareA) SQLPrepareA = nullptr;
    decltype(&::SQLPrepareW) SQLPrepareW = nullptr;
    decltype(&::SQLRowCount) SQLRowCount = nullptr;
    decltype(&::SQLSetConnectAttrA) SQLSetConnectAttrA = nullptr;
    decltype(&::SQLSetConnectAttrW) SQLSetConnectAttrW = nullptr;
    decltype(&::SQLSetConnectOptionW) SQLSetConnectOptionW = nullptr;
    decltype(&::SQLSetStmtAttrW) SQLSetStmtAttrW = nullptr;
    decltype(&::SQLTablesA) SQLTablesA = nullptr;
    decltype(&::SQLTablesW) SQLTablesW = nullptr;
    // libltdl's lookup of a name in a library it opened, which unixODBC loads its drivers with:
    // taken from the driver manager's own dependencies, null where it has none of that name.
    void* (*lt_dlsym)(void* library, const char* name) = nullptr;

private:
    template <typename Entry> void Resolve(Entry& entry, const char* name);
    template <typename Entry> void ResolveIfPresent(Entry& entry, const char* name);

    DynamicLibrary m_driverManager;
    DynamicLibrary m_installer;
};

} // namespace Zentrova
