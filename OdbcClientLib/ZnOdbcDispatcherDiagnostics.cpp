#include "OdbcClientLib/ZnOdbcDispatcher.h"

#include <array>

namespace Zentrova {
namespace {

// The environment, connection and statement arguments of an ODBC 2 error call: the handle in
// the place of its kind, 0 in the other two.
std::array<ZnOdbcHandle, 3> ErrorArguments(SQLSMALLINT kind, ZnOdbcHandle handle)
{
    std::array<ZnOdbcHandle, 3> arguments{};
    if (kind >= SQL_HANDLE_ENV && kind <= SQL_HANDLE_STMT)
        arguments[static_cast<std::size_t>(kind - SQL_HANDLE_ENV)] = handle;
    return arguments;
}

} // namespace

SQLRETURN ZnOdbcDispatcher::GetDiagRecW(SQLSMALLINT kind, Identifier handle, SQLSMALLINT record,
                                        SQLWCHAR* sqlState, SQLINTEGER* nativeError, SQLWCHAR* message,
                                        SQLSMALLINT messageCapacity, SQLSMALLINT* messageLength)
{
    const Binding binding = LookupByKind(kind, handle);
    if (!binding.IsBound())
        return SQL_NO_DATA;
    if (record == -1) {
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
    return GetDiagRecW(kind, handle, -1, sqlState, nativeError, message, messageCapacity, messageLength);
}

SQLRETURN ZnOdbcDispatcher::ErrorA(SQLSMALLINT kind, Identifier handle, SQLCHAR* sqlState,
                                   SQLINTEGER* nativeError, SQLCHAR* message, SQLSMALLINT messageCapacity,
                                   SQLSMALLINT* messageLength)
{
    return GetDiagRecA(kind, handle, -1, sqlState, nativeError, message, messageCapacity, messageLength);
}

namespace {

SQLRETURN UnboundDiagField(SQLSMALLINT field, SQLPOINTER buffer)
{
    if (field != SQL_DIAG_NUMBER)
        return SQL_ERROR;
    if (buffer)
        *static_cast<SQLINTEGER*>(buffer) = 0;
    return SQL_SUCCESS;
}

} // namespace

SQLRETURN ZnOdbcDispatcher::GetDiagFieldW(SQLSMALLINT kind, Identifier handle, SQLSMALLINT record,
                                          SQLSMALLINT field, SQLPOINTER buffer, SQLSMALLINT bufferLength,
                                          SQLSMALLINT* length)
{
    const Binding binding = LookupByKind(kind, handle);
    if (!binding.IsBound())
        return UnboundDiagField(field, buffer);
    return binding.backEnd->GetDiagFieldW(kind, binding.handle, record, field, buffer, bufferLength, length);
}

SQLRETURN ZnOdbcDispatcher::GetDiagFieldA(SQLSMALLINT kind, Identifier handle, SQLSMALLINT record,
                                          SQLSMALLINT field, SQLPOINTER buffer, SQLSMALLINT bufferLength,
                                          SQLSMALLINT* length)
{
    const Binding binding = LookupByKind(kind, handle);
    if (!binding.IsBound())
        return UnboundDiagField(field, buffer);
    return binding.backEnd->GetDiagFieldA(kind, binding.handle, record, field, buffer, bufferLength, length);
}

} // namespace Zentrova
