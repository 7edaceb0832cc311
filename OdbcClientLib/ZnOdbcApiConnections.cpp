// Connection-level entry points: information, options, attributes and transactions.
#include "OdbcClientLib/ZnOdbcApi.h"
#include "OdbcClientLib/ZnOdbcEntryPointSupport.h"

using Zentrova::InvokeWithExceptionMapping;
using Zentrova::ToIdentifier;
using Zentrova::ZnOdbcDispatcher;

namespace {

// Resolves a connection for the GetInfo calls and insists that it is bound to a back end. The
// logic_error is thrown inside the callers' InvokeWithExceptionMapping, so it takes that
// function's handling and never reaches the ODBC caller as an exception.
ZnOdbcDispatcher::Binding BoundConnectionForGetInfo(SQLHDBC dbc)
{
    const auto connection = ZnOdbcDispatcher::Instance().LookupDbc(ToIdentifier(dbc));
    if (!connection.IsBound())
        throw std::logic_error("Cannot call GetInfo on a disconnected connection handle");
    return connection;
}

} // namespace

extern "C" {

SQLRETURN SQL_API SQLGetInfoW(SQLHDBC dbc, SQLUSMALLINT infoType, SQLPOINTER buffer, SQLSMALLINT bufferLength,
                              SQLSMALLINT* length)
{
    return InvokeWithExceptionMapping([&] {
        const auto connection = BoundConnectionForGetInfo(dbc);
        // The call goes straight to the bound back end, with the back end's own handle in place of
        // the library's. The back end's return code comes back unchanged.
        return connection.backEnd->GetInfoW(connection.handle, infoType, buffer, bufferLength, length);
    });
}

SQLRETURN SQL_API SQLGetInfoA(SQLHDBC dbc, SQLUSMALLINT infoType, SQLPOINTER buffer, SQLSMALLINT bufferLength,
                              SQLSMALLINT* length)
{
    return InvokeWithExceptionMapping([&] {
        const auto connection = BoundConnectionForGetInfo(dbc);
        return connection.backEnd->GetInfoA(connection.handle, infoType, buffer, bufferLength, length);
    });
}

// The ODBC name without a suffix is the narrow call, so it takes the same path as SQLGetInfoA.
SQLRETURN SQL_API SQLGetInfo(SQLHDBC dbc, SQLUSMALLINT infoType, SQLPOINTER buffer, SQLSMALLINT bufferLength,
                             SQLSMALLINT* length)
{
    return SQLGetInfoA(dbc, infoType, buffer, bufferLength, length);
}

SQLRETURN SQL_API SQLSetConnectOptionW(SQLHDBC dbc, SQLUSMALLINT option, SQLULEN value)
{
    // Any option is passed to the dispatcher as it is; only the narrow version below limits the
    // options.
    return InvokeWithExceptionMapping(
        [&] { return ZnOdbcDispatcher::Instance().SetConnectOption(ToIdentifier(dbc), option, value); });
}

// Only the login time-out, a number, so no text width is involved.
SQLRETURN SQL_API SQLSetConnectOptionA(SQLHDBC dbc, SQLUSMALLINT option, SQLULEN value)
{
    return InvokeWithExceptionMapping([&] {
        // The option is refused before the dispatcher is involved. The refusal goes through the
        // exception mapping like any other failure.
        if (option != SQL_LOGIN_TIMEOUT)
            throw std::logic_error("SQLSetConnectOptionA only works with SQL_LOGIN_TIMEOUT");
        return ZnOdbcDispatcher::Instance().SetConnectOption(ToIdentifier(dbc), option, value);
    });
}

// The suffix-free name maps to the narrow version, so it also accepts only SQL_LOGIN_TIMEOUT.
SQLRETURN SQL_API SQLSetConnectOption(SQLHDBC dbc, SQLUSMALLINT option, SQLULEN value)
{
    return SQLSetConnectOptionA(dbc, option, value);
}

SQLRETURN SQL_API SQLGetConnectAttrW(SQLHDBC dbc, SQLINTEGER attribute, SQLPOINTER buffer,
                                     SQLINTEGER bufferLength, SQLINTEGER* length)
{
    // Unlike GetInfo, attributes go through the dispatcher with the library's identifier, not
    // straight to a back end.
    return InvokeWithExceptionMapping([&] {
        return ZnOdbcDispatcher::Instance().GetConnectAttr(ToIdentifier(dbc), attribute, buffer, bufferLength,
                                                           length);
    });
}

SQLRETURN SQL_API SQLSetConnectAttrW(SQLHDBC dbc, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER length)
{
    return InvokeWithExceptionMapping([&] {
        return ZnOdbcDispatcher::Instance().SetConnectAttr(ToIdentifier(dbc), attribute, value, length);
    });
}

SQLRETURN SQL_API SQLEndTran(SQLSMALLINT handleType, SQLHANDLE handle, SQLSMALLINT completionType)
{
    // The handle type is passed on as the caller gave it. The handle is converted with
    // ToIdentifier whatever its type.
    return InvokeWithExceptionMapping([&] {
        return ZnOdbcDispatcher::Instance().EndTran(handleType, ToIdentifier(handle), completionType);
    });
}

} // extern "C"
