/*
 * Declares the virtual operations through which the dispatcher drives a driver manager, mostly one
 * per ODBC function and working on ZnOdbcHandle values. Handles flow as in ODBC: AllocEnv fills an
 * environment, AllocConnect takes it and fills a connection, ConnectW opens that connection and
 * AllocStmt hangs statements off it. FreeStmt, Disconnect, FreeConnect and FreeEnv then release
 * them in the reverse order. Text functions come in A and W pairs where both forms are offered,
 * and GetData alone has a default body.
 */
#pragma once

#include "CommonNonMfcLib/Architecture.h"
#include "OdbcClientLib/OdbcApi.h"
#include "OdbcClientLib/ZnOdbcHandle.h"

#include <cstdint>
#include <optional>

// Compiling this header with a 4-byte SQLLEN or handle, as in a 32-bit build, stops here, so every
// implementation shares one 8-byte layout for these values.
static_assert(sizeof(SQLLEN) == 8 && sizeof(SQLHANDLE) == 8, "the client library uses the 64-bit ODBC model");

namespace Zentrova {

// What the dispatcher reaches a driver manager through. Each ODBC operation behaves as the
// ODBC function of the same name on the back end's own handles. ODBC failures are return
// codes; an implementation throws only when its own machinery fails. The order of the
// virtual functions is part of the interface.
class IZnOdbcBackEnd
{
public:
    // Virtual so that a back end deleted through this interface runs its own destructor.
    virtual ~IZnOdbcBackEnd() {}

    // Reordering functions or inserting one before existing ones shifts the vtable slots, so a
    // caller built against the old order would reach the wrong function; the order holds only when
    // new operations are added after GetData.
    virtual Architecture GetArchitecture() = 0;
    // Largest number of bytes one fetched row of that many columns may take, or none.
    virtual std::optional<std::uint64_t> GetMaxRowSize(std::uint16_t columnCount) = 0;

    // Called last for an environment, after all of its connections are freed, as ODBC requires.
    virtual SQLRETURN FreeEnv(ZnOdbcHandle env) = 0;
    virtual SQLRETURN FreeConnect(ZnOdbcHandle dbc) = 0;
    virtual SQLRETURN AllocEnv(ZnOdbcHandle* env) = 0;
    virtual SQLRETURN AllocConnect(ZnOdbcHandle env, ZnOdbcHandle* dbc) = 0;
    // No lengths are passed, so each pointer must reach a NUL-ended text.
    virtual SQLRETURN ConnectW(ZnOdbcHandle dbc, const SQLWCHAR* dsn, const SQLWCHAR* user,
                               const SQLWCHAR* password) = 0;
    virtual SQLRETURN Disconnect(ZnOdbcHandle dbc) = 0;
    // option is an ODBC FreeStmt option: SQL_DROP frees the handle, so it must not be used
    // afterwards, while SQL_CLOSE only closes the cursor.
    virtual SQLRETURN FreeStmt(ZnOdbcHandle stmt, SQLUSMALLINT option) = 0;
    // direction is SQL_FETCH_FIRST or SQL_FETCH_NEXT; capacities and lengths count UTF-16 units,
    // and SQL_NO_DATA ends the listing.
    virtual SQLRETURN DataSourcesW(ZnOdbcHandle env, SQLUSMALLINT direction, SQLWCHAR* name,
                                   SQLSMALLINT nameCapacity, SQLSMALLINT* nameLength, SQLWCHAR* description,
                                   SQLSMALLINT descriptionCapacity, SQLSMALLINT* descriptionLength) = 0;
    virtual SQLRETURN AllocStmt(ZnOdbcHandle dbc, ZnOdbcHandle* stmt) = 0;
    virtual SQLRETURN Fetch(ZnOdbcHandle stmt) = 0;
    virtual SQLRETURN RowCount(ZnOdbcHandle stmt, SQLLEN* rowCount) = 0;
    virtual SQLRETURN MoreResults(ZnOdbcHandle stmt) = 0;
    virtual SQLRETURN Cancel(ZnOdbcHandle stmt) = 0;
    virtual SQLRETURN NumResultCols(ZnOdbcHandle stmt, SQLSMALLINT* count) = 0;
    // An ODBC 2 call: value holds either an integer or a pointer to text, which is why it is
    // pointer-sized.
    virtual SQLRETURN SetConnectOptionW(ZnOdbcHandle dbc, SQLUSMALLINT option, SQLULEN value) = 0;
    // Takes all three handles as ODBC 2's SQLError does, and the most specific handle that is not
    // null names the source; sqlState must hold six units, five plus the NUL.
    virtual SQLRETURN ErrorW(ZnOdbcHandle env, ZnOdbcHandle dbc, ZnOdbcHandle stmt, SQLWCHAR* sqlState,
                             SQLINTEGER* nativeError, SQLWCHAR* message, SQLSMALLINT messageCapacity,
                             SQLSMALLINT* messageLength) = 0;
    virtual SQLRETURN ErrorA(ZnOdbcHandle env, ZnOdbcHandle dbc, ZnOdbcHandle stmt, SQLCHAR* sqlState,
                             SQLINTEGER* nativeError, SQLCHAR* message, SQLSMALLINT messageCapacity,
                             SQLSMALLINT* messageLength) = 0;
    // length counts bytes here and UTF-16 units in ExecDirectW, or is SQL_NTS for a NUL-ended
    // text.
    virtual SQLRETURN ExecDirectA(ZnOdbcHandle stmt, SQLCHAR* text, SQLINTEGER length) = 0;
    virtual SQLRETURN ExecDirectW(ZnOdbcHandle stmt, SQLWCHAR* text, SQLINTEGER length) = 0;
    // buffer and lengthOrIndicator are written at each fetch, so they must outlive the binding.
    virtual SQLRETURN BindCol(ZnOdbcHandle stmt, SQLUSMALLINT column, SQLSMALLINT cType, SQLPOINTER buffer,
                              SQLLEN bufferLength, SQLLEN* lengthOrIndicator) = 0;
    // value and lengthOrIndicator are read when the statement executes, not here, so they must
    // stay valid until then.
    virtual SQLRETURN BindParameter(ZnOdbcHandle stmt, SQLUSMALLINT parameter, SQLSMALLINT ioType,
                                    SQLSMALLINT cType, SQLSMALLINT sqlType, SQLULEN columnSize,
                                    SQLSMALLINT decimalDigits, SQLPOINTER value, SQLLEN bufferLength,
                                    SQLLEN* lengthOrIndicator) = 0;
    // bufferLength and length count bytes in both GetInfo forms, whether or not the value is text.
    virtual SQLRETURN GetInfoA(ZnOdbcHandle dbc, SQLUSMALLINT infoType, SQLPOINTER buffer,
                               SQLSMALLINT bufferLength, SQLSMALLINT* length) = 0;
    virtual SQLRETURN GetInfoW(ZnOdbcHandle dbc, SQLUSMALLINT infoType, SQLPOINTER buffer,
                               SQLSMALLINT bufferLength, SQLSMALLINT* length) = 0;
    virtual SQLRETURN ColumnsW(ZnOdbcHandle stmt, SQLWCHAR* catalog, SQLSMALLINT catalogLength,
                               SQLWCHAR* schema, SQLSMALLINT schemaLength, SQLWCHAR* table,
                               SQLSMALLINT tableLength, SQLWCHAR* column, SQLSMALLINT columnLength) = 0;
    virtual SQLRETURN ColumnsA(ZnOdbcHandle stmt, SQLCHAR* catalog, SQLSMALLINT catalogLength,
                               SQLCHAR* schema, SQLSMALLINT schemaLength, SQLCHAR* table,
                               SQLSMALLINT tableLength, SQLCHAR* column, SQLSMALLINT columnLength) = 0;
    virtual SQLRETURN DescribeParam(ZnOdbcHandle stmt, SQLUSMALLINT parameter, SQLSMALLINT* sqlType,
                                    SQLULEN* size, SQLSMALLINT* decimalDigits, SQLSMALLINT* nullable) = 0;
    virtual SQLRETURN PrepareW(ZnOdbcHandle stmt, SQLWCHAR* text, SQLINTEGER length) = 0;
    // Text attributes go to buffer and numeric ones to numericValue.
    virtual SQLRETURN ColAttributesW(ZnOdbcHandle stmt, SQLUSMALLINT column, SQLUSMALLINT descriptorType,
                                     SQLPOINTER buffer, SQLSMALLINT bufferLength, SQLSMALLINT* length,
                                     SQLLEN* numericValue) = 0;
    virtual SQLRETURN DescribeColA(ZnOdbcHandle stmt, SQLUSMALLINT column, SQLCHAR* name,
                                   SQLSMALLINT nameCapacity, SQLSMALLINT* nameLength, SQLSMALLINT* sqlType,
                                   SQLULEN* columnSize, SQLSMALLINT* decimalDigits,
                                   SQLSMALLINT* nullable) = 0;
    virtual SQLRETURN DescribeColW(ZnOdbcHandle stmt, SQLUSMALLINT column, SQLWCHAR* name,
                                   SQLSMALLINT nameCapacity, SQLSMALLINT* nameLength, SQLSMALLINT* sqlType,
                                   SQLULEN* columnSize, SQLSMALLINT* decimalDigits,
                                   SQLSMALLINT* nullable) = 0;
    virtual SQLRETURN TablesW(ZnOdbcHandle stmt, SQLWCHAR* catalog, SQLSMALLINT catalogLength,
                              SQLWCHAR* schema, SQLSMALLINT schemaLength, SQLWCHAR* table,
                              SQLSMALLINT tableLength, SQLWCHAR* tableType, SQLSMALLINT tableTypeLength) = 0;
    // Records count from 1; asking past the last one answers SQL_NO_DATA.
    virtual SQLRETURN GetDiagRecW(SQLSMALLINT handleType, ZnOdbcHandle handle, SQLSMALLINT record,
                                  SQLWCHAR* sqlState, SQLINTEGER* nativeError, SQLWCHAR* message,
                                  SQLSMALLINT messageCapacity, SQLSMALLINT* messageLength) = 0;
    virtual SQLRETURN GetDiagRecA(SQLSMALLINT handleType, ZnOdbcHandle handle, SQLSMALLINT record,
                                  SQLCHAR* sqlState, SQLINTEGER* nativeError, SQLCHAR* message,
                                  SQLSMALLINT messageCapacity, SQLSMALLINT* messageLength) = 0;
    // Record 0 selects the header fields.
    virtual SQLRETURN GetDiagFieldW(SQLSMALLINT handleType, ZnOdbcHandle handle, SQLSMALLINT record,
                                    SQLSMALLINT field, SQLPOINTER buffer, SQLSMALLINT bufferLength,
                                    SQLSMALLINT* length) = 0;
    virtual SQLRETURN GetDiagFieldA(SQLSMALLINT handleType, ZnOdbcHandle handle, SQLSMALLINT record,
                                    SQLSMALLINT field, SQLPOINTER buffer, SQLSMALLINT bufferLength,
                                    SQLSMALLINT* length) = 0;
    virtual SQLRETURN SetStmtAttrW(ZnOdbcHandle stmt, SQLINTEGER attribute, SQLPOINTER value,
                                   SQLINTEGER length) = 0;
    virtual SQLRETURN DriversW(ZnOdbcHandle env, SQLUSMALLINT direction, SQLWCHAR* description,
                               SQLSMALLINT descriptionCapacity, SQLSMALLINT* descriptionLength,
                               SQLWCHAR* attributes, SQLSMALLINT attributesCapacity,
                               SQLSMALLINT* attributesLength) = 0;
    // An installer call: it answers TRUE or FALSE rather than an SQLRETURN, and its failures are
    // read through InstallerErrorW, with errorNumber counting from 1.
    virtual BOOL ConfigDataSourceW(HWND parent, WORD request, LPCWSTR driver, LPCWSTR attributes) = 0;
    virtual SQLRETURN InstallerErrorW(WORD errorNumber, DWORD* errorCode, LPWSTR message,
                                      WORD messageCapacity, WORD* messageLength) = 0;
    // handleType is SQL_HANDLE_ENV or SQL_HANDLE_DBC; completionType is SQL_COMMIT or
    // SQL_ROLLBACK.
    virtual SQLRETURN EndTran(SQLSMALLINT handleType, ZnOdbcHandle handle, SQLSMALLINT completionType) = 0;
    virtual SQLRETURN GetConnectAttrW(ZnOdbcHandle dbc, SQLINTEGER attribute, SQLPOINTER buffer,
                                      SQLINTEGER bufferLength, SQLINTEGER* length) = 0;
    // length is in bytes for a text value, or SQL_NTS; for an integer attribute, value carries the
    // integer itself.
    virtual SQLRETURN SetConnectAttrW(ZnOdbcHandle dbc, SQLINTEGER attribute, SQLPOINTER value,
                                      SQLINTEGER length) = 0;
    virtual SQLRETURN NumParams(ZnOdbcHandle stmt, SQLSMALLINT* count) = 0;
    // A back end that cannot read a value in parts answers SQL_ERROR.
    virtual SQLRETURN GetData(ZnOdbcHandle, SQLUSMALLINT, SQLSMALLINT, SQLPOINTER, SQLLEN, SQLLEN*)
    {
        // Not pure, so a back end may leave it out; the default touches no argument and posts
        // nothing before failing.
        return SQL_ERROR;
    }
};

} // namespace Zentrova
