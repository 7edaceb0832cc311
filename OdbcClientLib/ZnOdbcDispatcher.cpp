/*
 * Hands out its own integer identifiers for environments, connections and statements and maps each
 * to the back end and back-end handle that serve it, with all record access under one mutex. An
 * environment record holds only diagnostics and the connection that currently answers for it; each
 * connection record carries its own back end, connection handle and back-end environment, and
 * statements sit in a vector tied to their connection. Back-end calls run outside the lock, and
 * records are re-found afterwards. An unknown identifier throws InvalidHandleException. Statement
 * lookups also leave a thread-local record stamped with the current statement generation, which is
 * replaced whenever a statement is dropped.
 */
#include "OdbcClientLib/ZnOdbcDispatcher.h"

#include "CommonNonMfcLib/Contract.h"
#include "OdbcClientLib/ZnOdbcHandleClosers.h"

#include <algorithm>

namespace Zentrova {
namespace {

constexpr std::string_view kSource = "OdbcClientLib\\ZnOdbcDispatcher";
constexpr ContractSite kBackEndListNotEmpty{kSource, 115};
constexpr ContractSite kBackEndNotNull{kSource, 118};
constexpr ContractSite kAllocConnectOut{kSource, 163};
constexpr ContractSite kAllocStmtOut{kSource, 269};
constexpr ContractSite kStatementHasBackEnd{kSource, 292};

// Diagnostic that FreeEnv records on an environment it refuses to drop.
constexpr std::u16string_view kSequenceErrorState = u"HY010";
constexpr std::u16string_view kSequenceErrorText = u"Function sequence error";

// Gives the kind word for exception messages; an unrecognised kind prints as its number, e.g. kind
// 7 with identifier 12 gives "Invalid 7 handle: 12".
std::string KindName(SQLSMALLINT kind)
{
    switch (kind) {
    case SQL_HANDLE_ENV:
        return "environment";
    case SQL_HANDLE_DBC:
        return "connection";
    case SQL_HANDLE_STMT:
        return "statement";
    default:
        return std::to_string(kind);
    }
}

// Statement generations, unique in the process: a dispatcher made where another was finds no
// thread's lookup of the other one valid.
std::uint64_t NewStatementGeneration() noexcept
{
    static std::atomic<std::uint64_t> last{0};
    // fetch_add returns the old value, so adding 1 yields the new one: the first call returns 1,
    // and no call returns 0.
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

} // namespace

ZnOdbcDispatcher::InvalidHandleException::InvalidHandleException(SQLSMALLINT kind, Identifier identifier)
    : std::logic_error("Invalid " + KindName(kind) + " handle: " + std::to_string(identifier))
{}

// Every back end in the list must be non-null; the starting generation comes from the process-wide
// counter rather than a fixed value.
ZnOdbcDispatcher::ZnOdbcDispatcher(BackEndList backEnds)
    : m_backEnds(std::move(backEnds)), m_stmtGeneration(NewStatementGeneration())
{
    Precondition(!m_backEnds.empty(), kBackEndListNotEmpty);
    for (const auto& backEnd : m_backEnds)
        Precondition(backEnd != nullptr, kBackEndNotNull);
}

ZnOdbcDispatcher::~ZnOdbcDispatcher() = default;

// One counter serves environments, connections and statements, so no two handles of any kind share
// an identifier; every caller in this file holds m_mutex.
ZnOdbcDispatcher::Identifier ZnOdbcDispatcher::NextIdentifier()
{
    return m_nextIdentifier++;
}

ZnOdbcDispatcher::EnvRecord& ZnOdbcDispatcher::FindEnvRecord(Identifier env)
{
    // Caller holds m_mutex; the reference stays valid only while the lock is held and the record
    // is not erased.
    const auto found = m_envs.find(env);
    if (found == m_envs.end())
        throw InvalidHandleException(SQL_HANDLE_ENV, env);
    return found->second;
}

ZnOdbcDispatcher::DbcRecord& ZnOdbcDispatcher::FindDbcRecord(Identifier dbc)
{
    const auto found = m_dbcs.find(dbc);
    if (found == m_dbcs.end())
        throw InvalidHandleException(SQL_HANDLE_DBC, dbc);
    return found->second;
}

ZnOdbcDispatcher::Binding ZnOdbcDispatcher::EnvBinding(const EnvRecord& record) const
{
    // An environment borrows its binding from its answering connection; an empty binding results
    // when there is none, when that connection is gone, or when it has no back end. Caller holds
    // m_mutex.
    const auto found = m_dbcs.find(record.boundConnection);
    if (found == m_dbcs.end() || !found->second.backEnd)
        return {};
    return {found->second.backEnd, found->second.envHandle};
}

// The binding (back end, back-end environment) of every connection bound under the
// environment, in the order of the connections' identifiers.
std::vector<ZnOdbcDispatcher::Binding> ZnOdbcDispatcher::BackEndEnvironments(Identifier env) const
{
    std::vector<std::pair<Identifier, Binding>> bound;
    for (const auto& [dbc, record] : m_dbcs) {
        if (record.env == env && record.backEnd)
            bound.emplace_back(dbc, Binding{record.backEnd, record.envHandle});
    }
    // Sorting by identifier makes the order independent of the container's iteration order.
    std::sort(bound.begin(), bound.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<Binding> bindings;
    for (const auto& entry : bound)
        bindings.push_back(entry.second);
    return bindings;
}

// The connection no longer answers for its environment: another bound connection under the
// same environment does, or none.
void ZnOdbcDispatcher::PassEnvironmentOn(Identifier env, Identifier dbc)
{
    const auto envRecord = m_envs.find(env);
    // Acts only when dbc is the connection currently answering for env; otherwise nothing changes.
    if (envRecord == m_envs.end() || envRecord->second.boundConnection != dbc)
        return;
    // Picks the first other bound connection in m_dbcs iteration order, not necessarily the lowest
    // identifier.
    const auto other = std::find_if(m_dbcs.begin(), m_dbcs.end(), [&](const auto& entry) {
        return entry.first != dbc && entry.second.env == env && entry.second.backEnd;
    });
    // 0 stands for no answering connection; EnvBinding then finds no record and returns an empty
    // binding.
    envRecord->second.boundConnection = other == m_dbcs.end() ? 0 : other->first;
}

ZnOdbcDispatcher::DbcBinding ZnOdbcDispatcher::TakeDbcBinding(Identifier dbc, DbcRecord& record)
{
    // The binding is copied out before the record is cleared, so the caller receives the back end
    // and both handles to release, while the connection stays allocated but unbound.
    const DbcBinding binding{record.backEnd, record.handle, record.envHandle};
    PassEnvironmentOn(record.env, dbc);
    record.backEnd = nullptr;
    record.handle = {};
    record.envHandle = {};
    return binding;
}

SQLRETURN ZnOdbcDispatcher::AllocEnv(Identifier* env)
{
    // A null out-pointer returns SQL_ERROR instead of failing a precondition as AllocConnect and
    // AllocStmt do; no back end is called, since an environment exists only in the dispatcher.
    if (!env)
        return SQL_ERROR;
    std::lock_guard lock(m_mutex);
    const Identifier identifier = NextIdentifier();
    m_envs.emplace(identifier, EnvRecord{});
    *env = identifier;
    return SQL_SUCCESS;
}

SQLRETURN ZnOdbcDispatcher::AllocConnect(Identifier env, Identifier* dbc)
{
    Precondition(dbc != nullptr, kAllocConnectOut);
    std::lock_guard lock(m_mutex);
    // An unknown env throws here, before an identifier is consumed; its earlier diagnostics are
    // cleared.
    FindEnvRecord(env).diagnostics.clear();
    const Identifier identifier = NextIdentifier();
    DbcRecord record;
    // Only env is set, so the new connection starts with no back end until it is bound.
    record.env = env;
    m_dbcs.emplace(identifier, std::move(record));
    *dbc = identifier;
    return SQL_SUCCESS;
}

SQLRETURN ZnOdbcDispatcher::AllocStmt(Identifier dbc, Identifier* stmt)
{
    Precondition(stmt != nullptr, kAllocStmtOut);
    const Binding connection = LookupDbc(dbc);
    if (!connection.IsBound())
        throw std::logic_error("Attempting to allocate a statement on an unconnected handle");
    ZnOdbcHandle handle{};
    // The back-end call is made without holding m_mutex.
    const SQLRETURN code = connection.backEnd->AllocStmt(connection.handle, &handle);
    if (!SqlSucceeded(code))
        return code;
    // If the lock or the push_back throws, the closer frees the back-end statement; Disarm runs
    // only once the record is stored.
    auto closer = MakeScopeExitStmtHandleCloser(*connection.backEnd, handle);
    std::lock_guard lock(m_mutex);
    const Identifier identifier = NextIdentifier();
    *stmt = identifier;
    m_stmts.push_back(StmtRecord{dbc, identifier, connection.backEnd, handle});
    closer.Disarm();
    return code;
}

// The environment record owns no back-end environment: each connection owns the one it was
// bound with. An environment is not dropped while one of its connections is still bound.
SQLRETURN ZnOdbcDispatcher::FreeEnv(Identifier env)
{
    std::lock_guard lock(m_mutex);
    EnvRecord& record = FindEnvRecord(env);
    record.diagnostics.clear();
    // Diagnostics were cleared first, so after a refusal only this call's HY010 record remains;
    // e.g. an environment with one bound connection returns SQL_ERROR and stays registered.
    const bool inUse = std::any_of(m_dbcs.begin(), m_dbcs.end(), [&](const auto& entry) {
        return entry.second.env == env && entry.second.backEnd;
    });
    if (inUse) {
        record.diagnostics.push_back(
            {std::u16string(kSequenceErrorState), std::u16string(kSequenceErrorText)});
        return SQL_ERROR;
    }
    m_envs.erase(env);
    return SQL_SUCCESS;
}

SQLRETURN ZnOdbcDispatcher::FreeConnect(Identifier dbc)
{
    DbcBinding binding;
    {
        std::lock_guard lock(m_mutex);
        // The binding is copied and the lock released before the back-end call, so no back-end
        // work runs under m_mutex.
        const DbcRecord& record = FindDbcRecord(dbc);
        binding = {record.backEnd, record.handle, record.envHandle};
    }
    SQLRETURN code = SQL_SUCCESS;
    if (binding.backEnd) {
        code = binding.backEnd->FreeConnect(binding.handle);
        // SQL_INVALID_HANDLE counts as already gone, so the record is still removed; any other
        // failure returns with the record kept and the back-end environment untouched.
        if (!SqlSucceeded(code) && code != SQL_INVALID_HANDLE)
            return code;
    }
    bool removed = false;
    {
        std::lock_guard lock(m_mutex);
        // The record is looked up again because it may have been removed while the lock was
        // released.
        const auto found = m_dbcs.find(dbc);
        if (found != m_dbcs.end()) {
            PassEnvironmentOn(found->second.env, dbc);
            m_dbcs.erase(found);
            removed = true;
        }
    }
    // The back-end environment is freed only by the call that removed the record, so it is not
    // freed twice; its return code is ignored.
    if (removed && binding.backEnd)
        binding.backEnd->FreeEnv(binding.envHandle);
    return code;
}

SQLRETURN ZnOdbcDispatcher::FreeStmt(Identifier stmt, SQLUSMALLINT option)
{
    const Binding statement = LookupStmt(stmt);
    Precondition(statement.backEnd != nullptr, kStatementHasBackEnd);
    const SQLRETURN code = statement.backEnd->FreeStmt(statement.handle, option);
    // A statement is forgotten only on SQL_DROP, and also when the back end reports the handle
    // invalid; other options keep the record.
    if (option == SQL_DROP && (SqlSucceeded(code) || code == SQL_INVALID_HANDLE)) {
        std::lock_guard lock(m_mutex);
        const auto found =
            std::find_if(m_stmts.begin(), m_stmts.end(), [&](const StmtRecord& r) { return r.stmt == stmt; });
        if (found != m_stmts.end()) {
            m_stmts.erase(found);
            // Replacing the generation makes every thread-local lookup stamped before this drop
            // stale.
            StatementsGone();
        }
    }
    return code;
}

void ZnOdbcDispatcher::StatementsGone() noexcept
{
    // A fresh process-unique value rather than an increment, so a generation never repeats, even
    // across dispatchers.
    m_stmtGeneration.store(NewStatementGeneration(), std::memory_order_release);
}

SQLRETURN ZnOdbcDispatcher::FreeHandle(SQLSMALLINT kind, Identifier handle)
{
    switch (kind) {
    case SQL_HANDLE_ENV:
        return FreeEnv(handle);
    case SQL_HANDLE_DBC:
        return FreeConnect(handle);
    case SQL_HANDLE_STMT:
        // Freeing a statement handle is always a drop.
        return FreeStmt(handle, SQL_DROP);
    default:
        throw InvalidHandleException(kind, handle);
    }
}

ZnOdbcDispatcher::Binding ZnOdbcDispatcher::LookupEnv(Identifier env)
{
    std::lock_guard lock(m_mutex);
    // Returns the answering connection's back end and back-end environment, or an empty binding if
    // none is bound.
    return EnvBinding(FindEnvRecord(env));
}

ZnOdbcDispatcher::Binding ZnOdbcDispatcher::LookupDbc(Identifier dbc)
{
    std::lock_guard lock(m_mutex);
    const DbcRecord& record = FindDbcRecord(dbc);
    // An unbound connection gives a binding with a null back end, which AllocStmt rejects.
    return {record.backEnd, record.handle};
}

ZnOdbcDispatcher::Binding ZnOdbcDispatcher::FindStmt(Identifier stmt)
{
    std::lock_guard lock(m_mutex);
    // A linear search over all statements, done under m_mutex.
    const auto found =
        std::find_if(m_stmts.begin(), m_stmts.end(), [&](const StmtRecord& r) { return r.stmt == stmt; });
    if (found == m_stmts.end())
        throw InvalidHandleException(SQL_HANDLE_STMT, stmt);
    // The thread-local record keeps the dispatcher, identifier, current generation and binding of
    // this lookup.
    Detail::t_foundStatement = {this, stmt, m_stmtGeneration.load(std::memory_order_relaxed), found->backEnd,
                                found->handle};
    return {found->backEnd, found->handle};
}

ZnOdbcDispatcher::Binding ZnOdbcDispatcher::LookupByKind(SQLSMALLINT kind, Identifier handle)
{
    switch (kind) {
    case SQL_HANDLE_ENV:
        return LookupEnv(handle);
    case SQL_HANDLE_DBC:
        return LookupDbc(handle);
    case SQL_HANDLE_STMT:
        return LookupStmt(handle);
    default:
        // An unrecognised kind throws the same exception as an unknown identifier.
        throw InvalidHandleException(kind, handle);
    }
}

} // namespace Zentrova
