/*
 * Implements the ODBC back end that carries each call over shared-memory channels to a separate
 * bridge server process of one architecture, and answers some calls by itself. Each method turns
 * its arguments into a request and sends it through the shared ShmState (Request, Ask or Send). It
 * then parses the typed response and copies its values into the caller's buffers. Handles are
 * either sign-extended server numbers or local handles with bit 62 set. The back end issues a
 * local handle when the server cannot be reached, and the handle carries a stored diagnostic in
 * place of server state. ShmState also keeps per-statement records, guarded by statementsMutex and
 * dropped whenever the channels' generation changes; the narrow and wide forms of a call share one
 * template over TextForm.
 */
#include "OdbcClientLib/ZnOdbcShmBackEnd.h"

#include "OdbcBridgeCommonLib/NarrowCast.h"
#include "OdbcBridgeCommonLib/Process.h"
#include "OdbcClientLib/OdbcItemKinds.h"
#include "OdbcClientLib/ZnOdbcShmOutParams.h"
#include "OdbcClientLib/ZnOdbcShmState.h"
#include "platform/ChildProcess.h"

#include <cstring>
#include <limits>
#include <type_traits>

namespace Zentrova {

using namespace Bridge;

namespace {

// Marks local handles. A server number is an int32 sign-extended to 64 bits, so its top two bits
// are both 0 or both 1. A value with bit 62 set and bit 63 clear therefore never equals a server
// number.
constexpr std::uint64_t kLocalHandleBit = std::uint64_t{1} << 62;

// A zero handle becomes "no handle" for requests whose handle arguments are optional, as in the
// ODBC 2 error call. Any other handle goes as its server number, which is 0 for a local handle.
std::optional<std::int32_t> Optional(ZnOdbcHandle handle)
{
    if (handle.value == 0)
        return std::nullopt;
    return ServerNumber(handle);
}

const char16_t* Chars(const SQLWCHAR* text)
{
    return AsChar16(text);
}

// A handle of the back end's own whose diagnostic was handed out: no records.
SQLRETURN NoDiagnosticField(SQLSMALLINT field, SQLPOINTER buffer)
{
    // A handle with no records answers only the record count, as 0 with success; every other field
    // gives SQL_NO_DATA. A null buffer gets the return code only.
    if (field != SQL_DIAG_NUMBER)
        return SQL_NO_DATA;
    if (buffer)
        *static_cast<SQLINTEGER*>(buffer) = 0;
    return SQL_SUCCESS;
}

// The diagnostic owner of the ODBC 2 error call: the most specific handle given.
ZnOdbcHandle ErrorOwner(ZnOdbcHandle env, ZnOdbcHandle dbc, ZnOdbcHandle stmt)
{
    // Example: env 5, dbc 0, stmt 9 picks the statement; env 5 with dbc and stmt both 0 picks the
    // environment.
    return stmt.value ? stmt : dbc.value ? dbc : env;
}

// The text form of a narrow/wide call pair: its caller's unit, the units it travels in, its
// request kinds, and how text goes out to the caller and in from it.
template <typename Units> struct TextForm;

template <> struct TextForm<NarrowUnits>
{
    using Char = SQLCHAR;
    // The A request kinds; the wide form below holds the W ones, so the templates pick a kind by
    // form alone.
    static constexpr Kind kError = Kind::ErrorA;
    static constexpr Kind kGetInfo = Kind::GetInfoA;
    static constexpr Kind kDescribeCol = Kind::DescribeColA;
    static constexpr Kind kColumns = Kind::ColumnsA;
    static constexpr Kind kGetDiagRec = Kind::GetDiagRecA;
    static constexpr Kind kGetDiagField = Kind::GetDiagFieldA;

    static void Out(Char* buffer, SQLSMALLINT capacity, const NarrowUnits& units)
    {
        CopyNarrowOut(buffer, capacity, units);
    }
    static NarrowUnits In(const Char* text, SQLSMALLINT length) { return NarrowTextArgument(text, length); }
};

template <> struct TextForm<WideUnits>
{
    using Char = SQLWCHAR;
    static constexpr Kind kError = Kind::ErrorW;
    static constexpr Kind kGetInfo = Kind::GetInfoW;
    static constexpr Kind kDescribeCol = Kind::DescribeColW;
    static constexpr Kind kColumns = Kind::ColumnsW;
    static constexpr Kind kGetDiagRec = Kind::GetDiagRecW;
    static constexpr Kind kGetDiagField = Kind::GetDiagFieldW;

    static void Out(Char* buffer, SQLSMALLINT capacity, const WideUnits& units)
    {
        CopyWideOut(buffer, capacity, units);
    }
    // Wide caller text is viewed as char16_t through Chars before it is turned into units.
    static WideUnits In(const Char* text, SQLSMALLINT length)
    {
        return WideTextArgument(Chars(text), length);
    }
};

// Writes a response's value to the caller's buffer. A value that does not fit it refuses the
// response: false.
template <typename State, typename Write> bool WriteValue(State& state, ZnOdbcHandle owner, Write&& write)
{
    // Any std::exception the copy throws becomes an unreadable-response diagnostic on owner,
    // through RefuseResponse, instead of escaping to the ODBC caller.
    try {
        write();
        return true;
    } catch (const std::exception& e) {
        state.RefuseResponse(owner, e);
        return false;
    }
}

using Narrow = TextForm<NarrowUnits>;
using Wide = TextForm<WideUnits>;

} // namespace

// The top two bits must be exactly 01. 0x4000000000000007 is local, while -1 as a server number
// (all bits set) shifts to 3, and any positive number shifts to 0.
bool IsLocalHandle(ZnOdbcHandle handle)
{
    return (handle.value >> 62) == 1;
}

// A local handle has no counterpart on the server, so it travels as 0. Any other handle is read
// back as the signed 64-bit value and narrowed to int32.
std::int32_t ServerNumber(ZnOdbcHandle handle)
{
    if (IsLocalHandle(handle))
        return 0;
    return NarrowCast<std::int32_t>(static_cast<std::int64_t>(handle.value));
}

// Sign-extends, so -2 becomes 0xFFFFFFFFFFFFFFFE and ServerNumber turns it back into -2. Positive
// numbers keep the top bits clear and never look local.
ZnOdbcHandle FromServerNumber(std::int32_t number)
{
    return ZnOdbcHandle{static_cast<std::uint64_t>(static_cast<std::int64_t>(number))};
}

// Reads an int16 return code from the first two bytes of the payload, in host byte order. A
// payload shorter than two bytes, or a code SqlSucceeded accepts, gives nothing; any other code is
// returned as it is.
std::optional<SQLRETURN> BareFailureCode(const std::vector<std::uint8_t>& payload)
{
    std::int16_t code = 0;
    if (payload.size() < sizeof code)
        return std::nullopt;
    std::memcpy(&code, payload.data(), sizeof code);
    if (SqlSucceeded(code))
        return std::nullopt;
    return code;
}

// When no factory is given, a ProcessFactory is used. statementsGeneration starts at the channels'
// current generation, so the first FindStatement sees no change.
ZnOdbcShmBackEnd::ShmState::ShmState(Architecture architecture, std::unique_ptr<IShmServerFactory> factory,
                                     std::uint32_t channelSize)
    : channels(architecture, factory ? std::move(factory) : std::make_unique<ProcessFactory>(), channelSize),
      statementsGeneration(channels.Generation())
{}

// Only a lost link counts. The handle's local diagnostic is then cleared, because the handle ended
// with its server, and the free calls treat this as a successful free.
bool ZnOdbcShmBackEnd::ShmState::GoneWithTheServer(ZnOdbcHandle handle, const Reply& reply)
{
    if (!reply.linkLost)
        return false;
    diagnostics.Clear(handle.value);
    return true;
}

// Stores the SQLSTATE and the leniently converted message as the handle's local diagnostic. It
// returns SQL_ERROR so that callers can return its result directly.
SQLRETURN ZnOdbcShmBackEnd::ShmState::Refuse(ZnOdbcHandle handle, std::u16string state,
                                             const std::string& message)
{
    diagnostics.Set(handle.value, {std::move(state), Utf8ToWideLenient(message)});
    return SQL_ERROR;
}

// Each call ORs the running counter into kLocalHandleBit, so every issued value is new and local.
// The reason is kept twice: as the handle's diagnostic, which ErrorCall takes away once read, and
// in localHandles, which only the free calls clear.
ZnOdbcHandle ZnOdbcShmBackEnd::ShmState::IssueLocalHandle(ShmDiagnostic reason)
{
    const ZnOdbcHandle handle{kLocalHandleBit | nextLocalHandle++};
    diagnostics.Set(handle.value, reason);
    localHandles.Set(handle.value, std::move(reason));
    return handle;
}

// Picks the SQLSTATE by whether a server is available at all. No server gives 08001 with the
// not-installed message; a server that exists but could not be reached gives 08S01 with the
// error's text.
ShmDiagnostic ZnOdbcShmBackEnd::ShmState::LinkDiagnostic(const std::exception& error) const
{
    bool available = false;
    // A failing availability check is swallowed, so building a diagnostic does not throw; the
    // failure counts as unavailable.
    try {
        available = channels.IsServerAvailable();
    } catch (const std::exception&) {
    }
    if (!available)
        return {u"08001", NotInstalledMessage(channels.GetArchitecture())};
    return {u"08S01", u"The bridge server for " +
                          Utf8ToWide(ArchitectureToString(channels.GetArchitecture())) +
                          u"-bit data sources cannot be reached: " + Utf8ToWideLenient(error.what())};
}

// True for handles the back end issued itself and for numbers of a server that has ended. The
// diagnostic calls answer these locally instead of sending a request.
bool ZnOdbcShmBackEnd::ShmState::HoldsNoServerHandle(ZnOdbcHandle handle) const
{
    return IsLocalHandle(handle) || channels.IsEndedServersNumber(ServerNumber(handle));
}

ShmDiagnostic ZnOdbcShmBackEnd::ShmState::EndedServerDiagnostic() const
{
    // Goes through LinkDiagnostic, so the SQLSTATE still follows whether a server is available
    // now.
    return LinkDiagnostic(std::runtime_error("the server that gave out the handle has ended"));
}

ShmDiagnostic ZnOdbcShmBackEnd::ShmState::UnreadableResponse(const std::exception& error)
{
    return {u"HY000", u"The bridge server's response could not be read: " + Utf8ToWideLenient(error.what())};
}

SQLRETURN ZnOdbcShmBackEnd::ShmState::RefuseResponse(ZnOdbcHandle owner, const std::exception& error)
{
    // A null owner (value 0) has no place to hold a record, so the caller only gets SQL_ERROR.
    if (owner.value != 0)
        diagnostics.Set(owner.value, UnreadableResponse(error));
    return SQL_ERROR;
}

void ZnOdbcShmBackEnd::ShmState::NoteServerNumber(const Bridge::NewHandleResponse& response)
{
    // Raises the channels' handle floor past each number issued with success: handle 41 sets it to
    // 42. Zero and negative numbers are skipped, and so is INT32_MAX, because adding 1 to it would
    // overflow.
    if (SqlSucceeded(response.rc) && response.handle > 0 &&
        response.handle < std::numeric_limits<std::int32_t>::max())
        channels.RaiseHandleFloor(response.handle + 1);
}

// Precondition: statementsMutex is held, and the returned pointer is used only while it is held.
// When the channel generation has moved on, every record of the earlier servers is dropped before
// the lookup, so a number the new server reuses never finds an old record.
ShmStatementState* ZnOdbcShmBackEnd::ShmState::FindStatement(std::int32_t stmt)
{
    if (const auto generation = channels.Generation(); generation != statementsGeneration) {
        statements.clear();
        statementsGeneration = generation;
    }
    const auto found = statements.find(stmt);
    return found == statements.end() ? nullptr : &found->second;
}

void ZnOdbcShmBackEnd::ShmState::AddStatement(std::int32_t stmt, std::int32_t dbc)
{
    // Called only for its generation check. A stale map is cleared now, before the new record goes
    // in, instead of at the next lookup, which would wipe the new record as well.
    FindStatement(stmt);
    // A number handed out again is a new statement: nothing of the old one carries over.
    ShmStatementState state;
    state.connection = dbc;
    statements.insert_or_assign(stmt, std::move(state));
}

// Keeps the statement's answers only when a payload came back whose first two bytes are zero, that
// is, an int16 return code of SQL_SUCCESS (0). No payload, a shorter payload or any other code,
// SQL_SUCCESS_WITH_INFO included, clears them.
void ZnOdbcShmBackEnd::ShmState::KeepAnswersAfter(ZnOdbcHandle stmt, const Reply& reply)
{
    const auto& payload = reply.payload;
    if (payload && payload->size() >= 2 && (*payload)[0] == 0 && (*payload)[1] == 0)
        return;
    // The mutex is taken only on the clearing path; the success path above returns without
    // locking.
    std::lock_guard lock(statementsMutex);
    if (auto* state = FindStatement(ServerNumber(stmt)))
        state->answers.clear();
}

void ZnOdbcShmBackEnd::ShmState::ForgetAnswersBefore(ZnOdbcHandle owner, Kind kind)
{
    // Chooses by request kind which statement answers to drop: none, those of every statement, or
    // those of the owner's statement only.
    switch (kind) {
    // Calls that leave a result as it is; when one fails, its caller drops the answers after it.
    case Kind::RowCount:
    case Kind::NumResultCols:
    case Kind::DescribeColA:
    case Kind::DescribeColW:
    case Kind::ColAttributesW:
    case Kind::DescribeParam:
    case Kind::BindCol:
    case Kind::BindParameter:
    case Kind::FreeStmt:
    case Kind::ErrorA:
    case Kind::ErrorW:
    case Kind::GetDiagRecA:
    case Kind::GetDiagRecW:
    case Kind::GetDiagFieldA:
    case Kind::GetDiagFieldW:
    case Kind::GetInfoA:
    case Kind::GetInfoW:
    case Kind::GetConnectAttrW:
    // The block fetch is sent with the statements mutex held, and drops the answers itself; a
    // cancel must not wait for the mutex, and drops them after it.
    case Kind::FetchBlock:
    case Kind::Cancel:
        return;
    // A transaction's end may close every cursor of the connection, or of the environment.
    case Kind::EndTran:
    case Kind::SetConnectAttrW: {
        std::lock_guard lock(statementsMutex);
        // Brings the map up to the current generation before the loop; the result of the lookup is
        // not used.
        FindStatement(0);
        for (auto& [number, state] : statements)
            state.answers.clear();
        return;
    }
    default: {
        // Any other kind acts on one statement. A local owner maps to number 0, and an owner that
        // is not a known statement finds nothing and clears nothing.
        std::lock_guard lock(statementsMutex);
        if (auto* state = FindStatement(ServerNumber(owner)))
            state->answers.clear();
        return;
    }
    }
}

void ZnOdbcShmBackEnd::ShmState::NoteDescribed(std::uint8_t what, std::int16_t length,
                                               std::uint16_t attribute)
{
    std::lock_guard lock(statementsMutex);
    // what is ORed in, so a name note and an attribute note can both stand. Names keep only the
    // latest length; attributes keep only the latest descriptor type and its length.
    described.what |= what;
    if (what == DescribedExecutionRequest::kNames) {
        described.nameLength = length;
    } else {
        described.attribute = attribute;
        described.attributeLength = length;
    }
}

void ZnOdbcShmBackEnd::ShmState::PurgeConnection(std::int32_t dbc)
{
    // Precondition: the caller holds statementsMutex, as Disconnect does. The stale generation is
    // dropped first. The numbers are then collected and erased afterwards, because erasing from
    // the map inside the range loop would invalidate its iterator.
    FindStatement(0);
    std::vector<std::int32_t> owned;
    for (const auto& [stmt, state] : statements) {
        if (state.connection == dbc)
            owned.push_back(stmt);
    }
    for (const auto stmt : owned)
        statements.erase(stmt);
}

ZnOdbcShmBackEnd::ZnOdbcShmBackEnd(Architecture architecture, std::unique_ptr<IShmServerFactory> factory,
                                   std::uint32_t threadChannelSize)
    : m_state(std::make_unique<ShmState>(architecture, std::move(factory), threadChannelSize))
{}

ZnOdbcShmBackEnd::~ZnOdbcShmBackEnd() = default;

void ZnOdbcShmBackEnd::EndServersInHaste() noexcept
{
    // Kills child processes through the platform layer and then removes this process's channel
    // names. It sends no request and does not touch m_state.
    Platform::KillChildProcesses();
    RemoveChannelNamesOfProcess();
}

std::u16string ZnOdbcShmBackEnd::NotInstalledMessage(Architecture architecture)
{
    return Utf8ToWide(ArchitectureToString(architecture)) +
           u"-bit data sources need the bridge server, which is not installed";
}

bool ZnOdbcShmBackEnd::IsServerAvailable() const
{
    return m_state->channels.IsServerAvailable();
}

Architecture ZnOdbcShmBackEnd::GetArchitecture()
{
    return m_state->channels.GetArchitecture();
}

std::optional<std::uint64_t> ZnOdbcShmBackEnd::GetMaxRowSize(std::uint16_t columnCount)
{
    // The channel size less fixed overheads of 8 and 6 bytes and 10 bytes per column. For example,
    // a 65536-byte channel with 3 columns leaves 65536 - 8 - 30 - 6 = 65492. The optional always
    // holds a value here.
    return std::uint64_t{m_state->channels.ThreadChannelSize()} - 8 - 10 * std::uint64_t{columnCount} - 6;
}

SQLRETURN ZnOdbcShmBackEnd::FreeEnv(ZnOdbcHandle env)
{
    // A local environment exists only in this process, so freeing it drops its stored reason and
    // its diagnostic without a request.
    if (IsLocalHandle(env)) {
        m_state->localHandles.Clear(env.value);
        m_state->diagnostics.Clear(env.value);
        return SQL_SUCCESS;
    }
    auto reply = m_state->Request(env, Kind::FreeEnv, HandleRequest{ServerNumber(env)});
    // With no payload, a lost link means the server and the handle are gone, which counts as
    // freed; any other failure stays an error.
    if (!reply.payload)
        return m_state->GoneWithTheServer(env, reply) ? SQL_SUCCESS : SQL_ERROR;
    return m_state->Parse<ReturnCodeResponse>(reply).rc;
}

SQLRETURN ZnOdbcShmBackEnd::FreeConnect(ZnOdbcHandle dbc)
{
    // As in FreeEnv: a local connection is dropped from localHandles and diagnostics here and is
    // never sent to a server.
    if (IsLocalHandle(dbc)) {
        m_state->localHandles.Clear(dbc.value);
        m_state->diagnostics.Clear(dbc.value);
        return SQL_SUCCESS;
    }
    auto reply = m_state->Request(dbc, Kind::FreeConnect, HandleRequest{ServerNumber(dbc)});
    if (!reply.payload)
        return m_state->GoneWithTheServer(dbc, reply) ? SQL_SUCCESS : SQL_ERROR;
    return m_state->Parse<ReturnCodeResponse>(reply).rc;
}

SQLRETURN ZnOdbcShmBackEnd::AllocEnv(ZnOdbcHandle* env)
{
    // Sent with a null owner and an empty body, because no handle exists yet that could hold a
    // diagnostic.
    auto reply = m_state->Send(ZnOdbcHandle{}, Kind::AllocEnv, [](BufferView&) {});
    if (!reply.payload) {
        *env = m_state->IssueLocalHandle(*reply.failure);
        return SQL_SUCCESS_WITH_INFO;
    }
    const auto response = m_state->Parse<NewHandleResponse>(reply);
    *env = FromServerNumber(response.handle);
    m_state->NoteServerNumber(response);
    return response.rc;
}

SQLRETURN ZnOdbcShmBackEnd::AllocConnect(ZnOdbcHandle env, ZnOdbcHandle* dbc)
{
    // A local environment goes as server number 0.
    auto reply = m_state->Request(env, Kind::AllocConnect, HandleRequest{ServerNumber(env)});
    if (!reply.payload) {
        // Only a lost link gives a local connection handle that carries the reason; any other
        // missing payload returns SQL_ERROR.
        if (!reply.linkLost)
            return SQL_ERROR;
        *dbc = m_state->IssueLocalHandle(*reply.failure);
        return SQL_SUCCESS_WITH_INFO;
    }
    const auto response = m_state->Parse<NewHandleResponse>(reply);
    *dbc = FromServerNumber(response.handle);
    m_state->NoteServerNumber(response);
    return response.rc;
}

SQLRETURN ZnOdbcShmBackEnd::ConnectW(ZnOdbcHandle dbc, const SQLWCHAR* dsn, const SQLWCHAR* user,
                                     const SQLWCHAR* password)
{
    const ConnectRequest request{ServerNumber(dbc), WideTextArgument(Chars(dsn), SQL_NTS),
                                 WideTextArgument(Chars(user), SQL_NTS),
                                 WideTextArgument(Chars(password), SQL_NTS)};
    auto reply = m_state->Request(dbc, Kind::ConnectW, request);
    if (!reply.payload)
        return SQL_ERROR;
    return m_state->Parse<ReturnCodeResponse>(reply).rc;
}

SQLRETURN ZnOdbcShmBackEnd::Disconnect(ZnOdbcHandle dbc)
{
    // Taken before the request so that the purge below uses the same number; a local connection
    // gives 0.
    const auto number = ServerNumber(dbc);
    auto reply = m_state->Request(dbc, Kind::Disconnect, HandleRequest{number});
    SQLRETURN code = SQL_ERROR;
    if (reply.payload)
        code = m_state->Parse<ReturnCodeResponse>(reply).rc;
    else if (!IsLocalHandle(dbc) && m_state->GoneWithTheServer(dbc, reply))
        code = SQL_SUCCESS;
    // Once disconnected, the connection's statement records are dropped with the mutex held, as
    // PurgeConnection requires.
    if (SqlSucceeded(code)) {
        std::lock_guard lock(m_state->statementsMutex);
        m_state->PurgeConnection(number);
    }
    return code;
}

SQLRETURN ZnOdbcShmBackEnd::DataSourcesW(ZnOdbcHandle env, SQLUSMALLINT direction, SQLWCHAR* name,
                                         SQLSMALLINT nameCapacity, SQLSMALLINT* nameLength,
                                         SQLWCHAR* description, SQLSMALLINT descriptionCapacity,
                                         SQLSMALLINT* descriptionLength)
{
    auto reply = m_state->Request(
        env, Kind::DataSourcesW,
        HandleThreeFieldsRequest{ServerNumber(env), direction, nameCapacity, descriptionCapacity});
    if (!reply.payload)
        return SQL_ERROR;
    const auto response = m_state->Parse<DataSourceResponse>(reply);
    if (SqlSucceeded(response.rc)) {
        // Both texts are copied before any length is written. If either does not fit, env gets the
        // unreadable-response diagnostic, SQL_ERROR is returned and both lengths stay untouched.
        if (!WriteValue(*m_state, env, [&] {
                CopyWideOut(name, nameCapacity, response.name);
                CopyWideOut(description, descriptionCapacity, response.description);
            }))
            return SQL_ERROR;
        if (nameLength)
            *nameLength = response.nameLength;
        if (descriptionLength)
            *descriptionLength = response.descriptionLength;
    }
    return response.rc;
}

SQLRETURN ZnOdbcShmBackEnd::AllocStmt(ZnOdbcHandle dbc, ZnOdbcHandle* stmt)
{
    const auto number = ServerNumber(dbc);
    auto reply = m_state->Request(dbc, Kind::AllocStmt, HandleRequest{number});
    if (!reply.payload)
        return SQL_ERROR;
    const auto response = m_state->Parse<NewHandleResponse>(reply);
    // The floor is raised from every issued number, before the statement is recorded.
    m_state->NoteServerNumber(response);
    if (SqlSucceeded(response.rc)) {
        std::lock_guard lock(m_state->statementsMutex);
        // The statement is recorded with its connection's number, which lets Disconnect purge it
        // later.
        m_state->AddStatement(response.handle, number);
    }
    *stmt = FromServerNumber(response.handle);
    return response.rc;
}

SQLRETURN ZnOdbcShmBackEnd::RowCount(ZnOdbcHandle stmt, SQLLEN* rowCount)
{
    // Goes through Ask, as DescribeCol, DescribeParam and ColAttributesW do. RowCount is one of
    // the kinds that ForgetAnswersBefore leaves untouched.
    auto reply = m_state->Ask(stmt, Kind::RowCount, HandleRequest{ServerNumber(stmt)});
    if (!reply.payload)
        return SQL_ERROR;
    const auto response = m_state->Parse<RowCountResponse>(reply);
    if (SqlSucceeded(response.rc) && rowCount)
        *rowCount = response.rowCount;
    return response.rc;
}

SQLRETURN ZnOdbcShmBackEnd::NumResultCols(ZnOdbcHandle stmt, SQLSMALLINT* count)
{
    auto reply = m_state->Ask(stmt, Kind::NumResultCols, HandleRequest{ServerNumber(stmt)});
    if (!reply.payload)
        return SQL_ERROR;
    const auto response = m_state->Parse<ColumnCountResponse>(reply);
    if (SqlSucceeded(response.rc) && count)
        *count = response.count;
    return response.rc;
}

SQLRETURN ZnOdbcShmBackEnd::SetConnectOptionW(ZnOdbcHandle dbc, SQLUSMALLINT option, SQLULEN value)
{
    // Only the login timeout is carried. Any other option is refused here with HY092 and never
    // reaches the server.
    if (option != SQL_LOGIN_TIMEOUT)
        return m_state->Refuse(dbc, u"HY092",
                               "SQLSetConnectOption: unsupported option: " + std::to_string(option));
    VariantValue variant;
    // The value travels as a UInt32 variant holding a 64-bit integer.
    variant.type = VariantValue::UInt32;
    variant.integer = NarrowCast<std::int64_t>(std::uint64_t{value});
    auto reply = m_state->Request(dbc, Kind::SetConnectOptionW,
                                  SetConnectOptionRequest{ServerNumber(dbc), option, variant});
    if (!reply.payload)
        return SQL_ERROR;
    return m_state->Parse<ReturnCodeResponse>(reply).rc;
}

namespace {

template <typename Units, typename State, typename Char = typename TextForm<Units>::Char>
SQLRETURN ApplyErrorResponse(State& state, typename State::Reply& reply, Char* sqlState,
                             SQLINTEGER* nativeError, Char* message, SQLSMALLINT messageCapacity,
                             SQLSMALLINT* messageLength)
{
    // Shared by ErrorCall and GetDiagRecCall, which both answer with an error record in the
    // caller's text form.
    const auto response = state.template Parse<ErrorResponse<Units>>(reply);
    // A failed call leaves the caller's buffers as they were, as the driver manager does; past
    // the last record it still gives the SQLSTATE ("00000").
    if (sqlState && (SqlSucceeded(response.rc) || response.rc == SQL_NO_DATA))
        std::memcpy(sqlState, response.sqlState.data(), sizeof response.sqlState);
    if (!SqlSucceeded(response.rc))
        return response.rc;
    // On success the native error is written first, then the message within capacity. The length
    // is written only if the message fit; a message that does not fit returns SQL_ERROR with
    // reply.owner holding the reason.
    if (nativeError)
        *nativeError = response.nativeError;
    if (!WriteValue(state, reply.owner,
                    [&] { TextForm<Units>::Out(message, messageCapacity, response.message); }))
        return SQL_ERROR;
    if (messageLength)
        *messageLength = response.messageLength;
    return response.rc;
}

// The W and A forms of the calls below are one template over their text form; the state is
// passed in as the back end holds it.

template <typename Units, typename State, typename Char = typename TextForm<Units>::Char>
SQLRETURN ErrorCall(State& state, ZnOdbcHandle env, ZnOdbcHandle dbc, ZnOdbcHandle stmt, Char* sqlState,
                    SQLINTEGER* nativeError, Char* message, SQLSMALLINT messageCapacity,
                    SQLSMALLINT* messageLength)
{
    const ZnOdbcHandle owner = ErrorOwner(env, dbc, stmt);
    // Local diagnostics are taken, not read. The ODBC 2 call returns each record once, and the
    // next call on a handle with no server state falls through to SQL_NO_DATA.
    if (const auto local = state.diagnostics.Take(owner.value))
        return ShmLocalDiagnostics::WriteRecord(*local, sqlState, nativeError, message, messageCapacity,
                                                messageLength);
    if (state.HoldsNoServerHandle(owner))
        return SQL_NO_DATA;
    // Each handle goes as its server number or, when zero, as absent: env 5 with dbc and stmt 0
    // sends {5, none, none}.
    auto reply = state.Request(owner, TextForm<Units>::kError,
                               ErrorRequest{Optional(env), Optional(dbc), Optional(stmt), messageCapacity});
    if (!reply.payload)
        return SQL_ERROR;
    return ApplyErrorResponse<Units>(state, reply, sqlState, nativeError, message, messageCapacity,
                                     messageLength);
}

// A variant answer: when it succeeded, the value goes to the caller's buffer (an integer as
// wide as the item's integerBytes) and its length to length.
template <typename Length, typename State>
SQLRETURN TakeVariantAnswer(State& state, typename State::Reply& reply, SQLPOINTER buffer,
                            std::int32_t bufferLength, std::size_t integerBytes, Length* length)
{
    // The value is written only on success, as an integer integerBytes wide. The length is written
    // only if the value fit.
    const auto response = state.template Parse<VariantResponse<Length>>(reply);
    if (SqlSucceeded(response.rc)) {
        if (!WriteValue(state, reply.owner,
                        [&] { SetVariantOutParam(buffer, bufferLength, response.value, integerBytes); }))
            return SQL_ERROR;
        if (length)
            *length = response.length;
    }
    return response.rc;
}

template <typename Units, typename State>
SQLRETURN GetInfoCall(State& state, ZnOdbcHandle dbc, SQLUSMALLINT infoType, SQLPOINTER buffer,
                      SQLSMALLINT bufferLength, SQLSMALLINT* length)
{
    auto reply = state.Request(dbc, TextForm<Units>::kGetInfo,
                               HandleItemLengthRequest{ServerNumber(dbc), infoType, bufferLength});
    if (!reply.payload)
        return SQL_ERROR;
    // InfoIntegerBytes sets how wide an integer this info type writes into the caller's buffer.
    return TakeVariantAnswer(state, reply, buffer, bufferLength, InfoIntegerBytes(infoType), length);
}

template <typename Units, typename State, typename Char = typename TextForm<Units>::Char>
SQLRETURN GetDiagRecCall(State& state, SQLSMALLINT handleType, ZnOdbcHandle handle, SQLSMALLINT record,
                         Char* sqlState, SQLINTEGER* nativeError, Char* message, SQLSMALLINT messageCapacity,
                         SQLSMALLINT* messageLength)
{
    // A local diagnostic is read and stays in place, and it is the only record. Record 1 returns
    // it, a higher number gives SQL_NO_DATA, and 0 or below gives SQL_ERROR.
    if (const auto local = state.diagnostics.Find(handle.value)) {
        if (record != 1)
            return record > 1 ? SQL_NO_DATA : SQL_ERROR;
        return ShmLocalDiagnostics::WriteRecord(*local, sqlState, nativeError, message, messageCapacity,
                                                messageLength);
    }
    // No server state behind the handle, so there are no records to ask for.
    if (state.HoldsNoServerHandle(handle))
        return SQL_NO_DATA;
    auto reply = state.Request(handle, TextForm<Units>::kGetDiagRec,
                               DiagRecRequest{handleType, ServerNumber(handle), record, messageCapacity});
    if (!reply.payload)
        return SQL_ERROR;
    return ApplyErrorResponse<Units>(state, reply, sqlState, nativeError, message, messageCapacity,
                                     messageLength);
}

template <typename Units, typename State>
SQLRETURN GetDiagFieldCall(State& state, SQLSMALLINT handleType, ZnOdbcHandle handle, SQLSMALLINT record,
                           SQLSMALLINT field, SQLPOINTER buffer, SQLSMALLINT bufferLength,
                           SQLSMALLINT* length)
{
    using Char = typename TextForm<Units>::Char;
    if (const auto local = state.diagnostics.Find(handle.value))
        return ShmLocalDiagnostics::WriteField<Char>(*local, record, field, buffer, bufferLength, length);
    if (state.HoldsNoServerHandle(handle))
        return NoDiagnosticField(field, buffer);
    auto reply =
        state.Request(handle, TextForm<Units>::kGetDiagField,
                      DiagFieldRequest{handleType, ServerNumber(handle), record, field, bufferLength});
    if (!reply.payload)
        return SQL_ERROR;
    const auto response = state.template Parse<VariantResponse<std::int16_t>>(reply);
    // A failed call leaves the caller's buffers as they were, as the driver manager does, but
    // for the narrow form past the last record, which gets what the server's driver manager wrote.
    if (!SqlSucceeded(response.rc) && !(std::is_same_v<Char, SQLCHAR> && response.rc == SQL_NO_DATA))
        return response.rc;
    // The value is written with the integer width DiagFieldIntegerBytes gives for the field; the
    // length is written only if it fit.
    if (!WriteValue(state, handle, [&] {
            SetVariantOutParam(buffer, bufferLength, response.value, DiagFieldIntegerBytes(field));
        }))
        return SQL_ERROR;
    if (length)
        *length = response.length;
    return response.rc;
}

template <typename Units, typename State, typename Char = typename TextForm<Units>::Char>
SQLRETURN ColumnsCall(State& state, ZnOdbcHandle stmt, Char* catalog, SQLSMALLINT catalogLength, Char* schema,
                      SQLSMALLINT schemaLength, Char* table, SQLSMALLINT tableLength, Char* column,
                      SQLSMALLINT columnLength)
{
    using Form = TextForm<Units>;
    // Each of the four texts is converted with its own length by the form's In.
    const CatalogRequest<Units> request{ServerNumber(stmt),
                                        {Form::In(catalog, catalogLength), Form::In(schema, schemaLength),
                                         Form::In(table, tableLength), Form::In(column, columnLength)}};
    auto reply = state.Request(stmt, Form::kColumns, request);
    if (!reply.payload)
        return SQL_ERROR;
    return state.template Parse<ReturnCodeResponse>(reply).rc;
}

template <typename Units, typename State, typename Char = typename TextForm<Units>::Char>
SQLRETURN DescribeColCall(State& state, ZnOdbcHandle stmt, SQLUSMALLINT column, Char* name,
                          SQLSMALLINT nameCapacity, SQLSMALLINT* nameLength, SQLSMALLINT* sqlType,
                          SQLULEN* columnSize, SQLSMALLINT* decimalDigits, SQLSMALLINT* nullable)
{
    // Only the wide form notes the name capacity; the narrow call leaves the described state as it
    // was.
    if constexpr (std::is_same_v<Units, WideUnits>)
        state.NoteDescribed(DescribedExecutionRequest::kNames, nameCapacity);
    auto reply = state.Ask(stmt, TextForm<Units>::kDescribeCol,
                           HandleItemLengthRequest{ServerNumber(stmt), column, nameCapacity});
    if (!reply.payload)
        return SQL_ERROR;
    const auto response = state.template Parse<DescribeColResponse<Units>>(reply);
    // A failed call leaves the caller's buffers as they were, as the driver manager does.
    if (!SqlSucceeded(response.rc))
        return response.rc;
    // The name is copied before any other output. If it does not fit, stmt gets the diagnostic and
    // none of the numeric outputs are written.
    if (!WriteValue(state, stmt, [&] { TextForm<Units>::Out(name, nameCapacity, response.name); }))
        return SQL_ERROR;
    if (nameLength)
        *nameLength = response.nameLength;
    if (sqlType)
        *sqlType = response.sqlType;
    if (columnSize)
        *columnSize = response.columnSize;
    if (decimalDigits)
        *decimalDigits = response.decimalDigits;
    if (nullable)
        *nullable = response.nullable;
    return response.rc;
}

// A statement's or a connection's set-attribute call: its request kind, its name in a refusal,
// the one attribute the bridge carries for it and whether its value is read as signed.
struct AttributeForm
{
    // The request kind that carries the attribute to the server.
    Kind kind;
    // The ODBC call's name, used only in the HY092 refusal text.
    const char* call;
    // The only attribute this form forwards; every other attribute is refused locally.
    SQLINTEGER carried;
    // Whether the value in the pointer is read as a signed or an unsigned 32-bit integer.
    bool signedValue;
};

// The statement form carries only SQL_ATTR_METADATA_ID, read unsigned; the connection form carries
// only SQL_ATTR_AUTOCOMMIT, read signed.
constexpr AttributeForm kStatementAttribute{Kind::SetStmtAttrW, "SQLSetStmtAttr", SQL_ATTR_METADATA_ID,
                                            false};
constexpr AttributeForm kConnectAttribute{Kind::SetConnectAttrW, "SQLSetConnectAttr", SQL_ATTR_AUTOCOMMIT,
                                          true};

// The attribute's integer value, carried as the server reads it; any other attribute is refused.
template <typename State>
SQLRETURN SetAttributeCall(State& state, const AttributeForm& form, ZnOdbcHandle handle, SQLINTEGER attribute,
                           SQLPOINTER value, SQLINTEGER length)
{
    // Refused with HY092 before any request, so the server never sees an attribute the bridge does
    // not carry.
    if (attribute != form.carried)
        return state.Refuse(handle, u"HY092",
                            std::string(form.call) + ": unsupported attribute: " + std::to_string(attribute));
    VariantValue variant;
    variant.type = VariantValue::UInt32;
    // ODBC passes integer attribute values in the pointer itself, so the pointer's bits are read
    // as an integer and narrowed to 32 bits by the form's signedness.
    variant.integer = form.signedValue
                          ? std::int64_t{NarrowCast<std::int32_t>(reinterpret_cast<std::intptr_t>(value))}
                          : std::int64_t{NarrowCast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(value))};
    // length goes to the server as the caller gave it; only the integer value is carried in the
    // variant.
    auto reply = state.Request(handle, form.kind,
                               SetAttributeRequest{ServerNumber(handle), attribute, variant, length});
    if (!reply.payload)
        return SQL_ERROR;
    return state.template Parse<ReturnCodeResponse>(reply).rc;
}

} // namespace

SQLRETURN ZnOdbcShmBackEnd::ErrorW(ZnOdbcHandle env, ZnOdbcHandle dbc, ZnOdbcHandle stmt, SQLWCHAR* sqlState,
                                   SQLINTEGER* nativeError, SQLWCHAR* message, SQLSMALLINT messageCapacity,
                                   SQLSMALLINT* messageLength)
{
    // The wide and narrow error calls differ only in the text form that ErrorCall is instantiated
    // with.
    return ErrorCall<WideUnits>(*m_state, env, dbc, stmt, sqlState, nativeError, message, messageCapacity,
                                messageLength);
}

SQLRETURN ZnOdbcShmBackEnd::ErrorA(ZnOdbcHandle env, ZnOdbcHandle dbc, ZnOdbcHandle stmt, SQLCHAR* sqlState,
                                   SQLINTEGER* nativeError, SQLCHAR* message, SQLSMALLINT messageCapacity,
                                   SQLSMALLINT* messageLength)
{
    return ErrorCall<NarrowUnits>(*m_state, env, dbc, stmt, sqlState, nativeError, message, messageCapacity,
                                  messageLength);
}

SQLRETURN ZnOdbcShmBackEnd::GetInfoA(ZnOdbcHandle dbc, SQLUSMALLINT infoType, SQLPOINTER buffer,
                                     SQLSMALLINT bufferLength, SQLSMALLINT* length)
{
    return GetInfoCall<NarrowUnits>(*m_state, dbc, infoType, buffer, bufferLength, length);
}

SQLRETURN ZnOdbcShmBackEnd::GetInfoW(ZnOdbcHandle dbc, SQLUSMALLINT infoType, SQLPOINTER buffer,
                                     SQLSMALLINT bufferLength, SQLSMALLINT* length)
{
    return GetInfoCall<WideUnits>(*m_state, dbc, infoType, buffer, bufferLength, length);
}

SQLRETURN ZnOdbcShmBackEnd::ColumnsW(ZnOdbcHandle stmt, SQLWCHAR* catalog, SQLSMALLINT catalogLength,
                                     SQLWCHAR* schema, SQLSMALLINT schemaLength, SQLWCHAR* table,
                                     SQLSMALLINT tableLength, SQLWCHAR* column, SQLSMALLINT columnLength)
{
    return ColumnsCall<WideUnits>(*m_state, stmt, catalog, catalogLength, schema, schemaLength, table,
                                  tableLength, column, columnLength);
}

SQLRETURN ZnOdbcShmBackEnd::ColumnsA(ZnOdbcHandle stmt, SQLCHAR* catalog, SQLSMALLINT catalogLength,
                                     SQLCHAR* schema, SQLSMALLINT schemaLength, SQLCHAR* table,
                                     SQLSMALLINT tableLength, SQLCHAR* column, SQLSMALLINT columnLength)
{
    return ColumnsCall<NarrowUnits>(*m_state, stmt, catalog, catalogLength, schema, schemaLength, table,
                                    tableLength, column, columnLength);
}

SQLRETURN ZnOdbcShmBackEnd::DescribeParam(ZnOdbcHandle stmt, SQLUSMALLINT parameter, SQLSMALLINT* sqlType,
                                          SQLULEN* size, SQLSMALLINT* decimalDigits, SQLSMALLINT* nullable)
{
    // The parameter number travels with the statement's server number.
    auto reply = m_state->Ask(stmt, Kind::DescribeParam, HandleNumberRequest{ServerNumber(stmt), parameter});
    if (!reply.payload)
        return SQL_ERROR;
    const auto response = m_state->Parse<DescribeParamResponse>(reply);
    // A failed call leaves the caller's buffers as they were, as the driver manager does.
    if (!SqlSucceeded(response.rc))
        return response.rc;
    if (sqlType)
        *sqlType = response.sqlType;
    if (size)
        *size = response.size;
    if (decimalDigits)
        *decimalDigits = response.decimalDigits;
    if (nullable)
        *nullable = response.nullable;
    return response.rc;
}

SQLRETURN ZnOdbcShmBackEnd::ColAttributesW(ZnOdbcHandle stmt, SQLUSMALLINT column,
                                           SQLUSMALLINT descriptorType, SQLPOINTER buffer,
                                           SQLSMALLINT bufferLength, SQLSMALLINT* length,
                                           SQLLEN* numericValue)
{
    // The buffer length is in bytes; the text goes in code units.
    const auto capacity =
        NarrowCast<std::int16_t>(static_cast<std::uint64_t>(std::int64_t{bufferLength}) / 2);
    // Records the byte length and the descriptor type as the described attributes, under the
    // statements mutex.
    m_state->NoteDescribed(DescribedExecutionRequest::kAttributes, bufferLength, descriptorType);
    auto reply =
        m_state->Ask(stmt, Kind::ColAttributesW,
                     HandleThreeFieldsRequest{ServerNumber(stmt), column,
                                              static_cast<std::int16_t>(descriptorType), bufferLength});
    if (!reply.payload)
        return SQL_ERROR;
    const auto response = m_state->Parse<ColAttributeResponse>(reply);
    // A failed call leaves the caller's buffers as they were, as the driver manager does.
    if (!SqlSucceeded(response.rc))
        return response.rc;
    // The text is copied within the unit capacity computed above: a 200-byte buffer gives 100 code
    // units, and so does 201. The length and the numeric value are written only if the text fit.
    if (!WriteValue(*m_state, stmt,
                    [&] { CopyWideOut(static_cast<SQLWCHAR*>(buffer), capacity, response.text); }))
        return SQL_ERROR;
    if (length)
        *length = response.length;
    if (numericValue)
        *numericValue = response.numeric;
    return response.rc;
}

SQLRETURN ZnOdbcShmBackEnd::DescribeColA(ZnOdbcHandle stmt, SQLUSMALLINT column, SQLCHAR* name,
                                         SQLSMALLINT nameCapacity, SQLSMALLINT* nameLength,
                                         SQLSMALLINT* sqlType, SQLULEN* columnSize,
                                         SQLSMALLINT* decimalDigits, SQLSMALLINT* nullable)
{
    return DescribeColCall<NarrowUnits>(*m_state, stmt, column, name, nameCapacity, nameLength, sqlType,
                                        columnSize, decimalDigits, nullable);
}

SQLRETURN ZnOdbcShmBackEnd::DescribeColW(ZnOdbcHandle stmt, SQLUSMALLINT column, SQLWCHAR* name,
                                         SQLSMALLINT nameCapacity, SQLSMALLINT* nameLength,
                                         SQLSMALLINT* sqlType, SQLULEN* columnSize,
                                         SQLSMALLINT* decimalDigits, SQLSMALLINT* nullable)
{
    return DescribeColCall<WideUnits>(*m_state, stmt, column, name, nameCapacity, nameLength, sqlType,
                                      columnSize, decimalDigits, nullable);
}

SQLRETURN ZnOdbcShmBackEnd::TablesW(ZnOdbcHandle stmt, SQLWCHAR* catalog, SQLSMALLINT catalogLength,
                                    SQLWCHAR* schema, SQLSMALLINT schemaLength, SQLWCHAR* table,
                                    SQLSMALLINT tableLength, SQLWCHAR* tableType, SQLSMALLINT tableTypeLength)
{
    // The catalog call is wide only here, and each of the four texts is converted with its own
    // length.
    const CatalogRequest<WideUnits> request{
        ServerNumber(stmt),
        {WideTextArgument(Chars(catalog), catalogLength), WideTextArgument(Chars(schema), schemaLength),
         WideTextArgument(Chars(table), tableLength), WideTextArgument(Chars(tableType), tableTypeLength)}};
    auto reply = m_state->Request(stmt, Kind::TablesW, request);
    if (!reply.payload)
        return SQL_ERROR;
    return m_state->Parse<ReturnCodeResponse>(reply).rc;
}

SQLRETURN ZnOdbcShmBackEnd::GetDiagRecW(SQLSMALLINT handleType, ZnOdbcHandle handle, SQLSMALLINT record,
                                        SQLWCHAR* sqlState, SQLINTEGER* nativeError, SQLWCHAR* message,
                                        SQLSMALLINT messageCapacity, SQLSMALLINT* messageLength)
{
    return GetDiagRecCall<WideUnits>(*m_state, handleType, handle, record, sqlState, nativeError, message,
                                     messageCapacity, messageLength);
}

SQLRETURN ZnOdbcShmBackEnd::GetDiagRecA(SQLSMALLINT handleType, ZnOdbcHandle handle, SQLSMALLINT record,
                                        SQLCHAR* sqlState, SQLINTEGER* nativeError, SQLCHAR* message,
                                        SQLSMALLINT messageCapacity, SQLSMALLINT* messageLength)
{
    return GetDiagRecCall<NarrowUnits>(*m_state, handleType, handle, record, sqlState, nativeError, message,
                                       messageCapacity, messageLength);
}

SQLRETURN ZnOdbcShmBackEnd::GetDiagFieldW(SQLSMALLINT handleType, ZnOdbcHandle handle, SQLSMALLINT record,
                                          SQLSMALLINT field, SQLPOINTER buffer, SQLSMALLINT bufferLength,
                                          SQLSMALLINT* length)
{
    return GetDiagFieldCall<WideUnits>(*m_state, handleType, handle, record, field, buffer, bufferLength,
                                       length);
}

SQLRETURN ZnOdbcShmBackEnd::GetDiagFieldA(SQLSMALLINT handleType, ZnOdbcHandle handle, SQLSMALLINT record,
                                          SQLSMALLINT field, SQLPOINTER buffer, SQLSMALLINT bufferLength,
                                          SQLSMALLINT* length)
{
    return GetDiagFieldCall<NarrowUnits>(*m_state, handleType, handle, record, field, buffer, bufferLength,
                                         length);
}

SQLRETURN ZnOdbcShmBackEnd::SetStmtAttrW(ZnOdbcHandle stmt, SQLINTEGER attribute, SQLPOINTER value,
                                         SQLINTEGER length)
{
    return SetAttributeCall(*m_state, kStatementAttribute, stmt, attribute, value, length);
}

// No drivers are listed through this back end: every call gives SQL_NO_DATA without a request.
SQLRETURN ZnOdbcShmBackEnd::DriversW(ZnOdbcHandle, SQLUSMALLINT, SQLWCHAR*, SQLSMALLINT, SQLSMALLINT*,
                                     SQLWCHAR*, SQLSMALLINT, SQLSMALLINT*)
{
    return SQL_NO_DATA;
}

BOOL ZnOdbcShmBackEnd::ConfigDataSourceW(HWND, WORD, LPCWSTR, LPCWSTR)
{
    // Configuring a data source is not carried, so the call always reports FALSE.
    return 0;
}

SQLRETURN ZnOdbcShmBackEnd::InstallerErrorW(WORD, DWORD*, LPWSTR, WORD, WORD*)
{
    // No installer errors are kept here, so there is never a record to return.
    return SQL_NO_DATA;
}

SQLRETURN ZnOdbcShmBackEnd::EndTran(SQLSMALLINT handleType, ZnOdbcHandle handle, SQLSMALLINT completionType)
{
    // ForgetAnswersBefore treats EndTran as touching every statement's answers, because a
    // transaction's end can close cursors across the connection or the environment.
    auto reply = m_state->Request(handle, Kind::EndTran,
                                  EndTranRequest{handleType, ServerNumber(handle), completionType});
    if (!reply.payload)
        return SQL_ERROR;
    return m_state->Parse<ReturnCodeResponse>(reply).rc;
}

SQLRETURN ZnOdbcShmBackEnd::GetConnectAttrW(ZnOdbcHandle dbc, SQLINTEGER attribute, SQLPOINTER buffer,
                                            SQLINTEGER bufferLength, SQLINTEGER* length)
{
    auto reply = m_state->Request(dbc, Kind::GetConnectAttrW,
                                  GetConnectAttrRequest{ServerNumber(dbc), attribute, bufferLength});
    if (!reply.payload)
        return SQL_ERROR;
    // ConnectAttributeIntegerBytes sets how wide an integer the attribute writes. The value and
    // its length reach the caller only on success and only if the value fit.
    return TakeVariantAnswer(*m_state, reply, buffer, bufferLength, ConnectAttributeIntegerBytes(attribute),
                             length);
}

SQLRETURN ZnOdbcShmBackEnd::SetConnectAttrW(ZnOdbcHandle dbc, SQLINTEGER attribute, SQLPOINTER value,
                                            SQLINTEGER length)
{
    // Only SQL_ATTR_AUTOCOMMIT gets through; any other attribute is refused with HY092 on the
    // connection.
    return SetAttributeCall(*m_state, kConnectAttribute, dbc, attribute, value, length);
}

SQLRETURN ZnOdbcShmBackEnd::NumParams(ZnOdbcHandle, SQLSMALLINT*)
{
    // Answers SQL_ERROR at once, without a request and without storing a diagnostic.
    return SQL_ERROR;
}

} // namespace Zentrova
