// Entry points that allocate, connect, disconnect and free handles.
#include "OdbcClientLib/ZnOdbcApi.h"
#include "OdbcClientLib/ZnOdbcEntryPointSupport.h"

using Zentrova::FromIdentifier;
using Zentrova::InvokeWithExceptionMapping;
using Zentrova::ToIdentifier;
using Zentrova::ZnOdbcDispatcher;

extern "C" {

// Without the exception mapping: a failure to build the dispatcher reaches the caller.
SQLRETURN SQL_API SQLAllocEnv(SQLHENV* env)
{
    // A null output pointer is rejected before the dispatcher is built or touched.
    if (!env)
        return SQL_ERROR;
    // The identifier starts at 0, and env is written with its conversion whatever code the
    // dispatcher returns.
    ZnOdbcDispatcher::Identifier identifier = 0;
    const SQLRETURN code = ZnOdbcDispatcher::Instance().AllocEnv(&identifier);
    *env = FromIdentifier<SQLHENV>(identifier);
    return code;
}

SQLRETURN SQL_API SQLAllocConnect(SQLHENV env, SQLHDBC* dbc)
{
    // The output is set to the null handle first, so it is already null if the call below fails or
    // throws.
    if (dbc)
        *dbc = SQL_NULL_HDBC;
    return InvokeWithExceptionMapping([&] {
        ZnOdbcDispatcher::Identifier identifier = 0;
        // The dispatcher gets a null output pointer when the caller gave none. The caller's handle
        // is written from the local identifier.
        const SQLRETURN code =
            ZnOdbcDispatcher::Instance().AllocConnect(ToIdentifier(env), dbc ? &identifier : nullptr);
        *dbc = FromIdentifier<SQLHDBC>(identifier);
        return code;
    });
}

SQLRETURN SQL_API SQLAllocStmt(SQLHDBC dbc, SQLHSTMT* stmt)
{
    if (stmt)
        *stmt = SQL_NULL_HSTMT;
    return InvokeWithExceptionMapping([&] {
        ZnOdbcDispatcher::Identifier identifier = 0;
        const SQLRETURN code =
            ZnOdbcDispatcher::Instance().AllocStmt(ToIdentifier(dbc), stmt ? &identifier : nullptr);
        // Unlike SQLAllocConnect, the statement handle is written only on success, so after a
        // failure it stays the null handle set above.
        if (Zentrova::SqlSucceeded(code))
            *stmt = FromIdentifier<SQLHSTMT>(identifier);
        return code;
    });
}

SQLRETURN SQL_API SQLDisconnect(SQLHDBC dbc)
{
    // Disconnecting and freeing each go to the dispatcher with the library identifier. Any failure
    // is mapped in the same way as the other calls.
    return InvokeWithExceptionMapping(
        [&] { return ZnOdbcDispatcher::Instance().Disconnect(ToIdentifier(dbc)); });
}

SQLRETURN SQL_API SQLFreeConnect(SQLHDBC dbc)
{
    return InvokeWithExceptionMapping(
        [&] { return ZnOdbcDispatcher::Instance().FreeConnect(ToIdentifier(dbc)); });
}

SQLRETURN SQL_API SQLFreeEnv(SQLHENV env)
{
    return InvokeWithExceptionMapping(
        [&] { return ZnOdbcDispatcher::Instance().FreeEnv(ToIdentifier(env)); });
}

SQLRETURN SQL_API SQLFreeStmt(SQLHSTMT stmt, SQLUSMALLINT option)
{
    return InvokeWithExceptionMapping(
        [&] { return ZnOdbcDispatcher::Instance().FreeStmt(ToIdentifier(stmt), option); });
}

SQLRETURN SQL_API SQLFreeHandle(SQLSMALLINT handleType, SQLHANDLE handle)
{
    return InvokeWithExceptionMapping(
        [&] { return ZnOdbcDispatcher::Instance().FreeHandle(handleType, ToIdentifier(handle)); });
}

} // extern "C"

SQLRETURN ZnOdbcConnectW(SQLHDBC dbc, const SQLWCHAR* dsn, const SQLWCHAR* user, const SQLWCHAR* password,
                         Zentrova::Architecture architecture)
{
    // The architecture picks which back end the connection is bound to. The NUL-terminated texts
    // are passed to the dispatcher unchanged.
    return InvokeWithExceptionMapping([&] {
        return ZnOdbcDispatcher::Instance().Connect(ToIdentifier(dbc), dsn, user, password, architecture);
    });
}
