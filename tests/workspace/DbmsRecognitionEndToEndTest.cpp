/*
 * Runs DBMS recognition over live ODBC connections. Each test connects through the client
 * library's ZnOdbcConnectW, reads the driver's information with ReadDbmsInfo and passes it to
 * RecognizeDbms. It then checks the reported texts, the kind flags and the quoting. The SQLite
 * tests register a DSN for a database file in the product directory, so the file's name alone can
 * change the result. The MariaDB and PostgreSQL tests first use the DORVEX_REQUIRE macros and
 * connect to the DSNs those servers provide.
 */
#include "OdbcClientLib/ZnOdbcApi.h"
#include "app/workspace/DbmsInfoReader.h"
#include "app/workspace/DbmsRecognition.h"
#include "tests/support/DbServers.h"
#include "tests/support/OdbcConfig.h"

#include "CommonNonMfcLib/StringUtil.h"

#include <gtest/gtest.h>

#include <string>

using namespace Zentrova;
using Dorvex::Test::OdbcConfig;

namespace {

// A connection through the client library's entry points, freed on destruction.
class ClientConnection
{
public:
    // A failed allocation counts as a failed expectation rather than throwing, so the test goes on
    // and fails later where the handle is used.
    ClientConnection()
    {
        EXPECT_EQ(SQLAllocEnv(&m_env), SQL_SUCCESS);
        EXPECT_EQ(SQLAllocConnect(m_env, &m_dbc), SQL_SUCCESS);
    }
    // Frees in the reverse order of allocation. Disconnect is called even when Connect was never
    // called or failed.
    ~ClientConnection()
    {
        SQLDisconnect(m_dbc);
        SQLFreeConnect(m_dbc);
        SQLFreeEnv(m_env);
    }
    ClientConnection(const ClientConnection&) = delete;
    ClientConnection& operator=(const ClientConnection&) = delete;

    // The password is always empty and the architecture is always 64-bit. The user defaults to
    // empty, which the SQLite DSNs accept.
    SQLRETURN Connect(const std::u16string& dsn, const std::u16string& user = u"")
    {
        const std::u16string password;
        return ZnOdbcConnectW(m_dbc, AsSqlWChar(dsn.c_str()), AsSqlWChar(user.c_str()),
                              AsSqlWChar(password.c_str()), Architecture::Bits64);
    }
    SQLHDBC Dbc() const noexcept { return m_dbc; }

private:
    SQLHENV m_env = SQL_NULL_HENV;
    SQLHDBC m_dbc = SQL_NULL_HDBC;
};

// Registers a SQLite DSN for fileName, connects and recognizes. *path receives the full database
// path so the caller can compare it with the reported database name. The DSN is widened one char
// at a time, so it must be ASCII.
DbmsRecognition RecognizeSqlite(const std::string& dsn, const std::string& fileName, std::string* path)
{
    OdbcConfig& config = OdbcConfig::Instance();
    *path = config.ProductDatabasePath(fileName).string();
    config.AddSqliteDsn(dsn, *path);
    ClientConnection connection;
    EXPECT_EQ(connection.Connect(std::u16string(dsn.begin(), dsn.end())), SQL_SUCCESS);
    return RecognizeDbms(ReadDbmsInfo(connection.Dbc()));
}

// Sets only the given member through a pointer to member, so a test can expect, for example,
// Oracle alone.
DbmsKindFlags Only(bool DbmsKindFlags::*flag)
{
    DbmsKindFlags flags;
    flags.*flag = true;
    return flags;
}

TEST(DbmsRecognitionEndToEnd, SqliteIsUnknown)
{
    std::string path;
    const DbmsRecognition recognition = RecognizeSqlite("WorkspaceLite", "workspace-lite.db", &path);
    EXPECT_EQ(recognition.texts.driverName, u"sqlite3odbc.so");
    EXPECT_EQ(recognition.texts.dbmsName, u"SQLite");
    // The reported database name is the full path cut to kDbmsInfoMaxChars characters.
    EXPECT_EQ(recognition.texts.databaseName,
              std::u16string(path.begin(), path.end()).substr(0, kDbmsInfoMaxChars));
    EXPECT_EQ(recognition.flags, Only(&DbmsKindFlags::m_bUnknownDbms));
    EXPECT_EQ(recognition.quoting, (SqlQuoting{.backticks = true, .bracketNames = true}));
}

TEST(DbmsRecognitionEndToEnd, DatabaseFileNamedOracleIsOracle)
{
    std::string path;
    const DbmsRecognition recognition = RecognizeSqlite("WorkspaceOracle", "Oracle.db", &path);
    // "Oracle" appears only in the file name at the end of the path. If the path were cut, that
    // word would be lost and recognition would not see it.
    ASSERT_LE(path.size(), kDbmsInfoMaxChars) << "the temp dir is too long for the database name to fit";
    EXPECT_EQ(recognition.texts.databaseName, std::u16string(path.begin(), path.end()));
    EXPECT_EQ(recognition.flags, Only(&DbmsKindFlags::m_bOracle));
}

TEST(DbmsRecognitionEndToEnd, MariaDbIsNotMySql)
{
    DORVEX_REQUIRE_MARIADB(server);
    ClientConnection connection;
    ASSERT_EQ(connection.Connect(u"DorvexMaria", u"root"), SQL_SUCCESS);
    const DbmsRecognition recognition = RecognizeDbms(ReadDbmsInfo(connection.Dbc()));
    EXPECT_EQ(recognition.texts.dbmsName, u"MariaDB");
    // MariaDB gets MySQL's quoting, including backslash escapes, even though no MySql flag is set.
    EXPECT_EQ(recognition.flags, Only(&DbmsKindFlags::m_bUnknownDbms));
    EXPECT_EQ(recognition.quoting, QuotingForDbms(u"MySQL"));
    EXPECT_TRUE(recognition.quoting.backslashEscapes);
}

TEST(DbmsRecognitionEndToEnd, PostgresReadsDollarQuotes)
{
    DORVEX_REQUIRE_POSTGRES(server);
    ClientConnection connection;
    ASSERT_EQ(connection.Connect(Utf8ToWide(server->Dsn()), u"postgres"), SQL_SUCCESS);
    const DbmsRecognition recognition = RecognizeDbms(ReadDbmsInfo(connection.Dbc()));
    EXPECT_EQ(recognition.texts.dbmsName, u"PostgreSQL");
    EXPECT_EQ(recognition.flags, Only(&DbmsKindFlags::m_bUnknownDbms));
    EXPECT_EQ(recognition.quoting,
              (SqlQuoting{.dollarQuotes = true, .escapeStrings = true, .nestedComments = true}));
}

} // namespace
