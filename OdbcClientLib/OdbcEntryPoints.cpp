/*
 * Opens the driver manager and installer libraries and fills one function pointer for each ODBC
 * entry point the library calls, looking each name up in the driver manager first and in the
 * installer second. A required name found in neither library makes the constructor throw
 * std::runtime_error, so an existing object has every required pointer set. lt_dlsym alone is
 * optional and stays null when absent. The destructor closes both libraries explicitly.
 */
#include "OdbcClientLib/OdbcEntryPoints.h"

#include <stdexcept>

namespace Zentrova {

OdbcEntryPoints::OdbcEntryPoints(const OdbcLibraryNames& names)
    : m_driverManager(names.driverManager), m_installer(names.installer)
{
    // A throw here leaves the constructor unfinished, so the library members already built are
    // destroyed and close their handles.
    Resolve(SQLAllocConnect, "SQLAllocConnect");
    Resolve(SQLAllocEnv, "SQLAllocEnv");
    Resolve(SQLAllocStmt, "SQLAllocStmt");
    Resolve(SQLBindCol, "SQLBindCol");
    Resolve(SQLBindParameter, "SQLBindParameter");
    Resolve(SQLCancel, "SQLCancel");
    Resolve(SQLColAttributesW, "SQLColAttributesW");
    Resolve(SQLColumnsA, "SQLColumnsA");
    Resolve(SQLColumnsW, "SQLColumnsW");
    Resolve(SQLConfigDataSourceW, "SQLConfigDataSourceW");
    Resolve(SQLConnectA, "SQLConnectA");
    Resolve(SQLConnectW, "SQLConnectW");
    Resolve(SQLDataSourcesA, "SQLDataSourcesA");
    Resolve(SQLDataSourcesW, "SQLDataSourcesW");
    Resolve(SQLDescribeColA, "SQLDescribeColA");
    Resolve(SQLDescribeColW, "SQLDescribeColW");
    Resolve(SQLDescribeParam, "SQLDescribeParam");
    Resolve(SQLDriversW, "SQLDriversW");
    Resolve(SQLDisconnect, "SQLDisconnect");
    Resolve(SQLDriverConnectW, "SQLDriverConnectW");
    Resolve(SQLEndTran, "SQLEndTran");
    Resolve(SQLErrorA, "SQLErrorA");
    Resolve(SQLErrorW, "SQLErrorW");
    Resolve(SQLExecDirectA, "SQLExecDirectA");
    Resolve(SQLExecDirectW, "SQLExecDirectW");
    Resolve(SQLFetch, "SQLFetch");
    Resolve(SQLFreeConnect, "SQLFreeConnect");
    Resolve(SQLFreeEnv, "SQLFreeEnv");
    Resolve(SQLFreeHandle, "SQLFreeHandle");
    Resolve(SQLFreeStmt, "SQLFreeStmt");
    Resolve(SQLGetConnectAttrW, "SQLGetConnectAttrW");
    Resolve(SQLGetData, "SQLGetData");
    Resolve(SQLGetDiagFieldA, "SQLGetDiagFieldA");
    Resolve(SQLGetDiagFieldW, "SQLGetDiagFieldW");
    Resolve(SQLGetDiagRecA, "SQLGetDiagRecA");
    Resolve(SQLGetDiagRecW, "SQLGetDiagRecW");
    Resolve(SQLGetInfoA, "SQLGetInfoA");
    Resolve(SQLGetInfoW, "SQLGetInfoW");
    Resolve(SQLInstallerErrorW, "SQLInstallerErrorW");
    Resolve(SQLMoreResults, "SQLMoreResults");
    Resolve(SQLNumParams, "SQLNumParams");
    Resolve(SQLNumResultCols, "SQLNumResultCols");
    Resolve(SQLPrepareA, "SQLPrepareA");
    Resolve(SQLPrepareW, "SQLPrepareW");
    Resolve(SQLRowCount, "SQLRowCount");
    Resolve(SQLSetConnectAttrA, "SQLSetConnectAttrA");
    Resolve(SQLSetConnectAttrW, "SQLSetConnectAttrW");
    Resolve(SQLSetConnectOptionW, "SQLSetConnectOptionW");
    Resolve(SQLSetStmtAttrW, "SQLSetStmtAttrW");
    Resolve(SQLTablesA, "SQLTablesA");
    Resolve(SQLTablesW, "SQLTablesW");
    ResolveIfPresent(lt_dlsym, "lt_dlsym");
}

OdbcEntryPoints::~OdbcEntryPoints()
{
    // Closes the driver manager before the installer whatever order the members are declared in;
    // their destructors then find null handles.
    m_driverManager.Close();
    m_installer.Close();
}

template <typename Entry> void OdbcEntryPoints::Resolve(Entry& entry, const char* name)
{
    std::string error;
    // Only the driver manager's message is kept, so the thrown text names that library even when
    // the installer lacked the name too.
    void* address = m_driverManager.Symbol(name, &error);
    if (!address)
        address = m_installer.Symbol(name);
    if (!address)
        throw std::runtime_error("Error loading " + m_driverManager.Name() + ": " + error);
    // The address is taken to be of the entry's function type, which nothing here can check
    // against the exported function.
    entry = reinterpret_cast<Entry>(address);
}

template <typename Entry> void OdbcEntryPoints::ResolveIfPresent(Entry& entry, const char* name)
{
    // Searched in the driver manager only; a missing name writes null rather than throwing.
    entry = reinterpret_cast<Entry>(m_driverManager.Symbol(name));
}

} // namespace Zentrova
