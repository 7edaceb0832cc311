#include "tools/bridge-server/BridgeRequestHandler.h"

#include "OdbcBridgeCommonLib/NarrowCast.h"
#include "OdbcBridgeCommonLib/ShmChannelManager.h"
#include "OdbcBridgeCommonLib/ZnOdbcBridgeRecords.h"
#include "OdbcBridgeCommonLib/ZnOdbcTypes.h"
#include "OdbcClientLib/OdbcItemKinds.h"
#include "tools/bridge-server/RowBlockWriter.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <limits>
#include <stdexcept>
#include <utility>

namespace Zentrova::BridgeServer {
namespace {

using namespace Zentrova::Bridge;

// Room the server gives a buffer beyond the client's length: drivers write fixed-size values
// whatever the length says.
constexpr std::size_t kFixedValueRoom = 64;
constexpr SQLSMALLINT kUnsetLength = std::numeric_limits<SQLSMALLINT>::min();

template <typename Response> void Reply(SharedMemoryBufferServer& channel, const Response& response)
{
    channel.Respond(0, [&](BufferView& view) { response.Write(view); });
}

// A response that says the handle is unknown, its other fields empty.
template <typename Response> Response Invalid()
{
    Response response;
    response.rc = SQL_INVALID_HANDLE;
    return response;
}

void ReplyCode(SharedMemoryBufferServer& channel, SQLRETURN rc)
{
    Reply(channel, ReturnCodeResponse{static_cast<std::int16_t>(rc)});
}

// The units the driver wrote into a buffer of the capacity: up to and with the NUL.
template <typename Unit> std::vector<Unit> TextOut(const Unit* buffer, std::int64_t capacity)
{
    if (capacity <= 0)
        return {};
    const auto end = std::find(buffer, buffer + capacity, Unit{0});
    return std::vector<Unit>(buffer, end == buffer + capacity ? end : end + 1);
}

std::vector<char16_t> WideOut(const std::vector<SQLWCHAR>& buffer, std::int64_t capacity)
{
    const auto units = TextOut(buffer.data(), std::min<std::int64_t>(capacity, buffer.size()));
    return {units.begin(), units.end()};
}

std::vector<std::uint8_t> NarrowOut(const std::vector<SQLCHAR>& buffer, std::int64_t capacity)
{
    return TextOut(buffer.data(), std::min<std::int64_t>(capacity, buffer.size()));
}

SQLWCHAR* WideIn(WideUnits& units)
{
    return units.empty() ? nullptr : reinterpret_cast<SQLWCHAR*>(units.data());
}

SQLCHAR* NarrowIn(NarrowUnits& units)
{
    return units.empty() ? nullptr : units.data();
}

template <typename Units> SQLSMALLINT ShortLength(const Units& units)
{
    return units.empty() ? 0 : SQL_NTS;
}

VariantValue TextValue(const std::vector<SQLWCHAR>& buffer, std::int64_t capacityUnits)
{
    const auto units = WideOut(buffer, capacityUnits);
    VariantValue value;
    value.type = VariantValue::Text;
    value.text.assign(units.begin(), units.end());
    return value;
}

VariantValue BytesValue(const std::vector<SQLCHAR>& buffer, std::int64_t capacity)
{
    VariantValue value;
    value.type = VariantValue::Bytes;
    value.bytes = NarrowOut(buffer, capacity);
    return value;
}

VariantValue IntegerValue(VariantValue::Type type, std::int64_t integer)
{
    VariantValue value;
    value.type = type;
    value.integer = integer;
    return value;
}

// Room for a buffer the client measured, plus the fixed-value margin; a negative length is refused.
std::size_t Room(std::int64_t length)
{
    // The driver manager takes a negative length as a size to copy.
    if (length < 0)
        throw std::runtime_error("buffer length " + std::to_string(length) + " is negative");
    if (length > std::int64_t{kThreadChannelSize})
        throw std::runtime_error("buffer length " + std::to_string(length) + " exceeds the channel");
    return static_cast<std::size_t>(std::max<std::int64_t>(length, 0)) + kFixedValueRoom;
}

// A message buffer for the driver manager; none when the client's length is negative, which
// the driver manager would take as a length past the buffer.
template <typename Unit> Unit* MessageBuffer(std::vector<Unit>& buffer, SQLSMALLINT length)
{
    return length < 0 ? nullptr : buffer.data();
}

// A length for a text buffer as the driver manager is given it: it copies (length - 1) units.
template <typename Length> Length AtLeastOne(Length length)
{
    return std::max<Length>(length, 1);
}

// A byte length for a wide-text buffer as the driver manager is given it: even and at least
// one unit, since it copies (length / 2 - 1) units. What goes back is still cut to the
// client's length.
template <typename Length> Length WideByteLength(Length length)
{
    return std::max<Length>(length & ~Length{1}, 2);
}

// The integer argument of a set-option or set-attribute call. Only options and attributes
// whose values are integers are carried: a value taken as a pointer would let a request make
// the driver read any address.
SQLULEN IntegerArgument(const VariantValue& value, bool integerOption, const std::string& what)
{
    if (!integerOption)
        throw std::runtime_error(what + ": unsupported");
    if (value.type != VariantValue::Int16 && value.type != VariantValue::Int32 &&
        value.type != VariantValue::UInt32)
        throw std::runtime_error(what + ": the value must be an integer");
    return static_cast<SQLULEN>(value.integer);
}

} // namespace

void RequestHandler::Answer(SharedMemoryBufferServer& channel)
{
    try {
        auto request = channel.RequestPayload();
        const auto kind = request.Read<std::uint32_t>();
        Dispatch(kind, request, channel);
    } catch (const std::exception& e) {
        channel.RespondError(e.what());
    }
    if (m_readAheadFor) {
        try {
            ReadAhead(*std::exchange(m_readAheadFor, std::nullopt), channel);
        } catch (const std::exception&) {
            // Nothing was fetched ahead: a failure while fetching is kept for the next block
            // request, so what ends up here (no memory for the rows, a lock) comes before it.
        }
    }
}

void RequestHandler::LeaveResult(StatementState& state)
{
    ++state.epoch;
    state.readAhead.Clear(false);
    state.NewResult();
}

void RequestHandler::AnswerFetchBlock(std::int32_t number, SharedMemoryBufferServer& channel)
{
    const auto stmt = m_handles.Find(number, SQL_HANDLE_STMT);
    if (!stmt)
        return channel.Respond(0, [](BufferView& view) {
            view.Write(static_cast<std::int16_t>(SQL_INVALID_HANDLE));
            view.Write(std::uint32_t{0});
        });
    auto& state = *stmt->statement;
    StatementLock lock(state);
    if (state.blockEndedAtCutRow.exchange(false))
        state.endBlockAtCutRow = false;
    auto& ahead = state.readAhead;
    if (ahead.Held() && ahead.epoch != state.epoch)
        ahead.Clear(true);
    if (!ahead.failure.empty()) {
        const auto failure = std::move(ahead.failure);
        ahead.Clear(false);
        throw std::runtime_error(failure);
    }
    RowBlockWriter writer(m_odbc, stmt->handle, state);
    auto end = RowBlockWriter::End::Full;
    channel.Respond(0, [&](BufferView& view) {
        // Rows fetched ahead go out at once, however few: the next ones are fetched meanwhile.
        if (ahead.size != 0) {
            view.WriteBytes(ahead.buffer.get(), ahead.size);
            end = ahead.endsAtCutRow ? RowBlockWriter::End::CutRow
                  : ahead.more       ? RowBlockWriter::End::Full
                                     : RowBlockWriter::End::Last;
            ahead.Clear(true);
            return;
        }
        if (view.Remaining() < writer.RowSize())
            throw std::runtime_error("a row of " + std::to_string(writer.RowSize()) +
                                     " bytes does not fit the channel");
        end = writer.Fill(view, [] { return false; });
    });
    if (end == RowBlockWriter::End::Full) {
        // The client reads this block while the server fetches the next one.
        m_readAheadFor = ReadAheadTarget{number, stmt->statement, state.epoch};
        return;
    }
    ahead.Clear(false);
    if (end == RowBlockWriter::End::CutRow)
        state.blockEndedAtCutRow = true;
}

void RequestHandler::ReadAhead(const ReadAheadTarget& target, SharedMemoryBufferServer& channel)
{
    auto& state = *target.state;
    StatementLock lock(state);
    const auto epoch = target.epoch;
    // The statement may have been freed, or have left the result, meanwhile.
    const auto stmt = m_handles.Find(target.number, SQL_HANDLE_STMT);
    if (!stmt || stmt->statement != target.state || state.epoch != epoch || channel.WakePending())
        return;
    auto& ahead = state.readAhead;
    ahead.Clear(true);
    RowBlockWriter writer(m_odbc, stmt->handle, state);
    // A block and one more row at most, within a response frame in the channel.
    const std::uint64_t capacity =
        std::min<std::uint64_t>(channel.Size() - 8, RowBlockWriter::kBlockBytes + writer.RowSize());
    if (ahead.capacity != capacity) {
        ahead.buffer.reset();
        ahead.capacity = 0;
        ahead.buffer = std::make_unique_for_overwrite<std::uint8_t[]>(capacity);
        ahead.capacity = capacity;
    }
    ahead.epoch = epoch;
    BufferView view(ahead.buffer.get(), capacity);
    try {
        // A cancel or the client's end stops it at the block's end at the latest.
        const auto end = writer.Fill(
            view, [&] { return state.waiting > 0 || state.epoch != epoch || channel.RequestPending(); });
        ahead.more = end == RowBlockWriter::End::Full || end == RowBlockWriter::End::Stopped;
        ahead.endsAtCutRow = end == RowBlockWriter::End::CutRow;
    } catch (const std::exception& e) {
        // The rows fetched so far go with the failure, as they would with a block request.
        ahead.failure = e.what();
    }
    ahead.size = view.Cursor() - view.Base();
}

void RequestHandler::Dispatch(std::uint32_t kind, BufferView& request, SharedMemoryBufferServer& channel)
{
    const auto find = [&](std::int32_t number, SQLSMALLINT type) {
        return m_handles.Find(number, type);
    };
    const auto invalid = [&] {
        ReplyCode(channel, SQL_INVALID_HANDLE);
    };

    switch (static_cast<Kind>(kind)) {
    case Kind::ErrorA:
    case Kind::ErrorW: {
        const auto r = ErrorRequest::Read(request);
        SQLHANDLE handles[3] = {SQL_NULL_HANDLE, SQL_NULL_HANDLE, SQL_NULL_HANDLE};
        const std::optional<std::int32_t> numbers[3] = {r.env, r.dbc, r.stmt};
        const SQLSMALLINT types[3] = {SQL_HANDLE_ENV, SQL_HANDLE_DBC, SQL_HANDLE_STMT};
        for (int i = 0; i < 3; ++i) {
            if (!numbers[i])
                continue;
            const auto entry = find(*numbers[i], types[i]);
            if (!entry)
                return invalid();
            handles[i] = entry->handle;
        }
        SQLINTEGER native = 0;
        SQLSMALLINT length = 0;
        const std::size_t room = Room(r.messageBufferLength);
        if (static_cast<Kind>(kind) == Kind::ErrorW) {
            std::vector<SQLWCHAR> state(6), message(room);
            const auto rc = m_odbc.SQLErrorW(handles[0], handles[1], handles[2], state.data(), &native,
                                             MessageBuffer(message, r.messageBufferLength),
                                             AtLeastOne(r.messageBufferLength), &length);
            ErrorResponse<WideUnits> response{
                static_cast<std::int16_t>(rc), {}, native, WideOut(message, r.messageBufferLength), length};
            std::copy(state.begin(), state.end(), response.sqlState.begin());
            return Reply(channel, response);
        }
        std::vector<SQLCHAR> state(6), message(room);
        const auto rc = m_odbc.SQLErrorA(handles[0], handles[1], handles[2], state.data(), &native,
                                         MessageBuffer(message, r.messageBufferLength),
                                         AtLeastOne(r.messageBufferLength), &length);
        ErrorResponse<NarrowUnits> response{
            static_cast<std::int16_t>(rc), {}, native, NarrowOut(message, r.messageBufferLength), length};
        std::copy(state.begin(), state.end(), response.sqlState.begin());
        return Reply(channel, response);
    }
    case Kind::GetInfoA:
    case Kind::GetInfoW: {
        const auto r = HandleItemLengthRequest::Read(request);
        const auto dbc = find(r.handle, SQL_HANDLE_DBC);
        if (!dbc)
            return invalid();
        const bool wide = static_cast<Kind>(kind) == Kind::GetInfoW;
        std::vector<SQLWCHAR> wideBuffer(wide ? Room(r.bufferLength) : 0);
        std::vector<SQLCHAR> narrowBuffer(wide ? 0 : Room(r.bufferLength));
        SQLPOINTER buffer = wide ? static_cast<SQLPOINTER>(wideBuffer.data()) : narrowBuffer.data();
        SQLSMALLINT length = 0;
        const auto rc =
            wide ? m_odbc.SQLGetInfoW(dbc->handle, r.item, buffer, WideByteLength(r.bufferLength), &length)
                 : m_odbc.SQLGetInfoA(dbc->handle, r.item, buffer, AtLeastOne(r.bufferLength), &length);
        VariantResponse<std::int16_t> response{static_cast<std::int16_t>(rc), VariantValue{}, length};
        if (IsTextInfo(r.item)) {
            response.value =
                wide ? TextValue(wideBuffer, r.bufferLength / 2) : BytesValue(narrowBuffer, r.bufferLength);
        } else if (IsShortInfo(r.item)) {
            SQLUSMALLINT number = 0;
            std::memcpy(&number, buffer, sizeof number);
            response.value = IntegerValue(VariantValue::Int16, static_cast<std::int16_t>(number));
        } else {
            SQLUINTEGER number = 0;
            std::memcpy(&number, buffer, sizeof number);
            response.value = IntegerValue(VariantValue::UInt32, number);
        }
        return Reply(channel, response);
    }
    case Kind::FreeEnv:
    case Kind::FreeConnect: {
        const auto r = HandleRequest::Read(request);
        const bool env = static_cast<Kind>(kind) == Kind::FreeEnv;
        const auto entry = find(r.handle, env ? SQL_HANDLE_ENV : SQL_HANDLE_DBC);
        if (!entry)
            return invalid();
        const auto rc = env ? m_odbc.SQLFreeEnv(entry->handle) : m_odbc.SQLFreeConnect(entry->handle);
        if (SQL_SUCCEEDED(rc))
            m_handles.Remove(r.handle);
        return ReplyCode(channel, rc);
    }
    case Kind::AllocEnv:
    case Kind::AllocConnect:
    case Kind::AllocStmt: {
        SQLHANDLE parent = SQL_NULL_HANDLE;
        std::int32_t parentNumber = 0;
        SQLSMALLINT type = SQL_HANDLE_ENV;
        if (static_cast<Kind>(kind) != Kind::AllocEnv) {
            parentNumber = HandleRequest::Read(request).handle;
            const bool connect = static_cast<Kind>(kind) == Kind::AllocConnect;
            const auto entry = find(parentNumber, connect ? SQL_HANDLE_ENV : SQL_HANDLE_DBC);
            if (!entry)
                return Reply(channel, NewHandleResponse{SQL_INVALID_HANDLE, 0});
            parent = entry->handle;
            type = connect ? SQL_HANDLE_DBC : SQL_HANDLE_STMT;
        }
        SQLHANDLE handle = SQL_NULL_HANDLE;
        const auto rc = type == SQL_HANDLE_ENV   ? m_odbc.SQLAllocEnv(&handle)
                        : type == SQL_HANDLE_DBC ? m_odbc.SQLAllocConnect(parent, &handle)
                                                 : m_odbc.SQLAllocStmt(parent, &handle);
        std::int32_t number = 0;
        if (SQL_SUCCEEDED(rc)) {
            const auto added = m_handles.Add(type, handle, parentNumber);
            if (!added) {
                m_odbc.SQLFreeHandle(type, handle);
                throw std::runtime_error("the server's handle numbers are used up");
            }
            number = *added;
        }
        return Reply(channel, NewHandleResponse{static_cast<std::int16_t>(rc), number});
    }
    case Kind::ConnectW: {
        auto r = ConnectRequest::Read(request);
        const auto dbc = find(r.dbc, SQL_HANDLE_DBC);
        if (!dbc)
            return invalid();
        return ReplyCode(channel,
                         m_odbc.SQLConnectW(dbc->handle, WideIn(r.dsn), ShortLength(r.dsn), WideIn(r.user),
                                            ShortLength(r.user), WideIn(r.authentication),
                                            ShortLength(r.authentication)));
    }
    case Kind::Disconnect: {
        const auto r = HandleRequest::Read(request);
        const auto dbc = find(r.handle, SQL_HANDLE_DBC);
        if (!dbc)
            return invalid();
        // The driver manager frees the connection's statements with it: their locks keep fetching
        // ahead (which gives way to them) and every other request off them meanwhile, and once
        // they are out of the table nothing fetches on them again.
        const auto children = m_handles.ChildStatements(r.handle);
        std::deque<StatementLock> locks;
        for (const auto& child : children)
            locks.emplace_back(*child);
        const auto rc = m_odbc.SQLDisconnect(dbc->handle);
        if (SQL_SUCCEEDED(rc)) {
            for (const auto& child : children)
                child->freed = true;
            m_handles.RemoveChildren(r.handle);
        }
        return ReplyCode(channel, rc);
    }
    case Kind::FreeStmt: {
        const auto r = HandleNumberRequest::Read(request);
        const auto stmt = find(r.handle, SQL_HANDLE_STMT);
        if (!stmt)
            return invalid();
        StatementLock lock(*stmt->statement);
        if (r.number == SQL_CLOSE)
            LeaveResult(*stmt->statement);
        const auto rc = m_odbc.SQLFreeStmt(stmt->handle, r.number);
        if (SQL_SUCCEEDED(rc)) {
            if (r.number == SQL_DROP) {
                stmt->statement->freed = true;
                m_handles.Remove(r.handle);
            } else if (r.number == SQL_UNBIND)
                stmt->statement->columns.clear();
            else if (r.number == SQL_RESET_PARAMS)
                stmt->statement->parameters.clear();
        }
        return ReplyCode(channel, rc);
    }
    case Kind::DataSourcesW: {
        const auto r = HandleThreeFieldsRequest::Read(request);
        const auto env = find(r.handle, SQL_HANDLE_ENV);
        if (!env)
            return invalid();
        std::vector<SQLWCHAR> name(Room(r.second)), description(Room(r.third));
        SQLSMALLINT nameLength = 0, descriptionLength = 0;
        const auto rc =
            m_odbc.SQLDataSourcesW(env->handle, r.first, name.data(), AtLeastOne(r.second), &nameLength,
                                   description.data(), AtLeastOne(r.third), &descriptionLength);
        return Reply(channel,
                     DataSourceResponse{static_cast<std::int16_t>(rc), WideOut(name, r.second), nameLength,
                                        WideOut(description, r.third), descriptionLength});
    }
    case Kind::BindCol: {
        const auto r = BindColRequest::Read(request);
        const auto stmt = find(r.stmt, SQL_HANDLE_STMT);
        if (!stmt)
            return invalid();
        auto buffer = std::make_unique<ServerBuffer>();
        buffer->cType = r.cType;
        buffer->clientLength = r.binding.bufferLength;
        buffer->data.resize(Room(r.binding.bufferLength));
        StatementLock lock(*stmt->statement);
        const auto rc = m_odbc.SQLBindCol(stmt->handle, r.column, r.cType, buffer->data.data(),
                                          r.binding.bufferLength, &buffer->indicator);
        if (SQL_SUCCEEDED(rc))
            stmt->statement->columns[r.column] = std::move(buffer);
        return ReplyCode(channel, rc);
    }
    case Kind::RowCount: {
        const auto stmt = find(HandleRequest::Read(request).handle, SQL_HANDLE_STMT);
        if (!stmt)
            return Reply(channel, RowCountResponse{SQL_INVALID_HANDLE, 0});
        StatementLock lock(*stmt->statement);
        SQLLEN count = 0;
        const auto rc = m_odbc.SQLRowCount(stmt->handle, &count);
        return Reply(channel, RowCountResponse{static_cast<std::int16_t>(rc), count});
    }
    case Kind::MoreResults:
    case Kind::Cancel: {
        const auto stmt = find(HandleRequest::Read(request).handle, SQL_HANDLE_STMT);
        if (!stmt)
            return invalid();
        // A cancel must reach a statement whose mutex an execution holds.
        if (static_cast<Kind>(kind) == Kind::Cancel) {
            ++stmt->statement->epoch;
            return ReplyCode(channel, m_odbc.SQLCancel(stmt->handle));
        }
        StatementLock lock(*stmt->statement);
        LeaveResult(*stmt->statement);
        return ReplyCode(channel, m_odbc.SQLMoreResults(stmt->handle));
    }
    case Kind::ColumnsA: {
        auto r = CatalogRequest<NarrowUnits>::Read(request);
        const auto stmt = find(r.stmt, SQL_HANDLE_STMT);
        if (!stmt)
            return invalid();
        StatementLock lock(*stmt->statement);
        LeaveResult(*stmt->statement);
        auto& t = r.texts;
        return ReplyCode(channel, m_odbc.SQLColumnsA(stmt->handle, NarrowIn(t[0]), ShortLength(t[0]),
                                                     NarrowIn(t[1]), ShortLength(t[1]), NarrowIn(t[2]),
                                                     ShortLength(t[2]), NarrowIn(t[3]), ShortLength(t[3])));
    }
    case Kind::ColumnsW:
    case Kind::TablesW: {
        auto r = CatalogRequest<WideUnits>::Read(request);
        const auto stmt = find(r.stmt, SQL_HANDLE_STMT);
        if (!stmt)
            return invalid();
        StatementLock lock(*stmt->statement);
        LeaveResult(*stmt->statement);
        auto& t = r.texts;
        const auto call = static_cast<Kind>(kind) == Kind::ColumnsW ? m_odbc.SQLColumnsW : m_odbc.SQLTablesW;
        return ReplyCode(channel,
                         call(stmt->handle, WideIn(t[0]), ShortLength(t[0]), WideIn(t[1]), ShortLength(t[1]),
                              WideIn(t[2]), ShortLength(t[2]), WideIn(t[3]), ShortLength(t[3])));
    }
    case Kind::NumResultCols: {
        const auto stmt = find(HandleRequest::Read(request).handle, SQL_HANDLE_STMT);
        if (!stmt)
            return Reply(channel, ColumnCountResponse{SQL_INVALID_HANDLE, 0});
        StatementLock lock(*stmt->statement);
        SQLSMALLINT count = 0;
        const auto rc = m_odbc.SQLNumResultCols(stmt->handle, &count);
        return Reply(channel, ColumnCountResponse{static_cast<std::int16_t>(rc), count});
    }
    case Kind::DescribeParam: {
        const auto r = HandleNumberRequest::Read(request);
        const auto stmt = find(r.handle, SQL_HANDLE_STMT);
        if (!stmt)
            return Reply(channel, Invalid<DescribeParamResponse>());
        StatementLock lock(*stmt->statement);
        SQLSMALLINT type = 0, digits = 0, nullable = 0;
        SQLULEN size = 0;
        const auto rc = m_odbc.SQLDescribeParam(stmt->handle, r.number, &type, &size, &digits, &nullable);
        return Reply(channel,
                     DescribeParamResponse{static_cast<std::int16_t>(rc), type, size, digits, nullable});
    }
    case Kind::PrepareW: {
        auto r = PrepareRequest::Read(request);
        const auto stmt = find(r.stmt, SQL_HANDLE_STMT);
        if (!stmt)
            return invalid();
        StatementLock lock(*stmt->statement);
        LeaveResult(*stmt->statement);
        return ReplyCode(channel,
                         m_odbc.SQLPrepareW(stmt->handle, WideIn(r.text), r.text.empty() ? 0 : SQL_NTS));
    }
    case Kind::ColAttributesW: {
        const auto r = HandleThreeFieldsRequest::Read(request);
        const auto stmt = find(r.handle, SQL_HANDLE_STMT);
        if (!stmt)
            return Reply(channel, Invalid<ColAttributeResponse>());
        StatementLock lock(*stmt->statement);
        const auto descriptor = static_cast<std::uint16_t>(r.second);
        std::vector<SQLWCHAR> text(Room(r.third) / 2 + 1);
        SQLSMALLINT length = 0;
        SQLLEN numeric = 0;
        const auto rc = m_odbc.SQLColAttributesW(stmt->handle, r.first, descriptor, text.data(),
                                                 WideByteLength(r.third), &length, &numeric);
        ColAttributeResponse response{static_cast<std::int16_t>(rc), {}, length, numeric};
        if (IsTextColumnAttribute(descriptor))
            response.text = WideOut(text, r.third / 2);
        return Reply(channel, response);
    }
    case Kind::DescribeColA:
    case Kind::DescribeColW: {
        const auto r = HandleItemLengthRequest::Read(request);
        const auto stmt = find(r.handle, SQL_HANDLE_STMT);
        SQLSMALLINT nameLength = 0, type = 0, digits = 0, nullable = 0;
        SQLULEN size = 0;
        if (static_cast<Kind>(kind) == Kind::DescribeColW) {
            if (!stmt)
                return Reply(channel, Invalid<DescribeColResponse<WideUnits>>());
            std::vector<SQLWCHAR> name(Room(r.bufferLength));
            StatementLock lock(*stmt->statement);
            const auto rc = m_odbc.SQLDescribeColW(stmt->handle, r.item, name.data(), r.bufferLength,
                                                   &nameLength, &type, &size, &digits, &nullable);
            return Reply(channel, DescribeColResponse<WideUnits>{static_cast<std::int16_t>(rc),
                                                                 WideOut(name, r.bufferLength), nameLength,
                                                                 type, size, digits, nullable});
        }
        if (!stmt)
            return Reply(channel, Invalid<DescribeColResponse<NarrowUnits>>());
        std::vector<SQLCHAR> name(Room(r.bufferLength));
        StatementLock lock(*stmt->statement);
        const auto rc = m_odbc.SQLDescribeColA(stmt->handle, r.item, name.data(), AtLeastOne(r.bufferLength),
                                               &nameLength, &type, &size, &digits, &nullable);
        return Reply(channel, DescribeColResponse<NarrowUnits>{static_cast<std::int16_t>(rc),
                                                               NarrowOut(name, r.bufferLength), nameLength,
                                                               type, size, digits, nullable});
    }
    case Kind::GetDiagRecA:
    case Kind::GetDiagRecW: {
        const auto r = DiagRecRequest::Read(request);
        const auto entry = find(r.handle, r.handleType);
        SQLINTEGER native = 0;
        SQLSMALLINT length = 0;
        const std::size_t room = Room(r.messageBufferLength);
        if (static_cast<Kind>(kind) == Kind::GetDiagRecW) {
            if (!entry || r.handleType == 0)
                return Reply(channel, Invalid<ErrorResponse<WideUnits>>());
            std::vector<SQLWCHAR> state(6), message(room);
            const auto rc = m_odbc.SQLGetDiagRecW(r.handleType, entry->handle, r.record, state.data(),
                                                  &native, MessageBuffer(message, r.messageBufferLength),
                                                  AtLeastOne(r.messageBufferLength), &length);
            ErrorResponse<WideUnits> response{
                static_cast<std::int16_t>(rc), {}, native, WideOut(message, r.messageBufferLength), length};
            std::copy(state.begin(), state.end(), response.sqlState.begin());
            return Reply(channel, response);
        }
        if (!entry || r.handleType == 0)
            return Reply(channel, Invalid<ErrorResponse<NarrowUnits>>());
        std::vector<SQLCHAR> state(6), message(room);
        const auto rc = m_odbc.SQLGetDiagRecA(r.handleType, entry->handle, r.record, state.data(), &native,
                                              MessageBuffer(message, r.messageBufferLength),
                                              AtLeastOne(r.messageBufferLength), &length);
        ErrorResponse<NarrowUnits> response{
            static_cast<std::int16_t>(rc), {}, native, NarrowOut(message, r.messageBufferLength), length};
        std::copy(state.begin(), state.end(), response.sqlState.begin());
        return Reply(channel, response);
    }
    case Kind::GetDiagFieldA:
    case Kind::GetDiagFieldW: {
        const auto r = DiagFieldRequest::Read(request);
        const auto entry = find(r.handle, r.handleType);
        if (!entry || r.handleType == 0)
            return Reply(channel, Invalid<VariantResponse<std::int16_t>>());
        const bool wide = static_cast<Kind>(kind) == Kind::GetDiagFieldW;
        std::vector<SQLWCHAR> wideBuffer(wide ? Room(r.bufferLength) : 0);
        std::vector<SQLCHAR> narrowBuffer(wide ? 0 : Room(r.bufferLength));
        SQLPOINTER buffer = wide ? static_cast<SQLPOINTER>(wideBuffer.data()) : narrowBuffer.data();
        SQLSMALLINT length = 0;
        const auto rc = wide ? m_odbc.SQLGetDiagFieldW(r.handleType, entry->handle, r.record, r.identifier,
                                                       buffer, WideByteLength(r.bufferLength), &length)
                             : m_odbc.SQLGetDiagFieldA(r.handleType, entry->handle, r.record, r.identifier,
                                                       buffer, AtLeastOne(r.bufferLength), &length);
        VariantResponse<std::int16_t> response{static_cast<std::int16_t>(rc), VariantValue{}, length};
        if (IsTextDiagField(r.identifier)) {
            response.value =
                wide ? TextValue(wideBuffer, r.bufferLength / 2) : BytesValue(narrowBuffer, r.bufferLength);
        } else if (r.identifier == SQL_DIAG_RETURNCODE) {
            SQLRETURN number = 0;
            std::memcpy(&number, buffer, sizeof number);
            response.value = IntegerValue(VariantValue::Int16, number);
        } else if (r.identifier == SQL_DIAG_ROW_COUNT || r.identifier == SQL_DIAG_CURSOR_ROW_COUNT ||
                   r.identifier == SQL_DIAG_ROW_NUMBER) {
            SQLLEN number = 0;
            std::memcpy(&number, buffer, sizeof number);
            response.value = IntegerValue(VariantValue::Int32,
                                          std::clamp<SQLLEN>(number, std::numeric_limits<std::int32_t>::min(),
                                                             std::numeric_limits<std::int32_t>::max()));
        } else {
            SQLINTEGER number = 0;
            std::memcpy(&number, buffer, sizeof number);
            response.value = IntegerValue(VariantValue::Int32, number);
        }
        return Reply(channel, response);
    }
    case Kind::SetConnectOptionW: {
        auto r = SetConnectOptionRequest::Read(request);
        const auto dbc = find(r.dbc, SQL_HANDLE_DBC);
        if (!dbc)
            return invalid();
        const auto value = IntegerArgument(r.value, r.option == SQL_LOGIN_TIMEOUT,
                                           "connect option " + std::to_string(r.option));
        return ReplyCode(channel, m_odbc.SQLSetConnectOptionW(dbc->handle, r.option, value));
    }
    case Kind::SetStmtAttrW:
    case Kind::SetConnectAttrW: {
        auto r = SetAttributeRequest::Read(request);
        const bool statement = static_cast<Kind>(kind) == Kind::SetStmtAttrW;
        const auto entry = find(r.handle, statement ? SQL_HANDLE_STMT : SQL_HANDLE_DBC);
        if (!entry)
            return invalid();
        const bool integerAttribute =
            statement ? r.attribute == SQL_ATTR_METADATA_ID : r.attribute == SQL_ATTR_AUTOCOMMIT;
        const auto value = reinterpret_cast<SQLPOINTER>(
            IntegerArgument(r.value, integerAttribute, "attribute " + std::to_string(r.attribute)));
        if (statement) {
            StatementLock lock(*entry->statement);
            return ReplyCode(channel,
                             m_odbc.SQLSetStmtAttrW(entry->handle, r.attribute, value, r.stringLength));
        }
        return ReplyCode(channel,
                         m_odbc.SQLSetConnectAttrW(entry->handle, r.attribute, value, r.stringLength));
    }
    case Kind::ExecDirectA:
    case Kind::ExecDirectW: {
        const bool wide = static_cast<Kind>(kind) == Kind::ExecDirectW;
        auto narrow =
            wide ? ExecDirectRequestHead<NarrowUnits>{} : ExecDirectRequestHead<NarrowUnits>::Read(request);
        auto wideHead =
            wide ? ExecDirectRequestHead<WideUnits>::Read(request) : ExecDirectRequestHead<WideUnits>{};
        const auto stmt = find(wide ? wideHead.stmt : narrow.stmt, SQL_HANDLE_STMT);
        if (!stmt)
            return invalid();
        auto& state = *stmt->statement;
        StatementLock lock(state);
        LeaveResult(state);
        // The list carries wire-width indicators; SQLLEN is narrower in the 32-bit server.
        const std::size_t slots = state.parameters.empty() ? 0 : state.parameters.rbegin()->first + 1u;
        std::vector<BoundBufferBinding> bindings(slots);
        std::vector<std::int64_t> indicators(slots);
        for (auto& [number, buffer] : state.parameters) {
            indicators[number] = buffer->indicator;
            bindings[number] = {buffer->data.data(), &indicators[number], buffer->cType,
                                static_cast<std::uint64_t>(std::max(buffer->clientLength, 0))};
        }
        ReadBoundBuffers(request, bindings);
        for (auto& [number, buffer] : state.parameters)
            buffer->indicator = NarrowCast<SQLLEN>(indicators[number]);
        const auto rc = wide ? m_odbc.SQLExecDirectW(stmt->handle, WideIn(wideHead.text),
                                                     wideHead.text.empty() ? 0 : SQL_NTS)
                             : m_odbc.SQLExecDirectA(stmt->handle, NarrowIn(narrow.text),
                                                     narrow.text.empty() ? 0 : SQL_NTS);
        std::vector<BoundBufferEntry> outputs;
        for (auto& [number, buffer] : state.parameters) {
            if (buffer->ioType == SQL_PARAM_OUTPUT)
                outputs.push_back({number, buffer->cType, buffer->data.data(),
                                   static_cast<std::uint64_t>(std::max(buffer->clientLength, 0)),
                                   buffer->indicator});
        }
        return channel.Respond(0, [&](BufferView& view) {
            view.Write(static_cast<std::int16_t>(rc));
            WriteBoundBuffers(view, outputs);
        });
    }
    case Kind::BindParameter: {
        const auto r = BindParameterRequest::Read(request);
        const auto stmt = find(r.stmt, SQL_HANDLE_STMT);
        if (!stmt)
            return invalid();
        auto buffer = std::make_unique<ServerBuffer>();
        buffer->ioType = r.ioType;
        buffer->cType = r.cType;
        buffer->clientLength = r.binding.bufferLength;
        buffer->data.resize(Room(r.binding.bufferLength));
        StatementLock lock(*stmt->statement);
        const auto rc = m_odbc.SQLBindParameter(
            stmt->handle, r.parameter, r.ioType, r.cType, r.sqlType, NarrowCast<SQLULEN>(r.columnSize),
            r.decimalDigits, buffer->data.data(), r.binding.bufferLength, &buffer->indicator);
        if (SQL_SUCCEEDED(rc))
            stmt->statement->parameters[r.parameter] = std::move(buffer);
        return ReplyCode(channel, rc);
    }
    case Kind::EndTran: {
        const auto r = EndTranRequest::Read(request);
        const auto entry = find(r.handle, r.handleType);
        if (!entry || r.handleType == 0)
            return invalid();
        return ReplyCode(channel, m_odbc.SQLEndTran(r.handleType, entry->handle, r.completionType));
    }
    case Kind::GetConnectAttrW: {
        const auto r = GetConnectAttrRequest::Read(request);
        const auto dbc = find(r.dbc, SQL_HANDLE_DBC);
        if (!dbc)
            return Reply(channel, Invalid<VariantResponse<std::int32_t>>());
        std::vector<SQLWCHAR> buffer(Room(r.bufferLength) / 2 + 1);
        SQLINTEGER length = 0;
        const auto rc = m_odbc.SQLGetConnectAttrW(dbc->handle, r.attribute, buffer.data(),
                                                  WideByteLength(r.bufferLength), &length);
        VariantResponse<std::int32_t> response{static_cast<std::int16_t>(rc), VariantValue{}, length};
        if (IsTextConnectAttribute(r.attribute)) {
            response.value = TextValue(buffer, r.bufferLength / 2);
        } else {
            SQLUINTEGER number = 0;
            std::memcpy(&number, buffer.data(), sizeof number);
            response.value = IntegerValue(VariantValue::UInt32, number);
        }
        return Reply(channel, response);
    }
    case Kind::FetchBlock:
        return AnswerFetchBlock(HandleRequest::Read(request).handle, channel);
    case Kind::GetData: {
        const auto r = GetDataRequest::Read(request);
        const auto stmt = find(r.stmt, SQL_HANDLE_STMT);
        if (!stmt)
            return Reply(channel, Invalid<GetDataResponse>());
        StatementLock lock(*stmt->statement);
        const auto& ahead = stmt->statement->readAhead;
        if (ahead.Held() && ahead.epoch == stmt->statement->epoch)
            throw std::runtime_error("SQLGetData: the server has fetched rows after the row read last");
        stmt->statement->blockEndedAtCutRow = false;
        const auto length = std::min<std::int64_t>(r.bufferLength, GetDataRoom(channel.Size()));
        std::vector<std::uint8_t> buffer(Room(length));
        SQLLEN indicator = 0;
        const auto rc = m_odbc.SQLGetData(stmt->handle, r.column, r.cType, buffer.data(),
                                          static_cast<SQLLEN>(length), &indicator);
        GetDataResponse response{static_cast<std::int16_t>(rc), indicator, {}};
        if (SQL_SUCCEEDED(rc)) {
            const auto count = BytesWritten(r.cType, static_cast<std::uint64_t>(length), indicator);
            response.data.assign(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(count));
        }
        return Reply(channel, response);
    }
    default:
        throw std::runtime_error("Unknown request kind: " + std::to_string(kind));
    }
}

} // namespace Zentrova::BridgeServer
