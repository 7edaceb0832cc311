#include "CommonNonMfcLib/StringUtil.h"
#include "OdbcBridgeCommonLib/Process.h"
#include "OdbcClientLib/ZnOdbcDirectBackEnd.h"
#include "OdbcClientLib/ZnOdbcShmBackEnd.h"
#include "tests/support/DbServers.h"
#include "tests/support/OdbcConfig.h"

#include <gmock/gmock.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace Dorvex::Test;
using namespace Zentrova;

namespace {

// Starts the server under test whatever the architecture asked for.
class BuiltServerFactory : public IShmServerFactory
{
public:
    bool IsAvailable(Architecture) const override { return true; }
    std::unique_ptr<IShmServer> Create(Architecture, const std::u16string& name) override
    {
        return std::make_unique<Process>(std::filesystem::path(DORVEX_BRIDGE_SERVER), name);
    }
};

std::unique_ptr<IZnOdbcBackEnd> Direct()
{
    return std::make_unique<ZnOdbcDirectBackEnd>();
}

std::unique_ptr<IZnOdbcBackEnd> Bridge()
{
    return std::make_unique<ZnOdbcShmBackEnd>(Architecture::Bits32, std::make_unique<BuiltServerFactory>());
}

SQLWCHAR* W(std::u16string& text)
{
    return reinterpret_cast<SQLWCHAR*>(text.data());
}

std::string Text(const SQLWCHAR* text)
{
    return WideToUtf8(std::u16string(reinterpret_cast<const char16_t*>(text)));
}

// Runs ODBC calls on one back end and writes down everything the caller sees.
class Road
{
public:
    explicit Road(std::unique_ptr<IZnOdbcBackEnd> backEnd) : m_backEnd(std::move(backEnd)) {}

    IZnOdbcBackEnd& operator*() { return *m_backEnd; }
    IZnOdbcBackEnd* operator->() { return m_backEnd.get(); }
    std::vector<std::string>& Log() { return m_log; }
    void Note(const std::string& line) { m_log.push_back(line); }

    void Open(const std::u16string& dsn, const std::u16string& user)
    {
        Note("AllocEnv " + std::to_string(m_backEnd->AllocEnv(&env)));
        Note("AllocConnect " + std::to_string(m_backEnd->AllocConnect(env, &dbc)));
        std::u16string d = dsn, u = user, p;
        Note("Connect " + std::to_string(m_backEnd->ConnectW(dbc, W(d), W(u), W(p))));
        Note("AllocStmt " + std::to_string(m_backEnd->AllocStmt(dbc, &stmt)));
    }

    void Close()
    {
        Note("FreeStmt " + std::to_string(m_backEnd->FreeStmt(stmt, SQL_DROP)));
        Note("Disconnect " + std::to_string(m_backEnd->Disconnect(dbc)));
        Note("FreeConnect " + std::to_string(m_backEnd->FreeConnect(dbc)));
        Note("FreeEnv " + std::to_string(m_backEnd->FreeEnv(env)));
    }

    SQLRETURN Exec(std::u16string sql, ZnOdbcHandle on = {})
    {
        const auto rc = m_backEnd->ExecDirectW(on.value ? on : stmt, W(sql), SQL_NTS);
        Note("Exec " + WideToUtf8(sql) + " -> " + std::to_string(rc));
        return rc;
    }

    void InfoItems()
    {
        for (SQLUSMALLINT item : {SQL_DBMS_NAME, SQL_DRIVER_NAME, SQL_IDENTIFIER_QUOTE_CHAR}) {
            SQLWCHAR text[128] = {};
            SQLSMALLINT length = 0;
            const auto rc = m_backEnd->GetInfoW(dbc, item, text, sizeof text, &length);
            Note("Info " + std::to_string(item) + " " + std::to_string(rc) + " " + Text(text) + " " +
                 std::to_string(length));
        }
        for (SQLUSMALLINT item : {SQL_TXN_CAPABLE, SQL_MAX_COLUMN_NAME_LEN, SQL_CURSOR_COMMIT_BEHAVIOR}) {
            SQLUSMALLINT value = 0;
            const auto rc = m_backEnd->GetInfoW(dbc, item, &value, sizeof value, nullptr);
            Note("Info " + std::to_string(item) + " " + std::to_string(rc) + " " + std::to_string(value));
        }
        for (SQLUSMALLINT item : {SQL_GETDATA_EXTENSIONS, SQL_TXN_ISOLATION_OPTION}) {
            SQLUINTEGER value = 0;
            const auto rc = m_backEnd->GetInfoW(dbc, item, &value, sizeof value, nullptr);
            Note("Info " + std::to_string(item) + " " + std::to_string(rc) + " " + std::to_string(value));
        }
        SQLUINTEGER autocommit = 7;
        SQLINTEGER length = 0;
        const auto rc = m_backEnd->GetConnectAttrW(dbc, SQL_ATTR_AUTOCOMMIT, &autocommit, 0, &length);
        Note("Autocommit " + std::to_string(rc) + " " + std::to_string(autocommit));
    }

    // Describes the result, binds every column as wide text and fetches it to the end.
    void DescribeAndFetch()
    {
        SQLSMALLINT columns = 0;
        const auto rcColumns = m_backEnd->NumResultCols(stmt, &columns);
        Note("NumResultCols " + std::to_string(rcColumns) + " " + std::to_string(columns));
        std::vector<std::vector<SQLWCHAR>> buffers(columns, std::vector<SQLWCHAR>(100));
        std::vector<SQLLEN> indicators(columns);
        for (SQLUSMALLINT c = 1; c <= columns; ++c) {
            SQLWCHAR name[64] = {};
            SQLSMALLINT nameLength = 0, type = 0, digits = 0, nullable = 0;
            SQLULEN size = 0;
            const auto rc =
                m_backEnd->DescribeColW(stmt, c, name, 64, &nameLength, &type, &size, &digits, &nullable);
            SQLLEN display = 0;
            const auto rcAttribute =
                m_backEnd->ColAttributesW(stmt, c, SQL_COLUMN_DISPLAY_SIZE, nullptr, 0, nullptr, &display);
            SQLWCHAR label[64] = {};
            SQLSMALLINT labelLength = 0;
            const auto rcLabel = m_backEnd->ColAttributesW(stmt, c, SQL_COLUMN_LABEL, label, sizeof label,
                                                           &labelLength, nullptr);
            Note("Describe " + std::to_string(rc) + " " + Text(name) + " " + std::to_string(nameLength) +
                 " " + std::to_string(type) + " " + std::to_string(size) + " " + std::to_string(digits) +
                 " " + std::to_string(nullable) + " display " + std::to_string(rcAttribute) + " " +
                 std::to_string(display) + " label " + std::to_string(rcLabel) + " " + Text(label));
            Note("BindCol " + std::to_string(m_backEnd->BindCol(stmt, c, SQL_C_WCHAR, buffers[c - 1].data(),
                                                                200, &indicators[c - 1])));
        }
        for (;;) {
            const auto rc = m_backEnd->Fetch(stmt);
            std::string row = "Fetch " + std::to_string(rc);
            if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO) {
                Note(row);
                break;
            }
            for (int c = 0; c < columns; ++c)
                row += " | " +
                       (indicators[c] == SQL_NULL_DATA ? std::string("<NULL>") : Text(buffers[c].data()));
            Note(row);
        }
        Note("Close " + std::to_string(m_backEnd->FreeStmt(stmt, SQL_CLOSE)));
        Note("Unbind " + std::to_string(m_backEnd->FreeStmt(stmt, SQL_UNBIND)));
    }

    void Diagnostics()
    {
        SQLWCHAR state[6] = {}, message[512] = {};
        SQLINTEGER native = 0;
        SQLSMALLINT length = 0;
        auto rc = m_backEnd->GetDiagRecW(SQL_HANDLE_STMT, stmt, 1, state, &native, message, 512, &length);
        Note("DiagRec " + std::to_string(rc) + " " + Text(state) + " " + std::to_string(native) + " " +
             Text(message) + " " + std::to_string(length));
        SQLINTEGER number = 0;
        rc = m_backEnd->GetDiagFieldW(SQL_HANDLE_STMT, stmt, 0, SQL_DIAG_NUMBER, &number, 0, nullptr);
        Note("DiagField " + std::to_string(rc) + " " + std::to_string(number));
        rc = m_backEnd->GetDiagRecW(SQL_HANDLE_STMT, stmt, 2, state, &native, message, 512, &length);
        Note("DiagRec2 " + std::to_string(rc));
    }

    void DataSources()
    {
        for (SQLUSMALLINT direction = SQL_FETCH_FIRST;; direction = SQL_FETCH_NEXT) {
            SQLWCHAR name[256] = {}, description[256] = {};
            SQLSMALLINT nameLength = 0, descriptionLength = 0;
            const auto rc = m_backEnd->DataSourcesW(env, direction, name, 256, &nameLength, description, 256,
                                                    &descriptionLength);
            Note("DataSource " + std::to_string(rc) + " " + Text(name) + " " + Text(description));
            if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO)
                break;
        }
    }

    ZnOdbcHandle env, dbc, stmt;

private:
    std::unique_ptr<IZnOdbcBackEnd> m_backEnd;
    std::vector<std::string> m_log;
};

using Scenario = void (*)(Road&);

void ExpectSameOnBothRoads(Scenario scenario)
{
    Road direct(Direct());
    Road bridge(Bridge());
    scenario(direct);
    scenario(bridge);
    EXPECT_FALSE(direct.Log().empty());
    EXPECT_EQ(bridge.Log(), direct.Log());
    if (std::getenv("PARITY_SHOW"))
        for (const auto& line : bridge.Log())
            std::printf("%s\n", line.c_str());
}

class BridgeParity : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        OdbcConfig& config = OdbcConfig::Instance();
        config.AddSqliteDsn("ParityLite", config.DataDirectory() / "parity.db");
    }
};

void SqliteScenario(Road& road)
{
    road.Open(u"ParityLite", u"");
    road.InfoItems();
    road.Exec(u"drop table if exists parity");
    road.Exec(u"create table parity (id integer, name varchar(20), amount numeric(10,2))");
    road.Exec(u"insert into parity values (1, 'one', 1.5), (2, 'caf\u00e9', null), (3, null, -2)");
    SQLLEN count = -1;
    const auto rcCount = road->RowCount(road.stmt, &count);
    road.Note("RowCount " + std::to_string(rcCount) + " " + std::to_string(count));
    road.Exec(u"select id, name, amount from parity order by id");
    road.DescribeAndFetch();
    road.Exec(u"select * from no_such_table");
    road.Diagnostics();
    road.DataSources();
    road.Close();
}

TEST_F(BridgeParity, SqliteGivesTheSameResultsDirectAndThroughTheServer)
{
    ExpectSameOnBothRoads(SqliteScenario);
}

void BlockScenario(Road& road)
{
    road.Open(u"ParityLite", u"");
    road.Exec(u"drop table if exists parity_rows");
    road.Exec(u"create table parity_rows (n integer, t text)");
    road.Exec(u"with recursive c(n) as (select 1 union all select n + 1 from c where n < 3000) "
              u"insert into parity_rows select n, printf('row %05d', n) from c");
    road.Exec(u"select n, t from parity_rows order by n");
    road.DescribeAndFetch();
    road.Close();
}

TEST_F(BridgeParity, ManyRowsCrossSeveralBlocksAlike)
{
    ExpectSameOnBothRoads(BlockScenario);
}

// The data source of the shared throw-away PostgreSQL server.
std::u16string g_postgresDsn;

void PostgresScenario(Road& road)
{
    road.Open(g_postgresDsn, u"postgres");
    road.InfoItems();
    road.Exec(u"create table parity (id integer, txt varchar(40))");
    road.Exec(
        u"insert into parity values (1, '\u0395\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac'), (2, null)");
    SQLLEN count = -1;
    const auto rcCount = road->RowCount(road.stmt, &count);
    road.Note("RowCount " + std::to_string(rcCount) + " " + std::to_string(count));
    road.Exec(u"select id, txt from parity order by id");
    road.DescribeAndFetch();
    road.Exec(u"select * from no_such_table");
    road.Diagnostics();

    road.Exec(u"create or replace function parity_double(a integer, out b integer) as $$ select a * 2 $$ "
              u"language sql");
    SQLINTEGER input = 21, output = 0;
    SQLLEN inputIndicator = 0, outputIndicator = 0;
    road.Note("BindIn " +
              std::to_string(road->BindParameter(road.stmt, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0,
                                                 0, &input, sizeof input, &inputIndicator)));
    road.Note("BindOut " +
              std::to_string(road->BindParameter(road.stmt, 2, SQL_PARAM_OUTPUT, SQL_C_SLONG, SQL_INTEGER, 0,
                                                 0, &output, sizeof output, &outputIndicator)));
    road.Exec(u"{call parity_double(?, ?)}");
    road.Note("Output " + std::to_string(output) + " " + std::to_string(outputIndicator));
    road.Note("ResetParams " + std::to_string(road->FreeStmt(road.stmt, SQL_RESET_PARAMS)));
    road.Note("Close " + std::to_string(road->FreeStmt(road.stmt, SQL_CLOSE)));

    // A cancel from another thread ends a running statement.
    SQLRETURN cancelled = SQL_SUCCESS;
    std::thread runner([&] {
        std::u16string sql = u"select pg_sleep(30)";
        cancelled = road->ExecDirectW(road.stmt, W(sql), SQL_NTS);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const auto rcCancel = road->Cancel(road.stmt);
    runner.join();
    road.Note("Cancel " + std::to_string(rcCancel) + " run " + std::to_string(cancelled));
    SQLWCHAR state[6] = {}, message[512] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    road->GetDiagRecW(SQL_HANDLE_STMT, road.stmt, 1, state, &native, message, 512, &length);
    road.Note("Cancelled state " + Text(state));
    road.Exec(u"drop table parity");
    road.Exec(u"drop function parity_double");
    road.Close();
}

TEST_F(BridgeParity, PostgresGivesTheSameResultsDirectAndThroughTheServer)
{
    DORVEX_REQUIRE_POSTGRES(server);
    g_postgresDsn = Utf8ToWide(server->Dsn());
    ExpectSameOnBothRoads(PostgresScenario);
}

} // namespace
