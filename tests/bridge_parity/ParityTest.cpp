/*
 * Runs the same ODBC call sequences once on the direct back end and once on the shared-memory back
 * end that hands them to a server process, and requires both to leave identical logs. A Road wraps
 * one back end and turns each call's return code and every value the caller sees into a text line.
 * Each scenario drives a Road; the tests run it on a direct Road first, then on a bridge Road, and
 * compare the two logs line by line. The two roads run one after another on the same data sources,
 * so scenarios drop or recreate their tables and the second road starts from the same state as the
 * first.
 */
#include "CommonNonMfcLib/StringUtil.h"
#include "OdbcBridgeCommonLib/Process.h"
#include "OdbcClientLib/ZnOdbcDirectBackEnd.h"
#include "OdbcClientLib/ZnOdbcShmBackEnd.h"
#include "tests/bridge_parity/BuiltServer.h"
#include "tests/support/BridgeServer.h"
#include "tests/support/DbServers.h"
#include "tests/support/OdbcConfig.h"
#include "tests/support/RawOdbc.h"
#include "tests/support/Waiting.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace Dorvex::Test;
using namespace Zentrova;

namespace {

// The server under test: the built 64-bit one, or the one DORVEX_BRIDGE_SERVER names.
const std::filesystem::path g_server = BridgeServerUnderTest(DORVEX_BRIDGE_SERVER);

// Each call builds a new back end, so every Road owns its own; its log is the reference that the
// bridge's log must equal.
std::unique_ptr<IZnOdbcBackEnd> Direct()
{
    return std::make_unique<ZnOdbcDirectBackEnd>();
}

// A new bridge back end for a 32-bit server, made through the built-server factory; each Road gets
// its own back end and factory.
std::unique_ptr<IZnOdbcBackEnd> Bridge()
{
    return std::make_unique<ZnOdbcShmBackEnd>(Architecture::Bits32, std::make_unique<BuiltServerFactory>());
}

// Hands the string's own buffer to calls that take a non-const SQLWCHAR pointer. The string must
// outlive the call, and its buffer ends in a NUL unit, which SQL_NTS relies on.
SQLWCHAR* W(std::u16string& text)
{
    return reinterpret_cast<SQLWCHAR*>(text.data());
}

// Reads up to the first NUL unit, so the buffer must hold one; a zero-filled buffer that a call
// left alone gives an empty string.
std::string Text(const SQLWCHAR* text)
{
    return WideToUtf8(std::u16string(reinterpret_cast<const char16_t*>(text)));
}

// Runs ODBC calls on one back end and writes down everything the caller sees.
class Road
{
public:
    explicit Road(std::unique_ptr<IZnOdbcBackEnd> backEnd) : m_backEnd(std::move(backEnd)) {}

    // Gives scenarios the raw back end for calls they log themselves, in their own wording; calls
    // made this way add nothing to the log on their own.
    IZnOdbcBackEnd& operator*() { return *m_backEnd; }
    IZnOdbcBackEnd* operator->() { return m_backEnd.get(); }
    std::vector<std::string>& Log() { return m_log; }
    void Note(const std::string& line) { m_log.push_back(line); }

    // Logs one line per step, always four, in this order; the long-text test counts on them being
    // log entries 0 to 3. A failed step is logged and the next still runs, so both roads keep the
    // same number of lines.
    void Open(const std::u16string& dsn, const std::u16string& user)
    {
        Note("AllocEnv " + std::to_string(m_backEnd->AllocEnv(&env)));
        Note("AllocConnect " + std::to_string(m_backEnd->AllocConnect(env, &dbc)));
        std::u16string d = dsn, u = user, p;
        Note("Connect " + std::to_string(m_backEnd->ConnectW(dbc, W(d), W(u), W(p))));
        Note("AllocStmt " + std::to_string(m_backEnd->AllocStmt(dbc, &stmt)));
    }

    // Frees in the reverse order of Open and logs each code even after failures, so a difference
    // in teardown shows too.
    void Close()
    {
        Note("FreeStmt " + std::to_string(m_backEnd->FreeStmt(stmt, SQL_DROP)));
        Note("Disconnect " + std::to_string(m_backEnd->Disconnect(dbc)));
        Note("FreeConnect " + std::to_string(m_backEnd->FreeConnect(dbc)));
        Note("FreeEnv " + std::to_string(m_backEnd->FreeEnv(env)));
    }

    // A handle whose value tests false, as the default argument, picks the road's own statement;
    // FailedCallsScenario passes its saved statement explicitly. The SQL is logged as UTF-8 next
    // to the code.
    SQLRETURN Exec(std::u16string sql, ZnOdbcHandle on = {})
    {
        const auto rc = m_backEnd->ExecDirectW(on.value ? on : stmt, W(sql), SQL_NTS);
        Note("Exec " + WideToUtf8(sql) + " -> " + std::to_string(rc));
        return rc;
    }

    // Groups the items by the width of their result: text into a 128-unit buffer (256 bytes given
    // as its length), then 16-bit and then 32-bit integers with no length pointer. Each line holds
    // the item number, code and value, so a back end that writes the wrong width logs a different
    // number.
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
        // Starts at 7, a value autocommit never takes, so a call that writes nothing is logged
        // differently from one that writes 0 or 1.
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
        // One 100-unit buffer per column; BindCol is given 200 bytes, the same size, so a value
        // longer than 99 units is cut to 99 units and a NUL.
        std::vector<std::vector<SQLWCHAR>> buffers(columns, std::vector<SQLWCHAR>(100));
        std::vector<SQLLEN> indicators(columns);
        for (SQLUSMALLINT c = 1; c <= columns; ++c) {
            SQLWCHAR name[64] = {};
            SQLSMALLINT nameLength = 0, type = 0, digits = 0, nullable = 0;
            SQLULEN size = 0;
            const auto rc =
                m_backEnd->DescribeColW(stmt, c, name, 64, &nameLength, &type, &size, &digits, &nullable);
            // Display size is numeric, so no text buffer is passed and the value lands in the
            // SQLLEN pointer.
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
        // Fetches until the first code that is neither success nor success with info and logs that
        // code too, so where the result ends is compared as well. NULL columns show as <NULL> from
        // the indicator, not from the buffer.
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
        // Closes the cursor and unbinds, so the local buffers bound above are not used after
        // return and the next Exec finds a free statement.
        Note("Close " + std::to_string(m_backEnd->FreeStmt(stmt, SQL_CLOSE)));
        Note("Unbind " + std::to_string(m_backEnd->FreeStmt(stmt, SQL_UNBIND)));
    }

    // Reads the column of the fetched row whole in parts, as the run road does: the return codes,
    // then the value's length in code units and a hash of its units.
    std::string ReadWhole(SQLUSMALLINT column)
    {
        std::string calls;
        std::u16string whole;
        // Starts at 1000 units and doubles after each part that did not finish the value. For
        // 60,000 units the parts are 999, 1,999, 3,999, 7,999 and 15,999 (30,995 in all), then the
        // 29,005 left fit the 32,000-unit buffer: the codes read 1 1 1 1 1 0.
        std::vector<SQLWCHAR> part(1000);
        for (;;) {
            SQLLEN indicator = 0;
            const auto rc = m_backEnd->GetData(stmt, column, SQL_C_WCHAR, part.data(),
                                               static_cast<SQLLEN>(part.size() * 2), &indicator);
            calls += " " + std::to_string(rc);
            // SQL_NO_DATA ends a value already read in full; any failure ends it too, its code
            // kept in the call list.
            if (rc == SQL_NO_DATA || !SqlSucceeded(rc))
                break;
            if (indicator == SQL_NULL_DATA)
                return calls + " <NULL>";
            // One unit of each part is its NUL. The indicator counts the bytes left before this
            // part, so when it is SQL_NO_TOTAL or exceeds the room, the part is full and holds
            // room units; otherwise it holds indicator / 2 units.
            const std::size_t room = part.size() - 1;
            const std::size_t got =
                indicator == SQL_NO_TOTAL || static_cast<std::size_t>(indicator) / 2 > room
                    ? room
                    : static_cast<std::size_t>(indicator) / 2;
            whole.append(reinterpret_cast<const char16_t*>(part.data()), got);
            if (rc == SQL_SUCCESS)
                break;
            part.resize(part.size() * 2);
        }
        // Folds the units into a 64-bit hash, xor then multiply, wrapping on overflow, so a long
        // value is compared by its length and hash instead of logged in full.
        std::uint64_t hash = 14695981039346656037ull;
        for (const char16_t unit : whole)
            hash = (hash ^ unit) * 1099511628211ull;
        return calls + " length " + std::to_string(whole.size()) + " hash " + std::to_string(hash);
    }

    // Reads record 1, then the record count from the header (record 0), then only the code for
    // record 2, which shows whether a second record exists without logging its text.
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

    // Starts with SQL_FETCH_FIRST and goes on with SQL_FETCH_NEXT; the final failing call is
    // logged too, so both roads must list the same sources in the same order and end with the same
    // code.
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

    // Public so scenarios can pass them to raw calls; set by Open and used until Close.
    ZnOdbcHandle env, dbc, stmt;

private:
    std::unique_ptr<IZnOdbcBackEnd> m_backEnd;
    // One line per logged call, in call order; equality of these vectors is what every test
    // checks.
    std::vector<std::string> m_log;
};

using Scenario = void (*)(Road&);

// Runs the direct road to its end before the bridge road starts, so they never use the shared data
// source at once. The non-empty check keeps two empty logs from passing as equal; setting
// PARITY_SHOW prints the bridge's log.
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
    // Registers the SQLite data source once for the suite; every scenario that opens ParityLite
    // works on this one database file, shared by both roads.
    static void SetUpTestSuite()
    {
        OdbcConfig& config = OdbcConfig::Instance();
        config.AddSqliteDsn("ParityLite", config.DataDirectory() / "parity.db");
    }
    void SetUp() override
    {
        if (!DriverInstalledFor(g_server, "libsqlite3odbc.so"))
            GTEST_SKIP() << "no SQLite ODBC driver for the architecture of " << g_server;
    }
};

// In a PostgreSQL test: skip it when the server under test has no PostgreSQL driver.
#define REQUIRE_POSTGRES_DRIVER()                                                                            \
    if (!DriverInstalledFor(g_server, "psqlodbcw.so"))                                                       \
    GTEST_SKIP() << "no PostgreSQL ODBC driver for the architecture of " << g_server

// The rows give a NULL text, a NULL number, a negative amount and a non-ASCII character, so both
// roads must agree on indicators and on the wide text of café. The failing select then gives
// Diagnostics a record to read.
void SqliteScenario(Road& road)
{
    road.Open(u"ParityLite", u"");
    road.InfoItems();
    road.Exec(u"drop table if exists parity");
    road.Exec(u"create table parity (id integer, name varchar(20), amount numeric(10,2))");
    road.Exec(u"insert into parity values (1, 'one', 1.5), (2, 'caf\u00e9', null), (3, null, -2)");
    // Starts at -1, so a count the call leaves unwritten is logged as -1.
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

// Inserts 3,000 rows through a recursive count, each text made by printf with five zero-padded
// digits (row 00001 to row 03000), and fetches them all, enough rows to cross several blocks as
// the test's name says.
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

// Values longer than the bound buffer are read whole in parts; the rows after one go on.
void LongValueScenario(Road& road, const std::u16string& dsn, const std::u16string& user,
                       const std::u16string& fill)
{
    road.Open(dsn, user);
    road.Exec(u"drop table if exists parity_long");
    road.Exec(u"create table parity_long (id integer, v text)");
    // Row 3 holds two characters outside the BMP, each a surrogate pair: x, pair, y, pair, z make
    // 7 units or 14 bytes, which the 18-byte bound buffer holds, so only its indicator is logged.
    road.Exec(u"insert into parity_long values (1, 'short'), (3, 'x\U0001F600y\U00010348z'), (4, null), (5, "
              u"'end')");
    // fill adds row 2 with the long value, so rows come back with ids 1 to 5 in order.
    road.Exec(fill);
    road.Exec(u"select id, v from parity_long order by id");
    SQLINTEGER id = 0;
    SQLLEN idIndicator = 0, indicator = 0;
    // Nine units, 18 bytes: too small for the long row; the id is bound as a 32-bit integer, which
    // needs no buffer length.
    SQLWCHAR text[9] = {};
    road.Note("BindId " + std::to_string(road->BindCol(road.stmt, 1, SQL_C_SLONG, &id, 0, &idIndicator)));
    road.Note("BindText " +
              std::to_string(road->BindCol(road.stmt, 2, SQL_C_WCHAR, text, sizeof text, &indicator)));
    for (;;) {
        const auto rc = road->Fetch(road.stmt);
        std::string row = "Fetch " + std::to_string(rc);
        if (!SqlSucceeded(rc)) {
            road.Note(row);
            break;
        }
        row += " id " + std::to_string(id) + " indicator " + std::to_string(indicator);
        // A value is read whole in parts when the driver gives no total or its length in bytes is
        // at least the buffer's 18, so it did not fit with its NUL.
        if (indicator == SQL_NO_TOTAL || indicator >= static_cast<SQLLEN>(sizeof text))
            row += " whole" + road.ReadWhole(2);
        road.Note(row);
    }
    road.Note("Close " + std::to_string(road->FreeStmt(road.stmt, SQL_CLOSE)));
    // Drops its table so the next road or test starts without it, alongside the drop if exists at
    // the start.
    road.Exec(u"drop table parity_long");
    road.Close();
}

// The direct road must have read the 60,000-character row whole before its log becomes the
// reference; only then is the bridge road run and compared.
void ExpectLongValuesAlike(const std::u16string& dsn, const std::u16string& user, const std::u16string& fill)
{
    Road direct(Direct());
    LongValueScenario(direct, dsn, user, fill);
    // The 60,000-character value came whole.
    EXPECT_THAT(direct.Log(), ::testing::Contains(::testing::HasSubstr("length 60000")));
    Road bridge(Bridge());
    LongValueScenario(bridge, dsn, user, fill);
    EXPECT_EQ(bridge.Log(), direct.Log());
}

TEST_F(BridgeParity, LongAndNonBmpValuesAreReadWholeAlikeOnSqlite)
{
    // Concatenates 12,000 five-digit numbers (00001 to 12000) with no separator: 60,000 ASCII
    // characters, so 60,000 units.
    ExpectLongValuesAlike(u"ParityLite", u"",
                          u"insert into parity_long select 2, group_concat(printf('%05d', n), '') from "
                          u"(with recursive c(n) as (select 1 union all select n + 1 from c where n < 12000) "
                          u"select n from c)");
}

// The data source of the shared throw-away PostgreSQL server.
std::u16string g_postgresDsn;

// Reads its data source from g_postgresDsn, set by the test first, since a Scenario is a plain
// function pointer with nothing to capture it in. Beyond the SQLite checks it binds an output
// parameter through a call escape and cancels a running statement from another thread.
void PostgresScenario(Road& road)
{
    road.Open(g_postgresDsn, u"postgres");
    road.InfoItems();
    // Created without if exists; the drop at the end keeps the direct road's table from meeting
    // the bridge road's create.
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
    // 21 goes in and the function's doubled result should come back in output; the value and its
    // indicator are both logged, so a back end that does not copy the output parameter back logs a
    // different line.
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
    // Resets the parameter bindings before the locals they point at go away, and closes the call's
    // cursor so the next statement can run.
    road.Note("ResetParams " + std::to_string(road->FreeStmt(road.stmt, SQL_RESET_PARAMS)));
    road.Note("Close " + std::to_string(road->FreeStmt(road.stmt, SQL_CLOSE)));

    // A cancel from another thread ends a running statement: once the server runs it, cancels
    // go until it has ended (one may come before the driver has sent the statement).
    RawOdbc watcher;
    watcher.Connect(WideToUtf8(g_postgresDsn), "postgres");
    std::promise<SQLRETURN> run;
    auto cancelled = run.get_future();
    // Runs the sleep on another thread, leaving this one free to cancel the same statement; the
    // promise carries its code back.
    std::thread runner([&] {
        std::u16string sql = u"select pg_sleep(30) as parity_sleep";
        run.set_value(road->ExecDirectW(road.stmt, W(sql), SQL_NTS));
    });
    // Waits until the database lists the sleeping query as active, seen from a separate connection
    // that leaves out its own query by its backend pid.
    EXPECT_TRUE(Eventually([&] {
        return watcher.Query("select count(*) from pg_stat_activity where state = 'active' and query like "
                             "'%parity_sleep%' and pid <> pg_backend_pid()")[0][0] == "1";
    }));
    // Only this first cancel's code is logged; the extra ones, every 100 ms and at most 200 (about
    // 20 seconds), vary in number between runs and would make the logs differ.
    const auto rcCancel = road->Cancel(road.stmt);
    for (int more = 0;
         cancelled.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready && more < 200;
         ++more)
        road->Cancel(road.stmt);
    runner.join();
    road.Note("Cancel " + std::to_string(rcCancel) + " run " + std::to_string(cancelled.get()));
    SQLWCHAR state[6] = {}, message[512] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    // Logs only the SQLSTATE of the cancelled run, not its message.
    road->GetDiagRecW(SQL_HANDLE_STMT, road.stmt, 1, state, &native, message, 512, &length);
    road.Note("Cancelled state " + Text(state));
    road.Exec(u"drop table parity");
    road.Exec(u"drop function parity_double");
    road.Close();
}

TEST_F(BridgeParity, LongAndNonBmpValuesAreReadWholeAlikeOnPostgres)
{
    REQUIRE_POSTGRES_DRIVER();
    DORVEX_REQUIRE_POSTGRES(server);
    // Builds row 2 from 12,000 zero-padded numbers in order, the same 60,000 characters as the
    // SQLite fill.
    ExpectLongValuesAlike(
        Utf8ToWide(server->Dsn()), u"postgres",
        u"insert into parity_long select 2, string_agg(lpad(n::text, 5, '0'), '' order by n) "
        u"from generate_series(1, 12000) n");
}

// The caller's SQLLEN and SQLULEN items, their buffers filled with 0xFF bytes first.
void IntegerWidthScenario(Road& road)
{
    // As a signed 64-bit value the filled bytes read -1, as SQLULEN the largest value. On a
    // little-endian machine a call that writes only 4 bytes of an 8-byte SQLLEN leaves the top
    // half set: 3 written that way reads 0xFFFFFFFF00000003, logged as a large negative number
    // instead of 3.
    const auto filled = [] {
        std::int64_t value;
        std::memset(&value, 0xFF, sizeof value);
        return value;
    };
    // Reads one numeric diagnostic field of the statement into a pre-filled SQLLEN and logs the
    // code and value.
    const auto diagField = [&](const std::string& what, SQLSMALLINT record, SQLSMALLINT field) {
        SQLLEN value = filled();
        const auto rc = road->GetDiagFieldW(SQL_HANDLE_STMT, road.stmt, record, field, &value, 0, nullptr);
        road.Note(what + " " + std::to_string(rc) + " " + std::to_string(value));
    };
    road.Open(u"ParityLite", u"");
    road.Exec(u"drop table if exists parity_width");
    road.Exec(u"create table parity_width (id integer, name varchar(20))");
    road.Exec(u"insert into parity_width values (1, 'one'), (2, 'two'), (3, 'three')");
    // Updates all three rows, so the row count read next, from the diagnostics header and from
    // RowCount, is 3 when the whole integer is written.
    road.Exec(u"update parity_width set name = name || '!'");
    diagField("DiagRowCount", 0, SQL_DIAG_ROW_COUNT);
    SQLLEN count = filled();
    const auto rcCount = road->RowCount(road.stmt, &count);
    road.Note("RowCount " + std::to_string(rcCount) + " " + std::to_string(count));
    road.Exec(u"select id, name from parity_width order by id");
    diagField("DiagCursorRowCount", 0, SQL_DIAG_CURSOR_ROW_COUNT);
    // Four numeric attributes of the name column, each read into a pre-filled SQLLEN through the
    // last argument.
    for (const SQLUSMALLINT descriptor :
         {SQL_COLUMN_LENGTH, SQL_COLUMN_DISPLAY_SIZE, SQL_DESC_LENGTH, SQL_DESC_OCTET_LENGTH}) {
        SQLLEN numeric = filled();
        const auto rc = road->ColAttributesW(road.stmt, 2, descriptor, nullptr, 0, nullptr, &numeric);
        road.Note("ColAttribute " + std::to_string(descriptor) + " " + std::to_string(rc) + " " +
                  std::to_string(numeric));
    }
    // SQLULEN, so the pre-fill is its largest value instead of -1.
    SQLULEN cursors = filled();
    const auto rcCursors = road->GetConnectAttrW(road.dbc, SQL_ATTR_ODBC_CURSORS, &cursors, 0, nullptr);
    road.Note("OdbcCursors " + std::to_string(rcCursors) + " " + std::to_string(cursors));
    road.Close();
}

TEST_F(BridgeParity, SqlLenItemsFillTheCallersIntegerWholeAlike)
{
    Road direct(Direct());
    Road bridge(Bridge());
    IntegerWidthScenario(direct);
    IntegerWidthScenario(bridge);
    // The direct road must show the full row count 3 before the bridge's log is compared with it.
    EXPECT_THAT(direct.Log(), ::testing::Contains("DiagRowCount 0 3"));
    EXPECT_EQ(bridge.Log(), direct.Log());
}

// What a failing call left of a buffer filled with kMarker: "untouched", or its bytes.
constexpr unsigned char kMarker = 0xAB;

// Returns untouched only when every byte still holds the marker; otherwise all bytes in hex, two
// digits each in memory order, so even one written byte shows which.
std::string Left(const void* data, std::size_t size)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    if (std::all_of(bytes, bytes + size, [](unsigned char byte) { return byte == kMarker; }))
        return "untouched";
    std::string hex;
    for (std::size_t i = 0; i < size; ++i) {
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02x", bytes[i]);
        hex += digits;
    }
    return hex;
}

// The caller's buffers of one call, each filled with the marker.
struct MarkedBuffers
{
    // Fills the whole object, padding included, so every member starts as marker bytes; the
    // members are plain byte arrays and integers.
    MarkedBuffers() { std::memset(this, kMarker, sizeof *this); }
    std::string Left() const
    {
        return ::Left(text, sizeof text) + " " + ::Left(state, sizeof state) + " " +
               ::Left(&native, sizeof native) + " " + ::Left(&length, sizeof length);
    }
    // 32 bytes: 16 wide units or 32 narrow characters, the length passed to each form set to
    // match.
    unsigned char text[32];
    // 12 bytes: room for a wide SQLSTATE of five units and its NUL.
    unsigned char state[12];
    SQLINTEGER native;
    SQLSMALLINT length;
};

// Calls that fail (SQL_NO_DATA, SQL_ERROR, SQL_INVALID_HANDLE) and what they left of the
// caller's buffers.
void FailedCallsScenario(Road& road)
{
    // Leaves the statement failed with a diagnostic record, which every case below reads in some
    // failing way.
    road.Open(u"ParityLite", u"");
    road.Exec(u"select * from no_such_table");
    // Kept by value so later calls can name this statement explicitly while a second statement is
    // in use.
    const ZnOdbcHandle stmt = road.stmt;
    struct DiagCase
    {
        const char* what;
        SQLSMALLINT handleType;
        SQLSMALLINT record;
        SQLSMALLINT field;
    };
    // Record 2 lies past the single record, record 0 asks the header for a record's field, -1 is
    // out of range, and SQL_HANDLE_DBC is given with a statement's handle; the last pairs the
    // wrong type with the header count.
    const DiagCase diagCases[] = {
        {"past the last record", SQL_HANDLE_STMT, 2, SQL_DIAG_SQLSTATE},
        {"past the last record", SQL_HANDLE_STMT, 2, SQL_DIAG_MESSAGE_TEXT},
        {"past the last record", SQL_HANDLE_STMT, 2, SQL_DIAG_NATIVE},
        {"record 0", SQL_HANDLE_STMT, 0, SQL_DIAG_SQLSTATE},
        {"record -1", SQL_HANDLE_STMT, -1, SQL_DIAG_MESSAGE_TEXT},
        {"wrong handle type", SQL_HANDLE_DBC, 1, SQL_DIAG_SQLSTATE},
        {"wrong handle type", SQL_HANDLE_DBC, 0, SQL_DIAG_NUMBER},
    };
    // Each case is tried in the wide and narrow form with freshly marked buffers; native is never
    // passed to the field call, so it must stay marked.
    for (const auto& c : diagCases) {
        const std::string what =
            std::string(c.what) + " " + std::to_string(c.record) + " " + std::to_string(c.field) + " ";
        MarkedBuffers w;
        auto rc =
            road->GetDiagFieldW(c.handleType, stmt, c.record, c.field, w.text, sizeof w.text, &w.length);
        road.Note("DiagFieldW " + what + std::to_string(rc) + " " + w.Left());
        MarkedBuffers a;
        rc = road->GetDiagFieldA(c.handleType, stmt, c.record, c.field, a.text, sizeof a.text, &a.length);
        // The narrow form writes parts of the buffers past the last record.
        road.Note("DiagFieldA " + what + std::to_string(rc) + (rc == SQL_NO_DATA ? "" : " " + a.Left()));
    }
    // The record calls take no field, so only cases with a text field are kept; the two
    // past-the-last cases both pass and repeat the same call.
    for (const auto& c : diagCases) {
        if (c.field != SQL_DIAG_SQLSTATE && c.field != SQL_DIAG_MESSAGE_TEXT)
            continue;
        const std::string what = std::string(c.what) + " " + std::to_string(c.record) + " ";
        MarkedBuffers w;
        auto rc =
            road->GetDiagRecW(c.handleType, stmt, c.record, reinterpret_cast<SQLWCHAR*>(w.state), &w.native,
                              reinterpret_cast<SQLWCHAR*>(w.text), sizeof w.text / 2, &w.length);
        road.Note("DiagRecW " + what + std::to_string(rc) + " " + w.Left());
        MarkedBuffers a;
        rc = road->GetDiagRecA(c.handleType, stmt, c.record, a.state, &a.native, a.text, sizeof a.text,
                               &a.length);
        road.Note("DiagRecA " + what + std::to_string(rc) + " " + a.Left());
    }
    // The ODBC 2 error call once its records are taken.
    for (int call = 0; call < 3; ++call) {
        // Each call takes one record off the statement, so the loop runs to SQL_NO_DATA, at most
        // three calls, and logs only that call with its index. If none returns SQL_NO_DATA, no
        // line is added.
        MarkedBuffers w;
        const auto rc = road->ErrorW({}, {}, stmt, reinterpret_cast<SQLWCHAR*>(w.state), &w.native,
                                     reinterpret_cast<SQLWCHAR*>(w.text), sizeof w.text / 2, &w.length);
        if (rc == SQL_NO_DATA) {
            road.Note("ErrorW " + std::to_string(call) + " " + std::to_string(rc) + " " + w.Left());
            break;
        }
    }
    // ErrorW has taken the records by now, so the narrow form is tried on the emptied statement.
    MarkedBuffers narrow;
    const auto rcError = road->ErrorA({}, {}, stmt, narrow.state, &narrow.native, narrow.text,
                                      sizeof narrow.text, &narrow.length);
    road.Note("ErrorA " + std::to_string(rcError) + " " + narrow.Left());

    // Calls refused by the driver manager before the driver sees them, and one the driver fails.
    ZnOdbcHandle fresh;
    // A new statement that is never executed, for calls that need a result or a prepared
    // statement.
    road.Note("AllocStmt " + std::to_string(road->AllocStmt(road.dbc, &fresh)));
    MarkedBuffers count;
    // The count goes into the first bytes of text, so the remaining marked bytes show anything
    // written past a SQLSMALLINT.
    auto rc = road->NumResultCols(fresh, reinterpret_cast<SQLSMALLINT*>(count.text));
    road.Note("NumResultCols unexecuted " + std::to_string(rc) + " " + count.Left());
    MarkedBuffers param;
    // Not part of MarkedBuffers, so marked on its own; the describe lambda marks it again before
    // each call.
    SQLULEN size;
    std::memset(&size, kMarker, sizeof size);
    rc = road->DescribeParam(fresh, 1, reinterpret_cast<SQLSMALLINT*>(param.text), &size,
                             reinterpret_cast<SQLSMALLINT*>(param.state), &param.length);
    road.Note("DescribeParam unprepared " + std::to_string(rc) + " " + param.Left() + " " +
              Left(&size, sizeof size));
    // Puts the data type, decimal digits and nullable flag in three consecutive SQLSMALLINTs at
    // the start of state, and the name in text; form picks the wide or the narrow call.
    const auto describe = [&](char form, ZnOdbcHandle on, SQLUSMALLINT column) {
        MarkedBuffers b;
        std::memset(&size, kMarker, sizeof size);
        auto* type = reinterpret_cast<SQLSMALLINT*>(b.state);
        rc = form == 'W' ? road->DescribeColW(on, column, reinterpret_cast<SQLWCHAR*>(b.text),
                                              sizeof b.text / 2, &b.length, type, &size, type + 1, type + 2)
                         : road->DescribeColA(on, column, b.text, sizeof b.text, &b.length, type, &size,
                                              type + 1, type + 2);
        road.Note(std::string("DescribeCol") + form + " " + std::to_string(column) + " " +
                  std::to_string(rc) + " " + b.Left() + " " + Left(&size, sizeof size));
    };
    describe('W', fresh, 1);
    describe('A', fresh, 1);
    // Runs a query on the first statement so it has a result; column 99 is then past its single
    // column.
    road.Exec(u"select 1 as one", stmt);
    // The SQLite driver's wide form writes into the name buffer when the column does not exist.
    describe('A', stmt, 99);
    road.Note("FreeFresh " + std::to_string(road->FreeStmt(fresh, SQL_DROP)));
    MarkedBuffers info;
    // Asks for an info item number that is not defined, to see whether the failing call writes the
    // buffer or the length.
    rc = road->GetInfoW(road.dbc, 9999, info.text, sizeof info.text, &info.length);
    road.Note("InfoW unknown " + std::to_string(rc) + " " + info.Left());
    MarkedBuffers attribute;
    SQLINTEGER attributeLength;
    std::memset(&attributeLength, kMarker, sizeof attributeLength);
    // A statement's handle where a connection's belongs.
    rc = road->GetConnectAttrW(stmt, SQL_ATTR_AUTOCOMMIT, attribute.text, sizeof attribute.text,
                               &attributeLength);
    road.Note("ConnectAttrW wrong handle type " + std::to_string(rc) + " " + attribute.Left() + " " +
              Left(&attributeLength, sizeof attributeLength));
    road.Close();
}

TEST_F(BridgeParity, FailedCallsLeaveTheCallersBuffersAlike)
{
    Road direct(Direct());
    Road bridge(Bridge());
    FailedCallsScenario(direct);
    FailedCallsScenario(bridge);
    // The direct road must have at least one call that left all four marked buffers untouched, so
    // the comparison proves the bridge leaves them alike.
    EXPECT_THAT(direct.Log(),
                ::testing::Contains(::testing::HasSubstr("untouched untouched untouched untouched")));
    EXPECT_EQ(bridge.Log(), direct.Log());
}

// Text items longer than the caller's buffer: the SQLite driver has no wide functions, and
// the driver manager's wide form writes its whole value whatever the buffer length says.
// What fits is written, ended with a NUL, nothing past the buffer, and the whole length comes
// back, on either road.
TEST_F(BridgeParity, LongTextItemsStayInTheCallersBuffer)
{
    OdbcConfig& config = OdbcConfig::Instance();
    // A database path made long, so the database name item outgrows small buffers.
    const auto database = config.DatabasePathOfLength(200);
    config.AddSqliteDsn("ParityLongPath", database);
    const std::string path = database.string();
    // The 512 guard units follow the length the call is told, so any write past it changes one of
    // them.
    constexpr SQLWCHAR kGuard = 0xA5A5;
    constexpr std::size_t kGuardUnits = 512;
    const auto scenario = [&](Road& road) {
        road.Open(u"ParityLongPath", u"");
        struct Case
        {
            SQLUSMALLINT item;
            std::size_t units;
        };
        // SQL_DATABASE_NAME is tried with buffers that hold only the NUL, part of the path,
        // exactly a 200-character path and its NUL, and more; the keyword list and DBMS name each
        // get a buffer too small.
        for (const Case c :
             {Case{SQL_DATABASE_NAME, 1}, Case{SQL_DATABASE_NAME, 64}, Case{SQL_DATABASE_NAME, 201},
              Case{SQL_DATABASE_NAME, 300}, Case{SQL_KEYWORDS, 1}, Case{SQL_DBMS_NAME, 4}}) {
            std::vector<SQLWCHAR> buffer(c.units + kGuardUnits, kGuard);
            SQLSMALLINT length = -1;
            // The buffer length is in bytes, two per unit.
            const auto rc = road->GetInfoW(road.dbc, c.item, buffer.data(),
                                           static_cast<SQLSMALLINT>(c.units * 2), &length);
            const auto end = buffer.begin() + static_cast<std::ptrdiff_t>(c.units);
            const bool guarded =
                std::all_of(end, buffer.end(), [&](SQLWCHAR unit) { return unit == kGuard; });
            // A NUL must lie inside the declared buffer; otherwise the text is not read, as it
            // would run past it.
            const bool ended = std::find(buffer.begin(), end, SQLWCHAR{0}) != end;
            road.Note("Info " + std::to_string(c.item) + " in " + std::to_string(c.units) + ": " +
                      std::to_string(rc) + " " + std::to_string(length) + " " +
                      (ended ? Text(buffer.data()) : "NO NUL") + (guarded ? "" : " WRITTEN PAST THE BUFFER"));
        }
        road.Close();
    };
    Road direct(Direct());
    scenario(direct);
    // What fits: all units but the last, which holds the NUL; 64 units give the path's first 63
    // characters.
    const auto cut = [&](std::size_t units) {
        return path.substr(0, units - 1);
    };
    // The length comes back in bytes for the whole path, two per character, whatever the buffer
    // held; these expectations need one unit per character of the path.
    const std::string whole = std::to_string(2 * path.size());
    // Entries 0 to 3 are Open's lines, so the six cases are entries 4 to 9. Items 16, 89 and 17
    // are SQL_DATABASE_NAME, SQL_KEYWORDS and SQL_DBMS_NAME; code 1 is success with info, the text
    // cut.
    EXPECT_EQ(direct.Log().at(4), "Info 16 in 1: 1 " + whole + " ");
    EXPECT_EQ(direct.Log().at(5), "Info 16 in 64: 1 " + whole + " " + cut(64));
    // 201 units hold a path of up to 200 characters and its NUL, so the code is plain success.
    EXPECT_EQ(direct.Log().at(6), "Info 16 in 201: 0 " + whole + " " + path);
    EXPECT_EQ(direct.Log().at(7), "Info 16 in 300: 0 " + whole + " " + path);
    EXPECT_THAT(direct.Log().at(8), ::testing::MatchesRegex("Info 89 in 1: 1 [0-9]+ "));
    // A reported length of 2 bytes would be a single unit; the regex and this check require the
    // whole keyword list's length.
    EXPECT_NE(direct.Log().at(8), "Info 89 in 1: 1 2 ") << "the keyword list's whole length";
    // Six units in whole, 12 bytes; four units hold three characters and the NUL.
    EXPECT_EQ(direct.Log().at(9), "Info 17 in 4: 1 12 SQL");
    Road bridge(Bridge());
    scenario(bridge);
    EXPECT_EQ(bridge.Log(), direct.Log());
}

TEST_F(BridgeParity, PostgresGivesTheSameResultsDirectAndThroughTheServer)
{
    REQUIRE_POSTGRES_DRIVER();
    DORVEX_REQUIRE_POSTGRES(server);
    // Sets the shared data source first, as the scenario function reads it from g_postgresDsn.
    g_postgresDsn = Utf8ToWide(server->Dsn());
    ExpectSameOnBothRoads(PostgresScenario);
}

} // namespace
