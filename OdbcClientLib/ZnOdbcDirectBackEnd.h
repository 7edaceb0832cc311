/*
 * Declares the in-process back end that implements IZnOdbcBackEnd over loaded driver-manager
 * functions, whose only state is the owned function table, a DriverTextCalls helper bound to it
 * and a DriverTextTable of per-handle text forms.
 */
#pragma once

#include "OdbcClientLib/DriverTextCalls.h"
#include "OdbcClientLib/IZnOdbcBackEnd.h"
#include "OdbcClientLib/OdbcEntryPoints.h"

#include <memory>

namespace Zentrova {

// The back end of the program's own bitness (64-bit): each operation calls the driver
// manager's function of the same name, loaded into the process at run time. A handle is the
// driver manager's handle value itself. Text goes to a driver in the form it takes
// (DriverTextCalls): a connect always narrow, in UTF-8.
class ZnOdbcDirectBackEnd final : public IZnOdbcBackEnd
{
public:
    // Loads the driver manager and the installer; throws std::runtime_error as
    // OdbcEntryPoints does.
    explicit ZnOdbcDirectBackEnd(const OdbcLibraryNames& names = {});
    // Defaulted in the source file; members are destroyed in reverse declaration order, so
    // m_textForms and m_text go before the OdbcEntryPoints they rely on.
    ~ZnOdbcDirectBackEnd() override;

    // Always reports Architecture::Bits64.
    Architecture GetArchitecture() override;
    // Never sets a limit: returns std::nullopt for every column count.
    std::optional<std::uint64_t> GetMaxRowSize(std::uint16_t columnCount) override;

    SQLRETURN FreeEnv(ZnOdbcHandle env) override;
    // Also drops the connection's text-form entry, even when the driver manager's free fails.
    SQLRETURN FreeConnect(ZnOdbcHandle dbc) override;
    // Writes *env on every path, with the null handle unless the driver manager stored one.
    SQLRETURN AllocEnv(ZnOdbcHandle* env) override;
    SQLRETURN AllocConnect(ZnOdbcHandle env, ZnOdbcHandle* dbc) override;
    // A null dsn, user or password is sent as empty text; on success the driver's text form is
    // recorded for the connection.
    SQLRETURN ConnectW(ZnOdbcHandle dbc, const SQLWCHAR* dsn, const SQLWCHAR* user,
                       const SQLWCHAR* password) override;
    // Forgets the connection's text form only when the disconnect succeeds.
    SQLRETURN Disconnect(ZnOdbcHandle dbc) override;
    // With SQL_DROP and any result except SQL_ERROR, the statement's text-form entry is removed;
    // other options keep it.
    SQLRETURN FreeStmt(ZnOdbcHandle stmt, SQLUSMALLINT option) override;
    SQLRETURN DataSourcesW(ZnOdbcHandle env, SQLUSMALLINT direction, SQLWCHAR* name, SQLSMALLINT nameCapacity,
                           SQLSMALLINT* nameLength, SQLWCHAR* description, SQLSMALLINT descriptionCapacity,
                           SQLSMALLINT* descriptionLength) override;
    // On success, ties the new statement to its connection in the text-form table.
    SQLRETURN AllocStmt(ZnOdbcHandle dbc, ZnOdbcHandle* stmt) override;
    SQLRETURN Fetch(ZnOdbcHandle stmt) override;
    SQLRETURN RowCount(ZnOdbcHandle stmt, SQLLEN* rowCount) override;
    SQLRETURN MoreResults(ZnOdbcHandle stmt) override;
    SQLRETURN Cancel(ZnOdbcHandle stmt) override;
    SQLRETURN NumResultCols(ZnOdbcHandle stmt, SQLSMALLINT* count) override;
    SQLRETURN SetConnectOptionW(ZnOdbcHandle dbc, SQLUSMALLINT option, SQLULEN value) override;
    SQLRETURN ErrorW(ZnOdbcHandle env, ZnOdbcHandle dbc, ZnOdbcHandle stmt, SQLWCHAR* sqlState,
                     SQLINTEGER* nativeError, SQLWCHAR* message, SQLSMALLINT messageCapacity,
                     SQLSMALLINT* messageLength) override;
    SQLRETURN ErrorA(ZnOdbcHandle env, ZnOdbcHandle dbc, ZnOdbcHandle stmt, SQLCHAR* sqlState,
                     SQLINTEGER* nativeError, SQLCHAR* message, SQLSMALLINT messageCapacity,
                     SQLSMALLINT* messageLength) override;
    SQLRETURN ExecDirectA(ZnOdbcHandle stmt, SQLCHAR* text, SQLINTEGER length) override;
    // Routed through DriverTextCalls with the statement's text form; ExecDirectA is a plain
    // pass-through.
    SQLRETURN ExecDirectW(ZnOdbcHandle stmt, SQLWCHAR* text, SQLINTEGER length) override;
    SQLRETURN BindCol(ZnOdbcHandle stmt, SQLUSMALLINT column, SQLSMALLINT cType, SQLPOINTER buffer,
                      SQLLEN bufferLength, SQLLEN* lengthOrIndicator) override;
    SQLRETURN BindParameter(ZnOdbcHandle stmt, SQLUSMALLINT parameter, SQLSMALLINT ioType, SQLSMALLINT cType,
                            SQLSMALLINT sqlType, SQLULEN columnSize, SQLSMALLINT decimalDigits,
                            SQLPOINTER value, SQLLEN bufferLength, SQLLEN* lengthOrIndicator) override;
    // Text info types are read through ReadInfoText; all other types are one direct call.
    SQLRETURN GetInfoA(ZnOdbcHandle dbc, SQLUSMALLINT infoType, SQLPOINTER buffer, SQLSMALLINT bufferLength,
                       SQLSMALLINT* length) override;
    SQLRETURN GetInfoW(ZnOdbcHandle dbc, SQLUSMALLINT infoType, SQLPOINTER buffer, SQLSMALLINT bufferLength,
                       SQLSMALLINT* length) override;
    // Routed through DriverTextCalls with the statement's form; ColumnsA passes its narrow text
    // straight to the driver manager.
    SQLRETURN ColumnsW(ZnOdbcHandle stmt, SQLWCHAR* catalog, SQLSMALLINT catalogLength, SQLWCHAR* schema,
                       SQLSMALLINT schemaLength, SQLWCHAR* table, SQLSMALLINT tableLength, SQLWCHAR* column,
                       SQLSMALLINT columnLength) override;
    SQLRETURN ColumnsA(ZnOdbcHandle stmt, SQLCHAR* catalog, SQLSMALLINT catalogLength, SQLCHAR* schema,
                       SQLSMALLINT schemaLength, SQLCHAR* table, SQLSMALLINT tableLength, SQLCHAR* column,
                       SQLSMALLINT columnLength) override;
    SQLRETURN DescribeParam(ZnOdbcHandle stmt, SQLUSMALLINT parameter, SQLSMALLINT* sqlType, SQLULEN* size,
                            SQLSMALLINT* decimalDigits, SQLSMALLINT* nullable) override;
    // Like ExecDirectW, the statement text is passed together with the statement's recorded form.
    SQLRETURN PrepareW(ZnOdbcHandle stmt, SQLWCHAR* text, SQLINTEGER length) override;
    SQLRETURN ColAttributesW(ZnOdbcHandle stmt, SQLUSMALLINT column, SQLUSMALLINT descriptorType,
                             SQLPOINTER buffer, SQLSMALLINT bufferLength, SQLSMALLINT* length,
                             SQLLEN* numericValue) override;
    SQLRETURN DescribeColA(ZnOdbcHandle stmt, SQLUSMALLINT column, SQLCHAR* name, SQLSMALLINT nameCapacity,
                           SQLSMALLINT* nameLength, SQLSMALLINT* sqlType, SQLULEN* columnSize,
                           SQLSMALLINT* decimalDigits, SQLSMALLINT* nullable) override;
    SQLRETURN DescribeColW(ZnOdbcHandle stmt, SQLUSMALLINT column, SQLWCHAR* name, SQLSMALLINT nameCapacity,
                           SQLSMALLINT* nameLength, SQLSMALLINT* sqlType, SQLULEN* columnSize,
                           SQLSMALLINT* decimalDigits, SQLSMALLINT* nullable) override;
    // Routed through DriverTextCalls with the statement's form.
    SQLRETURN TablesW(ZnOdbcHandle stmt, SQLWCHAR* catalog, SQLSMALLINT catalogLength, SQLWCHAR* schema,
                      SQLSMALLINT schemaLength, SQLWCHAR* table, SQLSMALLINT tableLength, SQLWCHAR* tableType,
                      SQLSMALLINT tableTypeLength) override;
    SQLRETURN GetDiagRecW(SQLSMALLINT handleType, ZnOdbcHandle handle, SQLSMALLINT record, SQLWCHAR* sqlState,
                          SQLINTEGER* nativeError, SQLWCHAR* message, SQLSMALLINT messageCapacity,
                          SQLSMALLINT* messageLength) override;
    SQLRETURN GetDiagRecA(SQLSMALLINT handleType, ZnOdbcHandle handle, SQLSMALLINT record, SQLCHAR* sqlState,
                          SQLINTEGER* nativeError, SQLCHAR* message, SQLSMALLINT messageCapacity,
                          SQLSMALLINT* messageLength) override;
    SQLRETURN GetDiagFieldW(SQLSMALLINT handleType, ZnOdbcHandle handle, SQLSMALLINT record,
                            SQLSMALLINT field, SQLPOINTER buffer, SQLSMALLINT bufferLength,
                            SQLSMALLINT* length) override;
    SQLRETURN GetDiagFieldA(SQLSMALLINT handleType, ZnOdbcHandle handle, SQLSMALLINT record,
                            SQLSMALLINT field, SQLPOINTER buffer, SQLSMALLINT bufferLength,
                            SQLSMALLINT* length) override;
    SQLRETURN SetStmtAttrW(ZnOdbcHandle stmt, SQLINTEGER attribute, SQLPOINTER value,
                           SQLINTEGER length) override;
    SQLRETURN DriversW(ZnOdbcHandle env, SQLUSMALLINT direction, SQLWCHAR* description,
                       SQLSMALLINT descriptionCapacity, SQLSMALLINT* descriptionLength, SQLWCHAR* attributes,
                       SQLSMALLINT attributesCapacity, SQLSMALLINT* attributesLength) override;
    // Returns the installer's BOOL directly, not an SQLRETURN.
    BOOL ConfigDataSourceW(HWND parent, WORD request, LPCWSTR driver, LPCWSTR attributes) override;
    // Needs no handle; the result comes straight from the installer function.
    SQLRETURN InstallerErrorW(WORD errorNumber, DWORD* errorCode, LPWSTR message, WORD messageCapacity,
                              WORD* messageLength) override;
    SQLRETURN EndTran(SQLSMALLINT handleType, ZnOdbcHandle handle, SQLSMALLINT completionType) override;
    SQLRETURN GetConnectAttrW(ZnOdbcHandle dbc, SQLINTEGER attribute, SQLPOINTER buffer,
                              SQLINTEGER bufferLength, SQLINTEGER* length) override;
    // Passes the connection's recorded text form along with the attribute; GetConnectAttrW is a
    // plain pass-through.
    SQLRETURN SetConnectAttrW(ZnOdbcHandle dbc, SQLINTEGER attribute, SQLPOINTER value,
                              SQLINTEGER length) override;
    SQLRETURN NumParams(ZnOdbcHandle stmt, SQLSMALLINT* count) override;
    SQLRETURN GetData(ZnOdbcHandle stmt, SQLUSMALLINT column, SQLSMALLINT cType, SQLPOINTER buffer,
                      SQLLEN bufferLength, SQLLEN* lengthOrIndicator) override;

private:
    // Owned table of the loaded functions; it must stay declared before m_text, which is built
    // from *m_entryPoints.
    std::unique_ptr<OdbcEntryPoints> m_entryPoints;
    // Holds a reference into *m_entryPoints and performs every call whose text depends on a
    // driver's form.
    DriverTextCalls m_text;
    // Keyed by native connection and statement handles; kept current by ConnectW, Disconnect,
    // FreeConnect, AllocStmt and FreeStmt, and read by the wide text calls and SetConnectAttrW.
    DriverTextTable m_textForms;
};

} // namespace Zentrova
