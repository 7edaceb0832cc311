// Diagnostic entry points: the ODBC 2 error calls and the diagnostic records and fields.
#include "OdbcClientLib/ZnOdbcApi.h"
#include "OdbcClientLib/ZnOdbcEntryPointSupport.h"

using Zentrova::InvokeWithExceptionMapping;
using Zentrova::ToIdentifier;
using Zentrova::ZnOdbcDispatcher;

namespace {

// Clears the first character of both buffers, then passes the one handle that counts (the
// statement before the connection before the environment) to the dispatcher's error call.
template <typename Char, typename ErrorCall>
SQLRETURN ErrorEntryPoint(SQLHENV env, SQLHDBC dbc, SQLHSTMT stmt, Char* sqlState, Char* message,
                          SQLSMALLINT messageCapacity, ErrorCall&& error) noexcept
{
    // The buffers are cleared before any handle is checked, so the caller sees empty text even
    // when SQL_INVALID_HANDLE comes back. The state buffer has no capacity argument. The message
    // is cleared only when its capacity is positive, because a buffer of capacity 0 has no room
    // even for the terminator.
    if (sqlState)
        sqlState[0] = 0;
    if (message && messageCapacity > 0)
        message[0] = 0;
    // The most specific handle wins. For example, with a null stmt and a non-null dbc, kind
    // becomes SQL_HANDLE_DBC, handle becomes dbc, and env is ignored even when it is set.
    SQLSMALLINT kind = SQL_HANDLE_STMT;
    SQLHANDLE handle = stmt;
    if (!handle) {
        kind = SQL_HANDLE_DBC;
        handle = dbc;
    }
    if (!handle) {
        kind = SQL_HANDLE_ENV;
        handle = env;
    }
    // When all three handles are null, the result is returned directly, without the dispatcher and
    // without the exception mapping.
    if (!handle)
        return SQL_INVALID_HANDLE;
    return InvokeWithExceptionMapping([&] { return error(kind, ToIdentifier(handle)); });
}

} // namespace

extern "C" {

SQLRETURN SQL_API SQLErrorW(SQLHENV env, SQLHDBC dbc, SQLHSTMT stmt, SQLWCHAR* sqlState,
                            SQLINTEGER* nativeError, SQLWCHAR* message, SQLSMALLINT messageCapacity,
                            SQLSMALLINT* messageLength)
{
    // The lambda captures the output pointers by reference and passes them to the dispatcher as
    // they are. Only the kind and the identifier chosen above change from call to call.
    return ErrorEntryPoint(env, dbc, stmt, sqlState, message, messageCapacity,
                           [&](SQLSMALLINT kind, ZnOdbcDispatcher::Identifier handle) {
                               return ZnOdbcDispatcher::Instance().ErrorW(kind, handle, sqlState, nativeError,
                                                                          message, messageCapacity,
                                                                          messageLength);
                           });
}

SQLRETURN SQL_API SQLErrorA(SQLHENV env, SQLHDBC dbc, SQLHSTMT stmt, SQLCHAR* sqlState,
                            SQLINTEGER* nativeError, SQLCHAR* message, SQLSMALLINT messageCapacity,
                            SQLSMALLINT* messageLength)
{
    return ErrorEntryPoint(env, dbc, stmt, sqlState, message, messageCapacity,
                           [&](SQLSMALLINT kind, ZnOdbcDispatcher::Identifier handle) {
                               return ZnOdbcDispatcher::Instance().ErrorA(kind, handle, sqlState, nativeError,
                                                                          message, messageCapacity,
                                                                          messageLength);
                           });
}

SQLRETURN SQL_API SQLError(SQLHENV env, SQLHDBC dbc, SQLHSTMT stmt, SQLCHAR* sqlState,
                           SQLINTEGER* nativeError, SQLCHAR* message, SQLSMALLINT messageCapacity,
                           SQLSMALLINT* messageLength)
{
    // The suffix-free ODBC 2 call is the narrow one, so it gets the same handle choice and
    // clearing.
    return SQLErrorA(env, dbc, stmt, sqlState, nativeError, message, messageCapacity, messageLength);
}

SQLRETURN SQL_API SQLGetDiagRecW(SQLSMALLINT handleType, SQLHANDLE handle, SQLSMALLINT record,
                                 SQLWCHAR* sqlState, SQLINTEGER* nativeError, SQLWCHAR* message,
                                 SQLSMALLINT messageCapacity, SQLSMALLINT* messageLength)
{
    // Unlike the error calls, the handle type comes from the caller, and no output buffer is
    // cleared here before the dispatcher runs.
    return InvokeWithExceptionMapping([&] {
        return ZnOdbcDispatcher::Instance().GetDiagRecW(handleType, ToIdentifier(handle), record, sqlState,
                                                        nativeError, message, messageCapacity, messageLength);
    });
}

SQLRETURN SQL_API SQLGetDiagRecA(SQLSMALLINT handleType, SQLHANDLE handle, SQLSMALLINT record,
                                 SQLCHAR* sqlState, SQLINTEGER* nativeError, SQLCHAR* message,
                                 SQLSMALLINT messageCapacity, SQLSMALLINT* messageLength)
{
    return InvokeWithExceptionMapping([&] {
        return ZnOdbcDispatcher::Instance().GetDiagRecA(handleType, ToIdentifier(handle), record, sqlState,
                                                        nativeError, message, messageCapacity, messageLength);
    });
}

SQLRETURN SQL_API SQLGetDiagRec(SQLSMALLINT handleType, SQLHANDLE handle, SQLSMALLINT record,
                                SQLCHAR* sqlState, SQLINTEGER* nativeError, SQLCHAR* message,
                                SQLSMALLINT messageCapacity, SQLSMALLINT* messageLength)
{
    // The suffix-free name forwards to the narrow record call.
    return SQLGetDiagRecA(handleType, handle, record, sqlState, nativeError, message, messageCapacity,
                          messageLength);
}

SQLRETURN SQL_API SQLGetDiagFieldW(SQLSMALLINT handleType, SQLHANDLE handle, SQLSMALLINT record,
                                   SQLSMALLINT field, SQLPOINTER buffer, SQLSMALLINT bufferLength,
                                   SQLSMALLINT* length)
{
    // The buffer may receive text or an integer depending on the field. It is passed to the
    // dispatcher untouched, together with its byte length.
    return InvokeWithExceptionMapping([&] {
        return ZnOdbcDispatcher::Instance().GetDiagFieldW(handleType, ToIdentifier(handle), record, field,
                                                          buffer, bufferLength, length);
    });
}

SQLRETURN SQL_API SQLGetDiagFieldA(SQLSMALLINT handleType, SQLHANDLE handle, SQLSMALLINT record,
                                   SQLSMALLINT field, SQLPOINTER buffer, SQLSMALLINT bufferLength,
                                   SQLSMALLINT* length)
{
    return InvokeWithExceptionMapping([&] {
        return ZnOdbcDispatcher::Instance().GetDiagFieldA(handleType, ToIdentifier(handle), record, field,
                                                          buffer, bufferLength, length);
    });
}

SQLRETURN SQL_API SQLGetDiagField(SQLSMALLINT handleType, SQLHANDLE handle, SQLSMALLINT record,
                                  SQLSMALLINT field, SQLPOINTER buffer, SQLSMALLINT bufferLength,
                                  SQLSMALLINT* length)
{
    // The suffix-free name forwards to the narrow field call.
    return SQLGetDiagFieldA(handleType, handle, record, field, buffer, bufferLength, length);
}

} // extern "C"
