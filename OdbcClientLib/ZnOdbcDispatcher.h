#pragma once

#include "CommonNonMfcLib/Architecture.h"
#include "OdbcClientLib/IZnOdbcBackEnd.h"
#include "OdbcClientLib/OdbcNameDescription.h"

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Zentrova {

// Hands out the library's own environment, connection and statement handles, binds a
// connection to the back end of the asked architecture when it connects, and forwards calls
// with the back end's handles. One mutex guards the tables, the identifier counter and the
// fatal-error handler; no back-end call is made while it is held.
//
// Every operation taking an identifier throws InvalidHandleException when it is not in its
// table. Precondition failures and use of an unconnected handle throw std::logic_error;
// ODBC failures are the back end's return codes.
namespace Detail {

// A thread's last statement found (ZnOdbcDispatcher::LookupStmt).
struct FoundStatement
{
    const void* dispatcher = nullptr;
    std::uint64_t identifier = 0;
    std::uint64_t generation = 0;
    IZnOdbcBackEnd* backEnd = nullptr;
    ZnOdbcHandle handle{};
};
inline thread_local FoundStatement t_foundStatement;

} // namespace Detail

class ZnOdbcDispatcher
{
public:
    using Identifier = std::uint64_t;
    using BackEndList = std::vector<std::unique_ptr<IZnOdbcBackEnd>>;
    using FatalErrorHandler = std::function<void(const std::u16string&)>;

    // "Invalid environment handle: 7" (kinds 1, 2, 3; any other kind shown as its number).
    class InvalidHandleException : public std::logic_error
    {
    public:
        InvalidHandleException(SQLSMALLINT kind, Identifier identifier);
    };

    // A record's back end (null while unbound) and the back end's own handle.
    struct Binding
    {
        IZnOdbcBackEnd* backEnd = nullptr;
        ZnOdbcHandle handle;

        bool IsBound() const noexcept { return backEnd != nullptr; }
    };

    // Takes the back ends over. An empty list or a null entry is a precondition failure.
    explicit ZnOdbcDispatcher(BackEndList backEnds);
    ~ZnOdbcDispatcher();
    ZnOdbcDispatcher(const ZnOdbcDispatcher&) = delete;
    ZnOdbcDispatcher& operator=(const ZnOdbcDispatcher&) = delete;

    // The process-wide dispatcher, built by CreateDefault on first use. A back end that
    // cannot be built (the driver manager missing) throws here; the next call tries again.
    static ZnOdbcDispatcher& Instance()
    {
        static ZnOdbcDispatcher instance = CreateDefault();
        return instance;
    }
    // A dispatcher over [32-bit back end, in-process back end].
    static ZnOdbcDispatcher CreateDefault();

    // Handles. A null out-pointer in AllocEnv returns SQL_ERROR; in AllocConnect and
    // AllocStmt it is a precondition failure.
    SQLRETURN AllocEnv(Identifier* env);
    SQLRETURN AllocConnect(Identifier env, Identifier* dbc);
    SQLRETURN AllocStmt(Identifier dbc, Identifier* stmt);
    // A connection under the environment still bound: SQL_ERROR with "HY010" on the
    // environment, which stays.
    SQLRETURN FreeEnv(Identifier env);
    SQLRETURN FreeConnect(Identifier dbc);
    SQLRETURN FreeStmt(Identifier stmt, SQLUSMALLINT option);
    SQLRETURN FreeHandle(SQLSMALLINT kind, Identifier handle);

    // Binds the connection to the back end of that architecture and connects it. Throws
    // std::runtime_error when no back end has the architecture or its environment cannot be
    // allocated.
    SQLRETURN Connect(Identifier dbc, const SQLWCHAR* dsn, const SQLWCHAR* user, const SQLWCHAR* password,
                      Architecture architecture);
    SQLRETURN Disconnect(Identifier dbc);

    // Queued while the connection is unbound and replayed when it binds.
    SQLRETURN SetConnectOption(Identifier dbc, SQLUSMALLINT option, SQLULEN value);
    SQLRETURN GetConnectAttr(Identifier dbc, SQLINTEGER attribute, SQLPOINTER buffer, SQLINTEGER bufferLength,
                             SQLINTEGER* length);
    SQLRETURN SetConnectAttr(Identifier dbc, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER length);
    std::optional<std::uint64_t> GetMaxRowSize(Identifier dbc, std::uint16_t columnCount);

    // Ends the transactions of a connection, or of every connection bound under an
    // environment: the first failure's code, else SQL_SUCCESS_WITH_INFO when any gave it.
    // An environment or connection without a binding throws std::logic_error "invalid handle".
    SQLRETURN EndTran(SQLSMALLINT kind, Identifier handle, SQLSMALLINT completionType);

    // Diagnostics of a handle of a kind (1, 2, 3). Unbound: SQL_NO_DATA. Record -1 is the
    // ODBC 2 error call. An environment's records are the library's own (from its last call),
    // then those of each back-end environment of its bound connections, in connection order.
    SQLRETURN GetDiagRecW(SQLSMALLINT kind, Identifier handle, SQLSMALLINT record, SQLWCHAR* sqlState,
                          SQLINTEGER* nativeError, SQLWCHAR* message, SQLSMALLINT messageCapacity,
                          SQLSMALLINT* messageLength);
    SQLRETURN GetDiagRecA(SQLSMALLINT kind, Identifier handle, SQLSMALLINT record, SQLCHAR* sqlState,
                          SQLINTEGER* nativeError, SQLCHAR* message, SQLSMALLINT messageCapacity,
                          SQLSMALLINT* messageLength);
    SQLRETURN ErrorW(SQLSMALLINT kind, Identifier handle, SQLWCHAR* sqlState, SQLINTEGER* nativeError,
                     SQLWCHAR* message, SQLSMALLINT messageCapacity, SQLSMALLINT* messageLength);
    SQLRETURN ErrorA(SQLSMALLINT kind, Identifier handle, SQLCHAR* sqlState, SQLINTEGER* nativeError,
                     SQLCHAR* message, SQLSMALLINT messageCapacity, SQLSMALLINT* messageLength);
    // Unbound: the record count reads 0 with SQL_SUCCESS, any other field SQL_ERROR.
    SQLRETURN GetDiagFieldW(SQLSMALLINT kind, Identifier handle, SQLSMALLINT record, SQLSMALLINT field,
                            SQLPOINTER buffer, SQLSMALLINT bufferLength, SQLSMALLINT* length);
    SQLRETURN GetDiagFieldA(SQLSMALLINT kind, Identifier handle, SQLSMALLINT record, SQLSMALLINT field,
                            SQLPOINTER buffer, SQLSMALLINT bufferLength, SQLSMALLINT* length);

    // Copies of a record's binding, taken under the mutex; a thread's last statement found
    // is taken again without it while no statement record has gone since.
    Binding LookupEnv(Identifier env);
    Binding LookupDbc(Identifier dbc);
    Binding LookupStmt(Identifier stmt)
    {
        // Identifiers are never used again, so the statement found last holds while no record went.
        const Detail::FoundStatement& last = Detail::t_foundStatement;
        if (last.identifier == stmt && last.dispatcher == this &&
            last.generation == m_stmtGeneration.load(std::memory_order_acquire))
            return {last.backEnd, last.handle};
        return FindStmt(stmt);
    }
    Binding LookupByKind(SQLSMALLINT kind, Identifier handle);

    // LookupStmt under the mutex; remembers the statement as the thread's last found.
    Binding FindStmt(Identifier stmt);

    // Back ends and process-wide services.
    IZnOdbcBackEnd& FindBackEnd(Architecture architecture);
    IZnOdbcBackEnd* FindDirectBackEnd();
    Architecture GetNativeArchitecture();
    BOOL ConfigDataSource(HWND parent, WORD request, LPCWSTR driver, LPCWSTR attributes);
    SQLRETURN InstallerError(WORD errorNumber, DWORD* errorCode, LPWSTR message, WORD messageCapacity,
                             WORD* messageLength);
    std::vector<OdbcNameDescription> GetDataSources(Architecture architecture);
    std::vector<OdbcNameDescription> GetDrivers(Architecture architecture);

    void SetFatalErrorHandler(FatalErrorHandler handler);
    // Writes the report to stderr, runs the installed handler and aborts. A second report on
    // another thread waits for the first; one raised inside the handler aborts at once.
    [[noreturn]] void ReportFatalException(std::exception_ptr error);

private:
    // A diagnostic record of the library's own.
    struct Diagnostic
    {
        std::u16string state;
        std::u16string message;
    };
    struct EnvRecord
    {
        // The connection whose back-end environment answers environment-level calls; 0 while
        // none of this environment's connections is bound.
        Identifier boundConnection = 0;
        // Left by the environment's last call.
        std::vector<Diagnostic> diagnostics;
    };
    // Where an environment's diagnostics come from.
    struct EnvDiagnostics
    {
        std::vector<Diagnostic> own;
        std::vector<Binding> backEnds;
    };
    struct DbcRecord
    {
        IZnOdbcBackEnd* backEnd = nullptr;
        ZnOdbcHandle handle;
        // The back-end environment this connection was bound with; this record owns it.
        ZnOdbcHandle envHandle;
        Identifier env = 0;
        std::vector<std::pair<SQLUSMALLINT, SQLULEN>> pendingOptions;
    };
    struct StmtRecord
    {
        Identifier dbc = 0;
        Identifier stmt = 0;
        IZnOdbcBackEnd* backEnd = nullptr;
        ZnOdbcHandle handle;
    };
    // A connection's whole binding: its back end, its connection and its environment.
    struct DbcBinding
    {
        IZnOdbcBackEnd* backEnd = nullptr;
        ZnOdbcHandle handle;
        ZnOdbcHandle envHandle;
    };

    // With the mutex held.
    Identifier NextIdentifier();
    // After statement records went: no thread takes its last statement found unchecked.
    void StatementsGone() noexcept;
    EnvRecord& FindEnvRecord(Identifier env);
    DbcRecord& FindDbcRecord(Identifier dbc);
    Binding EnvBinding(const EnvRecord& record) const;
    std::vector<Binding> BackEndEnvironments(Identifier env) const;

    EnvDiagnostics EnvDiagnosticSources(Identifier env);
    std::optional<Diagnostic> TakeOwnDiagnostic(Identifier env);
    template <typename Char>
    SQLRETURN EnvDiagRec(Identifier env, SQLSMALLINT record, Char* sqlState, SQLINTEGER* nativeError,
                         Char* message, SQLSMALLINT messageCapacity, SQLSMALLINT* messageLength);
    template <bool Wide>
    SQLRETURN EnvDiagField(Identifier env, SQLSMALLINT record, SQLSMALLINT field, SQLPOINTER buffer,
                           SQLSMALLINT bufferLength, SQLSMALLINT* length);
    void PassEnvironmentOn(Identifier env, Identifier dbc);
    DbcBinding TakeDbcBinding(Identifier dbc, DbcRecord& record);

    SQLRETURN BindConnection(Identifier dbc, Architecture architecture, Binding* bound);
    SQLRETURN ReleaseBinding(Identifier dbc, const DbcBinding& binding);
    std::vector<std::pair<SQLUSMALLINT, SQLULEN>> StoreBindings(Identifier dbc, const DbcBinding& binding);
    DbcBinding UnbindConnection(Identifier dbc);
    static void FreeDbcBinding(const DbcBinding& binding);

    template <typename ListCall>
    std::vector<OdbcNameDescription> ListNames(Architecture architecture, ListCall list);

    BackEndList m_backEnds;
    Identifier m_nextIdentifier = 1;
    std::unordered_map<Identifier, EnvRecord> m_envs;
    std::unordered_map<Identifier, DbcRecord> m_dbcs;
    std::vector<StmtRecord> m_stmts;
    // Changed (to a value no dispatcher had) whenever statement records go.
    std::atomic<std::uint64_t> m_stmtGeneration;
    FatalErrorHandler m_fatalErrorHandler;
    std::mutex m_mutex;
    // Taken by the first fatal report and never released: the process ends under it.
    std::mutex m_fatalReportMutex;
};

} // namespace Zentrova
