// Results of many row blocks: whatever the caller does between fetches, the rows reach it
// through the bridge exactly as they do directly.
#include "CommonNonMfcLib/StringUtil.h"
#include "OdbcClientLib/ZnOdbcDirectBackEnd.h"
#include "OdbcClientLib/ZnOdbcShmBackEnd.h"
#include "tests/bridge_parity/BuiltServer.h"
#include "tests/support/Waiting.h"
#include "tests/support/OdbcConfig.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace Dorvex::Test;
using namespace Zentrova;

namespace {

// Row count of block_rows. The values are built from char(96 + n), so the rows run from 'a' to
// 'l'.
constexpr int kRows = 12;
// Values of this many characters fill a block of rows of the bridge each.
constexpr int kValueCharacters = 3000000;
// Byte size of a wide buffer for the whole value and its terminator: 3,000,000 UTF-16 units at two
// bytes each plus two bytes, 6,000,002.
constexpr SQLLEN kTextBuffer = 2 * kValueCharacters + 2;

// One statement with its two columns bound, the second to a buffer for the whole value.
struct BoundStatement
{
    ZnOdbcHandle handle;
    // 100 wide characters are 200 bytes, the length Run passes when binding column 1.
    std::vector<SQLWCHAR> number = std::vector<SQLWCHAR>(100);
    // 3,000,001 wide characters: room for a whole value and its terminator, so a fetch never cuts
    // a row of block_rows.
    std::vector<SQLWCHAR> text = std::vector<SQLWCHAR>(kTextBuffer / 2);
    SQLLEN numberIndicator = 0;
    SQLLEN textIndicator = 0;
};

// Runs the calls of a case on one back end and writes down what the caller sees.
class Road
{
public:
    // The direct road.
    Road() : Road(std::make_unique<ZnOdbcDirectBackEnd>(), nullptr) {}
    // The bridge road, whose server is started by a factory that notes it.
    explicit Road(std::shared_ptr<StartedServers> started)
        : Road(std::make_unique<ZnOdbcShmBackEnd>(Architecture::Bits32,
                                                  std::make_unique<BuiltServerFactory>(started)),
               started)
    {}
    // Connects to BlockLite with no user or password. The connect result becomes the log's first
    // line, so both roads' logs start the same way.
    Road(std::unique_ptr<IZnOdbcBackEnd> backEnd, std::shared_ptr<StartedServers> started)
        : m_backEnd(std::move(backEnd)), m_started(std::move(started))
    {
        m_backEnd->AllocEnv(&m_env);
        m_backEnd->AllocConnect(m_env, &m_dbc);
        std::u16string dsn = u"BlockLite", none;
        Note("Connect", m_backEnd->ConnectW(m_dbc, Sql(dsn), Sql(none), Sql(none)));
    }
    // Statements are dropped before the connection is disconnected and freed, in the reverse order
    // of allocation.
    ~Road()
    {
        for (auto& statement : m_statements)
            m_backEnd->FreeStmt(statement->handle, SQL_DROP);
        m_backEnd->Disconnect(m_dbc);
        m_backEnd->FreeConnect(m_dbc);
        m_backEnd->FreeEnv(m_env);
    }

    IZnOdbcBackEnd* operator->() { return m_backEnd.get(); }
    std::vector<std::string>& Log() { return m_log; }

    // A one-off statement whose result is neither bound nor logged beyond its return code. It is
    // used for building the table.
    void Execute(std::u16string sql)
    {
        ZnOdbcHandle stmt;
        m_backEnd->AllocStmt(m_dbc, &stmt);
        Note("Exec", m_backEnd->ExecDirectW(stmt, Sql(sql), SQL_NTS));
        m_backEnd->FreeStmt(stmt, SQL_DROP);
    }
    void Note(const std::string& what, SQLRETURN rc) { m_log.push_back(what + " " + std::to_string(rc)); }

    // A new statement that runs the query and binds its two columns.
    BoundStatement& Query(const std::u16string& sql)
    {
        // Statements are held by unique_ptr, so the reference returned here stays valid when later
        // Query calls grow the vector.
        auto& statement = *m_statements.emplace_back(std::make_unique<BoundStatement>());
        Note("AllocStmt", m_backEnd->AllocStmt(m_dbc, &statement.handle));
        Run(statement, sql);
        return statement;
    }

    void Run(BoundStatement& statement, std::u16string sql)
    {
        // Columns are bound after execution, and column 2 is given kTextBuffer bytes, enough for a
        // whole row of block_rows.
        Note("Exec", m_backEnd->ExecDirectW(statement.handle, Sql(sql), SQL_NTS));
        Note("BindCol", m_backEnd->BindCol(statement.handle, 1, SQL_C_WCHAR, statement.number.data(), 200,
                                           &statement.numberIndicator));
        Note("BindCol", m_backEnd->BindCol(statement.handle, 2, SQL_C_WCHAR, statement.text.data(),
                                           kTextBuffer, &statement.textIndicator));
    }

    // Waits until the bridge server has done all it does before the next request, fetching the
    // next block ahead among it, so that what comes next meets rows fetched ahead.
    void Pause()
    {
        // The direct road has no server, so this does nothing there and logs nothing. That keeps
        // its log comparable to the bridge's.
        if (m_started) {
            EXPECT_TRUE(Eventually([&] { return AllThreadsWaiting(m_started->Latest()); }));
        }
    }

    // Fetches up to count rows (all when negative), noting each.
    void Fetch(BoundStatement& statement, int count = -1)
    {
        // With a count, only the rows are logged when all succeed. A return other than success,
        // such as SQL_NO_DATA at the end, is logged and stops the loop early.
        for (int i = 0; count < 0 || i < count; ++i) {
            const auto rc = m_backEnd->Fetch(statement.handle);
            if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO) {
                Note("Fetch", rc);
                return;
            }
            // The value's length and its first and last characters tell the rows apart.
            const auto length = std::char_traits<char16_t>::length(AsChar16(statement.text.data()));
            // Example: row 1 holds 3,000,000 'a's and is logged as "Row 1 6000000 3000000 aa":
            // indicator in bytes, length in characters, first and last character.
            m_log.push_back("Row " + Text(statement.number) + " " + std::to_string(statement.textIndicator) +
                            " " + std::to_string(length) + " " + static_cast<char>(statement.text.front()) +
                            static_cast<char>(statement.text[length > 0 ? length - 1 : 0]));
        }
    }

private:
    static SQLWCHAR* Sql(std::u16string& text) { return reinterpret_cast<SQLWCHAR*>(text.data()); }
    static const char16_t* AsChar16(const SQLWCHAR* text) { return reinterpret_cast<const char16_t*>(text); }
    static std::string Text(const std::vector<SQLWCHAR>& buffer)
    {
        return WideToUtf8(std::u16string(AsChar16(buffer.data())));
    }

    std::unique_ptr<IZnOdbcBackEnd> m_backEnd;
    std::shared_ptr<StartedServers> m_started;
    ZnOdbcHandle m_env, m_dbc;
    std::vector<std::unique_ptr<BoundStatement>> m_statements;
    std::vector<std::string> m_log;
};

const std::u16string kAll = u"select n, t from block_rows order by n";

struct Case
{
    const char* name;
    std::function<void(Road&)> calls;
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

// Each case is run once on each road, and the two logs must be equal line for line.
const Case kCases[] = {
    {"all rows",
     [](Road& road) {
         road.Fetch(road.Query(kAll));
     }},
    {"other calls on the statement between fetches",
     [](Road& road) {
         auto& s = road.Query(kAll);
         road.Fetch(s, 5);
         road.Pause();
         SQLSMALLINT columns = 0;
         road.Note("NumResultCols", road->NumResultCols(s.handle, &columns));
         SQLLEN count = 0;
         road.Note("RowCount", road->RowCount(s.handle, &count));
         // Rebinding column 1 between fetches must not change the rows that follow.
         road.Note("BindCol",
                   road->BindCol(s.handle, 1, SQL_C_WCHAR, s.number.data(), 200, &s.numberIndicator));
         road.Fetch(s);
     }},
    {"closed in the middle and run again",
     [](Road& road) {
         auto& s = road.Query(kAll);
         road.Fetch(s, 5);
         road.Pause();
         road.Note("Close", road->FreeStmt(s.handle, SQL_CLOSE));
         // Rerunning on the same statement with n > 8 must yield rows 9 to 12, not rows left over
         // from the closed result.
         road.Run(s, u"select n, t from block_rows where n > 8 order by n");
         road.Fetch(s);
     }},
    {"run again without closing",
     [](Road& road) {
         auto& s = road.Query(kAll);
         road.Fetch(s, 7);
         road.Pause();
         // The return code of MoreResults and the fetch after it are logged, whatever they are,
         // and compared with the direct road.
         road.Note("MoreResults", road->MoreResults(s.handle));
         road.Fetch(s, 1);
         road.Note("Close", road->FreeStmt(s.handle, SQL_CLOSE));
         road.Run(s, u"select n, t from block_rows where n <= 3 order by n");
         road.Fetch(s);
     }},
    {"two statements in turn on one thread",
     [](Road& road) {
         auto& first = road.Query(kAll);
         road.Fetch(first, 3);
         road.Pause();
         // The second statement runs while the first one's next block may already be fetched ahead
         // on the bridge.
         auto& second = road.Query(u"select n, t from block_rows where n % 2 = 0 order by n desc");
         road.Fetch(second, 4);
         road.Fetch(first, 4);
         road.Fetch(second);
         road.Fetch(first);
     }},
    {"fetched on by another thread",
     [](Road& road) {
         auto& s = road.Query(kAll);
         road.Fetch(s, 5);
         road.Pause();
         // The other thread is joined before the last fetch, so the logged rows keep a fixed
         // order.
         std::thread([&] { road.Fetch(s, 3); }).join();
         road.Fetch(s);
     }},
};

class BlockFetch : public ::testing::TestWithParam<Case>
{
protected:
    static void SetUpTestSuite()
    {
        // The table is built once through a direct road. The recursive query yields n from 1 to
        // 12, and each t is kValueCharacters copies of char(96 + n).
        OdbcConfig& config = OdbcConfig::Instance();
        config.AddSqliteDsn("BlockLite", config.DataDirectory() / "blocks.db");
        Road road;
        road.Execute(u"drop table if exists block_rows");
        road.Execute(u"create table block_rows (n integer, t text)");
        road.Execute(u"with recursive c(n) as (select 1 union all select n + 1 from c where n < " +
                     Utf8ToWide(std::to_string(kRows)) +
                     u") insert into block_rows select n, printf('%.*c', " +
                     Utf8ToWide(std::to_string(kValueCharacters)) + u", char(96 + n)) from c");
    }
};

TEST_P(BlockFetch, RowsReachTheCallerAsTheyDoDirectly)
{
    Road direct;
    Road bridge(std::make_shared<StartedServers>());
    // Each road has its own connection. The direct road runs first, so its changes, if any, are
    // also visible to the bridge.
    GetParam().calls(direct);
    GetParam().calls(bridge);
    // Every case fetches row 1 of kAll, so this catches both logs being equal only because both
    // failed.
    EXPECT_THAT(direct.Log(), ::testing::Contains("Row 1 6000000 3000000 aa"));
    EXPECT_EQ(bridge.Log(), direct.Log());
}

TEST_F(BlockFetch, AValueOfTheLastRowOfABlockIsNeverReadFromALaterRow)
{
    Road bridge(std::make_shared<StartedServers>());
    auto& s = bridge.Query(kAll);
    // The second row ends a block; the server fetches the next ones meanwhile.
    bridge.Fetch(s, 2);
    bridge.Pause();
    char part[8] = {};
    SQLLEN indicator = 0;
    // A narrow character read into 8 bytes. Only the return code and the diagnostic matter here.
    EXPECT_EQ(bridge->GetData(s.handle, 2, SQL_C_CHAR, part, sizeof part, &indicator), SQL_ERROR);
    SQLWCHAR state[6] = {}, message[512] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    bridge->GetDiagRecW(SQL_HANDLE_STMT, s.handle, 1, state, &native, message, 512, &length);
    EXPECT_THAT(WideToUtf8(reinterpret_cast<const char16_t*>(message)),
                ::testing::HasSubstr("the server has fetched rows after the row read last"));
    // Clearing the log leaves only the next fetch, which must still be row 3 in full. The refused
    // read moved nothing forward.
    bridge.Log().clear();
    bridge.Fetch(s, 1);
    EXPECT_THAT(bridge.Log(), ::testing::ElementsAre("Row 3 6000000 3000000 cc"));
}

TEST_F(BlockFetch, AValueLongerThanAChannelFillsTheCallersBuffer)
{
    // 9,000,000 characters: more bytes than a channel of the bridge carries.
    constexpr SQLLEN kCharacters = 9000000;
    // The value's column is bound to a shorter buffer, as the run road binds it: the bridge's
    // block ends after the row whose value was cut.
    const std::u16string query =
        u"select 1, printf('%.*c', " + Utf8ToWide(std::to_string(kCharacters - 1)) + u", 'v') || 'w'";
    // Fetches the single row, then reads column 2 in parts until a call returns anything but
    // SQL_SUCCESS_WITH_INFO.
    const auto read = [&](Road& road, SQLLEN bufferCharacters) {
        auto& s = road.Query(query);
        road.Fetch(s, 1);
        // One element more than the buffer's characters, for the terminator. The length passed is
        // that count in bytes.
        std::vector<SQLWCHAR> part(static_cast<std::size_t>(bufferCharacters) + 1);
        for (;;) {
            SQLLEN indicator = 0;
            // Refilling with '-' before each call means the terminator found afterwards is the one
            // this call wrote.
            std::fill(part.begin(), part.end(), SQLWCHAR{'-'});
            const auto rc = road->GetData(s.handle, 2, SQL_C_WCHAR, part.data(),
                                          static_cast<SQLLEN>(part.size() * 2), &indicator);
            // The characters before the terminator, and the last of them.
            const auto length = std::find(part.begin(), part.end(), SQLWCHAR{0}) - part.begin();
            road.Log().push_back(
                "GetData " + std::to_string(rc) + " " + std::to_string(indicator) + " " +
                std::to_string(length) + " " +
                std::to_string(std::count(part.begin(), part.begin() + length, SQLWCHAR{'v'})) + " " +
                static_cast<char>(length > 0 ? part[length - 1] : '-'));
            if (rc != SQL_SUCCESS_WITH_INFO)
                break;
        }
    };
    // The value is 8,999,999 'v's and a 'w', 9,000,000 characters. The full buffer gets it in one
    // SQL_SUCCESS call. The shorter one first gets 8,999,000 'v's with SQL_SUCCESS_WITH_INFO and
    // an indicator of 18,000,000 bytes, then the remaining 1,000 characters ending in 'w'.
    for (const SQLLEN bufferCharacters : {kCharacters, kCharacters - 1000}) {
        SCOPED_TRACE(bufferCharacters);
        Road direct;
        Road bridge(std::make_shared<StartedServers>());
        read(direct, bufferCharacters);
        read(bridge, bufferCharacters);
        EXPECT_THAT(direct.Log(), ::testing::Contains("GetData 1 18000000 8999000 8999000 v")
                                      .Times(bufferCharacters < kCharacters ? 1 : 0));
        EXPECT_EQ(bridge.Log(), direct.Log());
    }
}

// Characters other than letters and digits become underscores, so "all rows" names its test
// all_rows.
INSTANTIATE_TEST_SUITE_P(Cases, BlockFetch, ::testing::ValuesIn(kCases), [](const auto& test) {
    std::string name;
    for (const char c : std::string(test.param.name))
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
});

} // namespace
