/*
 * Helpers for tests that drive the client library through its exported ODBC entry points. A holder
 * owns one environment and one connection, and free functions run a statement text, collect
 * diagnostic records and fetch a result set as wide text. Checks inside use non-fatal EXPECT
 * macros, so a failing step marks the test as failed but the helper still returns.
 */
#include "tests/client/EntryPointConnection.h"

#include <gtest/gtest.h>

#include <array>

namespace Dorvex::Test {

using Zentrova::AsChar16;
using Zentrova::AsSqlWChar;

EntryPointConnection::EntryPointConnection()
{
    // The connection is allocated from the environment, so this order is required.
    EXPECT_EQ(SQLAllocEnv(&m_env), SQL_SUCCESS);
    EXPECT_EQ(SQLAllocConnect(m_env, &m_dbc), SQL_SUCCESS);
}

EntryPointConnection::~EntryPointConnection()
{
    // Teardown runs in the reverse order of allocation. Return codes are ignored here, so a
    // connection that never connected is still freed.
    SQLDisconnect(m_dbc);
    SQLFreeConnect(m_dbc);
    SQLFreeEnv(m_env);
}

SQLRETURN EntryPointConnection::Connect(const std::u16string& dsn, const std::u16string& user,
                                        const std::u16string& password, Zentrova::Architecture architecture)
{
    return ZnOdbcConnectW(m_dbc, AsSqlWChar(dsn.c_str()), AsSqlWChar(user.c_str()),
                          AsSqlWChar(password.c_str()), architecture);
}

std::u16string EntryPointConnection::InfoText(SQLUSMALLINT infoType) const
{
    std::array<SQLWCHAR, 256> buffer{};
    SQLSMALLINT length = 0;
    // The buffer length is given in bytes, hence sizeof rather than the element count. The
    // zero-filled buffer still reads as empty text if nothing is written; the returned length is
    // not used.
    EXPECT_EQ(SQLGetInfoW(m_dbc, infoType, buffer.data(), sizeof buffer, &length), SQL_SUCCESS);
    return AsChar16(buffer.data());
}

SQLHSTMT EntryPointConnection::NewStatement() const
{
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    EXPECT_EQ(SQLAllocStmt(m_dbc, &stmt), SQL_SUCCESS);
    EXPECT_NE(stmt, nullptr);
    return stmt;
}

SQLRETURN ExecW(SQLHSTMT stmt, std::u16string text)
{
    // text is a by-value copy, so the pointer stays valid for the whole call and ends at the NUL
    // that SQL_NTS relies on.
    return SQLExecDirectW(stmt, AsSqlWChar(text.data()), SQL_NTS);
}

std::u16string ErrorsOf(SQLHENV env, SQLHDBC dbc, SQLHSTMT stmt)
{
    std::u16string text;
    // Each SQLErrorW call hands out the next record. The loop ends at the first code that is not a
    // success, such as SQL_NO_DATA once the records run out, and the guard caps it at 20 records.
    for (int guard = 0; guard < 20; ++guard) {
        // Six units hold the five-character SQLSTATE and its NUL; the message length is passed in
        // units.
        std::array<SQLWCHAR, 6> state{};
        std::array<SQLWCHAR, 512> message{};
        SQLINTEGER native = 0;
        SQLSMALLINT length = 0;
        const SQLRETURN code =
            SQLErrorW(env, dbc, stmt, state.data(), &native, message.data(), message.size(), &length);
        if (!Zentrova::SqlSucceeded(code))
            break;
        text += std::u16string(AsChar16(state.data())) + u" " + AsChar16(message.data()) + u"\n";
    }
    return text;
}

std::vector<std::vector<std::u16string>> FetchAllAsWideText(SQLHSTMT stmt)
{
    SQLSMALLINT columns = 0;
    EXPECT_EQ(SQLNumResultCols(stmt, &columns), SQL_SUCCESS);
    constexpr SQLLEN kCapacity = 256;
    std::vector<std::array<SQLWCHAR, kCapacity>> buffers(static_cast<std::size_t>(columns));
    std::vector<SQLLEN> indicators(static_cast<std::size_t>(columns));
    for (SQLUSMALLINT column = 1; column <= columns; ++column) {
        // Column numbers start at 1 while the vectors start at 0. The length argument is in bytes:
        // 256 units times the unit size.
        EXPECT_EQ(SQLBindCol(stmt, column, SQL_C_WCHAR, buffers[column - 1u].data(),
                             kCapacity * sizeof(SQLWCHAR), &indicators[column - 1u]),
                  SQL_SUCCESS);
    }
    std::vector<std::vector<std::u16string>> rows;
    SQLRETURN code = SQL_SUCCESS;
    while (Zentrova::SqlSucceeded(code = SQLFetch(stmt))) {
        auto& row = rows.emplace_back();
        for (std::size_t column = 0; column < buffers.size(); ++column)
            row.push_back(indicators[column] == SQL_NULL_DATA ? u"<NULL>" : AsChar16(buffers[column].data()));
    }
    EXPECT_EQ(code, SQL_NO_DATA);
    // The bound buffers are locals that die on return, so the bindings are removed before leaving.
    // The cursor itself stays open.
    EXPECT_EQ(SQLFreeStmt(stmt, SQL_UNBIND), SQL_SUCCESS);
    return rows;
}

} // namespace Dorvex::Test
