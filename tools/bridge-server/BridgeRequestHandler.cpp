/*
 * Turns each request read from a shared-memory channel into driver-manager calls on the handles
 * the server numbers, and writes the response back into the same channel. Answer reads the request
 * kind and picks a member from the Handlers table. For most kinds, Serve reads the typed request,
 * calls the member and writes what it returns; block fetches and described executions write their
 * own responses. Each request looks its handles up in m_handles, statement calls hold the
 * statement's StatementLock, and requests that leave a result raise its epoch through LeaveResult.
 * After the response, a read-ahead registered by a block fetch runs on the same thread.
 */
#include "tools/bridge-server/BridgeRequestHandler.h"

#include "OdbcBridgeCommonLib/NarrowCast.h"
#include "OdbcBridgeCommonLib/ShmChannelManager.h"
#include "OdbcBridgeCommonLib/ZnOdbcBridgeRecords.h"
#include "OdbcBridgeCommonLib/ZnOdbcTypes.h"
#include "OdbcClientLib/InfoTextRead.h"
#include "OdbcClientLib/OdbcItemKinds.h"
#include "platform/MemoryRelease.h"
#include "tools/bridge-server/RowBlockWriter.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <limits>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <variant>

namespace Zentrova::BridgeServer {
namespace {

using namespace Zentrova::Bridge;

// Room the server gives a buffer beyond the client's length: drivers write fixed-size values
// whatever the length says.
constexpr std::size_t kFixedValueRoom = 64;

template <typename Response> void Reply(SharedMemoryBufferServer& channel, const Response& response)
{
    // The response is written from the start of the channel's response area; its Write method
    // decides the layout.
    channel.Respond(0, [&](BufferView& view) { response.Write(view); });
}

// A response that says the handle is unknown, its other fields empty.
template <typename Response> Response Invalid()
{
    // Only rc is set; every other field keeps its default value.
    Response response;
    response.rc = SQL_INVALID_HANDLE;
    return response;
}

// The units the driver wrote into a buffer of the capacity: up to and with the NUL.
template <typename Unit> std::vector<Unit> TextOut(const Unit* buffer, std::int64_t capacity)
{
    // A capacity of 0 or less yields no units, so a client length of 0 gets empty text back.
    if (capacity <= 0)
        return {};
    const auto end = std::find(buffer, buffer + capacity, Unit{0});
    // Example: a buffer holding 'a', 'b', NUL with capacity 5 gives three units, the NUL included.
    // With no NUL inside the capacity, all capacity units go, unterminated.
    return std::vector<Unit>(buffer, end == buffer + capacity ? end : end + 1);
}

std::vector<char16_t> WideOut(const std::vector<SQLWCHAR>& buffer, std::int64_t capacity)
{
    // The clamp keeps the scan inside the vector whatever capacity the caller passes, for instance
    // a wide buffer sized in units against a client length in bytes.
    const auto units = TextOut(buffer.data(), std::min<std::int64_t>(capacity, buffer.size()));
    return {units.begin(), units.end()};
}

std::vector<std::uint8_t> NarrowOut(const std::vector<SQLCHAR>& buffer, std::int64_t capacity)
{
    return TextOut(buffer.data(), std::min<std::int64_t>(capacity, buffer.size()));
}

SQLWCHAR* WideIn(WideUnits& units)
{
    // An empty argument reaches the driver manager as a null pointer rather than as a pointer to
    // no units.
    return units.empty() ? nullptr : reinterpret_cast<SQLWCHAR*>(units.data());
}

SQLCHAR* NarrowIn(NarrowUnits& units)
{
    return units.empty() ? nullptr : units.data();
}

// The length of a text argument: its units before the NUL.
template <typename Units> SQLSMALLINT ShortLength(const Units& units)
{
    // The length stops at the first NUL, or at the end when there is none, and is capped at 32767
    // so that it fits SQLSMALLINT.
    const auto end = std::find(units.begin(), units.end(), typename Units::value_type{0});
    return static_cast<SQLSMALLINT>(
        std::min<std::ptrdiff_t>(end - units.begin(), std::numeric_limits<SQLSMALLINT>::max()));
}

VariantValue TextValue(const std::vector<SQLWCHAR>& buffer, std::int64_t capacityUnits)
{
    // capacityUnits counts wide units, not bytes; callers halve a client byte length before
    // passing it.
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
    // Bounding the length by the channel size keeps a request from making the server allocate more
    // than a response could ever carry.
    if (length > std::int64_t{kThreadChannelSize})
        throw std::runtime_error("buffer length " + std::to_string(length) + " exceeds the channel");
    // Example: a client length of 100 gives 164 elements. The result counts vector elements, so a
    // wide buffer gets 164 units.
    return static_cast<std::size_t>(std::max<std::int64_t>(length, 0)) + kFixedValueRoom;
}

// A message buffer for the driver manager; none when the client's length is negative, which
// the driver manager would take as a length past the buffer.
template <typename Unit> Unit* MessageBuffer(std::vector<Unit>& buffer, SQLSMALLINT length)
{
    // A negative length passes a null buffer, so the driver manager has nowhere to copy the
    // message; the length still goes through AtLeastOne.
    return length < 0 ? nullptr : buffer.data();
}

// A length for a text buffer as the driver manager is given it: it copies (length - 1) units.
template <typename Length> Length AtLeastOne(Length length)
{
    // Example: a client length of 0 becomes 1, so the driver manager copies no units rather than a
    // negative count.
    return std::max<Length>(length, 1);
}

// A byte length for a wide-text buffer as the driver manager is given it: even and at least
// one unit, since it copies (length / 2 - 1) units. What goes back is still cut to the
// client's length.
template <typename Length> Length WideByteLength(Length length)
{
    // Example: 7 becomes 6, and 0 or 1 becomes 2. A negative length such as -3 gives -4 after the
    // mask, and the max turns it into 2.
    return std::max<Length>(length & ~Length{1}, 2);
}

// The integer argument of a set-option or set-attribute call. Only options and attributes
// whose values are integers are carried: a value taken as a pointer would let a request make
// the driver read any address.
SQLULEN IntegerArgument(const VariantValue& value, bool integerOption, const std::string& what)
{
    // Each caller passes true for only one option or attribute, so every other one is refused
    // before any driver call.
    if (!integerOption)
        throw std::runtime_error(what + ": unsupported");
    if (value.type != VariantValue::Int16 && value.type != VariantValue::Int32 &&
        value.type != VariantValue::UInt32)
        throw std::runtime_error(what + ": the value must be an integer");
    return static_cast<SQLULEN>(value.integer);
}

// The text form of a narrow/wide request pair: its buffers' unit and driver manager calls.
template <typename Units> struct TextForm;

template <> struct TextForm<NarrowUnits>
{
    using Unit = SQLCHAR;
    // The entries are members of OdbcEntryPoints, used through m_odbc.* so that one template body
    // serves both text forms.
    static constexpr auto Error = &OdbcEntryPoints::SQLErrorA;
    static constexpr auto GetInfo = &OdbcEntryPoints::SQLGetInfoA;
    static constexpr auto DescribeCol = &OdbcEntryPoints::SQLDescribeColA;
    static constexpr auto GetDiagRec = &OdbcEntryPoints::SQLGetDiagRecA;
    static constexpr auto GetDiagField = &OdbcEntryPoints::SQLGetDiagFieldA;

    static NarrowUnits Out(const std::vector<Unit>& buffer, std::int64_t capacity)
    {
        // Narrow text is measured in bytes, which are also its units, so the client's length is
        // the capacity as it stands.
        return NarrowOut(buffer, capacity);
    }
    // A text value of a buffer the client measured in bytes.
    static VariantValue Value(const std::vector<Unit>& buffer, std::int64_t bytes)
    {
        return BytesValue(buffer, bytes);
    }
    // A byte length of a buffer as the driver manager is given it.
    template <typename Length> static Length ByteLength(Length length) { return AtLeastOne(length); }
    // A length in characters of a name buffer as the driver manager is given it.
    template <typename Length> static Length NameLength(Length length) { return AtLeastOne(length); }
    static Unit* In(NarrowUnits& units) { return NarrowIn(units); }
};

template <> struct TextForm<WideUnits>
{
    using Unit = SQLWCHAR;
    static constexpr auto Error = &OdbcEntryPoints::SQLErrorW;
    static constexpr auto GetInfo = &OdbcEntryPoints::SQLGetInfoW;
    static constexpr auto DescribeCol = &OdbcEntryPoints::SQLDescribeColW;
    static constexpr auto GetDiagRec = &OdbcEntryPoints::SQLGetDiagRecW;
    static constexpr auto GetDiagField = &OdbcEntryPoints::SQLGetDiagFieldW;

    static WideUnits Out(const std::vector<Unit>& buffer, std::int64_t capacity)
    {
        return WideOut(buffer, capacity);
    }
    static VariantValue Value(const std::vector<Unit>& buffer, std::int64_t bytes)
    {
        // Example: a 10-byte client buffer holds 5 wide units, so 5 is the capacity used when the
        // text is cut.
        return TextValue(buffer, bytes / 2);
    }
    template <typename Length> static Length ByteLength(Length length) { return WideByteLength(length); }
    // The wide describe call takes its name length in characters, so the client's value passes
    // unchanged.
    template <typename Length> static Length NameLength(Length length) { return length; }
    static Unit* In(WideUnits& units) { return WideIn(units); }
};

// A number the driver wrote at the start of a buffer.
template <typename Number, typename Unit> Number NumberIn(const std::vector<Unit>& buffer)
{
    // memcpy reads the first sizeof(Number) bytes without alignment concerns; Room's 64-element
    // margin leaves space for it even when the client's length is 0.
    Number number = 0;
    std::memcpy(&number, buffer.data(), sizeof number);
    return number;
}

template <typename Response>
void Reply(SharedMemoryBufferServer& channel, const std::variant<ReturnCodeResponse, Response>& response)
{
    // Sends whichever alternative the variant holds: a bare return code, as for an unknown handle,
    // or the full response.
    std::visit([&](const auto& alternative) { Reply(channel, alternative); }, response);
}

ReturnCodeResponse Code(SQLRETURN rc)
{
    // The driver's SQLRETURN is narrowed to the 16-bit code that every response carries.
    return ReturnCodeResponse{static_cast<std::int16_t>(rc)};
}

// Shared by every handler that answers an unknown number with a bare return code.
const ReturnCodeResponse kInvalidHandle{SQL_INVALID_HANDLE};

// The handle's member function type and the request it reads.
template <typename> struct CallOf;
// The specialization pulls the request type out of a member function's parameter, so Serve can
// call that type's Read without being told it.
template <typename Response, typename Request> struct CallOf<Response (RequestHandler::*)(Request&)>
{
    using RequestType = std::remove_const_t<Request>;
};

} // namespace

// A request of no fields.
struct RequestHandler::EmptyRequest
{
    // Nothing is read, so the view's cursor stays where the request kind left it.
    static EmptyRequest Read(BufferView&) { return {}; }
};

// The head of a direct execution; the bound-buffer list of its input parameters follows.
template <typename Units> struct RequestHandler::ExecDirectRequest
{
    ExecDirectRequestHead<Units> head;
    // A reference to the request's own view: the bound-buffer list is read later from wherever the
    // head left the cursor.
    BufferView& parameters;

    static ExecDirectRequest Read(BufferView& view)
    {
        // The head must be read first; the view is handed on already past it, at the start of the
        // parameter list.
        return {ExecDirectRequestHead<Units>::Read(view), view};
    }
};

// The return code of a direct execution and the values of its output parameters, copied out
// of the statement's buffers while its mutex was held.
struct RequestHandler::OutputParametersResponse
{
    std::int16_t rc = 0;
    // Each entry points into the matching element of values. Moving an inner vector while values
    // grows keeps its heap buffer, so these pointers stay valid.
    std::vector<BoundBufferEntry> entries;
    std::vector<std::vector<std::uint8_t>> values;

    void Write(BufferView& view) const
    {
        view.Write(rc);
        // Only the entries are written; the bytes they point at come from values.
        WriteBoundBuffers(view, entries);
    }
};

// Indexed by request kind. Kinds with no entry stay null, and Answer refuses them.
const std::array<RequestHandler::Handler, 42>& RequestHandler::Handlers()
{
    // Built once, at compile time, as a constant table of member pointers.
    static constexpr auto table = [] {
        using R = RequestHandler;
        std::array<Handler, 42> t{};
        const auto at = [&](Kind kind) -> Handler& {
            return t[static_cast<std::size_t>(kind)];
        };
        at(Kind::ErrorA) = &R::Serve<&R::Error<NarrowUnits>>;
        at(Kind::ErrorW) = &R::Serve<&R::Error<WideUnits>>;
        at(Kind::GetInfoA) = &R::Serve<&R::GetInfo<NarrowUnits>>;
        at(Kind::GetInfoW) = &R::Serve<&R::GetInfo<WideUnits>>;
        at(Kind::FreeEnv) = &R::Serve<&R::Free<SQL_HANDLE_ENV>>;
        at(Kind::FreeConnect) = &R::Serve<&R::Free<SQL_HANDLE_DBC>>;
        at(Kind::AllocEnv) = &R::Serve<&R::AllocEnv>;
        at(Kind::AllocConnect) = &R::Serve<&R::AllocChild<SQL_HANDLE_DBC>>;
        at(Kind::ConnectW) = &R::Serve<&R::Connect>;
        at(Kind::Disconnect) = &R::Serve<&R::Disconnect>;
        at(Kind::FreeStmt) = &R::Serve<&R::FreeStmt>;
        at(Kind::DataSourcesW) = &R::Serve<&R::DataSources>;
        at(Kind::AllocStmt) = &R::Serve<&R::AllocChild<SQL_HANDLE_STMT>>;
        at(Kind::BindCol) = &R::Serve<&R::BindCol>;
        at(Kind::RowCount) = &R::Serve<&R::RowCount>;
        at(Kind::MoreResults) = &R::Serve<&R::MoreResults>;
        at(Kind::ColumnsA) = &R::Serve<&R::Catalog<NarrowUnits, &OdbcEntryPoints::SQLColumnsA>>;
        at(Kind::ColumnsW) = &R::Serve<&R::Catalog<WideUnits, &DriverTextCalls::Columns>>;
        at(Kind::Cancel) = &R::Serve<&R::Cancel>;
        at(Kind::NumResultCols) = &R::Serve<&R::NumResultCols>;
        at(Kind::DescribeParam) = &R::Serve<&R::DescribeParam>;
        at(Kind::PrepareW) = &R::Serve<&R::Prepare>;
        at(Kind::ColAttributesW) = &R::Serve<&R::ColAttributes>;
        at(Kind::DescribeColA) = &R::Serve<&R::DescribeCol<NarrowUnits>>;
        at(Kind::DescribeColW) = &R::Serve<&R::DescribeCol<WideUnits>>;
        at(Kind::TablesW) = &R::Serve<&R::Catalog<WideUnits, &DriverTextCalls::Tables>>;
        at(Kind::GetDiagRecA) = &R::Serve<&R::GetDiagRec<NarrowUnits>>;
        at(Kind::GetDiagRecW) = &R::Serve<&R::GetDiagRec<WideUnits>>;
        at(Kind::GetDiagFieldA) = &R::Serve<&R::GetDiagField<NarrowUnits>>;
        at(Kind::GetDiagFieldW) = &R::Serve<&R::GetDiagField<WideUnits>>;
        at(Kind::SetConnectOptionW) = &R::Serve<&R::SetConnectOption>;
        at(Kind::SetStmtAttrW) = &R::Serve<&R::SetAttribute<true>>;
        at(Kind::ExecDirectA) = &R::Serve<&R::ExecDirect<NarrowUnits>>;
        at(Kind::ExecDirectW) = &R::Serve<&R::ExecDirect<WideUnits>>;
        at(Kind::BindParameter) = &R::Serve<&R::BindParameter>;
        at(Kind::EndTran) = &R::Serve<&R::EndTran>;
        at(Kind::GetConnectAttrW) = &R::Serve<&R::GetConnectAttr>;
        at(Kind::SetConnectAttrW) = &R::Serve<&R::SetAttribute<false>>;
        // Block fetches write their rows straight into the channel themselves, so they bypass
        // Serve.
        at(Kind::FetchBlock) = &R::FetchBlock;
        at(Kind::GetData) = &R::Serve<&R::GetData>;
        // Also bypasses Serve: it reads a second request kind and answers with several records in
        // one response.
        at(Kind::DescribedExecution) = &R::DescribedExecution;
        return t;
    }();
    return table;
}

template <auto Call> void RequestHandler::Serve(BufferView& request, SharedMemoryBufferServer& channel)
{
    // Read parses the request's fields from the view in wire order.
    auto read = CallOf<decltype(Call)>::RequestType::Read(request);
    // The Reply overload matches either a plain response or a variant of a bare code and a
    // response.
    Reply(channel, (this->*Call)(read));
}

void RequestHandler::Answer(SharedMemoryBufferServer& channel)
{
    // The size is stored on every request, because GetData and Describe size what they send by it.
    m_channelSize = channel.Size();
    try {
        auto request = channel.RequestPayload();
        const auto kind = request.Read<std::uint32_t>();
        const auto& handlers = Handlers();
        // Checking the kind before indexing keeps an unknown or null kind from calling through an
        // empty member pointer.
        if (kind >= handlers.size() || !handlers[kind])
            throw std::runtime_error("Unknown request kind: " + std::to_string(kind));
        (this->*handlers[kind])(request, channel);
    } catch (const std::exception& e) {
        // Any exception from a handler is answered with its message as an error response.
        channel.RespondError(e.what());
    }
    // The read-ahead runs only after the response, so the client reads its block while the next
    // rows are fetched.
    if (m_readAheadFor) {
        try {
            // std::exchange clears the target before the call, so a throwing read-ahead is not run
            // again after the next request.
            ReadAhead(*std::exchange(m_readAheadFor, std::nullopt), channel);
        } catch (const std::exception&) {
            // Nothing was fetched ahead: a failure while fetching is kept for the next block
            // request, so what ends up here (no memory for the rows, a lock) comes before it.
        }
    }
}

template <typename Units>
RequestHandler::OrInvalid<ErrorResponse<Units>> RequestHandler::Error(const ErrorRequest& r)
{
    using Form = TextForm<Units>;
    // Each of env, dbc and stmt is optional. An absent one is passed as a null handle, while one
    // that is given but unknown answers with an invalid handle.
    SQLHANDLE handles[3] = {SQL_NULL_HANDLE, SQL_NULL_HANDLE, SQL_NULL_HANDLE};
    const std::optional<std::int32_t> numbers[3] = {r.env, r.dbc, r.stmt};
    const SQLSMALLINT types[3] = {SQL_HANDLE_ENV, SQL_HANDLE_DBC, SQL_HANDLE_STMT};
    for (int i = 0; i < 3; ++i) {
        if (!numbers[i])
            continue;
        const auto entry = m_handles.Find(*numbers[i], types[i]);
        if (!entry)
            return kInvalidHandle;
        handles[i] = entry->handle;
    }
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    // The state buffer holds five SQLSTATE characters and their NUL.
    std::vector<typename Form::Unit> state(6), message(Room(r.messageBufferLength));
    const auto rc = (m_odbc.*Form::Error)(handles[0], handles[1], handles[2], state.data(), &native,
                                          MessageBuffer(message, r.messageBufferLength),
                                          AtLeastOne(r.messageBufferLength), &length);
    // The message is cut to the client's length, and the length reported is the driver manager's
    // full length.
    ErrorResponse<Units> response{
        static_cast<std::int16_t>(rc), {}, native, Form::Out(message, r.messageBufferLength), length};
    // All six state units go into the response, the NUL included.
    std::copy(state.begin(), state.end(), response.sqlState.begin());
    return response;
}

template <typename Units>
RequestHandler::OrInvalid<VariantResponse<std::int16_t>>
RequestHandler::GetInfo(const HandleItemLengthRequest& r)
{
    using Form = TextForm<Units>;
    const auto dbc = m_handles.Find(r.handle, SQL_HANDLE_DBC);
    if (!dbc)
        return kInvalidHandle;
    std::vector<typename Form::Unit> buffer(Room(r.bufferLength));
    SQLSMALLINT length = 0;
    const auto getInfo = [&](SQLPOINTER into, SQLSMALLINT bytes, SQLSMALLINT* reported) {
        return (m_odbc.*Form::GetInfo)(dbc->handle, r.item, into, bytes, reported);
    };
    // Text items go through ReadInfoText with the form's byte length; every other item is one
    // plain call into the buffer.
    const auto rc = IsTextInfo(r.item)
                        ? ReadInfoText<typename Form::Unit>(getInfo, buffer.data(),
                                                            Form::ByteLength(r.bufferLength), &length)
                        : getInfo(buffer.data(), Form::ByteLength(r.bufferLength), &length);
    VariantResponse<std::int16_t> response{static_cast<std::int16_t>(rc), VariantValue{}, length};
    // The value's shape comes from the item: text, a 16-bit number, or else a 32-bit unsigned
    // number read from the buffer's start.
    if (IsTextInfo(r.item))
        response.value = Form::Value(buffer, r.bufferLength);
    else if (IsShortInfo(r.item))
        response.value =
            IntegerValue(VariantValue::Int16, static_cast<std::int16_t>(NumberIn<SQLUSMALLINT>(buffer)));
    else
        response.value = IntegerValue(VariantValue::UInt32, NumberIn<SQLUINTEGER>(buffer));
    return response;
}

template <SQLSMALLINT Type> ReturnCodeResponse RequestHandler::Free(const HandleRequest& r)
{
    const auto entry = m_handles.Find(r.handle, Type);
    // Any number whose entry is of another type is refused, so FreeEnv cannot free a connection.
    if (!entry)
        return kInvalidHandle;
    const auto rc =
        Type == SQL_HANDLE_ENV ? m_odbc.SQLFreeEnv(entry->handle) : m_odbc.SQLFreeConnect(entry->handle);
    // The number is removed only when the free succeeded; after a failure it stays usable for
    // another try.
    if (SQL_SUCCEEDED(rc))
        m_handles.Remove(r.handle);
    return Code(rc);
}

NewHandleResponse RequestHandler::AllocEnv(const EmptyRequest&)
{
    SQLHANDLE handle = SQL_NULL_HANDLE;
    const auto rc = m_odbc.SQLAllocEnv(&handle);
    // On failure the client gets the return code with number 0, and nothing enters the table.
    if (!SQL_SUCCEEDED(rc))
        return {static_cast<std::int16_t>(rc), 0};
    const auto added = m_handles.Add(SQL_HANDLE_ENV, handle, 0);
    if (!added) {
        // The fresh handle is freed again so that no handle stays allocated without a number the
        // client could free it by.
        m_odbc.SQLFreeHandle(SQL_HANDLE_ENV, handle);
        throw std::runtime_error("the server's handle numbers are used up");
    }
    return {static_cast<std::int16_t>(rc), *added};
}

template <SQLSMALLINT Type> NewHandleResponse RequestHandler::AllocChild(const HandleRequest& r)
{
    // A connection's parent is an environment and a statement's is a connection; a parent number
    // of any other type answers with an invalid handle.
    constexpr SQLSMALLINT parentType = Type == SQL_HANDLE_DBC ? SQL_HANDLE_ENV : SQL_HANDLE_DBC;
    const auto parent = m_handles.Find(r.handle, parentType);
    if (!parent)
        return {SQL_INVALID_HANDLE, 0};
    SQLHANDLE handle = SQL_NULL_HANDLE;
    const auto rc = Type == SQL_HANDLE_DBC ? m_odbc.SQLAllocConnect(parent->handle, &handle)
                                           : m_odbc.SQLAllocStmt(parent->handle, &handle);
    if (!SQL_SUCCEEDED(rc))
        return {static_cast<std::int16_t>(rc), 0};
    // The parent number is stored so that a disconnect can find its statements, and so that a
    // statement copies its connection's text forms.
    const auto added = m_handles.Add(Type, handle, r.handle);
    if (!added) {
        m_odbc.SQLFreeHandle(Type, handle);
        throw std::runtime_error("the server's handle numbers are used up");
    }
    return {static_cast<std::int16_t>(rc), *added};
}

ReturnCodeResponse RequestHandler::Connect(ConnectRequest& r)
{
    const auto dbc = m_handles.Find(r.dbc, SQL_HANDLE_DBC);
    if (!dbc)
        return kInvalidHandle;
    const auto text = [](const WideUnits& units) {
        // The views span every unit the request carried; no NUL terminator is looked for.
        return std::u16string_view(units.data(), units.size());
    };
    const auto rc = m_text.Connect(dbc->handle, text(r.dsn), text(r.user), text(r.authentication));
    // The driver's text forms are recorded only after a successful connect; statements allocated
    // later copy them in Add.
    if (SQL_SUCCEEDED(rc))
        m_handles.SetText(r.dbc, m_text.Examine(dbc->handle));
    return Code(rc);
}

ReturnCodeResponse RequestHandler::Disconnect(const HandleRequest& r)
{
    const auto dbc = m_handles.Find(r.handle, SQL_HANDLE_DBC);
    if (!dbc)
        return kInvalidHandle;
    // The driver manager frees the connection's statements with it: their locks keep fetching
    // ahead (which gives way to them) and every other request off them meanwhile, and once
    // they are out of the table nothing fetches on them again.
    const auto children = m_handles.ChildStatements(r.handle);
    // A deque because StatementLock can be neither copied nor moved, and emplace_back on a deque
    // never moves the elements already in it.
    std::deque<StatementLock> locks;
    for (const auto& child : children)
        locks.emplace_back(*child);
    const auto rc = m_odbc.SQLDisconnect(dbc->handle);
    if (SQL_SUCCEEDED(rc)) {
        // freed is set while every lock is held, so a request waiting on any of these mutexes
        // throws as soon as it gets the lock.
        for (const auto& child : children)
            child->freed = true;
        m_handles.RemoveChildren(r.handle);
        // After a disconnect the connection has no driver, so its text forms are reset to the
        // defaults.
        m_handles.SetText(r.handle, {});
    }
    return Code(rc);
}

ReturnCodeResponse RequestHandler::FreeStmt(const HandleNumberRequest& r)
{
    const auto stmt = m_handles.Find(r.handle, SQL_HANDLE_STMT);
    if (!stmt)
        return kInvalidHandle;
    StatementLock lock(*stmt->statement);
    // Closing the cursor leaves the result: the epoch rises and the read-ahead is dropped along
    // with its buffer, before the driver manager is called.
    if (r.number == SQL_CLOSE)
        LeaveResult(*stmt->statement);
    const auto rc = m_odbc.SQLFreeStmt(stmt->handle, r.number);
    // Only a large result leaves much memory behind: small statements skip the heap's walk.
    if (SQL_SUCCEEDED(rc) && (r.number == SQL_DROP || r.number == SQL_CLOSE) &&
        std::exchange(stmt->statement->largeResult, false))
        Platform::ReleaseFreedMemory();
    if (SQL_SUCCEEDED(rc)) {
        if (r.number == SQL_DROP) {
            // freed is set under the lock before the entry goes, so requests waiting on the mutex
            // throw instead of using the freed handle.
            stmt->statement->freed = true;
            m_handles.Remove(r.handle);
        } else if (r.number == SQL_UNBIND)
            stmt->statement->columns.clear();
        else if (r.number == SQL_RESET_PARAMS)
            stmt->statement->parameters.clear();
    }
    return Code(rc);
}

RequestHandler::OrInvalid<DataSourceResponse> RequestHandler::DataSources(const HandleThreeFieldsRequest& r)
{
    const auto env = m_handles.Find(r.handle, SQL_HANDLE_ENV);
    if (!env)
        return kInvalidHandle;
    // The client's second and third fields size the name and description buffers, each padded by
    // Room.
    std::vector<SQLWCHAR> name(Room(r.second)), description(Room(r.third));
    SQLSMALLINT nameLength = 0, descriptionLength = 0;
    const auto rc = m_text.DataSources(env->handle, r.first, name.data(), AtLeastOne(r.second), &nameLength,
                                       description.data(), AtLeastOne(r.third), &descriptionLength);
    // Both texts are cut to the client's lengths, but the lengths reported are the driver
    // manager's.
    return DataSourceResponse{static_cast<std::int16_t>(rc), WideOut(name, r.second), nameLength,
                              WideOut(description, r.third), descriptionLength};
}

ReturnCodeResponse RequestHandler::BindCol(const BindColRequest& r)
{
    const auto stmt = m_handles.Find(r.stmt, SQL_HANDLE_STMT);
    if (!stmt)
        return kInvalidHandle;
    // The buffer is built before the lock is taken, so the allocation does not hold up the
    // statement.
    auto buffer = std::make_unique<ServerBuffer>();
    buffer->cType = r.cType;
    buffer->clientLength = r.binding.bufferLength;
    buffer->data.resize(Room(r.binding.bufferLength));
    StatementLock lock(*stmt->statement);
    // The driver is given the client's length, not the padded size; the 64 extra bytes take
    // fixed-size values the driver writes whatever the length says.
    const auto rc = m_odbc.SQLBindCol(stmt->handle, r.column, r.cType, buffer->data.data(),
                                      r.binding.bufferLength, &buffer->indicator);
    if (SQL_SUCCEEDED(rc))
        stmt->statement->columns[r.column] = std::move(buffer);
    return Code(rc);
}

RowCountResponse RequestHandler::RowCount(const HandleRequest& r)
{
    const auto stmt = m_handles.Find(r.handle, SQL_HANDLE_STMT);
    if (!stmt)
        return {SQL_INVALID_HANDLE, 0};
    StatementLock lock(*stmt->statement);
    SQLLEN count = 0;
    const auto rc = m_odbc.SQLRowCount(stmt->handle, &count);
    return {static_cast<std::int16_t>(rc), count};
}

ReturnCodeResponse RequestHandler::MoreResults(const HandleRequest& r)
{
    const auto stmt = m_handles.Find(r.handle, SQL_HANDLE_STMT);
    if (!stmt)
        return kInvalidHandle;
    StatementLock lock(*stmt->statement);
    // The epoch is raised before the call, so rows fetched ahead from the old result are dropped
    // instead of sent.
    LeaveResult(*stmt->statement);
    return Code(m_odbc.SQLMoreResults(stmt->handle));
}

ReturnCodeResponse RequestHandler::Cancel(const HandleRequest& r)
{
    const auto stmt = m_handles.Find(r.handle, SQL_HANDLE_STMT);
    if (!stmt)
        return kInvalidHandle;
    // A cancel must reach a statement whose mutex an execution holds.
    ++stmt->statement->epoch;
    return Code(m_odbc.SQLCancel(stmt->handle));
}

template <typename Units, auto Call> ReturnCodeResponse RequestHandler::Catalog(CatalogRequest<Units>& r)
{
    using Form = TextForm<Units>;
    const auto stmt = m_handles.Find(r.stmt, SQL_HANDLE_STMT);
    if (!stmt)
        return kInvalidHandle;
    StatementLock lock(*stmt->statement);
    LeaveResult(*stmt->statement);
    // The four catalog texts in the request's order; an empty one goes through as a null pointer
    // with length 0.
    auto& t = r.texts;
    // The wide calls go through the driver's text form, the narrow ones straight on.
    if constexpr (std::is_member_function_pointer_v<decltype(Call)>)
        return Code((m_text.*Call)(stmt->text, stmt->handle, Form::In(t[0]), ShortLength(t[0]),
                                   Form::In(t[1]), ShortLength(t[1]), Form::In(t[2]), ShortLength(t[2]),
                                   Form::In(t[3]), ShortLength(t[3])));
    else
        return Code((m_odbc.*Call)(stmt->handle, Form::In(t[0]), ShortLength(t[0]), Form::In(t[1]),
                                   ShortLength(t[1]), Form::In(t[2]), ShortLength(t[2]), Form::In(t[3]),
                                   ShortLength(t[3])));
}

ColumnCountResponse RequestHandler::NumResultCols(const HandleRequest& r)
{
    const auto stmt = m_handles.Find(r.handle, SQL_HANDLE_STMT);
    if (!stmt)
        return {SQL_INVALID_HANDLE, 0};
    StatementLock lock(*stmt->statement);
    SQLSMALLINT count = 0;
    const auto rc = m_odbc.SQLNumResultCols(stmt->handle, &count);
    return {static_cast<std::int16_t>(rc), count};
}

DescribeParamResponse RequestHandler::DescribeParam(const HandleNumberRequest& r)
{
    const auto stmt = m_handles.Find(r.handle, SQL_HANDLE_STMT);
    if (!stmt)
        return Invalid<DescribeParamResponse>();
    StatementLock lock(*stmt->statement);
    SQLSMALLINT type = 0, digits = 0, nullable = 0;
    SQLULEN size = 0;
    const auto rc = m_odbc.SQLDescribeParam(stmt->handle, r.number, &type, &size, &digits, &nullable);
    return {static_cast<std::int16_t>(rc), type, size, digits, nullable};
}

ReturnCodeResponse RequestHandler::Prepare(PrepareRequest& r)
{
    const auto stmt = m_handles.Find(r.stmt, SQL_HANDLE_STMT);
    if (!stmt)
        return kInvalidHandle;
    StatementLock lock(*stmt->statement);
    LeaveResult(*stmt->statement);
    // Empty text is passed as a null pointer with length 0; any other text is passed as
    // NUL-terminated.
    return Code(m_text.Prepare(stmt->text, stmt->handle, WideIn(r.text), r.text.empty() ? 0 : SQL_NTS));
}

ColAttributeResponse RequestHandler::ColAttributes(const HandleThreeFieldsRequest& r)
{
    const auto stmt = m_handles.Find(r.handle, SQL_HANDLE_STMT);
    if (!stmt)
        return Invalid<ColAttributeResponse>();
    StatementLock lock(*stmt->statement);
    // The descriptor field is narrowed to the driver manager's 16-bit type.
    const auto descriptor = static_cast<std::uint16_t>(r.second);
    // Example: a client length of 100 gives Room 164, halved to 82, plus 1: 83 units, or 166
    // bytes. That is more than the 100 bytes the driver manager is told.
    std::vector<SQLWCHAR> text(Room(r.third) / 2 + 1);
    SQLSMALLINT length = 0;
    SQLLEN numeric = 0;
    const auto rc = m_odbc.SQLColAttributesW(stmt->handle, r.first, descriptor, text.data(),
                                             WideByteLength(r.third), &length, &numeric);
    ColAttributeResponse response{static_cast<std::int16_t>(rc), {}, length, numeric};
    if (IsTextColumnAttribute(descriptor))
        response.text = WideOut(text, r.third / 2);
    return response;
}

template <typename Units>
DescribeColResponse<Units> RequestHandler::DescribeCol(const HandleItemLengthRequest& r)
{
    using Form = TextForm<Units>;
    const auto stmt = m_handles.Find(r.handle, SQL_HANDLE_STMT);
    if (!stmt)
        return Invalid<DescribeColResponse<Units>>();
    // The name buffer is allocated before the lock is taken, as in BindCol.
    std::vector<typename Form::Unit> name(Room(r.bufferLength));
    StatementLock lock(*stmt->statement);
    SQLSMALLINT nameLength = 0, type = 0, digits = 0, nullable = 0;
    SQLULEN size = 0;
    const auto rc =
        (m_odbc.*Form::DescribeCol)(stmt->handle, r.item, name.data(), Form::NameLength(r.bufferLength),
                                    &nameLength, &type, &size, &digits, &nullable);
    return {static_cast<std::int16_t>(rc),
            Form::Out(name, r.bufferLength),
            nameLength,
            type,
            size,
            digits,
            nullable};
}

template <typename Units> ErrorResponse<Units> RequestHandler::GetDiagRec(const DiagRecRequest& r)
{
    using Form = TextForm<Units>;
    const auto entry = m_handles.Find(r.handle, r.handleType);
    // Room runs before the handle check, so a negative or oversized length throws even when the
    // handle is unknown.
    const std::size_t room = Room(r.messageBufferLength);
    // A handle type of 0 would make Find match any entry, so it is refused to keep the type passed
    // on consistent with the handle.
    if (!entry || r.handleType == 0)
        return Invalid<ErrorResponse<Units>>();
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    std::vector<typename Form::Unit> state(6), message(room);
    const auto rc = (m_odbc.*Form::GetDiagRec)(r.handleType, entry->handle, r.record, state.data(), &native,
                                               MessageBuffer(message, r.messageBufferLength),
                                               AtLeastOne(r.messageBufferLength), &length);
    ErrorResponse<Units> response{
        static_cast<std::int16_t>(rc), {}, native, Form::Out(message, r.messageBufferLength), length};
    std::copy(state.begin(), state.end(), response.sqlState.begin());
    return response;
}

template <typename Units>
VariantResponse<std::int16_t> RequestHandler::GetDiagField(const DiagFieldRequest& r)
{
    using Form = TextForm<Units>;
    const auto entry = m_handles.Find(r.handle, r.handleType);
    if (!entry || r.handleType == 0)
        return Invalid<VariantResponse<std::int16_t>>();
    std::vector<typename Form::Unit> buffer(Room(r.bufferLength));
    SQLSMALLINT length = 0;
    const auto rc = (m_odbc.*Form::GetDiagField)(r.handleType, entry->handle, r.record, r.identifier,
                                                 buffer.data(), Form::ByteLength(r.bufferLength), &length);
    VariantResponse<std::int16_t> response{static_cast<std::int16_t>(rc), VariantValue{}, length};
    if (IsTextDiagField(r.identifier)) {
        // Text fields are cut to the client's buffer, measured in bytes.
        response.value = Form::Value(buffer, r.bufferLength);
    } else if (r.identifier == SQL_DIAG_RETURNCODE) {
        response.value = IntegerValue(VariantValue::Int16, NumberIn<SQLRETURN>(buffer));
    } else if (r.identifier == SQL_DIAG_ROW_COUNT || r.identifier == SQL_DIAG_CURSOR_ROW_COUNT ||
               r.identifier == SQL_DIAG_ROW_NUMBER) {
        // Row counts are SQLLEN, but the response carries 32 bits. Example: 5,000,000,000 is sent
        // as 2147483647.
        response.value =
            IntegerValue(VariantValue::Int32, std::clamp<SQLLEN>(NumberIn<SQLLEN>(buffer),
                                                                 std::numeric_limits<std::int32_t>::min(),
                                                                 std::numeric_limits<std::int32_t>::max()));
    } else {
        response.value = IntegerValue(VariantValue::Int32, NumberIn<SQLINTEGER>(buffer));
    }
    return response;
}

ReturnCodeResponse RequestHandler::SetConnectOption(const SetConnectOptionRequest& r)
{
    const auto dbc = m_handles.Find(r.dbc, SQL_HANDLE_DBC);
    if (!dbc)
        return kInvalidHandle;
    const auto value =
        IntegerArgument(r.value, r.option == SQL_LOGIN_TIMEOUT, "connect option " + std::to_string(r.option));
    return Code(m_odbc.SQLSetConnectOptionW(dbc->handle, r.option, value));
}

template <bool Statement> ReturnCodeResponse RequestHandler::SetAttribute(const SetAttributeRequest& r)
{
    const auto entry = m_handles.Find(r.handle, Statement ? SQL_HANDLE_STMT : SQL_HANDLE_DBC);
    if (!entry)
        return kInvalidHandle;
    // A statement carries only SQL_ATTR_METADATA_ID, and a connection only SQL_ATTR_AUTOCOMMIT.
    const bool integerAttribute =
        Statement ? r.attribute == SQL_ATTR_METADATA_ID : r.attribute == SQL_ATTR_AUTOCOMMIT;
    // The integer travels in the pointer argument, as ODBC takes integer attributes.
    const auto value = reinterpret_cast<SQLPOINTER>(
        IntegerArgument(r.value, integerAttribute, "attribute " + std::to_string(r.attribute)));
    if constexpr (Statement) {
        // Only statement attributes take the statement's lock; connection attributes have no
        // per-connection lock here.
        StatementLock lock(*entry->statement);
        return Code(m_odbc.SQLSetStmtAttrW(entry->handle, r.attribute, value, r.stringLength));
    } else {
        return Code(m_odbc.SQLSetConnectAttrW(entry->handle, r.attribute, value, r.stringLength));
    }
}

template <typename Units>
RequestHandler::OrInvalid<RequestHandler::OutputParametersResponse>
RequestHandler::ExecDirect(ExecDirectRequest<Units>& r)
{
    using Form = TextForm<Units>;
    const auto stmt = m_handles.Find(r.head.stmt, SQL_HANDLE_STMT);
    if (!stmt)
        return kInvalidHandle;
    auto& state = *stmt->statement;
    StatementLock lock(state);
    LeaveResult(state);
    // The list carries wire-width indicators; SQLLEN is narrower in the 32-bit server.
    const std::size_t slots = state.parameters.empty() ? 0 : state.parameters.rbegin()->first + 1u;
    std::vector<BoundBufferBinding> bindings(slots);
    // Indicators are read at the list's 64-bit width into this array and copied back to the
    // buffers' own SQLLEN afterwards.
    std::vector<std::int64_t> indicators(slots);
    for (auto& [number, buffer] : state.parameters) {
        indicators[number] = buffer->indicator;
        bindings[number] = {buffer->data.data(), &indicators[number], buffer->cType,
                            static_cast<std::uint64_t>(std::max(buffer->clientLength, 0))};
    }
    // Input values from the request go into the server's bound buffers before the execution reads
    // them.
    ReadBoundBuffers(r.parameters, bindings);
    for (auto& [number, buffer] : state.parameters)
        buffer->indicator = NarrowCast<SQLLEN>(indicators[number]);
    auto& text = r.head.text;
    const SQLINTEGER textLength = text.empty() ? 0 : SQL_NTS;
    SQLRETURN rc;
    if constexpr (std::is_same_v<Units, WideUnits>)
        rc = m_text.ExecDirect(stmt->text, stmt->handle, Form::In(text), textLength);
    else
        rc = m_odbc.SQLExecDirectA(stmt->handle, Form::In(text), textLength);
    OutputParametersResponse response;
    response.rc = static_cast<std::int16_t>(rc);
    // Only output parameters go back, each cut to the client's length. They are copied while the
    // lock is still held, so no later request changes them first.
    for (auto& [number, buffer] : state.parameters) {
        if (buffer->ioType != SQL_PARAM_OUTPUT)
            continue;
        const auto length = static_cast<std::uint64_t>(std::max(buffer->clientLength, 0));
        // value refers into values only until the next emplace_back; its data pointer is taken at
        // once, and the inner buffer survives outer growth.
        const auto& value = response.values.emplace_back(
            buffer->data.begin(), buffer->data.begin() + static_cast<std::ptrdiff_t>(length));
        response.entries.push_back({number, buffer->cType, value.data(), length, buffer->indicator});
    }
    return response;
}

ReturnCodeResponse RequestHandler::BindParameter(const BindParameterRequest& r)
{
    const auto stmt = m_handles.Find(r.stmt, SQL_HANDLE_STMT);
    if (!stmt)
        return kInvalidHandle;
    // Built before the lock is taken, as in BindCol; the buffer is kept only when the bind
    // succeeds.
    auto buffer = std::make_unique<ServerBuffer>();
    buffer->ioType = r.ioType;
    buffer->cType = r.cType;
    buffer->clientLength = r.binding.bufferLength;
    buffer->data.resize(Room(r.binding.bufferLength));
    StatementLock lock(*stmt->statement);
    const auto rc = m_odbc.SQLBindParameter(stmt->handle, r.parameter, r.ioType, r.cType, r.sqlType,
                                            NarrowCast<SQLULEN>(r.columnSize), r.decimalDigits,
                                            buffer->data.data(), r.binding.bufferLength, &buffer->indicator);
    if (SQL_SUCCEEDED(rc))
        stmt->statement->parameters[r.parameter] = std::move(buffer);
    return Code(rc);
}

ReturnCodeResponse RequestHandler::EndTran(const EndTranRequest& r)
{
    const auto entry = m_handles.Find(r.handle, r.handleType);
    // Type 0 is refused for the same reason as in GetDiagRec.
    if (!entry || r.handleType == 0)
        return kInvalidHandle;
    return Code(m_odbc.SQLEndTran(r.handleType, entry->handle, r.completionType));
}

VariantResponse<std::int32_t> RequestHandler::GetConnectAttr(const GetConnectAttrRequest& r)
{
    const auto dbc = m_handles.Find(r.dbc, SQL_HANDLE_DBC);
    if (!dbc)
        return Invalid<VariantResponse<std::int32_t>>();
    // Sized as in ColAttributes, so the fixed-size integer attributes always have room.
    std::vector<SQLWCHAR> buffer(Room(r.bufferLength) / 2 + 1);
    SQLINTEGER length = 0;
    const auto rc = m_odbc.SQLGetConnectAttrW(dbc->handle, r.attribute, buffer.data(),
                                              WideByteLength(r.bufferLength), &length);
    VariantResponse<std::int32_t> response{static_cast<std::int16_t>(rc), VariantValue{}, length};
    // Text attributes are cut to the client's byte length halved into units; any other attribute
    // is read as a 32-bit unsigned number.
    if (IsTextConnectAttribute(r.attribute))
        response.value = TextValue(buffer, r.bufferLength / 2);
    else
        response.value = IntegerValue(VariantValue::UInt32, NumberIn<SQLUINTEGER>(buffer));
    return response;
}

GetDataResponse RequestHandler::GetData(const GetDataRequest& r)
{
    const auto stmt = m_handles.Find(r.stmt, SQL_HANDLE_STMT);
    if (!stmt)
        return Invalid<GetDataResponse>();
    StatementLock lock(*stmt->statement);
    const auto& ahead = stmt->statement->readAhead;
    // The driver's cursor has already moved past the client's row when the current epoch has rows
    // fetched ahead, or a row was only partly sent. Rows of an older epoch do not count.
    if ((ahead.Held() && ahead.epoch == stmt->statement->epoch) || stmt->statement->rowHeld)
        throw std::runtime_error("SQLGetData: the server has fetched rows after the row read last");
    // Reading a value clears the mark left by a block that ended at a cut row, so the next block
    // fetch keeps ending blocks early at cut rows.
    stmt->statement->blockEndedAtCutRow = false;
    // The client's length is capped by what one response in this channel can carry.
    const auto length = std::min<std::int64_t>(r.bufferLength, GetDataRoom(m_channelSize));
    std::vector<std::uint8_t> buffer(Room(length));
    SQLLEN indicator = 0;
    const auto rc = m_odbc.SQLGetData(stmt->handle, r.column, r.cType, buffer.data(),
                                      static_cast<SQLLEN>(length), &indicator);
    GetDataResponse response{static_cast<std::int16_t>(rc), indicator, {}};
    if (SQL_SUCCEEDED(rc)) {
        // BytesWritten decides, from the C type, the length and the indicator, how many of the
        // buffer's bytes are real data.
        const auto count = BytesWritten(r.cType, static_cast<std::uint64_t>(length), indicator);
        response.data.assign(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(count));
    }
    return response;
}

void RequestHandler::FetchBlock(BufferView& request, SharedMemoryBufferServer& channel)
{
    AnswerFetchBlock(HandleRequest::Read(request).handle, channel);
}

void RequestHandler::DescribedExecution(BufferView& request, SharedMemoryBufferServer& channel)
{
    const auto what = DescribedExecutionRequest::Read(request);
    // The layout is the described-execution record, then the kind of the execution request, then
    // that request itself.
    const auto kind = request.Read<std::uint32_t>();
    std::int32_t stmt = 0;
    OrInvalid<OutputParametersResponse> executed;
    if (kind == static_cast<std::uint32_t>(Kind::ExecDirectA)) {
        auto r = ExecDirectRequest<NarrowUnits>::Read(request);
        stmt = r.head.stmt;
        executed = ExecDirect(r);
    } else if (kind == static_cast<std::uint32_t>(Kind::ExecDirectW)) {
        auto r = ExecDirectRequest<WideUnits>::Read(request);
        stmt = r.head.stmt;
        executed = ExecDirect(r);
    } else {
        // Only the two direct-execution kinds may be wrapped; any other kind throws before
        // anything is executed.
        throw std::runtime_error("Not an execution's request kind: " + std::to_string(kind));
    }
    const auto* result = std::get_if<OutputParametersResponse>(&executed);
    const auto answers =
        result && result->rc == SQL_SUCCESS ? Describe(stmt, what) : decltype(Describe(stmt, what)){};
    channel.Respond(0, [&](BufferView& view) {
        std::visit([&](const auto& response) { response.Write(view); }, executed);
        // The answers that fit behind the execution's own record go.
        std::uint64_t room = view.Remaining() < 4 ? 0 : view.Remaining() - 4;
        std::uint32_t fitting = 0;
        for (const auto& [asked, answer] : answers) {
            // Example: with 100 bytes of room and answers of 40 and 70 bytes, the first fits and
            // leaves 60, the second does not, and one answer goes.
            const std::uint64_t size = 8 + asked.size() + answer.size();
            if (size > room)
                break;
            room -= size;
            ++fitting;
        }
        // When none fit, not even a count is written, so the response is the execution's record
        // alone.
        if (fitting == 0)
            return;
        view.Write(fitting);
        for (std::uint32_t i = 0; i < fitting; ++i) {
            WriteByteVector(view, answers[i].first);
            WriteByteVector(view, answers[i].second);
        }
    });
}

std::vector<std::pair<std::vector<std::uint8_t>, std::vector<std::uint8_t>>>
RequestHandler::Describe(std::int32_t stmt, const DescribedExecutionRequest& what)
{
    std::vector<std::pair<std::vector<std::uint8_t>, std::vector<std::uint8_t>>> answers;
    const auto entry = m_handles.Find(stmt, SQL_HANDLE_STMT);
    if (!entry)
        return answers;
    // A cancel that comes meanwhile ends the answers, and so do answers that would not fit one
    // response.
    const auto epoch = entry->statement->epoch.load();
    // A first bound on the answers; the response trims them again against the room that is really
    // left after the execution's record.
    std::uint64_t room = m_channelSize;
    // Whether the call answered with SQL_SUCCESS; only then its answer is kept.
    const auto answer = [&](Kind kind, const auto& record, auto call, auto& response) {
        // A cancel raised the epoch after the execution, so no further calls are made on the
        // statement.
        if (entry->statement->epoch.load() != epoch)
            return false;
        response = call(record);
        if (response.rc != SQL_SUCCESS)
            return false;
        auto asked = RequestBytes(kind, record);
        auto answered = RecordBytes(response);
        // Each answer counts 8 bytes of overhead on top of the request's and the record's bytes,
        // the same measure DescribedExecution uses.
        const auto size = 8 + asked.size() + answered.size();
        if (size > room)
            return false;
        room -= size;
        answers.emplace_back(std::move(asked), std::move(answered));
        return true;
    };
    try {
        RowCountResponse count;
        ColumnCountResponse columns;
        // Row count and column count come first; if either one fails, no column is described.
        if (!answer(
                Kind::RowCount, HandleRequest{stmt}, [&](const auto& r) { return RowCount(r); }, count) ||
            !answer(
                Kind::NumResultCols, HandleRequest{stmt}, [&](const auto& r) { return NumResultCols(r); },
                columns))
            return answers;
        // Columns are capped both by the result's column count and by how many the client asked
        // for.
        const auto last = std::min<int>(columns.count, what.columns);
        for (int column = 1; column <= last; ++column) {
            const auto number = static_cast<std::uint16_t>(column);
            DescribeColResponse<WideUnits> name;
            ColAttributeResponse attribute;
            // Breaking on the first failed answer ends all columns, so the answers are always an
            // unbroken prefix in request order.
            if ((what.what & DescribedExecutionRequest::kNames) != 0 &&
                !answer(
                    Kind::DescribeColW, HandleItemLengthRequest{stmt, number, what.nameLength},
                    [&](const auto& r) { return DescribeCol<WideUnits>(r); }, name))
                break;
            if ((what.what & DescribedExecutionRequest::kAttributes) != 0 &&
                !answer(
                    Kind::ColAttributesW,
                    HandleThreeFieldsRequest{stmt, number, static_cast<std::int16_t>(what.attribute),
                                             what.attributeLength},
                    [&](const auto& r) { return ColAttributes(r); }, attribute))
                break;
        }
    } catch (const std::exception&) {
        // A length the server refuses ends the answers; the execution's response stands.
    }
    // Whatever was gathered before a cancel, a failure or a full response is returned as it
    // stands.
    return answers;
}

} // namespace Zentrova::BridgeServer
