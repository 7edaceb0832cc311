/*
 * Answers SQLGetDiagRec, SQLGetDiagField and the ODBC 2 SQLError for the dispatcher's identifiers.
 * Connection and statement calls go straight to the bound back end with its own handle.
 * Environment calls merge two sources, numbered one after the other: the library's own records
 * kept on the environment record, then the records of each back-end environment of its bound
 * connections. Each environment call first copies both sources under the mutex and then asks the
 * back ends without it, so record counts are read afresh on every call. The error call consumes
 * the library's own records one at a time before it turns to the back ends.
 */
#include "OdbcClientLib/ZnOdbcDispatcher.h"

#include <algorithm>
#include <array>
#include <type_traits>

namespace Zentrova {
namespace {

// The environment, connection and statement arguments of an ODBC 2 error call: the handle in
// the place of its kind, 0 in the other two.
std::array<ZnOdbcHandle, 3> ErrorArguments(SQLSMALLINT kind, ZnOdbcHandle handle)
{
    // Value-initialised, so the two places other than the handle's kind hold null handles, and a
    // kind outside 1 to 3 gives three nulls; a connection handle gives {null, handle, null}.
    std::array<ZnOdbcHandle, 3> arguments{};
    if (kind >= SQL_HANDLE_ENV && kind <= SQL_HANDLE_STMT)
        arguments[static_cast<std::size_t>(kind - SQL_HANDLE_ENV)] = handle;
    return arguments;
}

// Copies the text into a buffer of that many characters with its NUL, cut to fit; false
// when it was cut. Without a buffer only the length is asked for.
template <typename Char> bool CopyText(std::u16string_view text, Char* buffer, std::size_t capacity)
{
    // With no buffer only the length is wanted, so nothing counts as cut.
    if (!buffer)
        return true;
    // With no room even for the NUL nothing is written, and only empty text counts as whole.
    if (capacity == 0)
        return text.empty();
    // One place is kept for the NUL. "HY010" with capacity 6 copies 5 characters and writes the
    // NUL at index 5; with capacity 4 it copies "HY0" and returns false.
    const std::size_t count = std::min(text.size(), capacity - 1);
    for (std::size_t i = 0; i < count; ++i)
        buffer[i] = static_cast<Char>(text[i]);
    buffer[count] = 0;
    return count == text.size();
}

// A record of the library's own as SQLGetDiagRec and SQLError give it.
template <typename Char>
SQLRETURN WriteDiagRec(std::u16string_view state, std::u16string_view text, Char* sqlState,
                       SQLINTEGER* nativeError, Char* message, SQLSMALLINT messageCapacity,
                       SQLSMALLINT* messageLength)
{
    // Five state characters plus the NUL; a cut here is not reported.
    CopyText(state, sqlState, 6);
    if (nativeError)
        *nativeError = 0;
    if (messageLength)
        *messageLength = static_cast<SQLSMALLINT>(text.size());
    const bool whole =
        CopyText(text, message, static_cast<std::size_t>(std::max<SQLSMALLINT>(messageCapacity, 0)));
    return whole ? SQL_SUCCESS : SQL_SUCCESS_WITH_INFO;
}

// A field of a record of the library's own: its state, native code and message; any other
// field is refused.
template <bool Wide>
SQLRETURN WriteDiagField(std::u16string_view state, std::u16string_view text, SQLSMALLINT field,
                         SQLPOINTER buffer, SQLSMALLINT bufferLength, SQLSMALLINT* length)
{
    using Char = std::conditional_t<Wide, SQLWCHAR, SQLCHAR>;
    if (field == SQL_DIAG_NATIVE) {
        // The native code of the library's own records is always 0. It is written as an SQLINTEGER
        // whatever bufferLength says.
        if (buffer)
            *static_cast<SQLINTEGER*>(buffer) = 0;
        return SQL_SUCCESS;
    }
    if (field != SQL_DIAG_SQLSTATE && field != SQL_DIAG_MESSAGE_TEXT)
        return SQL_ERROR;
    const std::u16string_view value = field == SQL_DIAG_SQLSTATE ? state : text;
    // In bytes, unlike WriteDiagRec's lengths, which count characters.
    if (length)
        *length = static_cast<SQLSMALLINT>(value.size() * sizeof(Char));
    // Bytes become characters, rounding down. With a 2-byte SQLWCHAR, bufferLength 11 gives
    // capacity 5, so "HY010" is cut to "HY01" and the call returns SQL_SUCCESS_WITH_INFO.
    const auto capacity = static_cast<std::size_t>(std::max<SQLSMALLINT>(bufferLength, 0)) / sizeof(Char);
    return CopyText(value, static_cast<Char*>(buffer), capacity) ? SQL_SUCCESS : SQL_SUCCESS_WITH_INFO;
}

// How many records a back-end environment holds; none when it cannot tell.
SQLINTEGER RecordCount(const ZnOdbcDispatcher::Binding& binding)
{
    SQLINTEGER count = 0;
    const SQLRETURN code = binding.backEnd->GetDiagFieldW(SQL_HANDLE_ENV, binding.handle, 0, SQL_DIAG_NUMBER,
                                                          &count, 0, nullptr);
    // A failed query or a negative count gives 0, so that environment adds no records to the
    // numbering.
    return SqlSucceeded(code) ? std::max<SQLINTEGER>(count, 0) : 0;
}

SQLRETURN UnboundDiagField(SQLSMALLINT field, SQLPOINTER buffer)
{
    // An unbound handle has no records: only the record count is answered, as 0, and every other
    // field is refused.
    if (field != SQL_DIAG_NUMBER)
        return SQL_ERROR;
    if (buffer)
        *static_cast<SQLINTEGER*>(buffer) = 0;
    return SQL_SUCCESS;
}

} // namespace

ZnOdbcDispatcher::EnvDiagnostics ZnOdbcDispatcher::EnvDiagnosticSources(Identifier env)
{
    std::lock_guard lock(m_mutex);
    // One lock for both, so the own records and the list of back-end environments come from the
    // same moment; callers then use the copies without the lock.
    return {FindEnvRecord(env).diagnostics, BackEndEnvironments(env)};
}

std::optional<ZnOdbcDispatcher::Diagnostic> ZnOdbcDispatcher::TakeOwnDiagnostic(Identifier env)
{
    std::lock_guard lock(m_mutex);
    // Taken from the live record rather than a copy, so two error calls never return the same own
    // record.
    auto& diagnostics = FindEnvRecord(env).diagnostics;
    if (diagnostics.empty())
        return std::nullopt;
    Diagnostic first = std::move(diagnostics.front());
    diagnostics.erase(diagnostics.begin());
    return first;
}

// The library's own records first, then each back-end environment's; the ODBC 2 error call
// takes the next record away, as it does at a driver manager.
template <typename Char>
SQLRETURN ZnOdbcDispatcher::EnvDiagRec(Identifier env, SQLSMALLINT record, Char* sqlState,
                                       SQLINTEGER* nativeError, Char* message, SQLSMALLINT messageCapacity,
                                       SQLSMALLINT* messageLength)
{
    constexpr bool kWide = std::is_same_v<Char, SQLWCHAR>;
    const EnvDiagnostics sources = EnvDiagnosticSources(env);
    if (record == -1) {
        // The library's own records come first in the error call, each removed as it is returned.
        if (const auto own = TakeOwnDiagnostic(env))
            return WriteDiagRec(own->state, own->message, sqlState, nativeError, message, messageCapacity,
                                messageLength);
        // Each back-end environment is asked with only its environment argument set. The first
        // answer other than SQL_NO_DATA is returned, an error included, so later environments are
        // not asked.
        for (const Binding& binding : sources.backEnds) {
            SQLRETURN code;
            if constexpr (kWide)
                code = binding.backEnd->ErrorW(binding.handle, {}, {}, sqlState, nativeError, message,
                                               messageCapacity, messageLength);
            else
                code = binding.backEnd->ErrorA(binding.handle, {}, {}, sqlState, nativeError, message,
                                               messageCapacity, messageLength);
            if (code != SQL_NO_DATA)
                return code;
        }
        return SQL_NO_DATA;
    }
    auto backEndRecord = [&](const Binding& binding, SQLSMALLINT number) {
        if constexpr (kWide)
            return binding.backEnd->GetDiagRecW(SQL_HANDLE_ENV, binding.handle, number, sqlState, nativeError,
                                                message, messageCapacity, messageLength);
        else
            return binding.backEnd->GetDiagRecA(SQL_HANDLE_ENV, binding.handle, number, sqlState, nativeError,
                                                message, messageCapacity, messageLength);
    };
    // With no own records and at most one back-end environment, the numbering is that
    // environment's own. The record number goes to it unchanged, 0 and negatives included, and
    // that environment decides what they mean.
    if (sources.own.empty() && sources.backEnds.size() <= 1)
        return sources.backEnds.empty() ? SQL_NO_DATA : backEndRecord(sources.backEnds.front(), record);
    // In the merged numbering records start at 1.
    if (record < 1)
        return SQL_ERROR;
    if (static_cast<std::size_t>(record) <= sources.own.size()) {
        const Diagnostic& own = sources.own[static_cast<std::size_t>(record - 1)];
        return WriteDiagRec(own.state, own.message, sqlState, nativeError, message, messageCapacity,
                            messageLength);
    }
    // For example, with 2 own records and back-end environments holding 3 and 4, record 6 gives
    // number 4. That is past the first environment's 3, so the result is record 1 of the second.
    SQLINTEGER number = record - static_cast<SQLINTEGER>(sources.own.size());
    for (const Binding& binding : sources.backEnds) {
        // Counts are read now, so the numbering follows each back end's current records rather
        // than those seen at EnvDiagnosticSources.
        const SQLINTEGER count = RecordCount(binding);
        if (number <= count)
            return backEndRecord(binding, static_cast<SQLSMALLINT>(number));
        number -= count;
    }
    return SQL_NO_DATA;
}

template <bool Wide>
SQLRETURN ZnOdbcDispatcher::EnvDiagField(Identifier env, SQLSMALLINT record, SQLSMALLINT field,
                                         SQLPOINTER buffer, SQLSMALLINT bufferLength, SQLSMALLINT* length)
{
    const EnvDiagnostics sources = EnvDiagnosticSources(env);
    auto backEndField = [&](const Binding& binding, SQLSMALLINT number) {
        if constexpr (Wide)
            return binding.backEnd->GetDiagFieldW(SQL_HANDLE_ENV, binding.handle, number, field, buffer,
                                                  bufferLength, length);
        else
            return binding.backEnd->GetDiagFieldA(SQL_HANDLE_ENV, binding.handle, number, field, buffer,
                                                  bufferLength, length);
    };
    if (sources.own.empty() && sources.backEnds.size() <= 1) {
        // The same shortcut as EnvDiagRec. With no back end at all, only the count is answered, as
        // 0.
        return sources.backEnds.empty() ? UnboundDiagField(field, buffer)
                                        : backEndField(sources.backEnds.front(), record);
    }
    if (record == 0 && field == SQL_DIAG_NUMBER) {
        // The own records plus every back end's RecordCount: 2 own records and back ends holding 3
        // and 4 give 9.
        SQLINTEGER total = static_cast<SQLINTEGER>(sources.own.size());
        for (const Binding& binding : sources.backEnds)
            total += RecordCount(binding);
        if (buffer)
            *static_cast<SQLINTEGER*>(buffer) = total;
        return SQL_SUCCESS;
    }
    // The other header fields are the first back-end environment's.
    if (record == 0)
        return sources.backEnds.empty() ? UnboundDiagField(field, buffer)
                                        : backEndField(sources.backEnds.front(), record);
    if (record < 0)
        return SQL_ERROR;
    // The record is at least 1 here, so record - 1 indexes the own records.
    if (static_cast<std::size_t>(record) <= sources.own.size()) {
        const Diagnostic& own = sources.own[static_cast<std::size_t>(record - 1)];
        return WriteDiagField<Wide>(own.state, own.message, field, buffer, bufferLength, length);
    }
    // Past the own records, the number is mapped onto the back-end environments as in EnvDiagRec,
    // each field then coming from that environment's record.
    SQLINTEGER number = record - static_cast<SQLINTEGER>(sources.own.size());
    for (const Binding& binding : sources.backEnds) {
        const SQLINTEGER count = RecordCount(binding);
        if (number <= count)
            return backEndField(binding, static_cast<SQLSMALLINT>(number));
        number -= count;
    }
    return SQL_NO_DATA;
}

SQLRETURN ZnOdbcDispatcher::GetDiagRecW(SQLSMALLINT kind, Identifier handle, SQLSMALLINT record,
                                        SQLWCHAR* sqlState, SQLINTEGER* nativeError, SQLWCHAR* message,
                                        SQLSMALLINT messageCapacity, SQLSMALLINT* messageLength)
{
    if (kind == SQL_HANDLE_ENV)
        return EnvDiagRec(handle, record, sqlState, nativeError, message, messageCapacity, messageLength);
    // Only environments merge sources; a connection or statement has a single back end, asked with
    // its own handle.
    const Binding binding = LookupByKind(kind, handle);
    // An unbound connection or statement has no records.
    if (!binding.IsBound())
        return SQL_NO_DATA;
    if (record == -1) {
        // The ODBC 2 error call takes the handle in the place of its kind.
        const auto [env, dbc, stmt] = ErrorArguments(kind, binding.handle);
        return binding.backEnd->ErrorW(env, dbc, stmt, sqlState, nativeError, message, messageCapacity,
                                       messageLength);
    }
    return binding.backEnd->GetDiagRecW(kind, binding.handle, record, sqlState, nativeError, message,
                                        messageCapacity, messageLength);
}

SQLRETURN ZnOdbcDispatcher::GetDiagRecA(SQLSMALLINT kind, Identifier handle, SQLSMALLINT record,
                                        SQLCHAR* sqlState, SQLINTEGER* nativeError, SQLCHAR* message,
                                        SQLSMALLINT messageCapacity, SQLSMALLINT* messageLength)
{
    if (kind == SQL_HANDLE_ENV)
        return EnvDiagRec(handle, record, sqlState, nativeError, message, messageCapacity, messageLength);
    const Binding binding = LookupByKind(kind, handle);
    if (!binding.IsBound())
        return SQL_NO_DATA;
    if (record == -1) {
        const auto [env, dbc, stmt] = ErrorArguments(kind, binding.handle);
        return binding.backEnd->ErrorA(env, dbc, stmt, sqlState, nativeError, message, messageCapacity,
                                       messageLength);
    }
    return binding.backEnd->GetDiagRecA(kind, binding.handle, record, sqlState, nativeError, message,
                                        messageCapacity, messageLength);
}

SQLRETURN ZnOdbcDispatcher::ErrorW(SQLSMALLINT kind, Identifier handle, SQLWCHAR* sqlState,
                                   SQLINTEGER* nativeError, SQLWCHAR* message, SQLSMALLINT messageCapacity,
                                   SQLSMALLINT* messageLength)
{
    // The record -1 path, which for an environment consumes one of the library's own records
    // before asking the back ends.
    return GetDiagRecW(kind, handle, -1, sqlState, nativeError, message, messageCapacity, messageLength);
}

SQLRETURN ZnOdbcDispatcher::ErrorA(SQLSMALLINT kind, Identifier handle, SQLCHAR* sqlState,
                                   SQLINTEGER* nativeError, SQLCHAR* message, SQLSMALLINT messageCapacity,
                                   SQLSMALLINT* messageLength)
{
    return GetDiagRecA(kind, handle, -1, sqlState, nativeError, message, messageCapacity, messageLength);
}

SQLRETURN ZnOdbcDispatcher::GetDiagFieldW(SQLSMALLINT kind, Identifier handle, SQLSMALLINT record,
                                          SQLSMALLINT field, SQLPOINTER buffer, SQLSMALLINT bufferLength,
                                          SQLSMALLINT* length)
{
    if (kind == SQL_HANDLE_ENV)
        return EnvDiagField<true>(handle, record, field, buffer, bufferLength, length);
    const Binding binding = LookupByKind(kind, handle);
    // An unbound connection or statement reports a count of 0; any other field gives SQL_ERROR.
    if (!binding.IsBound())
        return UnboundDiagField(field, buffer);
    return binding.backEnd->GetDiagFieldW(kind, binding.handle, record, field, buffer, bufferLength, length);
}

SQLRETURN ZnOdbcDispatcher::GetDiagFieldA(SQLSMALLINT kind, Identifier handle, SQLSMALLINT record,
                                          SQLSMALLINT field, SQLPOINTER buffer, SQLSMALLINT bufferLength,
                                          SQLSMALLINT* length)
{
    if (kind == SQL_HANDLE_ENV)
        return EnvDiagField<false>(handle, record, field, buffer, bufferLength, length);
    const Binding binding = LookupByKind(kind, handle);
    if (!binding.IsBound())
        return UnboundDiagField(field, buffer);
    return binding.backEnd->GetDiagFieldA(kind, binding.handle, record, field, buffer, bufferLength, length);
}

} // namespace Zentrova
