// The SQLite driver has no wide entry points: the program's text reaches it as the UTF-8 the user
// wrote (statements run directly and prepared, catalogue arguments), directly and through the
// bridge server, and a data source whose name is not ASCII opens and is listed by its name.
#include "CommonNonMfcLib/StringUtil.h"
#include "OdbcClientLib/ZnOdbcDirectBackEnd.h"
#include "OdbcClientLib/ZnOdbcShmBackEnd.h"
#include "tests/bridge_parity/BuiltServer.h"
#include "tests/support/OdbcConfig.h"
#include "tests/support/RawOdbc.h"

#include <gmock/gmock.h>

#include <memory>
#include <string>
#include <vector>

using namespace Dorvex::Test;
using namespace Zentrova;
using ::testing::Contains;
using ::testing::ElementsAre;

namespace {

// Resolved once for the file and used by SetUp to decide whether the bridge road can run.
const std::filesystem::path g_server = BridgeServerUnderTest(DORVEX_BRIDGE_SERVER);

enum class RoadKind
{
    Direct,
    Bridge,
};

// Points into the string's own buffer, which ends in a terminator, so SQL_NTS can be passed. The
// string must outlive the call.
SQLWCHAR* Sql(std::u16string& text)
{
    return reinterpret_cast<SQLWCHAR*>(text.data());
}

// One connection with one statement on a back end of the road.
class Session
{
public:
    // The data source name is taken by value because Sql needs a writable buffer.
    Session(RoadKind road, std::u16string dsn)
    {
        if (road == RoadKind::Direct)
            m_backEnd = std::make_unique<ZnOdbcDirectBackEnd>();
        else
            m_backEnd = std::make_unique<ZnOdbcShmBackEnd>(Architecture::Bits32,
                                                           std::make_unique<BuiltServerFactory>());
        m_backEnd->AllocEnv(&env);
        m_backEnd->AllocConnect(env, &dbc);
        std::u16string none;
        connected = m_backEnd->ConnectW(dbc, Sql(dsn), Sql(none), Sql(none));
        // A statement is allocated only on a successful connect, and the destructor frees it only
        // in that case.
        if (SqlSucceeded(connected))
            m_backEnd->AllocStmt(dbc, &stmt);
    }
    ~Session()
    {
        if (SqlSucceeded(connected)) {
            m_backEnd->FreeStmt(stmt, SQL_DROP);
            m_backEnd->Disconnect(dbc);
        }
        m_backEnd->FreeConnect(dbc);
        m_backEnd->FreeEnv(env);
    }

    IZnOdbcBackEnd* operator->() { return m_backEnd.get(); }

    SQLRETURN Exec(std::u16string sql) { return m_backEnd->ExecDirectW(stmt, Sql(sql), SQL_NTS); }

    // The column of every row of the statement's result, in UTF-8; the result is closed.
    std::vector<std::string> Column(SQLUSMALLINT column)
    {
        std::vector<SQLWCHAR> buffer(256);
        SQLLEN indicator = 0;
        // 256 wide characters are 512 bytes, the buffer length ODBC expects here.
        m_backEnd->BindCol(stmt, column, SQL_C_WCHAR, buffer.data(), 512, &indicator);
        std::vector<std::string> values;
        while (SqlSucceeded(m_backEnd->Fetch(stmt)))
            values.push_back(
                indicator == SQL_NULL_DATA
                    ? "<NULL>"
                    : WideToUtf8(std::u16string(reinterpret_cast<const char16_t*>(buffer.data()))));
        // Unbinding matters because buffer is local. Without it, a later fetch on the reused
        // statement could write into freed memory.
        m_backEnd->FreeStmt(stmt, SQL_CLOSE);
        m_backEnd->FreeStmt(stmt, SQL_UNBIND);
        return values;
    }

    ZnOdbcHandle env, dbc, stmt;
    SQLRETURN connected = SQL_ERROR;

private:
    std::unique_ptr<IZnOdbcBackEnd> m_backEnd;
};

class DriverText : public ::testing::TestWithParam<RoadKind>
{
protected:
    static void SetUpTestSuite()
    {
        OdbcConfig& config = OdbcConfig::Instance();
        config.AddSqliteDsn("TextLite", config.DataDirectory() / "driver-text.db");
        config.AddSqliteDsn("lit\xC3\xA9\xE2\x82\xAC", config.DataDirectory() / "lite-euro.db");
    }
    void SetUp() override
    {
        // The bridge road needs the SQLite driver built for the server's architecture, so it is
        // skipped when that driver is absent.
        if (GetParam() == RoadKind::Bridge && !DriverInstalledFor(g_server, "libsqlite3odbc.so"))
            GTEST_SKIP() << "no SQLite ODBC driver for the architecture of " << g_server;
    }
    // A name of the road's own, so that the roads' tables do not meet.
    std::u16string Named(const std::u16string& name) const
    {
        return name + (GetParam() == RoadKind::Direct ? u"_direct" : u"_bridge");
    }
};

TEST_P(DriverText, TextOutsideTheBmpIsStoredAndReadBackWhole)
{
    Session session(GetParam(), u"TextLite");
    ASSERT_EQ(session.connected, SQL_SUCCESS);
    const std::u16string table = Named(u"clef");
    // The first two values hold characters outside the BMP, each of which takes two UTF-16 units.
    const std::u16string values[] = {
        u"clef \U0001D11E end",
        u"smile \U0001F600",
        u"caf\u00e9 \u20ac \u4e2d \U0001D11E\U0001F600 end",
    };
    session.Exec(u"drop table if exists " + table);
    ASSERT_EQ(session.Exec(u"create table " + table + u" (id integer, v text)"), SQL_SUCCESS);
    std::vector<std::string> hex, text;
    for (std::size_t i = 0; i < std::size(values); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(session.Exec(u"insert into " + table + u" values (" + Utf8ToWide(std::to_string(i)) +
                               u", '" + values[i] + u"')"),
                  SQL_SUCCESS);
        // The expected hex column comes from the UTF-8 of each value, so it checks the bytes the
        // driver stored, not only what reads back.
        hex.push_back(SqliteHex(WideToUtf8(values[i])));
        text.push_back(WideToUtf8(values[i]));
    }
    ASSERT_EQ(session.Exec(u"select hex(v) from " + table + u" order by id"), SQL_SUCCESS);
    EXPECT_EQ(session.Column(1), hex);
    // id <> 1 matches rows 0 and 2. Row 1 comes back only if the literal values[1] in the where
    // clause reached the driver whole.
    ASSERT_EQ(
        session.Exec(u"select v from " + table + u" where v = '" + values[1] + u"' or id <> 1 order by id"),
        SQL_SUCCESS);
    EXPECT_EQ(session.Column(1), text);
}

TEST_P(DriverText, PreparedTextAndCatalogueArgumentsReachTheDriverWhole)
{
    Session session(GetParam(), u"TextLite");
    ASSERT_EQ(session.connected, SQL_SUCCESS);
    std::u16string table = Named(u"tab\U0001F600");
    std::u16string column = u"col\U0001D11E";
    session.Exec(u"drop table if exists \"" + table + u"\"");
    ASSERT_EQ(session.Exec(u"create table \"" + table + u"\" (\"" + column + u"\" integer)"), SQL_SUCCESS);

    std::u16string prepared =
        u"select \"" + column + u"\" from \"" + table + u"\" where \"" + column + u"\" = ?";
    // Describing the parameter needs the driver to resolve the quoted table and column names from
    // the prepared text.
    EXPECT_EQ(session->PrepareW(session.stmt, Sql(prepared), SQL_NTS), SQL_SUCCESS);
    SQLSMALLINT type = 0, digits = 0, nullable = 0;
    SQLULEN size = 0;
    EXPECT_TRUE(SqlSucceeded(session->DescribeParam(session.stmt, 1, &type, &size, &digits, &nullable)));
    session->FreeStmt(session.stmt, SQL_CLOSE);

    ASSERT_EQ(session->TablesW(session.stmt, nullptr, 0, nullptr, 0, Sql(table), SQL_NTS, nullptr, 0),
              SQL_SUCCESS);
    // Column 3 of the tables result is the table name in ODBC's result layout.
    EXPECT_THAT(session.Column(3), ElementsAre(WideToUtf8(table)));
    // A length in characters counts UTF-16 units; what follows them is not the name's.
    std::u16string longer = table + u"zz";
    // The table name is "tab" plus one emoji: 3 + 2 = 5 UTF-16 units. Passing 5 leaves out the
    // trailing "zz".
    ASSERT_EQ(session->ColumnsW(session.stmt, nullptr, 0, nullptr, 0, Sql(longer),
                                static_cast<SQLSMALLINT>(table.size()), nullptr, 0),
              SQL_SUCCESS);
    // Column 4 of the columns result is the column name.
    EXPECT_THAT(session.Column(4), ElementsAre(WideToUtf8(column)));
}

TEST_P(DriverText, ADataSourceWithANonAsciiNameOpensAndIsListedByItsName)
{
    const std::u16string name = u"lit\u00e9\u20ac";
    Session session(GetParam(), name);
    ASSERT_EQ(session.connected, SQL_SUCCESS);
    ASSERT_EQ(session.Exec(u"select 40 + 2"), SQL_SUCCESS);
    EXPECT_THAT(session.Column(1), ElementsAre("42"));

    std::vector<std::string> listed;
    // Lists every data source, first with SQL_FETCH_FIRST and then SQL_FETCH_NEXT, until a call
    // fails.
    for (SQLUSMALLINT direction = SQL_FETCH_FIRST;; direction = SQL_FETCH_NEXT) {
        SQLWCHAR dsn[64] = {}, description[64] = {};
        SQLSMALLINT dsnLength = 0, descriptionLength = 0;
        if (!SqlSucceeded(session->DataSourcesW(session.env, direction, dsn, 64, &dsnLength, description, 64,
                                                &descriptionLength)))
            break;
        listed.push_back(WideToUtf8(std::u16string(reinterpret_cast<const char16_t*>(dsn))));
        if (listed.back() == WideToUtf8(name)) {
            // The length is in UTF-16 units: l, i, t, é and € make 5.
            EXPECT_EQ(dsnLength, static_cast<SQLSMALLINT>(name.size()));
        }
    }
    EXPECT_THAT(listed, Contains(WideToUtf8(name)));
    // A buffer too short for the name holds its start and says so.
    SQLWCHAR cut[4] = {};
    SQLSMALLINT cutLength = 0;
    SQLRETURN rc = SQL_SUCCESS;
    // A 4-unit buffer holds 3 characters and the terminator. The loop stops at the entry whose
    // full length is 5 and whose start is "lit", or at the end of the list.
    for (SQLUSMALLINT direction = SQL_FETCH_FIRST;; direction = SQL_FETCH_NEXT) {
        rc = session->DataSourcesW(session.env, direction, cut, 4, &cutLength, nullptr, 0, nullptr);
        if (!SqlSucceeded(rc) || (cutLength == static_cast<SQLSMALLINT>(name.size()) &&
                                  std::u16string(reinterpret_cast<const char16_t*>(cut)) == u"lit"))
            break;
    }
    EXPECT_EQ(rc, SQL_SUCCESS_WITH_INFO);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(cut)), u"lit");
}

std::string RoadName(const ::testing::TestParamInfo<RoadKind>& road)
{
    return road.param == RoadKind::Direct ? "Direct" : "Bridge";
}

INSTANTIATE_TEST_SUITE_P(Roads, DriverText, ::testing::Values(RoadKind::Direct, RoadKind::Bridge), RoadName);

} // namespace
