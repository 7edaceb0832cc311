/*
 * Connects the ODBC side of a connection window, and turns a failed connect into text for the
 * output list and the caption. Connect allocates an environment and a main connection and connects
 * through ZnOdbcConnectW. On failure it reads the first diagnostic record, then frees every handle
 * through FreeConnection and FreeAll. On success it recognises the product and, unless it is
 * Progress, opens a second connection on the same environment. FreeConnection and FreeAll set the
 * members they free back to null, so freeing twice does nothing and the destructor can call
 * FreeAll after any outcome.
 */
#include "app/workspace/WorkspaceConnection.h"

#include "CommonNonMfcLib/StringUtil.h"
#include "OdbcClientLib/ZnOdbcApi.h"
#include "app/workspace/DbmsInfoReader.h"

#include <algorithm>
#include <array>
#include <string>

namespace Zentrova {
namespace {

// The connect routine reads one diagnostic record into a buffer of 255 characters.
constexpr SQLSMALLINT kMessageChars = 255;

// Disconnects only when the caller says the connection was connected, then frees it and sets the
// caller's handle to null, so a later call on the same handle returns at once; FreeAll after a
// failed Connect relies on this.
void FreeConnection(SQLHDBC& dbc, bool connected) noexcept
{
    if (dbc == SQL_NULL_HDBC)
        return;
    if (connected)
        SQLDisconnect(dbc);
    SQLFreeConnect(dbc);
    dbc = SQL_NULL_HDBC;
}

} // namespace

WorkspaceConnection::~WorkspaceConnection()
{
    FreeAll();
}

void WorkspaceConnection::FreeAll() noexcept
{
    // Only connected connections are kept, so each one is disconnected before it is freed.
    FreeConnection(m_hDbc2, true);
    FreeConnection(m_hDbc, true);
    if (m_hEnv != SQL_NULL_HENV) {
        SQLFreeEnv(m_hEnv);
        m_hEnv = SQL_NULL_HENV;
    }
}

bool WorkspaceConnection::Connect(const std::u16string& dataSource, const std::u16string& user,
                                  const std::u16string& password, Architecture architecture)
{
    // Set before any allocation, so even a connect that failed cannot be tried again on this
    // object.
    if (m_attempted)
        return false;
    m_attempted = true;

    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    SQLRETURN result = SQLAllocEnv(&env);
    if (SqlSucceeded(result))
        result = SQLAllocConnect(env, &dbc);
    if (SqlSucceeded(result))
        result = ZnOdbcConnectW(dbc, AsSqlWChar(dataSource.c_str()), AsSqlWChar(user.c_str()),
                                AsSqlWChar(password.c_str()), architecture);
    // ReadFailure reads the diagnostic record through m_hEnv and m_hDbc, so both are stored before
    // it runs on the failing path.
    m_hEnv = env;
    if (!SqlSucceeded(result)) {
        m_hDbc = dbc;
        m_failure = ReadFailure(result);
        // Nothing of a failed connect is kept: the connection was never connected.
        FreeConnection(m_hDbc, false);
        FreeAll();
        return false;
    }
    m_hDbc = dbc;
    // Only a connected main connection is read, and the recognised flags decide whether a second
    // connection is opened.
    m_recognition = RecognizeDbms(ReadDbmsInfo(m_hDbc));
    if (!m_recognition.flags.m_bProgress)
        ConnectSecond(dataSource, user, password, architecture);
    return true;
}

void WorkspaceConnection::ConnectSecond(const std::u16string& dataSource, const std::u16string& user,
                                        const std::u16string& password, Architecture architecture)
{
    SQLHDBC dbc = SQL_NULL_HDBC;
    if (!SqlSucceeded(SQLAllocConnect(m_hEnv, &dbc))) {
        // A failed allocation hands back no handle to free.
        return;
    }
    const SQLRETURN result = ZnOdbcConnectW(dbc, AsSqlWChar(dataSource.c_str()), AsSqlWChar(user.c_str()),
                                            AsSqlWChar(password.c_str()), architecture);
    // A failed second connection does not fail Connect: it is freed without a disconnect and
    // m_hDbc2 stays null, which Second() then reports.
    if (!SqlSucceeded(result)) {
        FreeConnection(dbc, false);
        return;
    }
    m_hDbc2 = dbc;
}

WorkspaceConnection::Failure WorkspaceConnection::ReadFailure(SQLRETURN result) const
{
    Failure failure;
    failure.result = result;
    // Five state characters and a terminator; the message array keeps one char16_t beyond the
    // kMessageChars given to SQLErrorW.
    std::array<char16_t, 6> state{};
    std::array<char16_t, kMessageChars + 1> message{};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    // When the diagnostic read fails, state and message stay empty and only the result is
    // reported.
    if (m_hEnv != SQL_NULL_HENV &&
        SqlSucceeded(SQLErrorW(m_hEnv, m_hDbc, SQL_NULL_HSTMT, AsSqlWChar(state.data()), &native,
                               AsSqlWChar(message.data()), kMessageChars, &length))) {
        // Forces a terminator in the last slot so the copy below stops inside the array, whatever
        // the driver wrote.
        message.back() = u'\0';
        failure.state = state.data();
        failure.message = message.data();
    }
    return failure;
}

std::u16string ConnectFailureText(const WorkspaceConnection::Failure& failure)
{
    // With result SQL_ERROR (-1), the text ends in "Return Code -1"; state and message are empty
    // when no diagnostic was read.
    return u"Connect Error " + failure.state + u" " + failure.message + u"\nReturn Code " +
           Utf8ToWide(std::to_string(failure.result));
}

void ShowConnectFailure(OutputListModel& list, const WorkspaceConnection::Failure& failure)
{
    list.Clear();
    list.InsertRow(0, u"ODBC Connection Failed");
    // The column starts 800 wide and is then sized to its heading text.
    list.InsertColumn(0, u"ODBC Source Not Connected", 800);
    list.InsertRow(1, ConnectFailureText(failure));
    list.SizeColumnToHeading(0);
}

std::u16string DataSourceText(const std::u16string& name, Architecture architecture)
{
    return name + u" (" + ArchitectureToWString(architecture) + u"-bit)";
}

std::u16string ConnectionCaption(const std::u16string& user, const std::u16string& dataSource,
                                 Architecture architecture)
{
    // Unlike DataSourceText, there is no hyphen before "bit", and the data source sits inside a
    // second pair of parentheses.
    return user + u" (" + dataSource + u" (" + ArchitectureToWString(architecture) + u"bit))";
}

} // namespace Zentrova
