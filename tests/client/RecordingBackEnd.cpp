/*
 * Implements a recording test back end. Every interface method goes through Record, which appends
 * a text line for the call, runs the optional duringCall hook, and returns the result set for that
 * operation name, or SQL_SUCCESS. Issue and Release wrap Record to hand out numbered handles and
 * keep live current. List serves the data-source and driver lists from listEntries, and the wide
 * diagnostic methods answer from diagnostics. Statements remember their connection so that
 * Disconnect can drop them from live. Most other methods only record the handle and a few scalar
 * arguments and write nothing to their output pointers.
 */
#include "tests/client/RecordingBackEnd.h"

#include "CommonNonMfcLib/StringUtil.h"

#include <algorithm>
#include <utility>

namespace Dorvex::Test {

using Zentrova::Architecture;

namespace {

// A null text is recorded as "(null)", so a missing argument stays visible in the call line.
std::string Text(const SQLWCHAR* text)
{
    return text ? Zentrova::WideToUtf8(Zentrova::AsChar16(text)) : "(null)";
}

// A handle is recorded as its plain numeric value.
std::string N(Zentrova::ZnOdbcHandle handle)
{
    return std::to_string(handle.value);
}

// Writes the text and its NUL when they fit; a longer text fills the buffer without a NUL.
void WriteListText(const std::u16string& text, SQLWCHAR* buffer, SQLSMALLINT capacity)
{
    // A null buffer or a capacity of zero or less writes nothing at all.
    if (!buffer || capacity <= 0)
        return;
    // Writing "HY000" (5 characters) with capacity 6 copies 5 characters and puts a NUL at index
    // 5. With capacity 3 it copies "HY0" and adds no NUL.
    const auto count = std::min<std::size_t>(text.size(), static_cast<std::size_t>(capacity));
    std::copy_n(text.begin(), count, buffer);
    if (count < static_cast<std::size_t>(capacity))
        buffer[count] = 0;
}

} // namespace

RecordingBackEnd::RecordingBackEnd(Architecture architecture, std::uint64_t firstHandle)
    : m_architecture(architecture), m_nextHandle(firstHandle)
{}

std::vector<std::string> RecordingBackEnd::TakeCalls()
{
    // This returns the recorded lines and leaves calls empty in one step.
    return std::exchange(calls, {});
}

SQLRETURN RecordingBackEnd::Record(const std::string& operation, const std::string& arguments)
{
    // An operation with no arguments is recorded alone, for example "AllocEnv". Otherwise a space
    // separates the name and the arguments, for example "FreeConnect 1001".
    calls.push_back(arguments.empty() ? operation : operation + " " + arguments);
    // The hook runs after the line is recorded and before the result is chosen, so it can see this
    // call in calls.
    if (duringCall)
        duringCall();
    // The lookup uses the operation name only, so one entry in results applies to every call of
    // that operation whatever its arguments.
    const auto result = results.find(operation);
    return result == results.end() ? SQL_SUCCESS : result->second;
}

SQLRETURN RecordingBackEnd::Issue(const std::string& operation, const std::string& arguments, H* out)
{
    const SQLRETURN code = Record(operation, arguments);
    // A failed allocation uses no handle number and leaves *out untouched.
    if (!Zentrova::SqlSucceeded(code))
        return code;
    // With the default firstHandle of 1000, the first successful allocation issues 1000 and the
    // next issues 1001.
    const std::uint64_t handle = m_nextHandle++;
    live.insert(handle);
    out->value = handle;
    // The issued number is appended to the line Record just wrote, for example "AllocConnect 1000
    // -> 1001".
    calls.back() += " -> " + std::to_string(handle);
    return code;
}

SQLRETURN RecordingBackEnd::Release(const std::string& operation, H handle, const std::string& more)
{
    const SQLRETURN code = Record(operation, N(handle) + more);
    // SQL_INVALID_HANDLE also removes the handle from live. Any other failure keeps it live.
    if (Zentrova::SqlSucceeded(code) || code == SQL_INVALID_HANDLE)
        live.erase(handle.value);
    return code;
}

SQLRETURN RecordingBackEnd::List(const char* operation, H env, SQLUSMALLINT direction, SQLWCHAR* first,
                                 SQLSMALLINT firstCapacity, SQLWCHAR* second, SQLSMALLINT secondCapacity)
{
    // The line records the direction, for example "DriversW 1000 first" or "DataSourcesW 1000
    // next".
    const SQLRETURN code = Record(operation, N(env) + (direction == SQL_FETCH_FIRST ? " first" : " next"));
    // Any configured result other than SQL_SUCCESS, even SQL_SUCCESS_WITH_INFO, is returned
    // without moving the position or writing the buffers.
    if (code != SQL_SUCCESS)
        return code;
    // DataSourcesW and DriversW share one position because both go through List. SQL_FETCH_FIRST
    // resets it, and any other direction continues from it.
    if (direction == SQL_FETCH_FIRST)
        m_listPosition = 0;
    // Once the entries run out, each call returns SQL_NO_DATA until a fetch with SQL_FETCH_FIRST.
    if (m_listPosition >= listEntries.size())
        return SQL_NO_DATA;
    const auto& [firstText, secondText] = listEntries[m_listPosition++];
    WriteListText(firstText, first, firstCapacity);
    WriteListText(secondText, second, secondCapacity);
    return SQL_SUCCESS;
}

Architecture RecordingBackEnd::GetArchitecture()
{
    return m_architecture;
}

std::optional<std::uint64_t> RecordingBackEnd::GetMaxRowSize(std::uint16_t columnCount)
{
    Record("GetMaxRowSize", std::to_string(columnCount));
    // The call is recorded, but results does not change the answer. The answer is 64 bytes per
    // column, so 3 columns give 192.
    return 64u * columnCount;
}

SQLRETURN RecordingBackEnd::FreeEnv(H env)
{
    return Release("FreeEnv", env);
}

SQLRETURN RecordingBackEnd::FreeConnect(H dbc)
{
    return Release("FreeConnect", dbc);
}

SQLRETURN RecordingBackEnd::AllocEnv(H* env)
{
    return Issue("AllocEnv", "", env);
}

SQLRETURN RecordingBackEnd::AllocConnect(H env, H* dbc)
{
    return Issue("AllocConnect", N(env), dbc);
}

SQLRETURN RecordingBackEnd::ConnectW(H dbc, const SQLWCHAR* dsn, const SQLWCHAR* user,
                                     const SQLWCHAR* password)
{
    // User and password are recorded exactly as given.
    return Record("ConnectW", N(dbc) + " " + Text(dsn) + " " + Text(user) + " " + Text(password));
}

SQLRETURN RecordingBackEnd::Disconnect(H dbc)
{
    const SQLRETURN code = Record("Disconnect", N(dbc));
    // If the disconnect fails, the connection's statements stay live.
    if (!Zentrova::SqlSucceeded(code))
        return code;
    // Each statement owned by this connection is removed from both m_statementOwners and live.
    // Statements of other connections are kept.
    std::erase_if(m_statementOwners, [&](const auto& entry) {
        if (entry.second != dbc.value)
            return false;
        live.erase(entry.first);
        return true;
    });
    return code;
}

SQLRETURN RecordingBackEnd::FreeStmt(H stmt, SQLUSMALLINT option)
{
    // Only SQL_DROP frees the handle. Other options, such as SQL_CLOSE, are recorded by their
    // numeric value and leave the handle live.
    if (option == SQL_DROP)
        return Release("FreeStmt", stmt, " drop");
    return Record("FreeStmt", N(stmt) + " " + std::to_string(option));
}

SQLRETURN RecordingBackEnd::DataSourcesW(H env, SQLUSMALLINT direction, SQLWCHAR* name,
                                         SQLSMALLINT nameCapacity, SQLSMALLINT*, SQLWCHAR* description,
                                         SQLSMALLINT descriptionCapacity, SQLSMALLINT*)
{
    return List("DataSourcesW", env, direction, name, nameCapacity, description, descriptionCapacity);
}

SQLRETURN RecordingBackEnd::AllocStmt(H dbc, H* stmt)
{
    const SQLRETURN code = Issue("AllocStmt", N(dbc), stmt);
    // The owner is recorded only when Issue succeeded, so Disconnect never sees a handle that was
    // not issued.
    if (Zentrova::SqlSucceeded(code))
        m_statementOwners[stmt->value] = dbc.value;
    return code;
}

SQLRETURN RecordingBackEnd::Fetch(H stmt)
{
    return Record("Fetch", N(stmt));
}

SQLRETURN RecordingBackEnd::RowCount(H stmt, SQLLEN*)
{
    return Record("RowCount", N(stmt));
}

SQLRETURN RecordingBackEnd::MoreResults(H stmt)
{
    return Record("MoreResults", N(stmt));
}

SQLRETURN RecordingBackEnd::Cancel(H stmt)
{
    return Record("Cancel", N(stmt));
}

SQLRETURN RecordingBackEnd::NumResultCols(H stmt, SQLSMALLINT*)
{
    return Record("NumResultCols", N(stmt));
}

SQLRETURN RecordingBackEnd::SetConnectOptionW(H dbc, SQLUSMALLINT option, SQLULEN value)
{
    return Record("SetConnectOptionW", N(dbc) + " " + std::to_string(option) + "=" + std::to_string(value));
}

SQLRETURN RecordingBackEnd::ErrorW(H env, H dbc, H stmt, SQLWCHAR* sqlState, SQLINTEGER*, SQLWCHAR* message,
                                   SQLSMALLINT messageCapacity, SQLSMALLINT*)
{
    const SQLRETURN code = Record("ErrorW", N(env) + " " + N(dbc) + " " + N(stmt));
    // The most specific non-zero handle picks the list: the statement, else the connection, else
    // the environment.
    const auto found = diagnostics.find((stmt.value ? stmt : dbc.value ? dbc : env).value);
    // A handle with no entry in diagnostics gets Record's code, and nothing is written.
    if (code != SQL_SUCCESS || found == diagnostics.end())
        return code;
    // An empty list means every message has already been taken, so the answer is SQL_NO_DATA.
    if (found->second.empty())
        return SQL_NO_DATA;
    // The state is always HY000. Capacity 6 holds its five characters plus the NUL.
    WriteListText(u"HY000", sqlState, 6);
    WriteListText(found->second.front(), message, messageCapacity);
    // Removing the message just returned means the next ErrorW call gets the following one, so
    // each message is handed out once.
    found->second.erase(found->second.begin());
    return SQL_SUCCESS;
}

SQLRETURN RecordingBackEnd::ErrorA(H env, H dbc, H stmt, SQLCHAR*, SQLINTEGER*, SQLCHAR*, SQLSMALLINT,
                                   SQLSMALLINT*)
{
    return Record("ErrorA", N(env) + " " + N(dbc) + " " + N(stmt));
}

SQLRETURN RecordingBackEnd::ExecDirectA(H stmt, SQLCHAR* text, SQLINTEGER)
{
    // The narrow text is appended as it is and read up to its NUL. The length argument is ignored.
    return Record("ExecDirectA", N(stmt) + " " + reinterpret_cast<const char*>(text));
}

SQLRETURN RecordingBackEnd::ExecDirectW(H stmt, SQLWCHAR* text, SQLINTEGER)
{
    // The length argument is ignored, and the text is read up to its NUL.
    return Record("ExecDirectW", N(stmt) + " " + Text(text));
}

SQLRETURN RecordingBackEnd::BindCol(H stmt, SQLUSMALLINT column, SQLSMALLINT, SQLPOINTER, SQLLEN, SQLLEN*)
{
    return Record("BindCol", N(stmt) + " " + std::to_string(column));
}

SQLRETURN RecordingBackEnd::BindParameter(H stmt, SQLUSMALLINT parameter, SQLSMALLINT, SQLSMALLINT,
                                          SQLSMALLINT, SQLULEN, SQLSMALLINT, SQLPOINTER, SQLLEN, SQLLEN*)
{
    return Record("BindParameter", N(stmt) + " " + std::to_string(parameter));
}

SQLRETURN RecordingBackEnd::GetInfoA(H dbc, SQLUSMALLINT infoType, SQLPOINTER, SQLSMALLINT, SQLSMALLINT*)
{
    return Record("GetInfoA", N(dbc) + " " + std::to_string(infoType));
}

SQLRETURN RecordingBackEnd::GetInfoW(H dbc, SQLUSMALLINT infoType, SQLPOINTER, SQLSMALLINT, SQLSMALLINT*)
{
    return Record("GetInfoW", N(dbc) + " " + std::to_string(infoType));
}

SQLRETURN RecordingBackEnd::ColumnsW(H stmt, SQLWCHAR*, SQLSMALLINT, SQLWCHAR*, SQLSMALLINT, SQLWCHAR*,
                                     SQLSMALLINT, SQLWCHAR*, SQLSMALLINT)
{
    return Record("ColumnsW", N(stmt));
}

SQLRETURN RecordingBackEnd::ColumnsA(H stmt, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT, SQLCHAR*,
                                     SQLSMALLINT, SQLCHAR*, SQLSMALLINT)
{
    return Record("ColumnsA", N(stmt));
}

SQLRETURN RecordingBackEnd::DescribeParam(H stmt, SQLUSMALLINT parameter, SQLSMALLINT*, SQLULEN*,
                                          SQLSMALLINT*, SQLSMALLINT*)
{
    return Record("DescribeParam", N(stmt) + " " + std::to_string(parameter));
}

SQLRETURN RecordingBackEnd::PrepareW(H stmt, SQLWCHAR* text, SQLINTEGER)
{
    return Record("PrepareW", N(stmt) + " " + Text(text));
}

SQLRETURN RecordingBackEnd::ColAttributesW(H stmt, SQLUSMALLINT column, SQLUSMALLINT descriptorType,
                                           SQLPOINTER, SQLSMALLINT, SQLSMALLINT*, SQLLEN*)
{
    return Record("ColAttributesW",
                  N(stmt) + " " + std::to_string(column) + " " + std::to_string(descriptorType));
}

SQLRETURN RecordingBackEnd::DescribeColA(H stmt, SQLUSMALLINT column, SQLCHAR*, SQLSMALLINT, SQLSMALLINT*,
                                         SQLSMALLINT*, SQLULEN*, SQLSMALLINT*, SQLSMALLINT*)
{
    return Record("DescribeColA", N(stmt) + " " + std::to_string(column));
}

SQLRETURN RecordingBackEnd::DescribeColW(H stmt, SQLUSMALLINT column, SQLWCHAR*, SQLSMALLINT, SQLSMALLINT*,
                                         SQLSMALLINT*, SQLULEN*, SQLSMALLINT*, SQLSMALLINT*)
{
    return Record("DescribeColW", N(stmt) + " " + std::to_string(column));
}

SQLRETURN RecordingBackEnd::TablesW(H stmt, SQLWCHAR*, SQLSMALLINT, SQLWCHAR*, SQLSMALLINT, SQLWCHAR*,
                                    SQLSMALLINT, SQLWCHAR*, SQLSMALLINT)
{
    return Record("TablesW", N(stmt));
}

SQLRETURN RecordingBackEnd::GetDiagRecW(SQLSMALLINT handleType, H handle, SQLSMALLINT record,
                                        SQLWCHAR* sqlState, SQLINTEGER*, SQLWCHAR* message,
                                        SQLSMALLINT messageCapacity, SQLSMALLINT*)
{
    const SQLRETURN code =
        Record("GetDiagRecW", std::to_string(handleType) + " " + N(handle) + " " + std::to_string(record));
    // The lookup uses the handle value alone. handleType is only recorded.
    const auto found = diagnostics.find(handle.value);
    if (code != SQL_SUCCESS || found == diagnostics.end())
        return code;
    // Records are numbered from 1. Record 0, or a number above the count, gives SQL_NO_DATA.
    // Unlike ErrorW, reading a message does not remove it.
    if (record < 1 || static_cast<std::size_t>(record) > found->second.size())
        return SQL_NO_DATA;
    WriteListText(u"HY000", sqlState, 6);
    // For example, record 2 reads found->second[1].
    WriteListText(found->second[static_cast<std::size_t>(record - 1)], message, messageCapacity);
    return SQL_SUCCESS;
}

SQLRETURN RecordingBackEnd::GetDiagRecA(SQLSMALLINT handleType, H handle, SQLSMALLINT record, SQLCHAR*,
                                        SQLINTEGER*, SQLCHAR*, SQLSMALLINT, SQLSMALLINT*)
{
    return Record("GetDiagRecA", std::to_string(handleType) + " " + N(handle) + " " + std::to_string(record));
}

SQLRETURN RecordingBackEnd::GetDiagFieldW(SQLSMALLINT handleType, H handle, SQLSMALLINT record,
                                          SQLSMALLINT field, SQLPOINTER buffer, SQLSMALLINT bufferLength,
                                          SQLSMALLINT*)
{
    const SQLRETURN code = Record("GetDiagFieldW", std::to_string(handleType) + " " + N(handle) + " " +
                                                       std::to_string(record) + " " + std::to_string(field));
    const auto found = diagnostics.find(handle.value);
    if (code != SQL_SUCCESS || found == diagnostics.end())
        return code;
    // Record 0 with SQL_DIAG_NUMBER writes the message count into buffer as an SQLINTEGER.
    // bufferLength is not checked on this path.
    if (record == 0 && field == SQL_DIAG_NUMBER) {
        *static_cast<SQLINTEGER*>(buffer) = static_cast<SQLINTEGER>(found->second.size());
        return SQL_SUCCESS;
    }
    // Any other field, or a record outside 1 to the count, gives SQL_NO_DATA.
    if (field != SQL_DIAG_MESSAGE_TEXT || record < 1 ||
        static_cast<std::size_t>(record) > found->second.size())
        return SQL_NO_DATA;
    // bufferLength is in bytes and is halved to a count of two-byte characters, so a 64-byte
    // buffer holds 32.
    WriteListText(found->second[static_cast<std::size_t>(record - 1)], static_cast<SQLWCHAR*>(buffer),
                  static_cast<SQLSMALLINT>(bufferLength / 2));
    return SQL_SUCCESS;
}

SQLRETURN RecordingBackEnd::GetDiagFieldA(SQLSMALLINT handleType, H handle, SQLSMALLINT record,
                                          SQLSMALLINT field, SQLPOINTER, SQLSMALLINT, SQLSMALLINT*)
{
    return Record("GetDiagFieldA", std::to_string(handleType) + " " + N(handle) + " " +
                                       std::to_string(record) + " " + std::to_string(field));
}

SQLRETURN RecordingBackEnd::SetStmtAttrW(H stmt, SQLINTEGER attribute, SQLPOINTER, SQLINTEGER)
{
    return Record("SetStmtAttrW", N(stmt) + " " + std::to_string(attribute));
}

SQLRETURN RecordingBackEnd::DriversW(H env, SQLUSMALLINT direction, SQLWCHAR* description,
                                     SQLSMALLINT descriptionCapacity, SQLSMALLINT*, SQLWCHAR* attributes,
                                     SQLSMALLINT attributesCapacity, SQLSMALLINT*)
{
    return List("DriversW", env, direction, description, descriptionCapacity, attributes, attributesCapacity);
}

BOOL RecordingBackEnd::ConfigDataSourceW(HWND, WORD request, LPCWSTR, LPCWSTR)
{
    Record("ConfigDataSourceW", std::to_string(request));
    // The configured result is ignored: the call is recorded, the hook runs, and the answer is
    // always 1.
    return 1;
}

SQLRETURN RecordingBackEnd::InstallerErrorW(WORD errorNumber, DWORD*, LPWSTR, WORD, WORD*)
{
    return Record("InstallerErrorW", std::to_string(errorNumber));
}

SQLRETURN RecordingBackEnd::EndTran(SQLSMALLINT handleType, H handle, SQLSMALLINT completionType)
{
    return Record("EndTran",
                  std::to_string(handleType) + " " + N(handle) + " " + std::to_string(completionType));
}

SQLRETURN RecordingBackEnd::GetConnectAttrW(H dbc, SQLINTEGER attribute, SQLPOINTER, SQLINTEGER, SQLINTEGER*)
{
    return Record("GetConnectAttrW", N(dbc) + " " + std::to_string(attribute));
}

SQLRETURN RecordingBackEnd::SetConnectAttrW(H dbc, SQLINTEGER attribute, SQLPOINTER, SQLINTEGER)
{
    return Record("SetConnectAttrW", N(dbc) + " " + std::to_string(attribute));
}

SQLRETURN RecordingBackEnd::NumParams(H stmt, SQLSMALLINT*)
{
    return Record("NumParams", N(stmt));
}

} // namespace Dorvex::Test
