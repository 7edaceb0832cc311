#pragma once

#include "OdbcClientLib/ZnOdbcDispatcher.h"
#include "OdbcClientLib/ZnOdbcFatalReport.h"

#include <cstdint>
#include <stdexcept>

namespace Zentrova {

// The library's identifiers travel in the ODBC handle types.
inline ZnOdbcDispatcher::Identifier ToIdentifier(SQLHANDLE handle) noexcept
{
    return reinterpret_cast<std::uintptr_t>(handle);
}

template <typename Handle> Handle FromIdentifier(ZnOdbcDispatcher::Identifier identifier) noexcept
{
    return reinterpret_cast<Handle>(static_cast<std::uintptr_t>(identifier));
}

// Runs an entry point's body: an invalid handle gives SQL_INVALID_HANDLE, any other
// exception ends the process with the fatal report.
template <typename Body> SQLRETURN InvokeWithExceptionMapping(Body&& body) noexcept
{
    try {
        return body();
    } catch (const ZnOdbcDispatcher::InvalidHandleException&) {
        return SQL_INVALID_HANDLE;
    } catch (...) {
        ReportFatalFromEntryPoint(std::current_exception());
    }
}

// Calls the statement's back end with its own handle; the dispatcher's lock is not held
// during the call.
template <typename Call>
SQLRETURN ForwardToStatement(ZnOdbcDispatcher& dispatcher, SQLHSTMT stmt, Call&& call)
{
    const ZnOdbcDispatcher::Binding statement = dispatcher.LookupStmt(ToIdentifier(stmt));
    if (!statement.IsBound())
        throw std::logic_error("invalid statement handle");
    return call(*statement.backEnd, statement.handle);
}

// A statement-level entry point of the process-wide dispatcher.
template <typename Call> SQLRETURN OnStatement(SQLHSTMT stmt, Call&& call) noexcept
{
    return InvokeWithExceptionMapping(
        [&] { return ForwardToStatement(ZnOdbcDispatcher::Instance(), stmt, std::forward<Call>(call)); });
}

} // namespace Zentrova
