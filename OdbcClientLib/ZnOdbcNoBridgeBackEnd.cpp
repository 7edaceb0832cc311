/*
 * Implements a back end that issues environment and connection handles but never statements. Each
 * handle's kind and diagnostics are kept in a map guarded by one mutex. Connection-level calls go
 * through Refuse, which checks the handle's kind, replaces its diagnostics with the single bridge
 * record and returns SQL_ERROR. Statement calls return SQL_INVALID_HANDLE at once. The ODBC 2
 * error calls take and remove that record, while the ODBC 3 diagnostic calls read it by number and
 * leave it. Both copy it out through CopyText, which converts by buffer type and reports a cut
 * message as SQL_SUCCESS_WITH_INFO.
 */
#include "OdbcClientLib/ZnOdbcNoBridgeBackEnd.h"

#include "CommonNonMfcLib/StringUtil.h"

#include <algorithm>
#include <vector>

namespace Zentrova {
namespace {

// The unused pointer parameter only selects the overload by the caller's buffer type, so this
// works even when the buffer is null. UTF-16 units are copied as they are.
std::vector<SQLWCHAR> Units(const std::u16string& text, const SQLWCHAR*)
{
    return {text.begin(), text.end()};
}

// Narrow buffers get UTF-8, so lengths and capacities for the A calls are counted in bytes, not
// characters.
std::vector<SQLCHAR> Units(const std::u16string& text, const SQLCHAR*)
{
    const std::string narrow = WideToUtf8(text);
    return {narrow.begin(), narrow.end()};
}

// Copies as much of the text as fits with its NUL; true when it was cut.
template <typename Char>
bool CopyText(const std::u16string& text, Char* buffer, SQLSMALLINT capacity, SQLSMALLINT* length)
{
    const auto units = Units(text, buffer);
    // The full length, without the NUL, is reported even when the copy is cut, so a caller can
    // size a second buffer.
    if (length)
        *length = static_cast<SQLSMALLINT>(units.size());
    // With no room to write, the text counts as cut whenever it is non-empty.
    if (!buffer || capacity <= 0)
        return !units.empty();
    // One unit is kept for the NUL. For example, a 70-unit message into capacity 10 copies 9
    // units, writes the NUL at index 9 and returns true.
    const auto count = std::min<std::size_t>(units.size(), static_cast<std::size_t>(capacity - 1));
    std::copy_n(units.begin(), count, buffer);
    buffer[count] = 0;
    return count < units.size();
}

template <typename Char>
SQLRETURN WriteRecord(const std::u16string& state, const std::u16string& message, Char* sqlState,
                      SQLINTEGER* nativeError, Char* text, SQLSMALLINT capacity, SQLSMALLINT* length)
{
    // Six units hold a five-unit SQLSTATE and its NUL: "08001" gives count min(5, 5) = 5, so
    // nothing is cut. The truncation result is ignored here.
    if (sqlState)
        CopyText(state, sqlState, 6, nullptr);
    // These records have no native code, so 0 is written.
    if (nativeError)
        *nativeError = 0;
    // Only the message decides between SQL_SUCCESS and SQL_SUCCESS_WITH_INFO.
    return CopyText(message, text, capacity, length) ? SQL_SUCCESS_WITH_INFO : SQL_SUCCESS;
}

} // namespace

ZnOdbcHandle ZnOdbcNoBridgeBackEnd::Issue(Kind kind)
{
    std::lock_guard lock(m_mutex);
    // Values start at 1 and only grow, so 0 is never issued and ErrorW can read 0 as no handle.
    // Released values are not handed out again.
    const std::uint64_t value = m_nextHandle++;
    m_handles.emplace(value, HandleState{kind, {}});
    return ZnOdbcHandle{value};
}

SQLRETURN ZnOdbcNoBridgeBackEnd::Release(ZnOdbcHandle handle, Kind kind)
{
    std::lock_guard lock(m_mutex);
    const auto found = m_handles.find(handle.value);
    // A handle of the other kind is rejected and stays registered. For example, FreeEnv given a
    // connection handle returns SQL_INVALID_HANDLE.
    if (found == m_handles.end() || found->second.kind != kind)
        return SQL_INVALID_HANDLE;
    m_handles.erase(found);
    return SQL_SUCCESS;
}

SQLRETURN ZnOdbcNoBridgeBackEnd::Refuse(ZnOdbcHandle handle, Kind kind)
{
    std::lock_guard lock(m_mutex);
    const auto found = m_handles.find(handle.value);
    if (found == m_handles.end() || found->second.kind != kind)
        return SQL_INVALID_HANDLE;
    // assign replaces any earlier records, so a handle holds at most one diagnostic however many
    // calls were refused.
    found->second.diagnostics.assign(1, Diagnostic{kSqlState, kMessage});
    return SQL_ERROR;
}

SQLRETURN ZnOdbcNoBridgeBackEnd::TakeDiagnostic(ZnOdbcHandle handle, bool remove, Diagnostic* diagnostic)
{
    std::lock_guard lock(m_mutex);
    const auto found = m_handles.find(handle.value);
    // Any issued handle is accepted here whatever its kind; the caller has already chosen which
    // handle to read.
    if (found == m_handles.end())
        return SQL_INVALID_HANDLE;
    auto& diagnostics = found->second.diagnostics;
    if (diagnostics.empty())
        return SQL_NO_DATA;
    *diagnostic = diagnostics.front();
    if (remove)
        diagnostics.pop_front();
    return SQL_SUCCESS;
}

SQLRETURN ZnOdbcNoBridgeBackEnd::PeekDiagnostic(SQLSMALLINT handleType, ZnOdbcHandle handle,
                                                SQLSMALLINT record, Diagnostic* diagnostic)
{
    std::lock_guard lock(m_mutex);
    const auto found = m_handles.find(handle.value);
    // Only the environment and connection types match, each against the kind the handle was issued
    // with. A statement type never matches.
    const bool kindMatches = found != m_handles.end() &&
                             ((handleType == SQL_HANDLE_ENV && found->second.kind == Kind::Environment) ||
                              (handleType == SQL_HANDLE_DBC && found->second.kind == Kind::Connection));
    if (!kindMatches)
        return SQL_INVALID_HANDLE;
    // Records are numbered from 1, so 0 and negative numbers are an error rather than an invalid
    // handle.
    if (record < 1)
        return SQL_ERROR;
    const auto& diagnostics = found->second.diagnostics;
    // A number past the last record gives SQL_NO_DATA; with at most one record, record 2 always
    // does.
    if (static_cast<std::size_t>(record) > diagnostics.size())
        return SQL_NO_DATA;
    *diagnostic = diagnostics[static_cast<std::size_t>(record - 1)];
    return SQL_SUCCESS;
}

SQLRETURN ZnOdbcNoBridgeBackEnd::DiagnosticCount(SQLSMALLINT handleType, ZnOdbcHandle handle,
                                                 SQLSMALLINT field, SQLPOINTER buffer)
{
    std::lock_guard lock(m_mutex);
    const auto found = m_handles.find(handle.value);
    // Only the presence of the handle and a non-statement type are checked here, not the handle's
    // kind against the type.
    if (found == m_handles.end() || handleType == SQL_HANDLE_STMT)
        return SQL_INVALID_HANDLE;
    // SQL_DIAG_NUMBER is the only field answered; any other field returns SQL_ERROR.
    if (field != SQL_DIAG_NUMBER)
        return SQL_ERROR;
    // The buffer is written as an SQLINTEGER. The count is 0 or 1 because Refuse replaces rather
    // than appends.
    if (buffer)
        *static_cast<SQLINTEGER*>(buffer) = static_cast<SQLINTEGER>(found->second.diagnostics.size());
    return SQL_SUCCESS;
}

Architecture ZnOdbcNoBridgeBackEnd::GetArchitecture()
{
    return Architecture::Bits32;
}

std::optional<std::uint64_t> ZnOdbcNoBridgeBackEnd::GetMaxRowSize(std::uint16_t)
{
    // columnCount is ignored and no figure is given.
    return std::nullopt;
}

SQLRETURN ZnOdbcNoBridgeBackEnd::FreeEnv(ZnOdbcHandle env)
{
    return Release(env, Kind::Environment);
}

SQLRETURN ZnOdbcNoBridgeBackEnd::FreeConnect(ZnOdbcHandle dbc)
{
    return Release(dbc, Kind::Connection);
}

SQLRETURN ZnOdbcNoBridgeBackEnd::AllocEnv(ZnOdbcHandle* env)
{
    *env = Issue(Kind::Environment);
    return SQL_SUCCESS;
}

SQLRETURN ZnOdbcNoBridgeBackEnd::AllocConnect(ZnOdbcHandle env, ZnOdbcHandle* dbc)
{
    {
        // The environment is checked in its own scope so the lock is released before Issue. Issue
        // takes the same non-recursive mutex and would deadlock if it were still held.
        std::lock_guard lock(m_mutex);
        const auto found = m_handles.find(env.value);
        if (found == m_handles.end() || found->second.kind != Kind::Environment)
            return SQL_INVALID_HANDLE;
    }
    *dbc = Issue(Kind::Connection);
    return SQL_SUCCESS;
}

SQLRETURN ZnOdbcNoBridgeBackEnd::ConnectW(ZnOdbcHandle dbc, const SQLWCHAR*, const SQLWCHAR*, const SQLWCHAR*)
{
    // The connection handle stays registered after the refusal; only its diagnostic changes, and
    // it can still be freed.
    return Refuse(dbc, Kind::Connection);
}

SQLRETURN ZnOdbcNoBridgeBackEnd::Disconnect(ZnOdbcHandle dbc)
{
    // A teardown after a failed connect sees SQL_ERROR here too, with the same record left on the
    // connection.
    return Refuse(dbc, Kind::Connection);
}

SQLRETURN ZnOdbcNoBridgeBackEnd::FreeStmt(ZnOdbcHandle, SQLUSMALLINT)
{
    // No statements exist, so none can be freed.
    return SQL_INVALID_HANDLE;
}

SQLRETURN ZnOdbcNoBridgeBackEnd::DataSourcesW(ZnOdbcHandle, SQLUSMALLINT, SQLWCHAR*, SQLSMALLINT,
                                              SQLSMALLINT*, SQLWCHAR*, SQLSMALLINT, SQLSMALLINT*)
{
    // SQL_NO_DATA on the first call makes the dispatcher's listing loop return an empty list.
    return SQL_NO_DATA;
}

SQLRETURN ZnOdbcNoBridgeBackEnd::AllocStmt(ZnOdbcHandle dbc, ZnOdbcHandle*)
{
    // The refusal is recorded on the connection, and the statement output is never written.
    return Refuse(dbc, Kind::Connection);
}

// This back end issues no statements: every statement handle is unknown to it.
SQLRETURN ZnOdbcNoBridgeBackEnd::Fetch(ZnOdbcHandle)
{
    return SQL_INVALID_HANDLE;
}

SQLRETURN ZnOdbcNoBridgeBackEnd::RowCount(ZnOdbcHandle, SQLLEN*)
{
    return SQL_INVALID_HANDLE;
}

SQLRETURN ZnOdbcNoBridgeBackEnd::MoreResults(ZnOdbcHandle)
{
    return SQL_INVALID_HANDLE;
}

SQLRETURN ZnOdbcNoBridgeBackEnd::Cancel(ZnOdbcHandle)
{
    return SQL_INVALID_HANDLE;
}

SQLRETURN ZnOdbcNoBridgeBackEnd::NumResultCols(ZnOdbcHandle, SQLSMALLINT*)
{
    return SQL_INVALID_HANDLE;
}

SQLRETURN ZnOdbcNoBridgeBackEnd::SetConnectOptionW(ZnOdbcHandle dbc, SQLUSMALLINT, SQLULEN)
{
    return Refuse(dbc, Kind::Connection);
}

SQLRETURN ZnOdbcNoBridgeBackEnd::ErrorW(ZnOdbcHandle env, ZnOdbcHandle dbc, ZnOdbcHandle stmt,
                                        SQLWCHAR* sqlState, SQLINTEGER* nativeError, SQLWCHAR* message,
                                        SQLSMALLINT messageCapacity, SQLSMALLINT* messageLength)
{
    // A non-zero statement handle cannot belong to this back end, since it issues none.
    if (stmt.value)
        return SQL_INVALID_HANDLE;
    Diagnostic diagnostic;
    // The connection is read when one is given, otherwise the environment. The record is removed,
    // as ODBC 2 retrieval expects.
    const SQLRETURN code = TakeDiagnostic(dbc.value ? dbc : env, true, &diagnostic);
    if (code != SQL_SUCCESS)
        return code;
    return WriteRecord(diagnostic.state, diagnostic.message, sqlState, nativeError, message, messageCapacity,
                       messageLength);
}

SQLRETURN ZnOdbcNoBridgeBackEnd::ErrorA(ZnOdbcHandle env, ZnOdbcHandle dbc, ZnOdbcHandle stmt,
                                        SQLCHAR* sqlState, SQLINTEGER* nativeError, SQLCHAR* message,
                                        SQLSMALLINT messageCapacity, SQLSMALLINT* messageLength)
{
    if (stmt.value)
        return SQL_INVALID_HANDLE;
    Diagnostic diagnostic;
    // The same lookup as ErrorW, but the SQLSTATE and message go out as UTF-8 bytes.
    const SQLRETURN code = TakeDiagnostic(dbc.value ? dbc : env, true, &diagnostic);
    if (code != SQL_SUCCESS)
        return code;
    return WriteRecord(diagnostic.state, diagnostic.message, sqlState, nativeError, message, messageCapacity,
                       messageLength);
}

SQLRETURN ZnOdbcNoBridgeBackEnd::ExecDirectA(ZnOdbcHandle, SQLCHAR*, SQLINTEGER)
{
    // Statement calls like this one never reach a handle table, so no diagnostic can be attached.
    return SQL_INVALID_HANDLE;
}

SQLRETURN ZnOdbcNoBridgeBackEnd::ExecDirectW(ZnOdbcHandle, SQLWCHAR*, SQLINTEGER)
{
    return SQL_INVALID_HANDLE;
}

SQLRETURN ZnOdbcNoBridgeBackEnd::BindCol(ZnOdbcHandle, SQLUSMALLINT, SQLSMALLINT, SQLPOINTER, SQLLEN, SQLLEN*)
{
    return SQL_INVALID_HANDLE;
}

SQLRETURN ZnOdbcNoBridgeBackEnd::BindParameter(ZnOdbcHandle, SQLUSMALLINT, SQLSMALLINT, SQLSMALLINT,
                                               SQLSMALLINT, SQLULEN, SQLSMALLINT, SQLPOINTER, SQLLEN, SQLLEN*)
{
    return SQL_INVALID_HANDLE;
}

SQLRETURN ZnOdbcNoBridgeBackEnd::GetInfoA(ZnOdbcHandle dbc, SQLUSMALLINT, SQLPOINTER, SQLSMALLINT,
                                          SQLSMALLINT*)
{
    // Info queries are refused on the connection rather than answered, in both character widths.
    return Refuse(dbc, Kind::Connection);
}

SQLRETURN ZnOdbcNoBridgeBackEnd::GetInfoW(ZnOdbcHandle dbc, SQLUSMALLINT, SQLPOINTER, SQLSMALLINT,
                                          SQLSMALLINT*)
{
    return Refuse(dbc, Kind::Connection);
}

SQLRETURN ZnOdbcNoBridgeBackEnd::ColumnsW(ZnOdbcHandle, SQLWCHAR*, SQLSMALLINT, SQLWCHAR*, SQLSMALLINT,
                                          SQLWCHAR*, SQLSMALLINT, SQLWCHAR*, SQLSMALLINT)
{
    return SQL_INVALID_HANDLE;
}

SQLRETURN ZnOdbcNoBridgeBackEnd::ColumnsA(ZnOdbcHandle, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT,
                                          SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT)
{
    return SQL_INVALID_HANDLE;
}

SQLRETURN ZnOdbcNoBridgeBackEnd::DescribeParam(ZnOdbcHandle, SQLUSMALLINT, SQLSMALLINT*, SQLULEN*,
                                               SQLSMALLINT*, SQLSMALLINT*)
{
    return SQL_INVALID_HANDLE;
}

SQLRETURN ZnOdbcNoBridgeBackEnd::PrepareW(ZnOdbcHandle, SQLWCHAR*, SQLINTEGER)
{
    return SQL_INVALID_HANDLE;
}

SQLRETURN ZnOdbcNoBridgeBackEnd::ColAttributesW(ZnOdbcHandle, SQLUSMALLINT, SQLUSMALLINT, SQLPOINTER,
                                                SQLSMALLINT, SQLSMALLINT*, SQLLEN*)
{
    return SQL_INVALID_HANDLE;
}

SQLRETURN ZnOdbcNoBridgeBackEnd::DescribeColA(ZnOdbcHandle, SQLUSMALLINT, SQLCHAR*, SQLSMALLINT, SQLSMALLINT*,
                                              SQLSMALLINT*, SQLULEN*, SQLSMALLINT*, SQLSMALLINT*)
{
    return SQL_INVALID_HANDLE;
}

SQLRETURN ZnOdbcNoBridgeBackEnd::DescribeColW(ZnOdbcHandle, SQLUSMALLINT, SQLWCHAR*, SQLSMALLINT,
                                              SQLSMALLINT*, SQLSMALLINT*, SQLULEN*, SQLSMALLINT*,
                                              SQLSMALLINT*)
{
    return SQL_INVALID_HANDLE;
}

SQLRETURN ZnOdbcNoBridgeBackEnd::TablesW(ZnOdbcHandle, SQLWCHAR*, SQLSMALLINT, SQLWCHAR*, SQLSMALLINT,
                                         SQLWCHAR*, SQLSMALLINT, SQLWCHAR*, SQLSMALLINT)
{
    return SQL_INVALID_HANDLE;
}

SQLRETURN ZnOdbcNoBridgeBackEnd::GetDiagRecW(SQLSMALLINT handleType, ZnOdbcHandle handle, SQLSMALLINT record,
                                             SQLWCHAR* sqlState, SQLINTEGER* nativeError, SQLWCHAR* message,
                                             SQLSMALLINT messageCapacity, SQLSMALLINT* messageLength)
{
    Diagnostic diagnostic;
    // Reading does not remove the record, so repeated calls for record 1 return the same
    // diagnostic.
    const SQLRETURN code = PeekDiagnostic(handleType, handle, record, &diagnostic);
    if (code != SQL_SUCCESS)
        return code;
    return WriteRecord(diagnostic.state, diagnostic.message, sqlState, nativeError, message, messageCapacity,
                       messageLength);
}

SQLRETURN ZnOdbcNoBridgeBackEnd::GetDiagRecA(SQLSMALLINT handleType, ZnOdbcHandle handle, SQLSMALLINT record,
                                             SQLCHAR* sqlState, SQLINTEGER* nativeError, SQLCHAR* message,
                                             SQLSMALLINT messageCapacity, SQLSMALLINT* messageLength)
{
    Diagnostic diagnostic;
    const SQLRETURN code = PeekDiagnostic(handleType, handle, record, &diagnostic);
    if (code != SQL_SUCCESS)
        return code;
    return WriteRecord(diagnostic.state, diagnostic.message, sqlState, nativeError, message, messageCapacity,
                       messageLength);
}

SQLRETURN ZnOdbcNoBridgeBackEnd::GetDiagFieldW(SQLSMALLINT handleType, ZnOdbcHandle handle, SQLSMALLINT,
                                               SQLSMALLINT field, SQLPOINTER buffer, SQLSMALLINT,
                                               SQLSMALLINT*)
{
    // The record number, buffer length and length output are ignored; only the record count is
    // answered.
    return DiagnosticCount(handleType, handle, field, buffer);
}

SQLRETURN ZnOdbcNoBridgeBackEnd::GetDiagFieldA(SQLSMALLINT handleType, ZnOdbcHandle handle, SQLSMALLINT,
                                               SQLSMALLINT field, SQLPOINTER buffer, SQLSMALLINT,
                                               SQLSMALLINT*)
{
    return DiagnosticCount(handleType, handle, field, buffer);
}

SQLRETURN ZnOdbcNoBridgeBackEnd::SetStmtAttrW(ZnOdbcHandle, SQLINTEGER, SQLPOINTER, SQLINTEGER)
{
    return SQL_INVALID_HANDLE;
}

SQLRETURN ZnOdbcNoBridgeBackEnd::DriversW(ZnOdbcHandle, SQLUSMALLINT, SQLWCHAR*, SQLSMALLINT, SQLSMALLINT*,
                                          SQLWCHAR*, SQLSMALLINT, SQLSMALLINT*)
{
    // Like DataSourcesW, an empty list on the first call.
    return SQL_NO_DATA;
}

BOOL ZnOdbcNoBridgeBackEnd::ConfigDataSourceW(HWND, WORD, LPCWSTR, LPCWSTR)
{
    // 0 is the installer's failure result, and nothing is shown.
    return 0;
}

SQLRETURN ZnOdbcNoBridgeBackEnd::InstallerErrorW(WORD, DWORD*, LPWSTR, WORD, WORD*)
{
    // No installer errors are ever queued here.
    return SQL_NO_DATA;
}

SQLRETURN ZnOdbcNoBridgeBackEnd::EndTran(SQLSMALLINT handleType, ZnOdbcHandle handle, SQLSMALLINT)
{
    // The handle type decides which kind the handle must have; a mismatch comes back from Refuse
    // as SQL_INVALID_HANDLE.
    if (handleType == SQL_HANDLE_ENV)
        return Refuse(handle, Kind::Environment);
    if (handleType == SQL_HANDLE_DBC)
        return Refuse(handle, Kind::Connection);
    // Any other handle type, including statements, is unknown to this back end.
    return SQL_INVALID_HANDLE;
}

SQLRETURN ZnOdbcNoBridgeBackEnd::GetConnectAttrW(ZnOdbcHandle dbc, SQLINTEGER, SQLPOINTER, SQLINTEGER,
                                                 SQLINTEGER*)
{
    // Attribute reads are refused like every other connection call, and the buffer is left
    // untouched.
    return Refuse(dbc, Kind::Connection);
}

SQLRETURN ZnOdbcNoBridgeBackEnd::SetConnectAttrW(ZnOdbcHandle dbc, SQLINTEGER, SQLPOINTER, SQLINTEGER)
{
    return Refuse(dbc, Kind::Connection);
}

SQLRETURN ZnOdbcNoBridgeBackEnd::NumParams(ZnOdbcHandle, SQLSMALLINT*)
{
    // Unlike the other statement calls, this returns SQL_ERROR. It still records no diagnostic,
    // because there is no handle to attach one to.
    return SQL_ERROR;
}

} // namespace Zentrova
