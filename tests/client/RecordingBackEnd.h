/*
 * Declares a test double for the client library's ODBC back-end interface. Tests script its
 * answers through the public fields results, listEntries, diagnostics and duringCall, then read
 * calls and live to see what reached the back end and which handles are still held. Handles are
 * plain numbers taken from a counter that starts at firstHandle. Every override goes through the
 * private helpers Record, Issue, Release and List, which hold the shared logic.
 */
#pragma once

#include "OdbcClientLib/IZnOdbcBackEnd.h"

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace Dorvex::Test {

// A back end that records every call as a line of text ("ConnectW 1001 dsn user pw"), answers
// with a result set per operation (SQL_SUCCESS unless told otherwise), issues handles from its
// own counter and keeps the set of handles it issued and has not freed.
class RecordingBackEnd final : public Zentrova::IZnOdbcBackEnd
{
public:
    // firstHandle is the first number Issue hands out. architecture is returned unchanged by
    // GetArchitecture.
    explicit RecordingBackEnd(Zentrova::Architecture architecture, std::uint64_t firstHandle = 1000);

    // Each entry is the operation name followed by its arguments, with " -> n" added when a handle
    // was issued, for example "AllocStmt 1001 -> 1002".
    std::vector<std::string> calls;
    // Result by operation name; operations not listed succeed.
    std::map<std::string, SQLRETURN> results;
    // Run inside every call, while the back end is busy.
    std::function<void()> duringCall;
    // Handles issued and not yet freed.
    std::set<std::uint64_t> live;
    // What the data-source and driver lists return, in order. A text longer than the
    // buffer fills it without a NUL, as a careless driver might.
    std::vector<std::pair<std::u16string, std::u16string>> listEntries;
    // Diagnostic messages (state "HY000") by handle. For a handle listed here the wide
    // diagnostic calls answer from the list: ErrorW takes the first message away, GetDiagRecW
    // reads one, GetDiagFieldW gives the count and the message text.
    std::map<std::uint64_t, std::vector<std::u16string>> diagnostics;

    // The calls recorded since the last look, and forget them.
    std::vector<std::string> TakeCalls();

    // Returns the architecture given to the constructor.
    Zentrova::Architecture GetArchitecture() override;
    // Records the call and always answers 64 bytes per column.
    std::optional<std::uint64_t> GetMaxRowSize(std::uint16_t columnCount) override;

    using H = Zentrova::ZnOdbcHandle;
    // Like FreeConnect, this goes through Release: the handle leaves live on success or on
    // SQL_INVALID_HANDLE.
    SQLRETURN FreeEnv(H env) override;
    SQLRETURN FreeConnect(H dbc) override;
    // Like AllocConnect and AllocStmt, this goes through Issue: on success it writes the next
    // counter value and adds it to live.
    SQLRETURN AllocEnv(H* env) override;
    SQLRETURN AllocConnect(H env, H* dbc) override;
    SQLRETURN ConnectW(H dbc, const SQLWCHAR* dsn, const SQLWCHAR* user, const SQLWCHAR* password) override;
    // On success this also takes every statement allocated on the connection out of live.
    SQLRETURN Disconnect(H dbc) override;
    // Only the SQL_DROP option frees the handle.
    SQLRETURN FreeStmt(H stmt, SQLUSMALLINT option) override;
    // Answers from listEntries. The length output pointers are never written.
    SQLRETURN DataSourcesW(H env, SQLUSMALLINT direction, SQLWCHAR* name, SQLSMALLINT nameCapacity,
                           SQLSMALLINT* nameLength, SQLWCHAR* description, SQLSMALLINT descriptionCapacity,
                           SQLSMALLINT* descriptionLength) override;
    // Remembers the connection that owns each issued statement.
    SQLRETURN AllocStmt(H dbc, H* stmt) override;
    SQLRETURN Fetch(H stmt) override;
    SQLRETURN RowCount(H stmt, SQLLEN* rowCount) override;
    SQLRETURN MoreResults(H stmt) override;
    SQLRETURN Cancel(H stmt) override;
    SQLRETURN NumResultCols(H stmt, SQLSMALLINT* count) override;
    SQLRETURN SetConnectOptionW(H dbc, SQLUSMALLINT option, SQLULEN value) override;
    // Takes the first message from the matching diagnostics list and removes it.
    SQLRETURN ErrorW(H env, H dbc, H stmt, SQLWCHAR* sqlState, SQLINTEGER* nativeError, SQLWCHAR* message,
                     SQLSMALLINT messageCapacity, SQLSMALLINT* messageLength) override;
    SQLRETURN ErrorA(H env, H dbc, H stmt, SQLCHAR* sqlState, SQLINTEGER* nativeError, SQLCHAR* message,
                     SQLSMALLINT messageCapacity, SQLSMALLINT* messageLength) override;
    SQLRETURN ExecDirectA(H stmt, SQLCHAR* text, SQLINTEGER length) override;
    SQLRETURN ExecDirectW(H stmt, SQLWCHAR* text, SQLINTEGER length) override;
    SQLRETURN BindCol(H stmt, SQLUSMALLINT column, SQLSMALLINT cType, SQLPOINTER buffer, SQLLEN bufferLength,
                      SQLLEN* lengthOrIndicator) override;
    SQLRETURN BindParameter(H stmt, SQLUSMALLINT parameter, SQLSMALLINT ioType, SQLSMALLINT cType,
                            SQLSMALLINT sqlType, SQLULEN columnSize, SQLSMALLINT decimalDigits,
                            SQLPOINTER value, SQLLEN bufferLength, SQLLEN* lengthOrIndicator) override;
    SQLRETURN GetInfoA(H dbc, SQLUSMALLINT infoType, SQLPOINTER buffer, SQLSMALLINT bufferLength,
                       SQLSMALLINT* length) override;
    SQLRETURN GetInfoW(H dbc, SQLUSMALLINT infoType, SQLPOINTER buffer, SQLSMALLINT bufferLength,
                       SQLSMALLINT* length) override;
    SQLRETURN ColumnsW(H stmt, SQLWCHAR* catalog, SQLSMALLINT catalogLength, SQLWCHAR* schema,
                       SQLSMALLINT schemaLength, SQLWCHAR* table, SQLSMALLINT tableLength, SQLWCHAR* column,
                       SQLSMALLINT columnLength) override;
    SQLRETURN ColumnsA(H stmt, SQLCHAR* catalog, SQLSMALLINT catalogLength, SQLCHAR* schema,
                       SQLSMALLINT schemaLength, SQLCHAR* table, SQLSMALLINT tableLength, SQLCHAR* column,
                       SQLSMALLINT columnLength) override;
    SQLRETURN DescribeParam(H stmt, SQLUSMALLINT parameter, SQLSMALLINT* sqlType, SQLULEN* size,
                            SQLSMALLINT* decimalDigits, SQLSMALLINT* nullable) override;
    SQLRETURN PrepareW(H stmt, SQLWCHAR* text, SQLINTEGER length) override;
    SQLRETURN ColAttributesW(H stmt, SQLUSMALLINT column, SQLUSMALLINT descriptorType, SQLPOINTER buffer,
                             SQLSMALLINT bufferLength, SQLSMALLINT* length, SQLLEN* numericValue) override;
    SQLRETURN DescribeColA(H stmt, SQLUSMALLINT column, SQLCHAR* name, SQLSMALLINT nameCapacity,
                           SQLSMALLINT* nameLength, SQLSMALLINT* sqlType, SQLULEN* columnSize,
                           SQLSMALLINT* decimalDigits, SQLSMALLINT* nullable) override;
    SQLRETURN DescribeColW(H stmt, SQLUSMALLINT column, SQLWCHAR* name, SQLSMALLINT nameCapacity,
                           SQLSMALLINT* nameLength, SQLSMALLINT* sqlType, SQLULEN* columnSize,
                           SQLSMALLINT* decimalDigits, SQLSMALLINT* nullable) override;
    SQLRETURN TablesW(H stmt, SQLWCHAR* catalog, SQLSMALLINT catalogLength, SQLWCHAR* schema,
                      SQLSMALLINT schemaLength, SQLWCHAR* table, SQLSMALLINT tableLength, SQLWCHAR* tableType,
                      SQLSMALLINT tableTypeLength) override;
    // Reads one numbered message and leaves the list unchanged.
    SQLRETURN GetDiagRecW(SQLSMALLINT handleType, H handle, SQLSMALLINT record, SQLWCHAR* sqlState,
                          SQLINTEGER* nativeError, SQLWCHAR* message, SQLSMALLINT messageCapacity,
                          SQLSMALLINT* messageLength) override;
    SQLRETURN GetDiagRecA(SQLSMALLINT handleType, H handle, SQLSMALLINT record, SQLCHAR* sqlState,
                          SQLINTEGER* nativeError, SQLCHAR* message, SQLSMALLINT messageCapacity,
                          SQLSMALLINT* messageLength) override;
    // Answers SQL_DIAG_NUMBER at record 0 and SQL_DIAG_MESSAGE_TEXT for records 1 and up. Any
    // other field gives SQL_NO_DATA.
    SQLRETURN GetDiagFieldW(SQLSMALLINT handleType, H handle, SQLSMALLINT record, SQLSMALLINT field,
                            SQLPOINTER buffer, SQLSMALLINT bufferLength, SQLSMALLINT* length) override;
    SQLRETURN GetDiagFieldA(SQLSMALLINT handleType, H handle, SQLSMALLINT record, SQLSMALLINT field,
                            SQLPOINTER buffer, SQLSMALLINT bufferLength, SQLSMALLINT* length) override;
    SQLRETURN SetStmtAttrW(H stmt, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER length) override;
    SQLRETURN DriversW(H env, SQLUSMALLINT direction, SQLWCHAR* description, SQLSMALLINT descriptionCapacity,
                       SQLSMALLINT* descriptionLength, SQLWCHAR* attributes, SQLSMALLINT attributesCapacity,
                       SQLSMALLINT* attributesLength) override;
    // Always returns 1 whatever results holds.
    BOOL ConfigDataSourceW(HWND parent, WORD request, LPCWSTR driver, LPCWSTR attributes) override;
    SQLRETURN InstallerErrorW(WORD errorNumber, DWORD* errorCode, LPWSTR message, WORD messageCapacity,
                              WORD* messageLength) override;
    SQLRETURN EndTran(SQLSMALLINT handleType, H handle, SQLSMALLINT completionType) override;
    SQLRETURN GetConnectAttrW(H dbc, SQLINTEGER attribute, SQLPOINTER buffer, SQLINTEGER bufferLength,
                              SQLINTEGER* length) override;
    SQLRETURN SetConnectAttrW(H dbc, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER length) override;
    SQLRETURN NumParams(H stmt, SQLSMALLINT* count) override;

private:
    // Appends the call line, runs duringCall, and returns the entry in results or SQL_SUCCESS.
    SQLRETURN Record(const std::string& operation, const std::string& arguments);
    // Records the call and, on success, issues the next handle into *out and appends " -> n" to
    // the line.
    SQLRETURN Issue(const std::string& operation, const std::string& arguments, H* out);
    // more is appended right after the handle number, so it must begin with a space, for example "
    // drop".
    SQLRETURN Release(const std::string& operation, H handle, const std::string& more = "");
    // Serves one entry of listEntries per call and writes it into two wide buffers.
    SQLRETURN List(const char* operation, H env, SQLUSMALLINT direction, SQLWCHAR* first,
                   SQLSMALLINT firstCapacity, SQLWCHAR* second, SQLSMALLINT secondCapacity);

    Zentrova::Architecture m_architecture;
    // Grows only when Issue succeeds, so failed allocations leave no gaps in the numbering.
    std::uint64_t m_nextHandle;
    // Index of the next entry in listEntries. Both lists share it, and SQL_FETCH_FIRST sets it
    // back to 0.
    std::size_t m_listPosition = 0;
    // Statement -> connection, so that a disconnect frees the connection's statements.
    std::map<std::uint64_t, std::uint64_t> m_statementOwners;
};

} // namespace Dorvex::Test
