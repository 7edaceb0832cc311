#pragma once

#include "OdbcBridgeCommonLib/IShmServer.h"
#include "OdbcBridgeCommonLib/ShmChannelManager.h"
#include "OdbcClientLib/IZnOdbcBackEnd.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Zentrova {

// The back end of data sources of the other bitness: every ODBC operation travels as one
// request to the bridge server, which the first request starts. Its handles are the server's
// int32 handle numbers, sign-extended. Column and parameter bindings, and the block of rows a
// fetch brought, are kept here per statement.
//
// A bridge server that is missing, cannot start or has ended is an ODBC failure: the call
// returns SQL_ERROR and leaves a diagnostic that the diagnostic calls hand out; allocating an
// environment or connection then hands out a handle of this back end's own, whose every call
// fails the same way. A malformed response or a broken contract throws.
class ZnOdbcShmBackEnd final : public IZnOdbcBackEnd
{
public:
    // Builds the state; starts no process. An empty factory means the server beside the program.
    explicit ZnOdbcShmBackEnd(Architecture architecture, std::unique_ptr<IShmServerFactory> factory = nullptr,
                              std::uint32_t threadChannelSize = kThreadChannelSize);
    ~ZnOdbcShmBackEnd() override;
    ZnOdbcShmBackEnd(const ZnOdbcShmBackEnd&) = delete;
    ZnOdbcShmBackEnd& operator=(const ZnOdbcShmBackEnd&) = delete;

    // Ends at once every bridge server of the process and removes the names of every channel
    // it has, for an end that cannot wait for the back ends: any thread, whatever another
    // thread holds. The bridge servers are the only programs the library starts: every child
    // process is killed.
    static void EndServersInHaste() noexcept;

    // The text of the diagnostic left when the server's executable is not there.
    static std::u16string NotInstalledMessage(Architecture architecture);

    bool IsServerAvailable() const;

    Architecture GetArchitecture() override;
    // The channel size less 14 bytes and 10 bytes per column.
    std::optional<std::uint64_t> GetMaxRowSize(std::uint16_t columnCount) override;

    SQLRETURN FreeEnv(ZnOdbcHandle env) override;
    SQLRETURN FreeConnect(ZnOdbcHandle dbc) override;
    SQLRETURN AllocEnv(ZnOdbcHandle* env) override;
    SQLRETURN AllocConnect(ZnOdbcHandle env, ZnOdbcHandle* dbc) override;
    SQLRETURN ConnectW(ZnOdbcHandle dbc, const SQLWCHAR* dsn, const SQLWCHAR* user,
                       const SQLWCHAR* password) override;
    SQLRETURN Disconnect(ZnOdbcHandle dbc) override;
    SQLRETURN FreeStmt(ZnOdbcHandle stmt, SQLUSMALLINT option) override;
    SQLRETURN DataSourcesW(ZnOdbcHandle env, SQLUSMALLINT direction, SQLWCHAR* name, SQLSMALLINT nameCapacity,
                           SQLSMALLINT* nameLength, SQLWCHAR* description, SQLSMALLINT descriptionCapacity,
                           SQLSMALLINT* descriptionLength) override;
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
    BOOL ConfigDataSourceW(HWND parent, WORD request, LPCWSTR driver, LPCWSTR attributes) override;
    SQLRETURN InstallerErrorW(WORD errorNumber, DWORD* errorCode, LPWSTR message, WORD messageCapacity,
                              WORD* messageLength) override;
    SQLRETURN EndTran(SQLSMALLINT handleType, ZnOdbcHandle handle, SQLSMALLINT completionType) override;
    SQLRETURN GetConnectAttrW(ZnOdbcHandle dbc, SQLINTEGER attribute, SQLPOINTER buffer,
                              SQLINTEGER bufferLength, SQLINTEGER* length) override;
    SQLRETURN SetConnectAttrW(ZnOdbcHandle dbc, SQLINTEGER attribute, SQLPOINTER value,
                              SQLINTEGER length) override;
    SQLRETURN NumParams(ZnOdbcHandle stmt, SQLSMALLINT* count) override;
    // Reads the column of the row fetched last, which must be the last row of its block; the
    // server ends a block after a row whose fetch cut a value.
    SQLRETURN GetData(ZnOdbcHandle stmt, SQLUSMALLINT column, SQLSMALLINT cType, SQLPOINTER buffer,
                      SQLLEN bufferLength, SQLLEN* lengthOrIndicator) override;

    struct ShmState;

private:
    std::unique_ptr<ShmState> m_state;
};

} // namespace Zentrova
