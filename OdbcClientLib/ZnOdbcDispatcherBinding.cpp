/*
 * Connects the library's connection identifiers to a back end and tears that binding down again,
 * and forwards options, attributes, transaction ends and row-size queries to the back end a
 * connection is bound to. Each method copies what it needs from the records inside a short lock
 * and calls the back end only after the lock is released. Connect allocates a back-end environment
 * and then a connection under it. Disconnect, or a rebind to another back end, frees the
 * connection before its environment and drops the connection's statement records. Options set
 * before the first bind are queued on the record and replayed once it binds.
 */
#include "OdbcClientLib/ZnOdbcDispatcher.h"

#include "OdbcClientLib/ZnOdbcHandleClosers.h"

#include <algorithm>

namespace Zentrova {

SQLRETURN ZnOdbcDispatcher::Connect(Identifier dbc, const SQLWCHAR* dsn, const SQLWCHAR* user,
                                    const SQLWCHAR* password, Architecture architecture)
{
    Binding bound;
    // When binding fails, the back end is never asked to connect. A failed ConnectW after a
    // successful bind leaves the new binding in place.
    const SQLRETURN code = BindConnection(dbc, architecture, &bound);
    if (!SqlSucceeded(code))
        return code;
    return bound.backEnd->ConnectW(bound.handle, dsn, user, password);
}

// A connection bound already keeps its binding when the architecture's back end is the same
// (the back end then answers the connect as ODBC says); otherwise the old binding is released
// first, so no live back-end connection is lost.
SQLRETURN ZnOdbcDispatcher::BindConnection(Identifier dbc, Architecture architecture, Binding* bound)
{
    // Looked up before the lock is taken, so an unknown architecture throws with no record
    // touched.
    IZnOdbcBackEnd& backEnd = FindBackEnd(architecture);
    DbcBinding current;
    {
        std::lock_guard lock(m_mutex);
        const DbcRecord& record = FindDbcRecord(dbc);
        // A copy, because the record may change once the lock is released; ReleaseBinding below
        // works only from this copy.
        current = {record.backEnd, record.handle, record.envHandle};
    }
    if (current.backEnd == &backEnd) {
        *bound = {current.backEnd, current.handle};
        return SQL_SUCCESS;
    }
    if (current.backEnd) {
        // When the release fails, the old binding stays on the record and the connection remains
        // on its old back end.
        const SQLRETURN code = ReleaseBinding(dbc, current);
        if (!SqlSucceeded(code))
            return code;
    }

    ZnOdbcHandle env{};
    SQLRETURN code = backEnd.AllocEnv(&env);
    if (!SqlSucceeded(code))
        throw std::runtime_error("Unable to allocate back end environment handle: " + std::to_string(code));
    // Until disarmed, the closers free the new environment and connection on every early return or
    // throw. This includes an InvalidHandleException from StoreBindings when the identifier was
    // freed in the meantime.
    auto envCloser = MakeScopeExitEnvHandleCloser(backEnd, env);
    ZnOdbcHandle handle{};
    code = backEnd.AllocConnect(env, &handle);
    if (!SqlSucceeded(code))
        return code;
    auto dbcCloser = MakeScopeExitDbcHandleCloser(backEnd, handle);
    const auto pendingOptions = StoreBindings(dbc, DbcBinding{&backEnd, handle, env});
    // Disarmed only after the record owns both handles; from then on UnbindConnection or
    // ReleaseBinding frees them.
    dbcCloser.Disarm();
    envCloser.Disarm();
    *bound = {&backEnd, handle};

    // The binding is already stored and the queue already emptied, so a failing option returns its
    // code with the connection still bound, and the later queued options are not applied.
    for (const auto& [option, value] : pendingOptions) {
        code = backEnd.SetConnectOptionW(handle, option, value);
        if (!SqlSucceeded(code))
            return code;
    }
    return SQL_SUCCESS;
}

// A failed FreeConnect other than SQL_INVALID_HANDLE leaves the record and its statements as they
// are. An invalid handle is taken as already gone, so the record is still cleared. The environment
// is freed last, once no record refers to it.
SQLRETURN ZnOdbcDispatcher::ReleaseBinding(Identifier dbc, const DbcBinding& binding)
{
    // The old connection may never have connected; its disconnect's code tells nothing here.
    binding.backEnd->Disconnect(binding.handle);
    const SQLRETURN code = binding.backEnd->FreeConnect(binding.handle);
    if (!SqlSucceeded(code) && code != SQL_INVALID_HANDLE)
        return code;
    {
        std::lock_guard lock(m_mutex);
        // The connection's statement records go with it. Bumping the generation sends every
        // thread's cached statement lookup back to the table.
        if (std::erase_if(m_stmts, [&](const StmtRecord& r) { return r.dbc == dbc; }) > 0)
            StatementsGone();
        TakeDbcBinding(dbc, FindDbcRecord(dbc));
    }
    binding.backEnd->FreeEnv(binding.envHandle);
    return SQL_SUCCESS;
}

// Records the new binding, with both records found before anything changes, and hands out
// the options queued while the connection was unbound.
std::vector<std::pair<SQLUSMALLINT, SQLULEN>> ZnOdbcDispatcher::StoreBindings(Identifier dbc,
                                                                              const DbcBinding& binding)
{
    std::lock_guard lock(m_mutex);
    DbcRecord& record = FindDbcRecord(dbc);
    // Both records are found before either changes, so a throw here leaves the connection record
    // as it was.
    EnvRecord& env = FindEnvRecord(record.env);
    record.backEnd = binding.backEnd;
    record.handle = binding.handle;
    record.envHandle = binding.envHandle;
    // Environment-level back-end calls now go through this connection; the connection bound last
    // under the environment takes this place.
    env.boundConnection = dbc;
    return std::exchange(record.pendingOptions, {});
}

SQLRETURN ZnOdbcDispatcher::Disconnect(Identifier dbc)
{
    const Binding connection = LookupDbc(dbc);
    if (!connection.IsBound())
        return SQL_SUCCESS;
    // A failed disconnect keeps the binding, so the connection can still be retried or freed.
    const SQLRETURN code = connection.backEnd->Disconnect(connection.handle);
    if (!SqlSucceeded(code))
        return code;
    FreeDbcBinding(UnbindConnection(dbc));
    // The back end's own code is returned, which may be SQL_SUCCESS_WITH_INFO.
    return code;
}

// The back end's disconnect has freed the connection's statements already; their records go.
ZnOdbcDispatcher::DbcBinding ZnOdbcDispatcher::UnbindConnection(Identifier dbc)
{
    std::lock_guard lock(m_mutex);
    if (std::erase_if(m_stmts, [&](const StmtRecord& r) { return r.dbc == dbc; }) > 0)
        StatementsGone();
    return TakeDbcBinding(dbc, FindDbcRecord(dbc));
}

void ZnOdbcDispatcher::FreeDbcBinding(const DbcBinding& binding)
{
    // The connection is freed first, then the environment it was allocated in; neither code is
    // checked.
    binding.backEnd->FreeConnect(binding.handle);
    binding.backEnd->FreeEnv(binding.envHandle);
}

SQLRETURN ZnOdbcDispatcher::SetConnectOption(Identifier dbc, SQLUSMALLINT option, SQLULEN value)
{
    Binding connection;
    {
        std::lock_guard lock(m_mutex);
        DbcRecord& record = FindDbcRecord(dbc);
        // Unbound options are queued in call order, and nothing validates them until
        // BindConnection replays them.
        if (!record.backEnd) {
            record.pendingOptions.emplace_back(option, value);
            return SQL_SUCCESS;
        }
        connection = {record.backEnd, record.handle};
    }
    return connection.backEnd->SetConnectOptionW(connection.handle, option, value);
}

SQLRETURN ZnOdbcDispatcher::GetConnectAttr(Identifier dbc, SQLINTEGER attribute, SQLPOINTER buffer,
                                           SQLINTEGER bufferLength, SQLINTEGER* length)
{
    const Binding connection = LookupDbc(dbc);
    if (!connection.IsBound())
        throw std::logic_error("unimplemented");
    return connection.backEnd->GetConnectAttrW(connection.handle, attribute, buffer, bufferLength, length);
}

SQLRETURN ZnOdbcDispatcher::SetConnectAttr(Identifier dbc, SQLINTEGER attribute, SQLPOINTER value,
                                           SQLINTEGER length)
{
    const Binding connection = LookupDbc(dbc);
    if (!connection.IsBound())
        throw std::logic_error("unimplemented");
    return connection.backEnd->SetConnectAttrW(connection.handle, attribute, value, length);
}

SQLRETURN ZnOdbcDispatcher::EndTran(SQLSMALLINT kind, Identifier handle, SQLSMALLINT completionType)
{
    std::vector<Binding> bindings;
    if (kind == SQL_HANDLE_ENV) {
        std::lock_guard lock(m_mutex);
        // The environment's own diagnostics from its previous call are cleared before this call
        // begins.
        FindEnvRecord(handle).diagnostics.clear();
        bindings = BackEndEnvironments(handle);
    } else {
        bindings.push_back(LookupByKind(kind, handle));
        if (!bindings.back().IsBound())
            bindings.clear();
    }
    if (bindings.empty())
        throw std::logic_error("invalid handle");
    SQLRETURN result = SQL_SUCCESS;
    // Every binding is called even after a failure. The first failure is kept, and
    // SQL_SUCCESS_WITH_INFO replaces only SQL_SUCCESS. For example, the codes
    // SQL_SUCCESS_WITH_INFO, SQL_ERROR, SQL_INVALID_HANDLE give SQL_SUCCESS_WITH_INFO, then
    // SQL_ERROR, which the third code does not replace.
    for (const Binding& binding : bindings) {
        const SQLRETURN code = binding.backEnd->EndTran(kind, binding.handle, completionType);
        if (!SqlSucceeded(code) && SqlSucceeded(result))
            result = code;
        else if (code == SQL_SUCCESS_WITH_INFO && result == SQL_SUCCESS)
            result = code;
    }
    return result;
}

std::optional<std::uint64_t> ZnOdbcDispatcher::GetMaxRowSize(Identifier dbc, std::uint16_t columnCount)
{
    const Binding connection = LookupDbc(dbc);
    if (!connection.IsBound())
        throw std::logic_error("Attempting to get max row size on an unconnected handle");
    // Asked of the bound back end; the connection's handle is not passed.
    return connection.backEnd->GetMaxRowSize(columnCount);
}

} // namespace Zentrova
