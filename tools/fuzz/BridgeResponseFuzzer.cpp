// Feeds arbitrary response frames to the shared-memory back end's operations through an
// in-process bridge server, with every caller buffer allocated to its exact length, so that
// AddressSanitizer sees any write past a channel or a caller's buffer. The input's first byte
// picks the operation, the second sizes the caller's buffers, the rest is the response frame; a
// rest of one byte picks instead a well-formed response of some kind, mostly not the one the
// operation asks for. Whatever the response, the operation gives an ODBC result: nothing may
// throw. Callers keep ODBC's rules: an integer's buffer holds the integer whatever the length
// says, and a call that asks for a text's length alone passes no buffer.
#include "OdbcBridgeCommonLib/ZnOdbcBridgeRecords.h"
#include "OdbcClientLib/ZnOdbcShmBackEnd.h"
#include "tests/bridge/FakeShmServer.h"

#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace {

using namespace Zentrova;
using Frame = std::vector<std::uint8_t>;

constexpr std::uint32_t kChannelSize = 64 * 1024;

// A result frame (length word, type 0) around the payload.
Frame Result(const Frame& payload)
{
    Frame frame(8);
    const auto length = static_cast<std::uint32_t>(payload.size() + 4);
    std::memcpy(frame.data(), &length, 4);
    frame.insert(frame.end(), payload.begin(), payload.end());
    return frame;
}

template <typename Record> Frame ResultOf(const Record& record)
{
    Frame payload(256);
    BufferView view(payload.data(), payload.size());
    record.Write(view);
    payload.resize(static_cast<std::size_t>(view.Cursor() - view.Base()));
    return Result(payload);
}

// The frames the server writes, in order; with none left it answers SQL_NO_DATA and an empty list.
struct Frames
{
    std::mutex mutex;
    std::deque<Frame> queue;

    std::optional<Frame> Next()
    {
        std::lock_guard lock(mutex);
        if (queue.empty())
            return std::nullopt;
        auto frame = std::move(queue.front());
        queue.pop_front();
        return frame;
    }
    void Push(Frame frame)
    {
        std::lock_guard lock(mutex);
        queue.push_back(std::move(frame));
    }
    void Clear()
    {
        std::lock_guard lock(mutex);
        queue.clear();
    }
};

// A caller's buffer of exactly the length, never empty as a pointer.
template <typename T> struct Buffer
{
    explicit Buffer(std::size_t count) : data(new T[count]()), count(count) {}
    T* Get() const { return data.get(); }
    std::unique_ptr<T[]> data;
    std::size_t count;
};

struct Fixture
{
    Fixture()
    {
        auto handler = [frames = frames](SharedMemoryBufferServer& server) {
            auto frame = frames->Next().value_or(Result({100, 0, 0, 0, 0, 0}));
            if (!frame.empty())
                std::memcpy(server.View(), frame.data(), std::min<std::size_t>(frame.size(), server.Size()));
            server.SignalResponse();
            return true;
        };
        backEnd = std::make_unique<ZnOdbcShmBackEnd>(
            Architecture::Bits32,
            std::make_unique<Dorvex::Test::FakeShmServerFactory>(servers, kChannelSize, handler),
            kChannelSize);
    }

    // A fresh statement 7 of connection 1 with no bindings.
    ZnOdbcHandle Statement()
    {
        frames->Push(ResultOf(Bridge::NewHandleResponse{0, 7}));
        ZnOdbcHandle stmt{};
        backEnd->AllocStmt(ZnOdbcHandle{1}, &stmt);
        return stmt;
    }

    std::shared_ptr<Frames> frames = std::make_shared<Frames>();
    std::shared_ptr<Dorvex::Test::FakeServers> servers = std::make_shared<Dorvex::Test::FakeServers>();
    std::unique_ptr<ZnOdbcShmBackEnd> backEnd;
};

const Frame kSuccess = Result({0, 0});

Bridge::VariantValue Variant(std::uint32_t type, std::int64_t integer, std::u16string text = {},
                             std::vector<std::uint8_t> bytes = {})
{
    Bridge::VariantValue value;
    value.type = type;
    value.integer = integer;
    value.text = std::move(text);
    value.bytes = std::move(bytes);
    return value;
}

// A well-formed response of each kind (and bare return codes), for any request.
const std::vector<Frame>& ResponsesOfEveryKind()
{
    using namespace Bridge;
    static const std::vector<Frame> responses = {
        ResultOf(ReturnCodeResponse{SQL_INVALID_HANDLE}),
        ResultOf(ReturnCodeResponse{SQL_ERROR}),
        ResultOf(ReturnCodeResponse{SQL_NO_DATA}),
        ResultOf(ReturnCodeResponse{SQL_SUCCESS}),
        ResultOf(NewHandleResponse{0, 7}),
        ResultOf(ErrorResponse<WideUnits>{0, {u'4', u'2', u'0', u'0', u'0', 0}, 5, WideUnits(40, u'w'), 39}),
        ResultOf(ErrorResponse<NarrowUnits>{1, {'0', '1', '0', '0', '4', 0}, 0, NarrowUnits(40, 'n'), 80}),
        ResultOf(
            VariantResponse<std::int16_t>{0, Variant(VariantValue::Text, 0, std::u16string(30, u't')), 60}),
        ResultOf(VariantResponse<std::int16_t>{
            0, Variant(VariantValue::Bytes, 0, {}, std::vector<std::uint8_t>(30, 'b')), 30}),
        ResultOf(VariantResponse<std::int16_t>{0, Variant(VariantValue::Int16, 70000), 2}),
        ResultOf(VariantResponse<std::int32_t>{0, Variant(VariantValue::UInt32, -1), 4}),
        ResultOf(DataSourceResponse{0, WideUnits(20, u'd'), 19, WideUnits(3, u'e'), 2}),
        ResultOf(RowCountResponse{0, -1}),
        ResultOf(ColumnCountResponse{0, 999}),
        ResultOf(DescribeParamResponse{0, SQL_INTEGER, 4, 0, 1}),
        ResultOf(ColAttributeResponse{0, WideUnits(50, u'c'), 100, 9}),
        ResultOf(DescribeColResponse<NarrowUnits>{0, NarrowUnits(60, 'c'), 59, SQL_VARCHAR, 10, 0, 1}),
        ResultOf(DescribeColResponse<WideUnits>{0, WideUnits(60, u'c'), 59, SQL_WVARCHAR, 10, 0, 1}),
        ResultOf(GetDataResponse{0, 3, std::vector<std::uint8_t>(100, 'g')}),
        // A row block: a row of values for columns 1 and 5, then the end.
        Result({0, 0, 2, 0, 0, 0, 1, 0, 4, 0, 0, 0, 4, 0, 0,   0, 1, 0, 0, 0,
                5, 0, 4, 0, 0, 0, 4, 0, 0, 0, 2, 0, 0, 0, 100, 0, 0, 0, 0, 0}),
        // A parameter list after its code.
        Result({0, 0, 1, 0, 0, 0, 2, 0, 8, 0, 0, 0, 8, 0, 0, 0, 'p', 0, 'a', 0, 'r', 0, 'm', 0}),
    };
    return responses;
}

void Run(Fixture& f, std::uint8_t operation, std::uint8_t size, const Frame& response)
{
    auto& b = *f.backEnd;
    const ZnOdbcHandle env{1}, dbc{1};
    const auto units = static_cast<SQLSMALLINT>(size);
    ZnOdbcHandle handle{};
    SQLSMALLINT length16 = 0, type = 0, digits = 0, nullable = 0;
    SQLINTEGER length32 = 0, native = 0;
    SQLLEN number = 0;
    SQLULEN columnSize = 0;
    switch (operation % 26) {
    case 0:
        f.frames->Push(response);
        b.AllocEnv(&handle);
        return;
    case 1:
        f.frames->Push(response);
        b.AllocConnect(env, &handle);
        return;
    case 2:
        f.frames->Push(response);
        b.AllocStmt(dbc, &handle);
        return;
    case 3: {
        const auto stmt = f.Statement();
        f.frames->Push(response);
        b.FreeStmt(stmt, size % 4);
        return;
    }
    case 4: {
        f.frames->Push(response);
        Buffer<SQLWCHAR> name(size), description(size);
        b.DataSourcesW(env, SQL_FETCH_FIRST, name.Get(), units, &length16, description.Get(), units,
                       &length16);
        return;
    }
    case 5: {
        const auto stmt = f.Statement();
        f.frames->Push(response);
        b.RowCount(stmt, &number);
        return;
    }
    case 6: {
        const auto stmt = f.Statement();
        f.frames->Push(response);
        b.NumResultCols(stmt, &length16);
        return;
    }
    case 7: {
        f.frames->Push(response);
        Buffer<SQLWCHAR> state(6), message(size);
        b.ErrorW(env, dbc, ZnOdbcHandle{}, state.Get(), &native, message.Get(), units, &length16);
        return;
    }
    case 8: {
        f.frames->Push(response);
        Buffer<SQLCHAR> state(6), message(size);
        b.ErrorA(env, ZnOdbcHandle{}, ZnOdbcHandle{}, state.Get(), &native, message.Get(), units, &length16);
        return;
    }
    case 9:
    case 10: {
        // Text items take the buffer's length; integer items a buffer of their size, as
        // callers pass them, with the length given or 0.
        f.frames->Push(response);
        const bool wide = operation % 26 == 9;
        const SQLUSMALLINT item = size % 3 == 0   ? SQL_DBMS_NAME
                                  : size % 3 == 1 ? SQL_TXN_CAPABLE
                                                  : SQL_GETDATA_EXTENSIONS;
        const std::size_t bytes = item == SQL_DBMS_NAME ? size : item == SQL_TXN_CAPABLE ? 2 : 4;
        const SQLSMALLINT bufferLength = item == SQL_GETDATA_EXTENSIONS ? 0 : static_cast<SQLSMALLINT>(bytes);
        Buffer<std::uint8_t> buffer(bytes);
        // A caller that asks for a text's length alone passes no buffer, or one of length 0.
        const auto pointer = bytes == 0 && operation / 26 % 2 == 0 ? nullptr : buffer.Get();
        if (wide)
            b.GetInfoW(dbc, item, pointer, bufferLength, &length16);
        else
            b.GetInfoA(dbc, item, pointer, bufferLength, &length16);
        return;
    }
    case 11: {
        const auto stmt = f.Statement();
        f.frames->Push(response);
        b.DescribeParam(stmt, 1, &type, &columnSize, &digits, &nullable);
        return;
    }
    case 12: {
        const auto stmt = f.Statement();
        f.frames->Push(response);
        Buffer<std::uint8_t> buffer(size);
        b.ColAttributesW(stmt, 1, SQL_COLUMN_LABEL, buffer.Get(), units, &length16, &number);
        return;
    }
    case 13: {
        const auto stmt = f.Statement();
        f.frames->Push(response);
        Buffer<SQLCHAR> name(size);
        b.DescribeColA(stmt, 1, name.Get(), units, &length16, &type, &columnSize, &digits, &nullable);
        return;
    }
    case 14: {
        const auto stmt = f.Statement();
        f.frames->Push(response);
        Buffer<SQLWCHAR> name(size);
        b.DescribeColW(stmt, 1, name.Get(), units, &length16, &type, &columnSize, &digits, &nullable);
        return;
    }
    case 15: {
        f.frames->Push(response);
        Buffer<SQLWCHAR> state(6), message(size);
        b.GetDiagRecW(SQL_HANDLE_DBC, dbc, 1, state.Get(), &native, message.Get(), units, &length16);
        return;
    }
    case 16: {
        f.frames->Push(response);
        Buffer<SQLCHAR> state(6), message(size);
        b.GetDiagRecA(SQL_HANDLE_DBC, dbc, 1, state.Get(), &native, message.Get(), units, &length16);
        return;
    }
    case 17:
    case 18: {
        f.frames->Push(response);
        const bool text = size % 2 == 0;
        const std::size_t bytes = text ? size : 4;
        Buffer<std::uint8_t> buffer(bytes);
        const SQLSMALLINT field = text ? SQL_DIAG_MESSAGE_TEXT : SQL_DIAG_NUMBER;
        const auto bufferLength = static_cast<SQLSMALLINT>(text ? bytes : 0);
        const auto pointer = bytes == 0 ? nullptr : buffer.Get();
        if (operation % 26 == 17)
            b.GetDiagFieldW(SQL_HANDLE_DBC, dbc, 0, field, pointer, bufferLength, &length16);
        else
            b.GetDiagFieldA(SQL_HANDLE_DBC, dbc, 0, field, pointer, bufferLength, &length16);
        return;
    }
    case 19: {
        // A text attribute into the buffer's length; an integer one into its 4 bytes, with a
        // length from 0 to 4.
        f.frames->Push(response);
        const bool text = size % 2 == 1;
        Buffer<std::uint8_t> buffer(text ? size : 4);
        b.GetConnectAttrW(dbc, text ? SQL_ATTR_CURRENT_CATALOG : SQL_ATTR_AUTOCOMMIT, buffer.Get(),
                          text ? size : size % 5, &length32);
        return;
    }
    case 20: {
        // Output parameters: an integer and a text of the buffer's length.
        const auto stmt = f.Statement();
        SQLINTEGER integer = 0;
        Buffer<SQLWCHAR> text(size);
        SQLLEN integerIndicator = 0, textIndicator = 0;
        f.frames->Push(kSuccess);
        f.frames->Push(kSuccess);
        b.BindParameter(stmt, 1, SQL_PARAM_OUTPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &integer, 0,
                        &integerIndicator);
        b.BindParameter(stmt, 2, SQL_PARAM_OUTPUT, SQL_C_WCHAR, SQL_WVARCHAR, size, 0, text.Get(),
                        static_cast<SQLLEN>(size * sizeof(SQLWCHAR)), &textIndicator);
        f.frames->Push(response);
        std::u16string sql = u"{call p(?, ?)}";
        b.ExecDirectW(stmt, reinterpret_cast<SQLWCHAR*>(sql.data()), SQL_NTS);
        return;
    }
    case 21:
    case 22: {
        // A block of rows into an integer, a text of the buffer's length and an indicator alone;
        // then, from the last row of the block, a value read in part.
        const auto stmt = f.Statement();
        SQLINTEGER integer = 0;
        Buffer<SQLWCHAR> text(size);
        SQLLEN indicators[3] = {};
        f.frames->Push(kSuccess);
        f.frames->Push(kSuccess);
        f.frames->Push(kSuccess);
        b.BindCol(stmt, 1, SQL_C_SLONG, &integer, 0, &indicators[0]);
        b.BindCol(stmt, 2, SQL_C_WCHAR, text.Get(), static_cast<SQLLEN>(size * sizeof(SQLWCHAR)),
                  &indicators[1]);
        b.BindCol(stmt, 3, SQL_C_CHAR, nullptr, 0, &indicators[2]);
        if (operation % 26 == 22) {
            f.frames->Push(Result({0, 0, 0, 0, 0, 0}));
            b.Fetch(stmt);
            f.frames->Push(response);
            Buffer<std::uint8_t> part(size);
            b.GetData(stmt, 2, SQL_C_WCHAR, part.Get(), size, &indicators[1]);
            return;
        }
        f.frames->Push(response);
        for (int row = 0; row < 64 && SqlSucceeded(b.Fetch(stmt)); ++row) {
        }
        return;
    }
    case 23:
        f.frames->Push(response);
        b.FreeEnv(env);
        return;
    case 24:
        f.frames->Push(response);
        b.Disconnect(dbc);
        return;
    default: {
        f.frames->Push(response);
        std::u16string dsn = u"dsn";
        b.ConnectW(dbc, reinterpret_cast<SQLWCHAR*>(dsn.data()), nullptr, nullptr);
        return;
    }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Fixture fixture;
    if (size < 2)
        return 0;
    Frame response(data + 2, data + std::min<std::size_t>(size, kChannelSize + 2));
    if (response.size() == 1) {
        const auto& responses = ResponsesOfEveryKind();
        response = responses[response[0] % responses.size()];
    }
    // An exception that leaves an operation is a finding: it would end the program.
    Run(fixture, data[0], data[1], response);
    fixture.frames->Clear();
    return 0;
}
