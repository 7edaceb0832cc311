// Requests sent straight to the bridge server: handle numbering and malformed requests.
#include "CommonNonMfcLib/StringUtil.h"
#include "OdbcBridgeCommonLib/Process.h"
#include "OdbcBridgeCommonLib/ShmChannelManager.h"
#include "OdbcBridgeCommonLib/ZnOdbcBridgeRecords.h"
#include "OdbcBridgeCommonLib/ZnOdbcTypes.h"
#include "OdbcClientLib/OdbcApi.h"
#include "tests/bridge_parity/BuiltServer.h"
#include "tests/support/BridgeServer.h"
#include "tests/support/OdbcConfig.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <functional>
#include <string>
#include <thread>

using namespace Zentrova;
using namespace Dorvex::Test;
using namespace Zentrova::Bridge;
using ::testing::HasSubstr;
using ServerException = SharedMemoryBufferClient::ServerException;

namespace {

// The return codes of the rows of a block.
std::vector<std::int16_t> RowCodes(std::vector<std::uint8_t> block)
{
    // Walks the block row by row and keeps only each row's leading int16 return code, skipping
    // every value that follows it. A row with no values takes 6 bytes (code plus count), so a
    // 12-byte block of two such rows yields two codes.
    std::vector<std::int16_t> codes;
    BufferView view(block.data(), block.size());
    // The block carries no row count of its own; rows are read until every byte has been consumed.
    while (view.Remaining() > 0) {
        codes.push_back(view.Read<std::int16_t>());
        // The number of values stored after this row's code.
        const auto count = view.Read<std::uint32_t>();
        for (std::uint32_t i = 0; i < count; ++i) {
            // Each value is a uint16 and an int32, both read only to move past them, then a uint32
            // length and that many bytes, which Take skips.
            view.Read<std::uint16_t>();
            view.Read<std::int32_t>();
            view.Take(view.Read<std::uint32_t>());
        }
    }
    return codes;
}

// Each test gets its own ShmChannelManager, built for the 32-bit architecture with a
// BuiltServerFactory; the handle numbering test expects numbers to start at 1 on this channel.
class ServerRequests : public ::testing::Test
{
protected:
    // Sends the kind as a uint32 with the record serialized as the request body, then parses the
    // whole response payload as Response.
    template <typename Response, typename Record> Response Ask(Kind kind, const Record& record)
    {
        auto payload =
            channels.Send(static_cast<std::uint32_t>(kind), [&](BufferView& view) { record.Write(view); });
        BufferView view(payload.data(), payload.size());
        return Response::Read(view);
    }
    NewHandleResponse AllocEnv()
    {
        // An environment allocation has no request body, so the writer lambda writes nothing.
        auto payload = channels.Send(static_cast<std::uint32_t>(Kind::AllocEnv), [](BufferView&) {});
        BufferView view(payload.data(), payload.size());
        return NewHandleResponse::Read(view);
    }

    // The connection and statement handle numbers that ConnectedStatement hands back.
    struct Statement
    {
        std::int32_t dbc;
        std::int32_t stmt;
    };
    // A statement on a new SQLite data source, its first column bound as wide text.
    Statement ConnectedStatement(const std::string& dsn)
    {
        // Registers a SQLite DSN whose database file is named after the DSN in the data directory,
        // then allocates environment, connection and statement in that order, since each request
        // takes the handle from the previous one.
        OdbcConfig::Instance().AddSqliteDsn(dsn, OdbcConfig::Instance().DataDirectory() / (dsn + ".db"));
        const auto env = AllocEnv().handle;
        const auto dbc = Ask<NewHandleResponse>(Kind::AllocConnect, HandleRequest{env}).handle;
        const auto connected = Ask<ReturnCodeResponse>(
            Kind::ConnectW, ConnectRequest{dbc, WideTextArgument(Utf8ToWide(dsn).c_str(), -3), {}, {}});
        // EXPECT rather than ASSERT because a fatal gtest assertion can only be used in a function
        // returning void.
        EXPECT_TRUE(SQL_SUCCEEDED(connected.rc));
        const auto stmt = Ask<NewHandleResponse>(Kind::AllocStmt, HandleRequest{dbc}).handle;
        // The second argument is the buffer size in bytes: 200 bytes hold 99 wide characters and a
        // terminator, so the 80-character values of ExecuteLongResult fit (162 bytes) and are
        // never cut.
        const auto bound = Ask<ReturnCodeResponse>(
            Kind::BindCol, BindColRequest{stmt, 1, SQL_C_WCHAR, BindingInfo::Make(1, 200, SQL_C_WCHAR)});
        EXPECT_EQ(bound.rc, SQL_SUCCESS);
        return {dbc, stmt};
    }
    // Runs a select of 200,000 rows of one 80-character column named "wide".
    SQLRETURN ExecuteLongResult(std::int32_t stmt)
    {
        // The ExecDirectW request head is followed by an empty list of bound buffers. The
        // recursive query counts i from 1 to 200000, and printf pads each i with zeros to 80
        // digits.
        auto executed = channels.Send(static_cast<std::uint32_t>(Kind::ExecDirectW), [&](BufferView& view) {
            ExecDirectRequestHead<WideUnits>{stmt,
                                             WideTextArgument(u"with recursive n(i) as (select 1 union all "
                                                              u"select i + 1 from n where i < 200000) "
                                                              u"select printf('%080d', i) as wide from n",
                                                              -3)}
                .Write(view);
            WriteBoundBuffers(view, {});
        });
        // Only the first byte of the response is taken as the return code; SQL_SUCCESS is 0, so a
        // successful execution reads as 0.
        return executed.at(0);
    }
    // The row codes of the next block.
    std::vector<std::int16_t> FetchBlock(std::int32_t stmt)
    {
        // The statement's next block, reduced by RowCodes to its row codes.
        return RowCodes(channels.Send(static_cast<std::uint32_t>(Kind::FetchBlock),
                                      [&](BufferView& view) { HandleRequest{stmt}.Write(view); }));
    }
    // Fetches the result to its end and gives its number of rows; `meanwhile` runs after each
    // of the first three blocks, while the server fetches the next one ahead.
    std::size_t FetchToTheEnd(std::int32_t stmt, const std::function<void()>& meanwhile)
    {
        // Every code counts as a row here, including the final non-success code, which is why one
        // is subtracted on return.
        std::size_t rows = 0;
        for (int block = 0;; ++block) {
            const auto codes = FetchBlock(stmt);
            rows += codes.size();
            // Every block is expected to hold at least one code. A last code of SQL_SUCCESS means
            // more blocks follow; anything else ends the result and must be SQL_NO_DATA. For a
            // last block {0, 0, SQL_NO_DATA}, the last code adds nothing to the row count.
            if (codes.back() != SQL_SUCCESS) {
                EXPECT_EQ(codes.back(), SQL_NO_DATA);
                return rows - 1;
            }
            // Only blocks 0, 1 and 2 trigger `meanwhile`, so each caller's interleaved request
            // runs exactly three times.
            if (block < 3)
                meanwhile();
        }
    }

    // The server binary under test; the tests look at it to check its architecture and which
    // drivers it can load.
    const std::filesystem::path m_server = BridgeServerUnderTest(DORVEX_BRIDGE_SERVER);
    ShmChannelManager channels{Architecture::Bits32, std::make_unique<BuiltServerFactory>()};
};

TEST_F(ServerRequests, HandleNumbersStartAtOneAndAreNeverGivenOutAgain)
{
    // The first two allocations on a fresh channel get 1 and 2.
    const auto first = AllocEnv();
    const auto second = AllocEnv();
    EXPECT_EQ(first.rc, SQL_SUCCESS);
    EXPECT_EQ(first.handle, 1);
    EXPECT_EQ(second.handle, 2);
    EXPECT_EQ((Ask<ReturnCodeResponse>(Kind::FreeEnv, HandleRequest{1}).rc), SQL_SUCCESS);
    // Number 1 has been freed but is not reused: the next environment gets 3.
    EXPECT_EQ(AllocEnv().handle, 3);
    // A freed number and a number of the wrong kind are unknown handles.
    EXPECT_EQ((Ask<ReturnCodeResponse>(Kind::FreeEnv, HandleRequest{1}).rc), SQL_INVALID_HANDLE);
    // Handle 2 is an environment, so freeing it as a connection or allocating a statement on it is
    // refused.
    EXPECT_EQ((Ask<ReturnCodeResponse>(Kind::FreeConnect, HandleRequest{2}).rc), SQL_INVALID_HANDLE);
    EXPECT_EQ((Ask<NewHandleResponse>(Kind::AllocStmt, HandleRequest{2}).rc), SQL_INVALID_HANDLE);
}

TEST_F(ServerRequests, MalformedRequestsAreAnsweredWithServerErrorsAndTheThreadGoesOn)
{
    struct Case
    {
        std::uint32_t kind;
        std::vector<std::uint8_t> record;
        const char* text;
    };
    // Each case writes its record bytes verbatim as the request body, so the server must reject
    // the shape of the bytes themselves. The expected text is matched as a substring of the server
    // error.
    const Case cases[] = {
        {11, {}, "Unknown request kind: 11"},
        {42, {}, "Unknown request kind: 42"},
        {static_cast<std::uint32_t>(Kind::DescribedExecution), {}, "Precondition failed"},
        {static_cast<std::uint32_t>(Kind::DescribedExecution),
         {0, 4, 3, 0, 1, 0, 0, 0, 0, 9, 0, 0, 0, 1, 0, 0, 0},
         "Not an execution's request kind: 9"},
        {static_cast<std::uint32_t>(Kind::GetData), {7, 0, 0, 0, 1, 0}, "Precondition failed"},
        {0xFFFFFFFF, {}, "Unknown request kind: 4294967295"},
        {static_cast<std::uint32_t>(Kind::AllocConnect), {}, "Precondition failed"},
        {static_cast<std::uint32_t>(Kind::ConnectW),
         {1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F},
         "Precondition failed"},
        {static_cast<std::uint32_t>(Kind::GetInfoW), {1, 0, 0}, "Precondition failed"},
    };
    // Creates environment 1, which the AllocConnect after the loop uses to show the channel still
    // works.
    AllocEnv();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        try {
            // Send throws ServerException when the server answers with an error; returning
            // normally means the malformed request was accepted.
            channels.Send(c.kind,
                          [&](BufferView& view) { view.WriteBytes(c.record.data(), c.record.size()); });
            ADD_FAILURE() << "no server error";
        } catch (const ServerException& e) {
            EXPECT_THAT(e.what(), HasSubstr(c.text));
        }
    }
    // The same channel still serves well-formed requests.
    const auto connection = Ask<NewHandleResponse>(Kind::AllocConnect, HandleRequest{1});
    EXPECT_EQ(connection.rc, SQL_SUCCESS);
    // Values the driver manager would take as pointers or as lengths to copy are refused.
    VariantValue pointerLike;
    pointerLike.type = VariantValue::UInt32;
    pointerLike.integer = 0x1000;
    EXPECT_THROW((Ask<ReturnCodeResponse>(
                     Kind::SetConnectAttrW,
                     SetAttributeRequest{connection.handle, SQL_ATTR_CURRENT_CATALOG, pointerLike, SQL_NTS})),
                 ServerException);
    EXPECT_THROW((Ask<ReturnCodeResponse>(
                     Kind::SetConnectOptionW,
                     SetConnectOptionRequest{connection.handle, SQL_ATTR_TRACEFILE, pointerLike})),
                 ServerException);
    // A buffer length of -1 for a text-valued info item.
    EXPECT_THROW((Ask<VariantResponse<std::int16_t>>(
                     Kind::GetInfoW, HandleItemLengthRequest{connection.handle, SQL_DBMS_NAME, -1})),
                 ServerException);
    // After these refusals the server still allocates new environments.
    EXPECT_EQ(AllocEnv().rc, SQL_SUCCESS);
}

TEST_F(ServerRequests, ADescribedExecutionCarriesTheAnswersTheCallsGiveOneByOne)
{
    // Connects a DSN of its own and binds column 1 of the statement before the described
    // execution.
    const auto [dbc, stmt] = ConnectedStatement("DescribedLite");
    // The execution's response, and the answers that follow it.
    const auto execute = [&, stmt = stmt](const std::u16string& sql, const DescribedExecutionRequest& what) {
        auto payload =
            channels.Send(static_cast<std::uint32_t>(Kind::DescribedExecution), [&](BufferView& view) {
                // The described execution wraps an ordinary ExecDirectW request: the
                // described-execution record, then the inner request's kind as a uint32, then the
                // inner request's head and bound buffers.
                what.Write(view);
                view.Write(static_cast<std::uint32_t>(Kind::ExecDirectW));
                ExecDirectRequestHead<WideUnits>{stmt, WideTextArgument(sql.c_str(), -3)}.Write(view);
                WriteBoundBuffers(view, {});
            });
        BufferView view(payload.data(), payload.size());
        // The response is the execution's return code, a uint32 expected to be 0, then (only if
        // bytes remain) a count of pairs, each pair being the bytes of a follow-up request and the
        // bytes of its answer.
        const auto rc = view.Read<std::int16_t>();
        EXPECT_EQ(view.Read<std::uint32_t>(), 0u);
        std::vector<std::pair<std::vector<std::uint8_t>, std::vector<std::uint8_t>>> answers;
        if (view.Remaining() > 0) {
            for (auto count = view.Read<std::uint32_t>(); count > 0; --count) {
                auto asked = ReadByteVector(view);
                answers.emplace_back(std::move(asked), ReadByteVector(view));
            }
        }
        // Nothing may follow the last pair.
        EXPECT_EQ(view.Remaining(), 0u);
        return std::make_pair(rc, answers);
    };
    const std::u16string sql = u"select 1 as a, 'two' as second_column";
    // With two columns in the select, this request yields 2 + 2 × 2 = 6 answers: row count, column
    // count, then a DescribeColW (length 64) and a ColAttributesW (display size) per column.
    const DescribedExecutionRequest what{8, 3, 64, SQL_COLUMN_DISPLAY_SIZE, 0};
    const auto [rc, answers] = execute(sql, what);
    ASSERT_EQ(rc, SQL_SUCCESS);
    // The row count, the column count, then each column's name and display size.
    ASSERT_EQ(answers.size(), 6u);
    // RequestBytes gives each follow-up request as the server lists it, so the pairs can be
    // compared byte for byte.
    const std::vector<std::vector<std::uint8_t>> asked = {
        RequestBytes(Kind::RowCount, HandleRequest{stmt}),
        RequestBytes(Kind::NumResultCols, HandleRequest{stmt}),
        RequestBytes(Kind::DescribeColW, HandleItemLengthRequest{stmt, 1, 64}),
        RequestBytes(Kind::ColAttributesW, HandleThreeFieldsRequest{stmt, 1, SQL_COLUMN_DISPLAY_SIZE, 0}),
        RequestBytes(Kind::DescribeColW, HandleItemLengthRequest{stmt, 2, 64}),
        RequestBytes(Kind::ColAttributesW, HandleThreeFieldsRequest{stmt, 2, SQL_COLUMN_DISPLAY_SIZE, 0}),
    };
    for (std::size_t i = 0; i < asked.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(answers[i].first, asked[i]);
        // Sent alone, the same request gets the same response.
        const auto& request = asked[i];
        // Resends a listed request on its own: the kind is taken from request[0], and the record
        // starts after the four-byte kind at the front of the request.
        const auto alone = channels.Send(static_cast<std::uint32_t>(request[0]), [&](BufferView& view) {
            view.WriteBytes(request.data() + 4, request.size() - 4);
        });
        EXPECT_EQ(answers[i].second, alone);
    }
    // The answers stop before the first that is not SQL_SUCCESS: a descriptor the driver does
    // not know.
    const auto [cutRc, cut] = execute(sql, {8, 3, 64, 9999, 0});
    EXPECT_EQ(cutRc, SQL_SUCCESS);
    EXPECT_EQ(cut.size(), 3u);
    // As many columns as asked for; none for a failed execution.
    EXPECT_EQ(execute(sql, {1, 3, 64, SQL_COLUMN_DISPLAY_SIZE, 0}).second.size(), 4u);
    EXPECT_EQ(execute(sql, {8, 0, 0, 0, 0}).second.size(), 2u);
    // A failed execution ends the response after the uint32, so no answer list is read.
    const auto [failedRc, none] = execute(u"select from nowhere", what);
    EXPECT_EQ(failedRc, SQL_ERROR);
    EXPECT_TRUE(none.empty());
}

TEST_F(ServerRequests, ABlockEndsAfterARowWithACutValueWhileTheClientReadsSuchValues)
{
    OdbcConfig::Instance().AddSqliteDsn("RequestLite",
                                        OdbcConfig::Instance().DataDirectory() / "requests.db");
    // The same allocate-connect-allocate sequence as ConnectedStatement, but without binding, so
    // that the test can bind a smaller buffer itself.
    const auto env = AllocEnv().handle;
    const auto dbc = Ask<NewHandleResponse>(Kind::AllocConnect, HandleRequest{env}).handle;
    ASSERT_TRUE(
        SQL_SUCCEEDED((Ask<ReturnCodeResponse>(
                           Kind::ConnectW, ConnectRequest{dbc, WideTextArgument(u"RequestLite", -3), {}, {}})
                           .rc)));
    const auto stmt = Ask<NewHandleResponse>(Kind::AllocStmt, HandleRequest{dbc}).handle;
    const auto fetch = [&] {
        return FetchBlock(stmt);
    };
    const auto run = [&](const std::u16string& sql) {
        auto payload = channels.Send(static_cast<std::uint32_t>(Kind::ExecDirectW), [&](BufferView& view) {
            ExecDirectRequestHead<WideUnits>{stmt, WideTextArgument(sql.c_str(), -3)}.Write(view);
            WriteBoundBuffers(view, {});
        });
        // The first response byte is the execution's return code.
        EXPECT_EQ(payload.at(0), SQL_SUCCESS);
    };
    // Room for one character and the terminator: "x" fits, "long" is cut.
    EXPECT_EQ((Ask<ReturnCodeResponse>(
                   Kind::BindCol, BindColRequest{stmt, 1, SQL_C_WCHAR, BindingInfo::Make(1, 4, SQL_C_WCHAR)})
                   .rc),
              SQL_SUCCESS);
    const std::u16string rows =
        u"select 'x' union all select 'long' union all select 'x' union all "
        u"select 'long' union all select 'x' union all select 'long' union all select 'x'";
    // The rows alternate x, long, x, long, x, long, x.
    run(rows);
    // The first block ends right after row 2, the first cut value.
    EXPECT_EQ(fetch(), (std::vector<std::int16_t>{0, 1}));
    // A SQL_C_CHAR read into 100 bytes returns the whole of row 2's value with its terminator.
    const auto part = Ask<GetDataResponse>(Kind::GetData, GetDataRequest{stmt, 1, SQL_C_CHAR, 100});
    EXPECT_EQ(part.rc, SQL_SUCCESS);
    EXPECT_EQ(part.data, (std::vector<std::uint8_t>{'l', 'o', 'n', 'g', 0}));
    // Having read a cut value, the client gets rows 3 and 4 in a block that again stops after the
    // cut row.
    EXPECT_EQ(fetch(), (std::vector<std::int16_t>{0, 1}));
    // Fetching on without reading the cut value: the rest comes in one block.
    EXPECT_EQ(fetch(), (std::vector<std::int16_t>{0, 1, 0, SQL_NO_DATA}));
    // A new result ends its blocks early again.
    Ask<ReturnCodeResponse>(Kind::FreeStmt, HandleNumberRequest{stmt, SQL_CLOSE});
    run(rows);
    EXPECT_EQ(fetch(), (std::vector<std::int16_t>{0, 1}));
}

// A column size the server's SQLULEN cannot hold is refused, not cut (the 32-bit server); the
// 64-bit server hands it to the driver manager.
TEST_F(ServerRequests, ColumnSizeBeyondTheServersSqlULenIsRefused)
{
    OdbcConfig& config = OdbcConfig::Instance();
    config.AddSqliteDsn("ServerRequestLite", config.DataDirectory() / "server-request.db");
    // Skips when the server's architecture has no SQLite ODBC driver to load.
    if (!DriverInstalledFor(m_server, "libsqlite3odbc.so"))
        GTEST_SKIP() << "no SQLite ODBC driver for the architecture of " << m_server;
    const auto env = AllocEnv();
    const auto dbc = Ask<NewHandleResponse>(Kind::AllocConnect, HandleRequest{env.handle});
    ASSERT_EQ(
        (Ask<ReturnCodeResponse>(
             Kind::ConnectW, ConnectRequest{dbc.handle, WideTextArgument(u"ServerRequestLite", -3), {}, {}})
             .rc),
        SQL_SUCCESS);
    const auto stmt = Ask<NewHandleResponse>(Kind::AllocStmt, HandleRequest{dbc.handle});
    ASSERT_EQ(stmt.rc, SQL_SUCCESS);
    // Column size 1 << 32 is 4294967296, one more than the largest 32-bit value.
    const BindParameterRequest bind{stmt.handle,
                                    1,
                                    SQL_PARAM_INPUT,
                                    SQL_C_CHAR,
                                    SQL_VARCHAR,
                                    1ull << 32,
                                    0,
                                    BindingInfo::Make(1, 16, SQL_C_CHAR)};
    // Only a 32-bit server rejects the size with a range error; a 64-bit server passes it on and
    // the bind succeeds.
    if (IsElf32(m_server)) {
        try {
            Ask<ReturnCodeResponse>(Kind::BindParameter, bind);
            ADD_FAILURE() << "no server error";
        } catch (const ServerException& e) {
            EXPECT_THAT(e.what(), HasSubstr("4294967296 is out of range"));
        }
    } else {
        EXPECT_EQ((Ask<ReturnCodeResponse>(Kind::BindParameter, bind).rc), SQL_SUCCESS);
    }
}

} // namespace

// A disconnect or a free from another client thread while the server fetches ahead on a
// statement waits for the fetching to give way, and nothing uses a freed handle afterwards.
TEST_F(ServerRequests, ADisconnectOrFreeWhileFetchingAheadLeavesTheRowsOrFreesTheStatement)
{
    const auto [dbc, stmt] = ConnectedStatement("AheadLite");
    const auto run = [&] {
        EXPECT_EQ(ExecuteLongResult(stmt), SQL_SUCCESS);
    };
    const auto fetch = [&] {
        return FetchBlock(stmt);
    };
    // Runs one request on a new thread and joins it, so it reaches the server from a second client
    // thread while the test thread is between fetches; rc is written by reference before join
    // returns.
    const auto onAnotherThread = [&](auto kind, auto record) {
        SQLRETURN rc = SQL_SUCCESS;
        std::thread([&] { rc = Ask<ReturnCodeResponse>(kind, record).rc; }).join();
        return rc;
    };

    // SQLite refuses the disconnect while the statement is unfinished: its rows go on whole.
    run();
    // Three refused disconnect attempts during fetch-ahead still leave all 200000 rows to be
    // fetched.
    EXPECT_EQ(FetchToTheEnd(
                  stmt, [&] { EXPECT_EQ(onAnotherThread(Kind::Disconnect, HandleRequest{dbc}), SQL_ERROR); }),
              200000u);

    // Freed while the server fetches ahead, the statement is gone for good.
    run();
    // One block is fetched so that the server starts fetching the next one ahead.
    fetch();
    EXPECT_EQ(onAnotherThread(Kind::FreeStmt, HandleNumberRequest{stmt, SQL_DROP}), SQL_SUCCESS);
    // The next fetch after the drop gets a block holding only the invalid-handle code.
    EXPECT_EQ(fetch(), (std::vector<std::int16_t>{SQL_INVALID_HANDLE}));
    // With the statement dropped, the disconnect that failed above now succeeds.
    EXPECT_EQ(onAnotherThread(Kind::Disconnect, HandleRequest{dbc}), SQL_SUCCESS);
    EXPECT_EQ((Ask<ReturnCodeResponse>(Kind::FreeConnect, HandleRequest{dbc}).rc), SQL_SUCCESS);
}

// Describing a statement from another client thread while the server fetches ahead on it waits
// for the fetching to give way: the answers are those of before, and no row goes missing. Once
// the statement is freed, every describing request is refused. Setting an attribute goes alike.
TEST_F(ServerRequests, DescribingWhileFetchingAheadAnswersAsBeforeAndLosesNoRows)
{
    const auto [dbc, stmt] = ConnectedStatement("DescribeLite");
    ASSERT_EQ(ExecuteLongResult(stmt), SQL_SUCCESS);

    // Converts a wide buffer to UTF-8, up to its first NUL or its end.
    const auto Text = [](const WideUnits& units) {
        return WideToUtf8(std::u16string(units.begin(), std::find(units.begin(), units.end(), u'\0')));
    };
    // Everything the describing requests answer, as one text.
    const auto describe = [&] {
        const auto columns = Ask<ColumnCountResponse>(Kind::NumResultCols, HandleRequest{stmt});
        const auto column =
            Ask<DescribeColResponse<WideUnits>>(Kind::DescribeColW, HandleItemLengthRequest{stmt, 1, 32});
        const auto label = Ask<ColAttributeResponse>(Kind::ColAttributesW,
                                                     HandleThreeFieldsRequest{stmt, 1, SQL_COLUMN_LABEL, 64});
        const auto display = Ask<ColAttributeResponse>(
            Kind::ColAttributesW, HandleThreeFieldsRequest{stmt, 1, SQL_COLUMN_DISPLAY_SIZE, 0});
        const auto count = Ask<RowCountResponse>(Kind::RowCount, HandleRequest{stmt});
        const auto parameter = Ask<DescribeParamResponse>(Kind::DescribeParam, HandleNumberRequest{stmt, 1});
        VariantValue off;
        off.type = VariantValue::UInt32;
        const auto attribute = Ask<ReturnCodeResponse>(
            Kind::SetStmtAttrW, SetAttributeRequest{stmt, SQL_ATTR_METADATA_ID, off, SQL_IS_UINTEGER});
        return std::to_string(columns.rc) + " " + std::to_string(columns.count) + " | " +
               std::to_string(column.rc) + " " + Text(column.name) + " " + std::to_string(column.sqlType) +
               " " + std::to_string(column.columnSize) + " | " + std::to_string(label.rc) + " " +
               Text(label.text) + " | " + std::to_string(display.rc) + " " + std::to_string(display.numeric) +
               " | " + std::to_string(count.rc) + " " + std::to_string(count.rowCount) + " | " +
               std::to_string(parameter.rc) + " | " + std::to_string(attribute.rc);
    };
    const auto before = describe();
    // A column count of 1 with code 0, and column 1 described as "wide" with code 0.
    ASSERT_THAT(before, ::testing::StartsWith("0 1 | 0 wide"));

    // After each of the first three blocks, the describing requests run on another thread and must
    // give the same text as before, while the fetch still yields all 200000 rows.
    EXPECT_EQ(FetchToTheEnd(stmt,
                            [&] {
                                std::string during;
                                std::thread([&] { during = describe(); }).join();
                                EXPECT_EQ(during, before);
                            }),
              200000u);

    EXPECT_EQ((Ask<ReturnCodeResponse>(Kind::FreeStmt, HandleNumberRequest{stmt, SQL_DROP}).rc), SQL_SUCCESS);
    const auto invalid = std::to_string(SQL_INVALID_HANDLE);
    // Each section shows SQL_INVALID_HANDLE with its values left empty or zero, e.g. the
    // DescribeColW section is the code, an empty name, then 0 for the type and 0 for the size.
    EXPECT_EQ(describe(), invalid + " 0 | " + invalid + "  0 0 | " + invalid + "  | " + invalid + " 0 | " +
                              invalid + " 0 | " + invalid + " | " + invalid);
    // The connection is disconnected and then freed, in that order.
    EXPECT_EQ((Ask<ReturnCodeResponse>(Kind::Disconnect, HandleRequest{dbc}).rc), SQL_SUCCESS);
    EXPECT_EQ((Ask<ReturnCodeResponse>(Kind::FreeConnect, HandleRequest{dbc}).rc), SQL_SUCCESS);
}
