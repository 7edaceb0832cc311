/*
 * Declares a back end that keeps its own handle table instead of reaching any driver. Environment
 * and connection handles are numbered from a counter and stored in a map with their kind and a
 * queue of diagnostics, all guarded by one mutex. The public overrides reduce to a few private
 * helpers that each take that mutex, so no helper may call another while holding it. Callers need
 * no order beyond allocating an environment before a connection on it.
 */
#pragma once

#include "OdbcClientLib/IZnOdbcBackEnd.h"

#include <deque>
#include <map>
#include <mutex>
#include <string>

namespace Zentrova {

// Stands in for the back end of 32-bit data sources until the bridge server exists. It fails
// softly: its data-source and driver lists are empty, a connect returns SQL_ERROR with a
// diagnostic saying that the bridge server is not installed, and every other call on a
// connection returns SQL_ERROR with the same diagnostic. Nothing here throws or ends the
// process.
class ZnOdbcNoBridgeBackEnd final : public IZnOdbcBackEnd
{
public:
    // The SQLSTATE and text of the diagnostic every refused call leaves.
    static constexpr const char16_t* kSqlState = u"08001";
    static constexpr const char16_t* kMessage =
        u"32-bit data sources need the bridge server, which is not installed";

    // Always Bits32, so FindBackEnd matches this back end for 32-bit requests when it is in the
    // dispatcher's list.
    Architecture GetArchitecture() override;
    std::optional<std::uint64_t> GetMaxRowSize(std::uint16_t columnCount) override;

    // FreeEnv and FreeConnect remove the handle only when its kind matches.
    SQLRETURN FreeEnv(ZnOdbcHandle env) override;
    SQLRETURN FreeConnect(ZnOdbcHandle dbc) override;
    // Always succeeds with a fresh environment handle.
    SQLRETURN AllocEnv(ZnOdbcHandle* env) override;
    // The environment is only checked, not recorded with the new connection.
    SQLRETURN AllocConnect(ZnOdbcHandle env, ZnOdbcHandle* dbc) override;
    // Never connects: dsn, user and password are ignored, and the connection receives the bridge
    // diagnostic.
    SQLRETURN ConnectW(ZnOdbcHandle dbc, const SQLWCHAR* dsn, const SQLWCHAR* user,
                       const SQLWCHAR* password) override;
    SQLRETURN Disconnect(ZnOdbcHandle dbc) override;
    // Every statement-handle method returns SQL_INVALID_HANDLE except NumParams, which returns
    // SQL_ERROR.
    SQLRETURN FreeStmt(ZnOdbcHandle stmt, SQLUSMALLINT option) override;
    // Reports SQL_NO_DATA on every call and writes no output.
    SQLRETURN DataSourcesW(ZnOdbcHandle env, SQLUSMALLINT direction, SQLWCHAR* name, SQLSMALLINT nameCapacity,
                           SQLSMALLINT* nameLength, SQLWCHAR* description, SQLSMALLINT descriptionCapacity,
                           SQLSMALLINT* descriptionLength) override;
    // Refused on the connection; the statement output is left unwritten.
    SQLRETURN AllocStmt(ZnOdbcHandle dbc, ZnOdbcHandle* stmt) override;
    SQLRETURN Fetch(ZnOdbcHandle stmt) override;
    SQLRETURN RowCount(ZnOdbcHandle stmt, SQLLEN* rowCount) override;
    SQLRETURN MoreResults(ZnOdbcHandle stmt) override;
    SQLRETURN Cancel(ZnOdbcHandle stmt) override;
    SQLRETURN NumResultCols(ZnOdbcHandle stmt, SQLSMALLINT* count) override;
    SQLRETURN SetConnectOptionW(ZnOdbcHandle dbc, SQLUSMALLINT option, SQLULEN value) override;
    // ODBC 2 retrieval: removes the record it returns. ErrorA does the same in UTF-8.
    SQLRETURN ErrorW(ZnOdbcHandle env, ZnOdbcHandle dbc, ZnOdbcHandle stmt, SQLWCHAR* sqlState,
                     SQLINTEGER* nativeError, SQLWCHAR* message, SQLSMALLINT messageCapacity,
                     SQLSMALLINT* messageLength) override;
    SQLRETURN ErrorA(ZnOdbcHandle env, ZnOdbcHandle dbc, ZnOdbcHandle stmt, SQLCHAR* sqlState,
                     SQLINTEGER* nativeError, SQLCHAR* message, SQLSMALLINT messageCapacity,
                     SQLSMALLINT* messageLength) override;
    SQLRETURN ExecDirectA(ZnOdbcHandle stmt, SQLCHAR* text, SQLINTEGER length) override;
    SQLRETURN ExecDirectW(ZnOdbcHandle stmt, SQLWCHAR* text, SQLINTEGER length) override;
    SQLRETURN BindCol(ZnOdbcHandle stmt, SQLUSMALLINT column, SQLSMALLINT cType, SQLPOINTER buffer,
                      SQLLEN bufferLength, SQLLEN* lengthOrIndicator) override;
    SQLRETURN BindParameter(ZnOdbcHandle stmt, SQLUSMALLINT parameter, SQLSMALLINT ioType, SQLSMALLINT cType,
                            SQLSMALLINT sqlType, SQLULEN columnSize, SQLSMALLINT decimalDigits,
                            SQLPOINTER value, SQLLEN bufferLength, SQLLEN* lengthOrIndicator) override;
    SQLRETURN GetInfoA(ZnOdbcHandle dbc, SQLUSMALLINT infoType, SQLPOINTER buffer, SQLSMALLINT bufferLength,
                       SQLSMALLINT* length) override;
    SQLRETURN GetInfoW(ZnOdbcHandle dbc, SQLUSMALLINT infoType, SQLPOINTER buffer, SQLSMALLINT bufferLength,
                       SQLSMALLINT* length) override;
    SQLRETURN ColumnsW(ZnOdbcHandle stmt, SQLWCHAR* catalog, SQLSMALLINT catalogLength, SQLWCHAR* schema,
                       SQLSMALLINT schemaLength, SQLWCHAR* table, SQLSMALLINT tableLength, SQLWCHAR* column,
                       SQLSMALLINT columnLength) override;
    SQLRETURN ColumnsA(ZnOdbcHandle stmt, SQLCHAR* catalog, SQLSMALLINT catalogLength, SQLCHAR* schema,
                       SQLSMALLINT schemaLength, SQLCHAR* table, SQLSMALLINT tableLength, SQLCHAR* column,
                       SQLSMALLINT columnLength) override;
    SQLRETURN DescribeParam(ZnOdbcHandle stmt, SQLUSMALLINT parameter, SQLSMALLINT* sqlType, SQLULEN* size,
                            SQLSMALLINT* decimalDigits, SQLSMALLINT* nullable) override;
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
    SQLRETURN TablesW(ZnOdbcHandle stmt, SQLWCHAR* catalog, SQLSMALLINT catalogLength, SQLWCHAR* schema,
                      SQLSMALLINT schemaLength, SQLWCHAR* table, SQLSMALLINT tableLength, SQLWCHAR* tableType,
                      SQLSMALLINT tableTypeLength) override;
    // ODBC 3 retrieval by 1-based record number, leaving the record in place.
    SQLRETURN GetDiagRecW(SQLSMALLINT handleType, ZnOdbcHandle handle, SQLSMALLINT record, SQLWCHAR* sqlState,
                          SQLINTEGER* nativeError, SQLWCHAR* message, SQLSMALLINT messageCapacity,
                          SQLSMALLINT* messageLength) override;
    SQLRETURN GetDiagRecA(SQLSMALLINT handleType, ZnOdbcHandle handle, SQLSMALLINT record, SQLCHAR* sqlState,
                          SQLINTEGER* nativeError, SQLCHAR* message, SQLSMALLINT messageCapacity,
                          SQLSMALLINT* messageLength) override;
    // Only SQL_DIAG_NUMBER is answered, for the environment or connection handle types.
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
    // Always 0.
    BOOL ConfigDataSourceW(HWND parent, WORD request, LPCWSTR driver, LPCWSTR attributes) override;
    SQLRETURN InstallerErrorW(WORD errorNumber, DWORD* errorCode, LPWSTR message, WORD messageCapacity,
                              WORD* messageLength) override;
    // Refused for environment and connection handle types; any other type is an invalid handle.
    SQLRETURN EndTran(SQLSMALLINT handleType, ZnOdbcHandle handle, SQLSMALLINT completionType) override;
    SQLRETURN GetConnectAttrW(ZnOdbcHandle dbc, SQLINTEGER attribute, SQLPOINTER buffer,
                              SQLINTEGER bufferLength, SQLINTEGER* length) override;
    SQLRETURN SetConnectAttrW(ZnOdbcHandle dbc, SQLINTEGER attribute, SQLPOINTER value,
                              SQLINTEGER length) override;
    // Returns SQL_ERROR for any handle and writes no count.
    SQLRETURN NumParams(ZnOdbcHandle stmt, SQLSMALLINT* count) override;

private:
    // Statements are never issued, so only these two kinds exist. Each handle keeps the kind it
    // was issued with, and the kind-checked helpers compare against it.
    enum class Kind
    {
        Environment,
        Connection,
    };
    // One record in UTF-16, converted to the caller's width on output.
    struct Diagnostic
    {
        std::u16string state;
        std::u16string message;
    };
    // A deque lets ODBC 2 retrieval pop the front while ODBC 3 retrieval indexes by record number.
    struct HandleState
    {
        Kind kind;
        std::deque<Diagnostic> diagnostics;
    };

    // Takes the mutex, so it must not be called while the mutex is held.
    ZnOdbcHandle Issue(Kind kind);
    // Returns SQL_INVALID_HANDLE for an unknown handle or one of the other kind.
    SQLRETURN Release(ZnOdbcHandle handle, Kind kind);
    // Leaves the bridge diagnostic on a handle of that kind and returns SQL_ERROR; -2 for
    // a handle this back end did not issue.
    SQLRETURN Refuse(ZnOdbcHandle handle, Kind kind);
    // The first diagnostic of a handle, removed (ODBC 2 retrieval) or kept.
    SQLRETURN TakeDiagnostic(ZnOdbcHandle handle, bool remove, Diagnostic* diagnostic);
    // Accepts only the environment and connection handle types, each matched against the handle's
    // kind.
    SQLRETURN PeekDiagnostic(SQLSMALLINT handleType, ZnOdbcHandle handle, SQLSMALLINT record,
                             Diagnostic* diagnostic);
    // Writes the record count for SQL_DIAG_NUMBER; other fields give SQL_ERROR.
    SQLRETURN DiagnosticCount(SQLSMALLINT handleType, ZnOdbcHandle handle, SQLSMALLINT field,
                              SQLPOINTER buffer);

    // Guards m_nextHandle and m_handles. std::mutex is not recursive, so helpers must be called
    // with it released.
    std::mutex m_mutex;
    // Starts at 1 so 0 never names a handle; ErrorW reads 0 as no handle.
    std::uint64_t m_nextHandle = 1;
    // Keyed by handle value; an entry lives from Issue until a Release with a matching kind.
    std::map<std::uint64_t, HandleState> m_handles;
};

} // namespace Zentrova
