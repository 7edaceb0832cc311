#pragma once

#include "OdbcClientLib/ZnOdbcApi.h"

#include <string>
#include <vector>

namespace Dorvex::Test {

// An environment and a connection allocated through the client library's entry points;
// disconnected and freed on destruction.
class EntryPointConnection
{
public:
    EntryPointConnection();
    ~EntryPointConnection();
    EntryPointConnection(const EntryPointConnection&) = delete;
    EntryPointConnection& operator=(const EntryPointConnection&) = delete;

    SQLRETURN Connect(const std::u16string& dsn, const std::u16string& user = u"",
                      const std::u16string& password = u"",
                      Zentrova::Architecture architecture = Zentrova::Architecture::Bits64);

    SQLHENV Env() const noexcept { return m_env; }
    SQLHDBC Dbc() const noexcept { return m_dbc; }

    // An SQLGetInfoW text.
    std::u16string InfoText(SQLUSMALLINT infoType) const;
    // A new statement; fails the test when there is none.
    SQLHSTMT NewStatement() const;

private:
    SQLHENV m_env = SQL_NULL_HENV;
    SQLHDBC m_dbc = SQL_NULL_HDBC;
};

// SQLExecDirectW with the text NUL-terminated.
SQLRETURN ExecW(SQLHSTMT stmt, std::u16string text);
// Every record SQLErrorW hands out for the one handle given, as "STATE message" lines.
std::u16string ErrorsOf(SQLHENV env, SQLHDBC dbc, SQLHSTMT stmt);
// Binds every result column as wide text (SQLBindCol) and fetches to the end, leaving the
// cursor open; null shows as "<NULL>".
std::vector<std::vector<std::u16string>> FetchAllAsWideText(SQLHSTMT stmt);

} // namespace Dorvex::Test
