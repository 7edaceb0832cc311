// Column binding, parameter binding, execution with parameters and block fetch.
#include "OdbcClientLib/ZnOdbcShmBackEnd.h"

#include "CommonNonMfcLib/Contract.h"
#include "OdbcBridgeCommonLib/NarrowCast.h"
#include "OdbcClientLib/ZnOdbcShmOutParams.h"
#include "OdbcClientLib/ZnOdbcShmState.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <variant>

namespace Zentrova {

using namespace Bridge;

namespace {

// The site of the precondition ReadRow checks when a row that ends its block still leaves bytes
// unread after it.
constexpr ContractSite kBlockEndsAfterLastRow{kShmBackEndSource, 667};

// The terminator a driver writes after a text or binary value's part; none for other types.
std::optional<std::uint64_t> TerminatorSize(std::int16_t cType)
{
    // GetData asks a value in parts only for these types: each part ends in this many terminator
    // bytes, which the next part is written over; binary data has none but can still be cut.
    switch (cType) {
    case SQL_C_WCHAR:
        return 2;
    case SQL_C_CHAR:
        return 1;
    case SQL_C_BINARY:
        return 0;
    default:
        return std::nullopt;
    }
}

// The size of a C type whose buffer has a fixed length; none for texts and binary data.
std::optional<std::uint32_t> FixedCTypeSize(std::int16_t cType)
{
    // One table serves three rules: a bound length of 0 becomes this size, an input parameter's
    // own length is ignored for these types, and GetData asks this many bytes for a buffer length
    // of 0.
    switch (cType) {
    case SQL_C_BIT:
    case SQL_C_TINYINT:
    case SQL_C_STINYINT:
    case SQL_C_UTINYINT:
        return 1;
    case SQL_C_SHORT:
    case SQL_C_SSHORT:
    case SQL_C_USHORT:
        return 2;
    case SQL_C_LONG:
    case SQL_C_SLONG:
    case SQL_C_ULONG:
    case SQL_C_FLOAT:
        return 4;
    case SQL_C_DOUBLE:
    case SQL_C_SBIGINT:
    case SQL_C_UBIGINT:
        return 8;
    case SQL_C_DATE:
    case SQL_C_TYPE_DATE:
        return sizeof(SQL_DATE_STRUCT);
    case SQL_C_TIME:
    case SQL_C_TYPE_TIME:
        return sizeof(SQL_TIME_STRUCT);
    case SQL_C_TIMESTAMP:
    case SQL_C_TYPE_TIMESTAMP:
        return sizeof(SQL_TIMESTAMP_STRUCT);
    case SQL_C_NUMERIC:
        return sizeof(SQL_NUMERIC_STRUCT);
    case SQL_C_GUID:
        return sizeof(SQLGUID);
    default:
        return std::nullopt;
    }
}

// The buffer length a binding keeps: a fixed-length type passed with 0 keeps its real size.
std::uint32_t KeptBufferLength(std::int16_t cType, SQLLEN bufferLength)
{
    const auto length = NarrowCast<std::uint32_t>(std::int64_t{bufferLength});
    // Only a length of 0 is replaced: SQL_C_LONG with 0 keeps 4, SQL_C_LONG with 16 keeps 16, and
    // SQL_C_CHAR with 0 keeps 0.
    if (const auto size = FixedCTypeSize(cType); size && length == 0)
        return *size;
    return length;
}

// The bindings as the bound-buffer reader takes them: an indicator-only binding gets a
// buffer of no bytes, so only its indicator is stored.
std::vector<BoundBufferBinding> Readable(std::vector<BoundBufferBinding> bindings, std::uint8_t* noBytes)
{
    // The bindings come by value, so the statement's own column list keeps its null buffers.
    // noBytes must outlive the read that uses the result. A binding with neither buffer nor
    // indicator is left as it is.
    for (auto& binding : bindings) {
        if (!binding.buffer && binding.indicator) {
            binding.buffer = noBytes;
            binding.bufferLength = 0;
        }
    }
    return bindings;
}

std::uint64_t CountUpTo(const std::uint8_t* bytes, std::uint64_t bound)
{
    // Stops at the first NUL or at the bound, whichever comes first, so no more than bound units
    // are ever read; without a NUL it gives the bound itself.
    std::uint64_t count = 0;
    while (count < bound && bytes[count] != 0)
        ++count;
    return count;
}

std::uint64_t CountUpTo(const char16_t* units, std::uint64_t bound)
{
    std::uint64_t count = 0;
    while (count < bound && units[count] != 0)
        ++count;
    return count;
}

// A parameter the application bound but the bridge does not carry.
struct Refusal
{
    // The SQLSTATE and message that ExecDirect hands to Refuse, which stops the execution before
    // anything is sent.
    std::u16string state;
    std::string message;
};

// The entry that sends an input parameter's value, or why it cannot be sent.
std::variant<BoundBufferEntry, Refusal> InputEntry(std::uint16_t number, const BoundBufferBinding& binding)
{
    const auto fixed = FixedCTypeSize(binding.cType);
    const bool text = binding.cType == SQL_C_CHAR || binding.cType == SQL_C_WCHAR;
    // Without an indicator pointer, a fixed-length type counts as its size, a text is read up to
    // its NUL, and any other type (binary) takes the whole buffer length.
    std::int64_t indicator = 0;
    if (binding.indicator)
        indicator = *binding.indicator;
    else if (fixed)
        indicator = *fixed;
    else
        indicator = text ? SQL_NTS : static_cast<std::int64_t>(binding.bufferLength);

    BoundBufferEntry entry{number, binding.cType, binding.buffer, binding.bufferLength, indicator};
    // Null and default values return before the buffer check, so a null value buffer is accepted
    // for them.
    if (indicator == SQL_NULL_DATA || indicator == SQL_DEFAULT_PARAM)
        return entry;
    // SQL_LEN_DATA_AT_EXEC(n) gives -100 - n, so -110 for n = 10; it and plain SQL_DATA_AT_EXEC
    // are both refused.
    if (indicator == SQL_DATA_AT_EXEC || indicator <= SQL_LEN_DATA_AT_EXEC_OFFSET)
        return Refusal{u"HYC00", "SQLBindParameter: SQL_DATA_AT_EXEC not supported"};
    // Any other length needs bytes to read from the value buffer.
    if (!binding.buffer)
        return Refusal{u"HY009",
                       "SQLBindParameter: parameter " + std::to_string(number) + " has no value buffer"};
    // A bound of 0 leaves the text to end at its NUL, as ODBC reads input texts.
    const std::uint64_t bound =
        binding.bufferLength != 0 ? binding.bufferLength : std::numeric_limits<std::uint64_t>::max();
    // A fixed type always sends its real size, even when the indicator holds some other length.
    if (fixed) {
        // ODBC ignores the length of a fixed-length type.
        entry.indicator = *fixed;
    } else if (indicator == SQL_NTS) {
        // Narrow text counts bytes; wide text counts units within half the bound and doubles the
        // count, so L"abc" with a buffer length of 0 gives 6 bytes.
        if (binding.cType == SQL_C_CHAR)
            entry.indicator =
                static_cast<std::int64_t>(CountUpTo(static_cast<const std::uint8_t*>(binding.buffer), bound));
        else if (binding.cType == SQL_C_WCHAR)
            entry.indicator = static_cast<std::int64_t>(
                2 * CountUpTo(static_cast<const char16_t*>(binding.buffer), bound / 2));
        else
            return Refusal{u"HY090",
                           "Unsupported data type (" + std::to_string(binding.cType) + ") for SQL_NTS"};
    } else if (indicator < 0) {
        return Refusal{u"HY090", "SQLBindParameter: unsupported length: " + std::to_string(indicator)};
    }
    // The length is carried as an int32, so a longer value is refused rather than cut.
    if (entry.indicator > std::numeric_limits<std::int32_t>::max())
        return Refusal{u"HY090", "SQLBindParameter: unsupported length: " + std::to_string(entry.indicator)};
    // With no buffer length given, the entry gets room for the value plus its terminator: a narrow
    // text of 5 bytes gets 6, a wide one of 6 bytes gets 8.
    if (binding.bufferLength == 0) {
        const std::uint64_t terminator = binding.cType == SQL_C_WCHAR  ? 2
                                         : binding.cType == SQL_C_CHAR ? 1
                                                                       : 0;
        entry.bufferLength = static_cast<std::uint64_t>(entry.indicator) + terminator;
    }
    return entry;
}

// The next row of the statement's block, or a part of one, into its bound columns. A row that
// ends the block must be its last; a failure's code may come bare at its end.
SQLRETURN ReadRow(ShmStatementState& state, bool indicatorOnly)
{
    // The view belongs to the statement, so each call resumes where the last Fetch left off in the
    // block.
    BufferView& view = state.readView;
    // Each row starts with its return code.
    const SQLRETURN code = view.Read<std::int16_t>();
    const bool endsBlock = !SqlSucceeded(code);
    // A code that is not a success with nothing after it is a bare failure or end of data and has
    // no row; kRowGoesOn always has a row part after it.
    if (endsBlock && code != kRowGoesOn && view.Remaining() == 0)
        return code;
    // Lives on the stack for this read only: the indicator-only columns point at it.
    std::uint8_t noBytes = 0;
    if (indicatorOnly)
        ReadBoundBuffers(view, Readable(state.columns, &noBytes));
    else
        ReadBoundBuffers(view, state.columns);
    // A part of a row and a failure row must each be the last bytes of their block.
    if (endsBlock)
        Precondition(view.Remaining() == 0, kBlockEndsAfterLastRow);
    return code;
}

// The answers that follow an execution's own response record: those that are whole and say
// SQL_SUCCESS; none when they are cut short.
ShmAnswers ReadAnswers(BufferView& view)
{
    ShmAnswers answers;
    // An execution with no answers sends nothing after its parameters.
    if (view.Remaining() == 0)
        return answers;
    try {
        // The layout is a uint32 count and then, for each answer, the request's bytes and the
        // answer's bytes.
        for (auto count = view.Read<std::uint32_t>(); count > 0; --count) {
            auto asked = ReadByteVector(view);
            auto answer = ReadByteVector(view);
            // Both leading bytes 0 are the int16 code SQL_SUCCESS in either byte order; other
            // answers are skipped, and a request that comes twice keeps its later answer.
            if (answer.size() >= 2 && answer[0] == 0 && answer[1] == 0)
                answers.insert_or_assign(std::move(asked), std::move(answer));
        }
    } catch (const std::logic_error&) {
        // A list cut short drops even the answers already read whole.
        return {};
    }
    return answers;
}

} // namespace

SQLRETURN ZnOdbcShmBackEnd::FreeStmt(ZnOdbcHandle stmt, SQLUSMALLINT option)
{
    const auto number = ServerNumber(stmt);
    // Sent before the mutex is taken, so no thread waits on the statements while the server
    // answers.
    auto reply = m_state->Request(stmt, Kind::FreeStmt, HandleNumberRequest{number, option});
    std::lock_guard lock(m_state->statementsMutex);
    // Send has already set the diagnostic. When the link is lost, the server's handle went with
    // it, so the client state goes too, and only SQL_DROP, which frees the handle, succeeds.
    if (!reply.payload) {
        if (!reply.linkLost)
            return SQL_ERROR;
        if (m_state->FindStatement(number))
            m_state->statements.erase(number);
        if (option != SQL_DROP)
            return SQL_ERROR;
        m_state->GoneWithTheServer(stmt, reply);
        return SQL_SUCCESS;
    }
    const SQLRETURN code = m_state->Parse<ReturnCodeResponse>(reply).rc;
    auto* state = m_state->FindStatement(number);
    // The server no longer knows the statement, so the client's state of it goes.
    if (code == SQL_INVALID_HANDLE) {
        if (state)
            m_state->statements.erase(number);
        return code;
    }
    if (!SqlSucceeded(code)) {
        // A failed call leaves the server's diagnostics non-empty, so the answers can no longer
        // stand in for calls.
        if (state)
            state->answers.clear();
        return code;
    }
    if (option == SQL_DROP) {
        if (state)
            m_state->statements.erase(number);
        return code;
    }
    // SQL_CLOSE, SQL_UNBIND and SQL_RESET_PARAMS (0, 2, 3; SQL_DROP is handled above) act on
    // client state that is not there.
    if (!state)
        return option <= SQL_RESET_PARAMS ? SQL_INVALID_HANDLE : code;
    // Unbinding and resetting parameters do not change the result, so the answers stay after
    // SQL_SUCCESS; closing, or any code with info, drops them.
    if (code != SQL_SUCCESS || (option != SQL_UNBIND && option != SQL_RESET_PARAMS))
        state->answers.clear();
    switch (option) {
    case SQL_CLOSE:
        state->LeaveResult();
        break;
    case SQL_UNBIND:
        state->columns.clear();
        break;
    case SQL_RESET_PARAMS:
        state->parameters.clear();
        break;
    default:
        break;
    }
    return code;
}

SQLRETURN ZnOdbcShmBackEnd::Fetch(ZnOdbcHandle stmt)
{
    const auto number = ServerNumber(stmt);
    // The mutex is held through the whole fetch, network requests included; Cancel relies on this
    // by sending first.
    std::lock_guard lock(m_state->statementsMutex);
    auto* state = m_state->FindStatement(number);
    if (!state)
        return SQL_INVALID_HANDLE;
    // One indicator-only column is enough to read every column through Readable.
    const bool indicatorOnly =
        std::any_of(state->columns.begin(), state->columns.end(),
                    [](const auto& binding) { return !binding.buffer && binding.indicator; });
    // kRowGoesOn starts the loop; a row in parts returns it after each part but the last.
    SQLRETURN code = kRowGoesOn;
    // A row with more data than one response carries comes in parts, each ending its block.
    while (code == kRowGoesOn) {
        // A part of a row always ends its block, so the next part is fetched as the next block.
        if (state->readView.Remaining() == 0) {
            // The last block's memory takes the next one. Fetching may change what the
            // answers about the result say (a count of the rows fetched so far).
            state->readView = {};
            state->answers.clear();
            // The old block's vector is moved in as storage for the payload, so its memory is
            // reused.
            auto reply =
                m_state->Request(stmt, Kind::FetchBlock, HandleRequest{number}, std::move(state->block));
            if (!reply.payload)
                return SQL_ERROR;
            state->block = std::move(*reply.payload);
            state->readView = BufferView(state->block.data(), state->block.size());
        }
        try {
            // Each call reads one row or one part into the bound buffers.
            code = ReadRow(*state, indicatorOnly);
        } catch (const std::exception& e) {
            // The rest of a block that cannot be read goes with it.
            state->LeaveResult();
            return m_state->RefuseResponse(stmt, e);
        }
    }
    // Only when the row read is the last of its block is it the row the server's cursor stands on.
    // In a block of three rows this is false after the first two fetches and true after the third.
    state->atServerRow = SqlSucceeded(code) && state->readView.Remaining() == 0;
    return code;
}

SQLRETURN ZnOdbcShmBackEnd::GetData(ZnOdbcHandle stmt, SQLUSMALLINT column, SQLSMALLINT cType,
                                    SQLPOINTER buffer, SQLLEN bufferLength, SQLLEN* lengthOrIndicator)
{
    const auto number = ServerNumber(stmt);
    {
        std::lock_guard lock(m_state->statementsMutex);
        const auto* state = m_state->FindStatement(number);
        if (!state)
            return SQL_INVALID_HANDLE;
        // GetData asks the server, which reads from its cursor row, so an earlier row of the block
        // would give wrong values.
        if (!state->atServerRow)
            return m_state->Refuse(
                stmt, u"24000",
                "SQLGetData: the bridge reads values of the last row of a fetched block only");
    }
    if (bufferLength < 0)
        return m_state->Refuse(stmt, u"HY090",
                               "SQLGetData: invalid buffer length: " + std::to_string(bufferLength));
    // A fixed-length type passed with 0 has its real size; a longer buffer is filled in parts.
    std::uint64_t length = buffer ? static_cast<std::uint64_t>(bufferLength) : 0;
    if (const auto size = FixedCTypeSize(cType); size && buffer && length == 0)
        length = *size;
    // The request carries the length as an int32.
    length = std::min<std::uint64_t>(length, std::numeric_limits<std::int32_t>::max());
    // The most value bytes one response can carry on this thread's channel.
    const auto room = GetDataRoom(m_state->channels.ThreadChannelSize());
    // One request for partLength bytes written at offset. The data and indicator are kept only on
    // success, and a reply longer than asked is refused, so nothing is written past the caller's
    // buffer.
    const auto part = [&](std::uint64_t offset, std::uint64_t partLength, SQLLEN& indicator,
                          std::uint64_t& written) -> SQLRETURN {
        auto reply =
            m_state->Request(stmt, Kind::GetData,
                             GetDataRequest{number, column, cType, static_cast<std::int32_t>(partLength)});
        if (!reply.payload)
            return SQL_ERROR;
        const auto response = m_state->Parse<GetDataResponse>(reply);
        if (response.data.size() > partLength)
            return m_state->RefuseResponse(
                stmt, std::runtime_error("The bridge server sent " + std::to_string(response.data.size()) +
                                         " bytes of a value for a buffer of " + std::to_string(partLength)));
        if (SqlSucceeded(response.rc)) {
            if (buffer && !response.data.empty())
                std::memcpy(static_cast<std::uint8_t*>(buffer) + offset, response.data.data(),
                            response.data.size());
            indicator = static_cast<SQLLEN>(response.indicator);
            written = response.data.size();
        }
        return response.rc;
    };
    const auto terminator = TerminatorSize(cType);
    // One request is enough when the buffer fits the room, or when the type is not a text or
    // binary value and so is never asked in parts.
    if (length <= room || !terminator) {
        SQLLEN indicator = 0;
        std::uint64_t written = 0;
        const auto rc = part(0, std::min<std::uint64_t>(length, room), indicator, written);
        if (SqlSucceeded(rc) && lengthOrIndicator)
            *lengthOrIndicator = indicator;
        return rc;
    }
    // A text or binary value for a buffer larger than a channel's room comes in parts, each
    // written over the terminator of the one before, so that the caller sees one call.
    const std::uint64_t unit = cType == SQL_C_WCHAR ? 2 : 1;
    // Parts of wide text are whole units: a room of 1001 bytes gives parts of 1000.
    const std::uint64_t partRoom = room / unit * unit;
    std::uint64_t filled = 0;
    SQLLEN first = 0;
    for (bool isFirst = true;; isFirst = false) {
        const auto partLength = std::min(length - filled, partRoom);
        SQLLEN indicator = 0;
        std::uint64_t written = 0;
        const auto rc = part(filled, partLength, indicator, written);
        // The first reply's indicator is the value's whole length, or SQL_NO_TOTAL.
        if (isFirst)
            first = indicator;
        // SQL_NO_DATA after a part means the value ended exactly with the part before.
        if (rc == SQL_NO_DATA && !isFirst)
            break;
        if (!SqlSucceeded(rc))
            return rc;
        // The part was cut when it filled its buffer and the value, with its terminator, is longer
        // than the part or of unknown length. Example: SQL_C_CHAR, a part of 1000 bytes and a
        // value of 2500: 999 characters and a NUL are written, 2501 > 1000, so it is cut.
        const bool cut =
            rc == SQL_SUCCESS_WITH_INFO && indicator != SQL_NULL_DATA && written == partLength &&
            (indicator == SQL_NO_TOTAL || static_cast<std::uint64_t>(indicator) + *terminator > partLength);
        if (!cut) {
            if (lengthOrIndicator)
                *lengthOrIndicator = isFirst || indicator < 0 ? indicator
                                     : first == SQL_NO_TOTAL  ? static_cast<SQLLEN>(filled) + indicator
                                                              : first;
            return rc;
        }
        // The next part starts on this part's terminator, so in the example filled becomes 999.
        filled += partLength - *terminator;
        // Less room than a terminator and one more unit means no further character can be written.
        if (length - filled < *terminator + unit) {
            // The buffer is full: the value goes on, as in a driver's own cut.
            if (lengthOrIndicator)
                *lengthOrIndicator = first;
            return SQL_SUCCESS_WITH_INFO;
        }
    }
    // Reached only through SQL_NO_DATA: the whole value is in the buffer.
    if (lengthOrIndicator)
        *lengthOrIndicator = first == SQL_NO_TOTAL ? static_cast<SQLLEN>(filled) : first;
    return SQL_SUCCESS;
}

SQLRETURN ZnOdbcShmBackEnd::MoreResults(ZnOdbcHandle stmt)
{
    const auto number = ServerNumber(stmt);
    {
        std::lock_guard lock(m_state->statementsMutex);
        // The old result's rows and answers go whatever the server answers.
        if (auto* state = m_state->FindStatement(number))
            state->LeaveResult();
    }
    auto reply = m_state->Request(stmt, Kind::MoreResults, HandleRequest{number});
    if (!reply.payload)
        return SQL_ERROR;
    return m_state->Parse<ReturnCodeResponse>(reply).rc;
}

SQLRETURN ZnOdbcShmBackEnd::Cancel(ZnOdbcHandle stmt)
{
    // Sent first: a fetch of another thread may hold the statements mutex while it waits.
    const auto number = ServerNumber(stmt);
    // Raised before the request, so an execution that read the count earlier sees a change and
    // drops the answers it gets back.
    ++m_state->cancels;
    auto reply = m_state->Request(stmt, Kind::Cancel, HandleRequest{number});
    {
        std::lock_guard lock(m_state->statementsMutex);
        // The rows go after the cancel; this waits for the mutex only once the request is done.
        if (auto* state = m_state->FindStatement(number))
            state->LeaveResult();
    }
    if (!reply.payload)
        return SQL_ERROR;
    return m_state->Parse<ReturnCodeResponse>(reply).rc;
}

SQLRETURN ZnOdbcShmBackEnd::PrepareW(ZnOdbcHandle stmt, SQLWCHAR* text, SQLINTEGER length)
{
    const auto number = ServerNumber(stmt);
    {
        std::lock_guard lock(m_state->statementsMutex);
        // A new preparation ends the old result, so its rows and answers go first.
        if (auto* state = m_state->FindStatement(number))
            state->LeaveResult();
    }
    auto reply = m_state->Request(stmt, Kind::PrepareW,
                                  PrepareRequest{number, WideTextArgument(AsChar16(text), length)});
    if (!reply.payload)
        return SQL_ERROR;
    return m_state->Parse<ReturnCodeResponse>(reply).rc;
}

template <typename Units>
SQLRETURN ZnOdbcShmBackEnd::ShmState::ExecDirect(ZnOdbcHandle stmt, Bridge::Kind kind, Units text)
{
    const auto number = ServerNumber(stmt);
    std::vector<BoundBufferEntry> entries;
    DescribedExecutionRequest what;
    // Read before the request, so any cancel raised after this point counts against the answers.
    const auto cancelsBefore = cancels.load();
    {
        std::lock_guard lock(statementsMutex);
        auto* state = FindStatement(number);
        if (!state)
            return SQL_INVALID_HANDLE;
        state->LeaveResult();
        // Copied under the mutex that guards it, so the request can be written after the mutex is
        // released.
        what = described;
        // Only input parameters are sent, each under its index, which is the number it was bound
        // with.
        for (std::size_t i = 0; i < state->parameters.size(); ++i) {
            const auto& parameter = state->parameters[i];
            if (parameter.ioType != SQL_PARAM_INPUT)
                continue;
            auto entry = InputEntry(static_cast<std::uint16_t>(i), parameter.binding);
            // The first refusal stops the execution before anything is sent.
            if (const auto* refusal = std::get_if<Refusal>(&entry))
                return Refuse(stmt, refusal->state, refusal->message);
            entries.push_back(std::get<BoundBufferEntry>(entry));
        }
    }
    // One request carries what to describe, then the real kind, then the text, then the input
    // values.
    auto reply = Send(stmt, Kind::DescribedExecution, [&](BufferView& view) {
        what.Write(view);
        view.Write(static_cast<std::uint32_t>(kind));
        ExecDirectRequestHead<Units>{number, std::move(text)}.Write(view);
        WriteBoundBuffers(view, entries);
    });
    if (!reply.payload)
        return SQL_ERROR;
    try {
        BufferView view(reply.payload->data(), reply.payload->size());
        // The response holds the code, then the values of all bound parameters, then the answers.
        const SQLRETURN code = view.Read<std::int16_t>();
        std::lock_guard lock(statementsMutex);
        // The statement may have been freed during the execution; then nothing is stored.
        if (auto* state = FindStatement(number)) {
            std::vector<BoundBufferBinding> bindings;
            for (const auto& parameter : state->parameters)
                bindings.push_back(parameter.binding);
            std::uint8_t noBytes = 0;
            // Returned values go into the application's buffers as they are bound when the
            // response is read.
            ReadBoundBuffers(view, Readable(std::move(bindings), &noBytes));
            // Answers that a cancel may have overtaken are not kept.
            if (code == SQL_SUCCESS && cancels.load() == cancelsBefore)
                state->answers = ReadAnswers(view);
        }
        return code;
    } catch (const std::exception& e) {
        // A payload too short to read may still be a bare failure code.
        if (const auto code = BareFailureCode(*reply.payload))
            return *code;
        return RefuseResponse(stmt, e);
    }
}

SQLRETURN ZnOdbcShmBackEnd::ExecDirectA(ZnOdbcHandle stmt, SQLCHAR* text, SQLINTEGER length)
{
    return m_state->ExecDirect(stmt, Kind::ExecDirectA, NarrowTextArgument(text, length));
}

SQLRETURN ZnOdbcShmBackEnd::ExecDirectW(ZnOdbcHandle stmt, SQLWCHAR* text, SQLINTEGER length)
{
    return m_state->ExecDirect(stmt, Kind::ExecDirectW, WideTextArgument(AsChar16(text), length));
}

SQLRETURN ZnOdbcShmBackEnd::BindCol(ZnOdbcHandle stmt, SQLUSMALLINT column, SQLSMALLINT cType,
                                    SQLPOINTER buffer, SQLLEN bufferLength, SQLLEN* lengthOrIndicator)
{
    const auto number = ServerNumber(stmt);
    BindingInfo info;
    {
        std::lock_guard lock(m_state->statementsMutex);
        auto* state = m_state->FindStatement(number);
        if (!state)
            return SQL_INVALID_HANDLE;
        // Both null unbinds the column; a null buffer alone keeps the indicator only.
        BoundBufferBinding binding;
        // With both null the column is unbound; a null buffer with an indicator keeps a length of
        // 0.
        if (buffer || lengthOrIndicator) {
            const auto length = buffer ? KeptBufferLength(cType, bufferLength) : 0;
            binding = {buffer, lengthOrIndicator, cType, length};
        }
        // A row's values travel in parts when they are more than one response carries; a
        // single value cannot be cut.
        const auto room = *GetMaxRowSize(1);
        if (binding.bufferLength > room)
            return m_state->Refuse(stmt, u"HY090",
                                   "The bound column of " + std::to_string(binding.bufferLength) +
                                       " bytes is larger than one bridge response can carry (" +
                                       std::to_string(room) + " bytes)");
        // The list grows to reach the column's index; column 0 has a slot of its own.
        if (state->columns.size() < std::size_t{column} + 1)
            state->columns.resize(std::size_t{column} + 1);
        state->columns[column] = binding;
        info = BindingInfo::Make(column, binding.bufferLength, cType);
    }
    auto reply = m_state->Request(stmt, Kind::BindCol, BindColRequest{number, column, cType, info});
    // The answers stay only if the server's reply was SQL_SUCCESS.
    m_state->KeepAnswersAfter(stmt, reply);
    if (!reply.payload)
        return SQL_ERROR;
    return m_state->Parse<ReturnCodeResponse>(reply).rc;
}

SQLRETURN ZnOdbcShmBackEnd::BindParameter(ZnOdbcHandle stmt, SQLUSMALLINT parameter, SQLSMALLINT ioType,
                                          SQLSMALLINT cType, SQLSMALLINT sqlType, SQLULEN columnSize,
                                          SQLSMALLINT decimalDigits, SQLPOINTER value, SQLLEN bufferLength,
                                          SQLLEN* lengthOrIndicator)
{
    // Input/output parameters are refused before any state changes.
    if (ioType != SQL_PARAM_INPUT && ioType != SQL_PARAM_OUTPUT)
        return m_state->Refuse(stmt, u"HY105",
                               "Unsupported parameter type for SQLBindParameter: " + std::to_string(ioType));
    const auto number = ServerNumber(stmt);
    BindingInfo info;
    {
        std::lock_guard lock(m_state->statementsMutex);
        auto* state = m_state->FindStatement(number);
        if (!state)
            return SQL_INVALID_HANDLE;
        const auto length = KeptBufferLength(cType, bufferLength);
        if (state->parameters.size() < std::size_t{parameter} + 1)
            state->parameters.resize(std::size_t{parameter} + 1);
        // Stored at the parameter's own index, which ExecDirect sends as its number.
        state->parameters[parameter] = {ioType, {value, lengthOrIndicator, cType, length}};
        info = BindingInfo::Make(parameter, length, cType);
    }
    const BindParameterRequest request{number,  parameter,  ioType,        cType,
                                       sqlType, columnSize, decimalDigits, info};
    auto reply = m_state->Request(stmt, Kind::BindParameter, request);
    // As with BindCol, only a reply of SQL_SUCCESS keeps the answers.
    m_state->KeepAnswersAfter(stmt, reply);
    if (!reply.payload)
        return SQL_ERROR;
    return m_state->Parse<ReturnCodeResponse>(reply).rc;
}

} // namespace Zentrova
