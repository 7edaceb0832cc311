/*
 * Adapts the back-end interface to the ODBC driver manager functions held in an owned
 * OdbcEntryPoints table, turning each opaque ZnOdbcHandle into a native SQLHANDLE and back. Most
 * operations pass their arguments through unchanged. Connect, data-source listing, wide execute
 * and prepare, the wide catalog calls and SetConnectAttrW go through DriverTextCalls instead, and
 * the per-statement calls among them are handed the statement's text form from the
 * DriverTextTable. That table follows handle life: a successful connect stores a form examined
 * from the driver, a statement allocation ties the statement to its connection, and disconnect,
 * connection free and statement drop remove entries. Text-valued GetInfo items are read through
 * ReadInfoText instead of a single call.
 */
#include "OdbcClientLib/ZnOdbcDirectBackEnd.h"

#include "OdbcClientLib/InfoTextRead.h"
#include "OdbcClientLib/OdbcItemKinds.h"

#include <cstdint>
#include <string_view>

namespace Zentrova {
namespace {

// Goes through std::uintptr_t so the stored integer becomes a pointer-sized value before it is
// reinterpreted as a handle; FromNative is the exact inverse, so a handle survives a round trip
// unchanged.
SQLHANDLE Native(ZnOdbcHandle handle) noexcept
{
    return reinterpret_cast<SQLHANDLE>(static_cast<std::uintptr_t>(handle.value));
}

ZnOdbcHandle FromNative(SQLHANDLE handle) noexcept
{
    return ZnOdbcHandle{reinterpret_cast<std::uintptr_t>(handle)};
}

// A null pointer becomes an empty view instead of being dereferenced, so an absent DSN, user or
// password reaches Connect as empty text; null and empty therefore look the same to Connect.
std::u16string_view ConnectText(const SQLWCHAR* text) noexcept
{
    return text ? std::u16string_view(AsChar16(text)) : std::u16string_view();
}

} // namespace

// m_text is built from *m_entryPoints, which works only because m_entryPoints is declared before
// m_text in the class; members initialise in declaration order, so swapping them would dereference
// a still-empty pointer.
ZnOdbcDirectBackEnd::ZnOdbcDirectBackEnd(const OdbcLibraryNames& names)
    : m_entryPoints(std::make_unique<OdbcEntryPoints>(names)), m_text(*m_entryPoints)
{}

ZnOdbcDirectBackEnd::~ZnOdbcDirectBackEnd() = default;

// A fixed answer: this back end calls the driver manager inside the current process, whose bitness
// the class comment gives as 64-bit.
Architecture ZnOdbcDirectBackEnd::GetArchitecture()
{
    return Architecture::Bits64;
}

// No row-size limit is reported, whatever the column count; the argument is ignored.
std::optional<std::uint64_t> ZnOdbcDirectBackEnd::GetMaxRowSize(std::uint16_t)
{
    return std::nullopt;
}

SQLRETURN ZnOdbcDirectBackEnd::FreeEnv(ZnOdbcHandle env)
{
    return m_entryPoints->SQLFreeEnv(Native(env));
}

SQLRETURN ZnOdbcDirectBackEnd::FreeConnect(ZnOdbcHandle dbc)
{
    // The connection's text-form entry is removed before the driver manager call and whatever that
    // call returns, so a failed free still leaves the connection with no recorded form.
    m_textForms.Disconnected(Native(dbc));
    return m_entryPoints->SQLFreeConnect(Native(dbc));
}

SQLRETURN ZnOdbcDirectBackEnd::AllocEnv(ZnOdbcHandle* env)
{
    // native starts as the null handle, so if the driver manager leaves it unwritten the caller
    // gets a null handle; *env is written on every path, so the out-pointer must be valid even
    // when the call fails.
    SQLHENV native = SQL_NULL_HENV;
    const SQLRETURN code = m_entryPoints->SQLAllocEnv(&native);
    *env = FromNative(native);
    return code;
}

SQLRETURN ZnOdbcDirectBackEnd::AllocConnect(ZnOdbcHandle env, ZnOdbcHandle* dbc)
{
    // Same pattern as AllocEnv: *dbc is always written, and holds the null connection handle
    // unless the driver manager stored another value.
    SQLHDBC native = SQL_NULL_HDBC;
    const SQLRETURN code = m_entryPoints->SQLAllocConnect(Native(env), &native);
    *dbc = FromNative(native);
    return code;
}

SQLRETURN ZnOdbcDirectBackEnd::ConnectW(ZnOdbcHandle dbc, const SQLWCHAR* dsn, const SQLWCHAR* user,
                                        const SQLWCHAR* password)
{
    // The connect goes through DriverTextCalls rather than the wide entry point (the class comment
    // gives the narrow UTF-8 form it uses).
    const SQLRETURN code =
        m_text.Connect(Native(dbc), ConnectText(dsn), ConnectText(user), ConnectText(password));
    // Only after a successful connect is the driver's text form examined and stored under the
    // connection, so a failed connect leaves no entry for later statements to inherit.
    if (SqlSucceeded(code))
        m_textForms.Connected(Native(dbc), m_text.Examine(Native(dbc)));
    return code;
}

SQLRETURN ZnOdbcDirectBackEnd::Disconnect(ZnOdbcHandle dbc)
{
    const SQLRETURN code = m_entryPoints->SQLDisconnect(Native(dbc));
    // The form entry is forgotten only when the disconnect succeeded, since after a failure the
    // connection may still be live and its statements still need the form.
    if (SqlSucceeded(code))
        m_textForms.Disconnected(Native(dbc));
    return code;
}

SQLRETURN ZnOdbcDirectBackEnd::FreeStmt(ZnOdbcHandle stmt, SQLUSMALLINT option)
{
    const SQLRETURN code = m_entryPoints->SQLFreeStmt(Native(stmt), option);
    // Only SQL_DROP ends the statement; SQL_CLOSE, SQL_UNBIND and SQL_RESET_PARAMS keep its entry.
    // Every code other than SQL_ERROR counts as dropped, so SQL_INVALID_HANDLE also clears the
    // entry.
    if (option == SQL_DROP && code != SQL_ERROR)
        m_textForms.StatementFreed(Native(stmt));
    return code;
}

SQLRETURN ZnOdbcDirectBackEnd::DataSourcesW(ZnOdbcHandle env, SQLUSMALLINT direction, SQLWCHAR* name,
                                            SQLSMALLINT nameCapacity, SQLSMALLINT* nameLength,
                                            SQLWCHAR* description, SQLSMALLINT descriptionCapacity,
                                            SQLSMALLINT* descriptionLength)
{
    // Listing data sources takes no per-connection form and is delegated to DriverTextCalls with
    // the native environment handle.
    return m_text.DataSources(Native(env), direction, name, nameCapacity, nameLength, description,
                              descriptionCapacity, descriptionLength);
}

SQLRETURN ZnOdbcDirectBackEnd::AllocStmt(ZnOdbcHandle dbc, ZnOdbcHandle* stmt)
{
    SQLHSTMT native = SQL_NULL_HSTMT;
    const SQLRETURN code = m_entryPoints->SQLAllocStmt(Native(dbc), &native);
    // The statement is registered under its connection only on success, which is what lets later
    // ExecDirectW, PrepareW, ColumnsW and TablesW calls find the connection's text form through
    // OfStatement.
    if (SqlSucceeded(code))
        m_textForms.StatementAllocated(Native(dbc), native);
    *stmt = FromNative(native);
    return code;
}

SQLRETURN ZnOdbcDirectBackEnd::Fetch(ZnOdbcHandle stmt)
{
    return m_entryPoints->SQLFetch(Native(stmt));
}

SQLRETURN ZnOdbcDirectBackEnd::RowCount(ZnOdbcHandle stmt, SQLLEN* rowCount)
{
    return m_entryPoints->SQLRowCount(Native(stmt), rowCount);
}

SQLRETURN ZnOdbcDirectBackEnd::MoreResults(ZnOdbcHandle stmt)
{
    return m_entryPoints->SQLMoreResults(Native(stmt));
}

SQLRETURN ZnOdbcDirectBackEnd::Cancel(ZnOdbcHandle stmt)
{
    return m_entryPoints->SQLCancel(Native(stmt));
}

SQLRETURN ZnOdbcDirectBackEnd::NumResultCols(ZnOdbcHandle stmt, SQLSMALLINT* count)
{
    return m_entryPoints->SQLNumResultCols(Native(stmt), count);
}

SQLRETURN ZnOdbcDirectBackEnd::SetConnectOptionW(ZnOdbcHandle dbc, SQLUSMALLINT option, SQLULEN value)
{
    return m_entryPoints->SQLSetConnectOptionW(Native(dbc), option, value);
}

SQLRETURN ZnOdbcDirectBackEnd::ErrorW(ZnOdbcHandle env, ZnOdbcHandle dbc, ZnOdbcHandle stmt,
                                      SQLWCHAR* sqlState, SQLINTEGER* nativeError, SQLWCHAR* message,
                                      SQLSMALLINT messageCapacity, SQLSMALLINT* messageLength)
{
    return m_entryPoints->SQLErrorW(Native(env), Native(dbc), Native(stmt), sqlState, nativeError, message,
                                    messageCapacity, messageLength);
}

SQLRETURN ZnOdbcDirectBackEnd::ErrorA(ZnOdbcHandle env, ZnOdbcHandle dbc, ZnOdbcHandle stmt,
                                      SQLCHAR* sqlState, SQLINTEGER* nativeError, SQLCHAR* message,
                                      SQLSMALLINT messageCapacity, SQLSMALLINT* messageLength)
{
    return m_entryPoints->SQLErrorA(Native(env), Native(dbc), Native(stmt), sqlState, nativeError, message,
                                    messageCapacity, messageLength);
}

SQLRETURN ZnOdbcDirectBackEnd::ExecDirectA(ZnOdbcHandle stmt, SQLCHAR* text, SQLINTEGER length)
{
    // The narrow execute is passed straight through with no text-form lookup, unlike ExecDirectW
    // below.
    return m_entryPoints->SQLExecDirectA(Native(stmt), text, length);
}

SQLRETURN ZnOdbcDirectBackEnd::ExecDirectW(ZnOdbcHandle stmt, SQLWCHAR* text, SQLINTEGER length)
{
    // The statement's recorded text form travels with the wide SQL text, and DriverTextCalls
    // decides from it how the text reaches the driver.
    return m_text.ExecDirect(m_textForms.OfStatement(Native(stmt)), Native(stmt), text, length);
}

SQLRETURN ZnOdbcDirectBackEnd::BindCol(ZnOdbcHandle stmt, SQLUSMALLINT column, SQLSMALLINT cType,
                                       SQLPOINTER buffer, SQLLEN bufferLength, SQLLEN* lengthOrIndicator)
{
    return m_entryPoints->SQLBindCol(Native(stmt), column, cType, buffer, bufferLength, lengthOrIndicator);
}

SQLRETURN ZnOdbcDirectBackEnd::BindParameter(ZnOdbcHandle stmt, SQLUSMALLINT parameter, SQLSMALLINT ioType,
                                             SQLSMALLINT cType, SQLSMALLINT sqlType, SQLULEN columnSize,
                                             SQLSMALLINT decimalDigits, SQLPOINTER value, SQLLEN bufferLength,
                                             SQLLEN* lengthOrIndicator)
{
    return m_entryPoints->SQLBindParameter(Native(stmt), parameter, ioType, cType, sqlType, columnSize,
                                           decimalDigits, value, bufferLength, lengthOrIndicator);
}

SQLRETURN ZnOdbcDirectBackEnd::GetInfoA(ZnOdbcHandle dbc, SQLUSMALLINT infoType, SQLPOINTER buffer,
                                        SQLSMALLINT bufferLength, SQLSMALLINT* length)
{
    // Non-text info types are answered by one direct SQLGetInfoA call.
    if (!IsTextInfo(infoType))
        return m_entryPoints->SQLGetInfoA(Native(dbc), infoType, buffer, bufferLength, length);
    // Text items are handed to ReadInfoText with a callback that makes the same SQLGetInfoA call
    // on whatever buffer and byte count ReadInfoText supplies; the final buffer contents, *length
    // and return code come from ReadInfoText, in SQLCHAR units.
    return ReadInfoText<SQLCHAR>(
        [&](SQLPOINTER into, SQLSMALLINT bytes, SQLSMALLINT* reported) {
            return m_entryPoints->SQLGetInfoA(Native(dbc), infoType, into, bytes, reported);
        },
        buffer, bufferLength, length);
}

SQLRETURN ZnOdbcDirectBackEnd::GetInfoW(ZnOdbcHandle dbc, SQLUSMALLINT infoType, SQLPOINTER buffer,
                                        SQLSMALLINT bufferLength, SQLSMALLINT* length)
{
    if (!IsTextInfo(infoType))
        return m_entryPoints->SQLGetInfoW(Native(dbc), infoType, buffer, bufferLength, length);
    // The wide variant of GetInfoA: ReadInfoText works in SQLWCHAR units, while the callback's
    // size argument is still a byte count, as SQLGetInfoW takes.
    return ReadInfoText<SQLWCHAR>(
        [&](SQLPOINTER into, SQLSMALLINT bytes, SQLSMALLINT* reported) {
            return m_entryPoints->SQLGetInfoW(Native(dbc), infoType, into, bytes, reported);
        },
        buffer, bufferLength, length);
}

SQLRETURN ZnOdbcDirectBackEnd::ColumnsW(ZnOdbcHandle stmt, SQLWCHAR* catalog, SQLSMALLINT catalogLength,
                                        SQLWCHAR* schema, SQLSMALLINT schemaLength, SQLWCHAR* table,
                                        SQLSMALLINT tableLength, SQLWCHAR* column, SQLSMALLINT columnLength)
{
    // Catalog text on the wide path goes through DriverTextCalls with the statement's form,
    // whereas ColumnsA below calls the driver manager directly.
    return m_text.Columns(m_textForms.OfStatement(Native(stmt)), Native(stmt), catalog, catalogLength, schema,
                          schemaLength, table, tableLength, column, columnLength);
}

SQLRETURN ZnOdbcDirectBackEnd::ColumnsA(ZnOdbcHandle stmt, SQLCHAR* catalog, SQLSMALLINT catalogLength,
                                        SQLCHAR* schema, SQLSMALLINT schemaLength, SQLCHAR* table,
                                        SQLSMALLINT tableLength, SQLCHAR* column, SQLSMALLINT columnLength)
{
    return m_entryPoints->SQLColumnsA(Native(stmt), catalog, catalogLength, schema, schemaLength, table,
                                      tableLength, column, columnLength);
}

SQLRETURN ZnOdbcDirectBackEnd::DescribeParam(ZnOdbcHandle stmt, SQLUSMALLINT parameter, SQLSMALLINT* sqlType,
                                             SQLULEN* size, SQLSMALLINT* decimalDigits, SQLSMALLINT* nullable)
{
    return m_entryPoints->SQLDescribeParam(Native(stmt), parameter, sqlType, size, decimalDigits, nullable);
}

SQLRETURN ZnOdbcDirectBackEnd::PrepareW(ZnOdbcHandle stmt, SQLWCHAR* text, SQLINTEGER length)
{
    return m_text.Prepare(m_textForms.OfStatement(Native(stmt)), Native(stmt), text, length);
}

SQLRETURN ZnOdbcDirectBackEnd::ColAttributesW(ZnOdbcHandle stmt, SQLUSMALLINT column,
                                              SQLUSMALLINT descriptorType, SQLPOINTER buffer,
                                              SQLSMALLINT bufferLength, SQLSMALLINT* length,
                                              SQLLEN* numericValue)
{
    return m_entryPoints->SQLColAttributesW(Native(stmt), column, descriptorType, buffer, bufferLength,
                                            length, numericValue);
}

SQLRETURN ZnOdbcDirectBackEnd::DescribeColA(ZnOdbcHandle stmt, SQLUSMALLINT column, SQLCHAR* name,
                                            SQLSMALLINT nameCapacity, SQLSMALLINT* nameLength,
                                            SQLSMALLINT* sqlType, SQLULEN* columnSize,
                                            SQLSMALLINT* decimalDigits, SQLSMALLINT* nullable)
{
    return m_entryPoints->SQLDescribeColA(Native(stmt), column, name, nameCapacity, nameLength, sqlType,
                                          columnSize, decimalDigits, nullable);
}

SQLRETURN ZnOdbcDirectBackEnd::DescribeColW(ZnOdbcHandle stmt, SQLUSMALLINT column, SQLWCHAR* name,
                                            SQLSMALLINT nameCapacity, SQLSMALLINT* nameLength,
                                            SQLSMALLINT* sqlType, SQLULEN* columnSize,
                                            SQLSMALLINT* decimalDigits, SQLSMALLINT* nullable)
{
    return m_entryPoints->SQLDescribeColW(Native(stmt), column, name, nameCapacity, nameLength, sqlType,
                                          columnSize, decimalDigits, nullable);
}

SQLRETURN ZnOdbcDirectBackEnd::TablesW(ZnOdbcHandle stmt, SQLWCHAR* catalog, SQLSMALLINT catalogLength,
                                       SQLWCHAR* schema, SQLSMALLINT schemaLength, SQLWCHAR* table,
                                       SQLSMALLINT tableLength, SQLWCHAR* tableType,
                                       SQLSMALLINT tableTypeLength)
{
    // Uses the same routing as ColumnsW: the statement's recorded form is passed along with all
    // four pattern arguments.
    return m_text.Tables(m_textForms.OfStatement(Native(stmt)), Native(stmt), catalog, catalogLength, schema,
                         schemaLength, table, tableLength, tableType, tableTypeLength);
}

SQLRETURN ZnOdbcDirectBackEnd::GetDiagRecW(SQLSMALLINT handleType, ZnOdbcHandle handle, SQLSMALLINT record,
                                           SQLWCHAR* sqlState, SQLINTEGER* nativeError, SQLWCHAR* message,
                                           SQLSMALLINT messageCapacity, SQLSMALLINT* messageLength)
{
    // handleType is passed through unchanged; the handle conversion is the same for every kind, so
    // a diagnostic can be read for any tracked handle.
    return m_entryPoints->SQLGetDiagRecW(handleType, Native(handle), record, sqlState, nativeError, message,
                                         messageCapacity, messageLength);
}

SQLRETURN ZnOdbcDirectBackEnd::GetDiagRecA(SQLSMALLINT handleType, ZnOdbcHandle handle, SQLSMALLINT record,
                                           SQLCHAR* sqlState, SQLINTEGER* nativeError, SQLCHAR* message,
                                           SQLSMALLINT messageCapacity, SQLSMALLINT* messageLength)
{
    return m_entryPoints->SQLGetDiagRecA(handleType, Native(handle), record, sqlState, nativeError, message,
                                         messageCapacity, messageLength);
}

SQLRETURN ZnOdbcDirectBackEnd::GetDiagFieldW(SQLSMALLINT handleType, ZnOdbcHandle handle, SQLSMALLINT record,
                                             SQLSMALLINT field, SQLPOINTER buffer, SQLSMALLINT bufferLength,
                                             SQLSMALLINT* length)
{
    return m_entryPoints->SQLGetDiagFieldW(handleType, Native(handle), record, field, buffer, bufferLength,
                                           length);
}

SQLRETURN ZnOdbcDirectBackEnd::GetDiagFieldA(SQLSMALLINT handleType, ZnOdbcHandle handle, SQLSMALLINT record,
                                             SQLSMALLINT field, SQLPOINTER buffer, SQLSMALLINT bufferLength,
                                             SQLSMALLINT* length)
{
    return m_entryPoints->SQLGetDiagFieldA(handleType, Native(handle), record, field, buffer, bufferLength,
                                           length);
}

SQLRETURN ZnOdbcDirectBackEnd::SetStmtAttrW(ZnOdbcHandle stmt, SQLINTEGER attribute, SQLPOINTER value,
                                            SQLINTEGER length)
{
    return m_entryPoints->SQLSetStmtAttrW(Native(stmt), attribute, value, length);
}

SQLRETURN ZnOdbcDirectBackEnd::DriversW(ZnOdbcHandle env, SQLUSMALLINT direction, SQLWCHAR* description,
                                        SQLSMALLINT descriptionCapacity, SQLSMALLINT* descriptionLength,
                                        SQLWCHAR* attributes, SQLSMALLINT attributesCapacity,
                                        SQLSMALLINT* attributesLength)
{
    return m_entryPoints->SQLDriversW(Native(env), direction, description, descriptionCapacity,
                                      descriptionLength, attributes, attributesCapacity, attributesLength);
}

BOOL ZnOdbcDirectBackEnd::ConfigDataSourceW(HWND parent, WORD request, LPCWSTR driver, LPCWSTR attributes)
{
    // Installer calls take no ODBC handle and never touch the text-form table; the BOOL result of
    // SQLConfigDataSourceW is returned as is.
    return m_entryPoints->SQLConfigDataSourceW(parent, request, driver, attributes);
}

SQLRETURN ZnOdbcDirectBackEnd::InstallerErrorW(WORD errorNumber, DWORD* errorCode, LPWSTR message,
                                               WORD messageCapacity, WORD* messageLength)
{
    return m_entryPoints->SQLInstallerErrorW(errorNumber, errorCode, message, messageCapacity, messageLength);
}

SQLRETURN ZnOdbcDirectBackEnd::EndTran(SQLSMALLINT handleType, ZnOdbcHandle handle,
                                       SQLSMALLINT completionType)
{
    return m_entryPoints->SQLEndTran(handleType, Native(handle), completionType);
}

SQLRETURN ZnOdbcDirectBackEnd::GetConnectAttrW(ZnOdbcHandle dbc, SQLINTEGER attribute, SQLPOINTER buffer,
                                               SQLINTEGER bufferLength, SQLINTEGER* length)
{
    return m_entryPoints->SQLGetConnectAttrW(Native(dbc), attribute, buffer, bufferLength, length);
}

SQLRETURN ZnOdbcDirectBackEnd::SetConnectAttrW(ZnOdbcHandle dbc, SQLINTEGER attribute, SQLPOINTER value,
                                               SQLINTEGER length)
{
    // Unlike GetConnectAttrW, setting an attribute goes through DriverTextCalls together with the
    // connection's recorded text form.
    return m_text.SetConnectAttr(m_textForms.OfConnection(Native(dbc)), Native(dbc), attribute, value,
                                 length);
}

SQLRETURN ZnOdbcDirectBackEnd::NumParams(ZnOdbcHandle stmt, SQLSMALLINT* count)
{
    return m_entryPoints->SQLNumParams(Native(stmt), count);
}

SQLRETURN ZnOdbcDirectBackEnd::GetData(ZnOdbcHandle stmt, SQLUSMALLINT column, SQLSMALLINT cType,
                                       SQLPOINTER buffer, SQLLEN bufferLength, SQLLEN* lengthOrIndicator)
{
    // Like BindCol and Fetch, reading column data needs no text-form handling and is a plain
    // pass-through.
    return m_entryPoints->SQLGetData(Native(stmt), column, cType, buffer, bufferLength, lengthOrIndicator);
}

} // namespace Zentrova
