/*
 * Tests how the dispatcher binds its connections to back-end handles, using the recording back
 * ends of DispatcherFixture. Connecting gives each dispatcher connection its own fresh back-end
 * environment and connection, even when connections share a dispatcher environment, and Disconnect
 * or FreeConnect releases that pair. A dispatcher environment answers through the binding of one
 * of its connections, while its diagnostics and EndTran reach every back-end environment bound
 * under it. The tests also cover freeing an environment that still has a bound connection,
 * reconnecting on the same or another architecture, and cleanup after failed allocations.
 */
#include "tests/client/DispatcherFixture.h"

#include "CommonNonMfcLib/StringUtil.h"

#include <gmock/gmock.h>

using namespace Dorvex::Test;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;
using Zentrova::Architecture;
using Zentrova::ZnOdbcDispatcher;

namespace {

using DispatcherBinding = DispatcherFixture;

TEST_F(DispatcherBinding, EachConnectionUnderOneEnvironmentOwnsAndFreesItsOwnBackEndEnvironment)
{
    const Identifier env = NewEnv();
    const Identifier first = ConnectedDbc(env);
    const Identifier second = ConnectedDbc(env);
    // Two connections under one environment get two back-end environments, 1000 and 1002, with
    // connections 1001 and 1003.
    EXPECT_THAT(backEnd64->TakeCalls(),
                ElementsAre("AllocEnv -> 1000", "AllocConnect 1000 -> 1001", "ConnectW 1001 dsn user pw",
                            "AllocEnv -> 1002", "AllocConnect 1002 -> 1003", "ConnectW 1003 dsn user pw"));
    // The environment answers through its most recently bound connection that is still bound.
    EXPECT_EQ(dispatcher->LookupEnv(env).handle.value, 1002u);

    EXPECT_EQ(dispatcher->Disconnect(second), SQL_SUCCESS);
    // Disconnect tears down in order: back-end disconnect, then the connection, then that
    // connection's own environment; the first connection's pair stays live.
    EXPECT_THAT(backEnd64->TakeCalls(), ElementsAre("Disconnect 1003", "FreeConnect 1003", "FreeEnv 1002"));
    EXPECT_THAT(backEnd64->live, UnorderedElementsAre(1000u, 1001u));
    // The environment now answers through the connection still bound.
    EXPECT_EQ(dispatcher->LookupEnv(env).handle.value, 1000u);
    NewStmt(first);
    // The new statement is 1004: the recording back end keeps counting after frees, so freed
    // numbers are not reused.
    EXPECT_THAT(backEnd64->TakeCalls(), ElementsAre("AllocStmt 1001 -> 1004"));

    EXPECT_EQ(dispatcher->Disconnect(first), SQL_SUCCESS);
    EXPECT_THAT(backEnd64->TakeCalls(), ElementsAre("Disconnect 1001", "FreeConnect 1001", "FreeEnv 1000"));
    EXPECT_FALSE(dispatcher->LookupEnv(env).IsBound());
    // After Disconnect both dispatcher connections are unbound, so these frees make no back-end
    // call at all.
    EXPECT_EQ(dispatcher->FreeConnect(first), SQL_SUCCESS);
    EXPECT_EQ(dispatcher->FreeConnect(second), SQL_SUCCESS);
    EXPECT_EQ(dispatcher->FreeEnv(env), SQL_SUCCESS);
    EXPECT_THAT(backEnd64->calls, IsEmpty());
    EXPECT_THAT(backEnd64->live, IsEmpty());
}

TEST_F(DispatcherBinding, FreeingAConnectionFreesTheEnvironmentItWasBoundWith)
{
    const Identifier env = NewEnv();
    const Identifier first = ConnectedDbc(env);
    ConnectedDbc(env);
    backEnd64->TakeCalls();
    // Making the reconnect fail keeps the first connection bound; FreeConnect then frees its
    // back-end connection and the environment bound with it, while the second connection's pair,
    // 1002 and 1003, stays.
    backEnd64->results["ConnectW"] = SQL_ERROR;
    EXPECT_EQ(Connect(first), SQL_ERROR);
    EXPECT_EQ(dispatcher->FreeConnect(first), SQL_SUCCESS);
    EXPECT_THAT(backEnd64->TakeCalls(),
                ElementsAre("ConnectW 1001 dsn user pw", "FreeConnect 1001", "FreeEnv 1000"));
    EXPECT_THAT(backEnd64->live, UnorderedElementsAre(1002u, 1003u));
}

// What the environment's diagnostics give: "state message" of a record (record -1: the
// ODBC 2 error call), or the return code when it gives none.
class DispatcherEnvironment : public DispatcherFixture
{
protected:
    // SQL_NO_DATA comes back as "code 100", the string EveryError stops on.
    std::string EnvRecord(Identifier env, SQLSMALLINT record)
    {
        SQLWCHAR state[6] = {};
        SQLINTEGER native = -1;
        SQLWCHAR message[64] = {};
        SQLSMALLINT length = 0;
        const SQLRETURN code =
            dispatcher->GetDiagRecW(SQL_HANDLE_ENV, env, record, state, &native, message, 64, &length);
        if (code != SQL_SUCCESS)
            return "code " + std::to_string(code);
        return Zentrova::WideToUtf8(Zentrova::AsChar16(state)) + " " +
               Zentrova::WideToUtf8(Zentrova::AsChar16(message));
    }
    // The error call consumes a record each time; the cap of ten ends the loop if records never
    // run out.
    std::vector<std::string> EveryError(Identifier env)
    {
        std::vector<std::string> errors;
        for (std::string error; (error = EnvRecord(env, -1)) != "code 100" && errors.size() < 10;)
            errors.push_back(error);
        return errors;
    }
    SQLINTEGER RecordCount(Identifier env)
    {
        // Starts at -1 so an output the call never wrote shows up.
        SQLINTEGER count = -1;
        EXPECT_EQ(dispatcher->GetDiagFieldW(SQL_HANDLE_ENV, env, 0, SQL_DIAG_NUMBER, &count, 0, nullptr),
                  SQL_SUCCESS);
        return count;
    }
};

TEST_F(DispatcherEnvironment, FreeingTheEnvironmentOfABoundConnectionIsASequenceError)
{
    const Identifier env = NewEnv();
    const Identifier dbc = ConnectedDbc(env);
    const Identifier idle = NewDbc(env); // never connected: it holds nothing
    backEnd64->TakeCalls();
    // Freeing an environment that still has a bound connection fails before any back-end call and
    // leaves an HY010 record on the dispatcher environment.
    EXPECT_EQ(dispatcher->FreeEnv(env), SQL_ERROR);
    EXPECT_THAT(backEnd64->calls, IsEmpty());
    EXPECT_EQ(EnvRecord(env, 1), "HY010 Function sequence error");
    SQLWCHAR state[6] = {};
    SQLSMALLINT length = 0;
    EXPECT_EQ(
        dispatcher->GetDiagFieldW(SQL_HANDLE_ENV, env, 1, SQL_DIAG_SQLSTATE, state, sizeof state, &length),
        SQL_SUCCESS);
    EXPECT_EQ(Zentrova::AsChar16(state), std::u16string_view(u"HY010"));
    // The length is in bytes: five UTF-16 characters give 10, while sizeof state passes the
    // buffer's 12.
    EXPECT_EQ(length, 10);
    backEnd64->diagnostics[1000] = {u"from the driver manager"};
    // The dispatcher's own HY010 record comes before the back end's; the trace below shows the two
    // ErrorW calls on 1000 this takes, one yielding the driver manager's record and one answering
    // no data.
    EXPECT_THAT(EveryError(env),
                ElementsAre("HY010 Function sequence error", "HY000 from the driver manager"));

    // The connection keeps working; once it is disconnected the environment goes.
    NewStmt(dbc);
    EXPECT_EQ(dispatcher->Disconnect(dbc), SQL_SUCCESS);
    EXPECT_EQ(dispatcher->FreeEnv(env), SQL_SUCCESS);
    EXPECT_THAT(backEnd64->TakeCalls(),
                ElementsAre("ErrorW 1000 0 0", "ErrorW 1000 0 0", "AllocStmt 1001 -> 1002", "Disconnect 1001",
                            "FreeConnect 1001", "FreeEnv 1000"));
    // Once freed, the environment's identifier is unknown to the dispatcher.
    EXPECT_THROW(dispatcher->LookupEnv(env), ZnOdbcDispatcher::InvalidHandleException);
    EXPECT_THAT(backEnd64->live, IsEmpty());
    // Without its environment a connection cannot bind, and nothing is left over.
    EXPECT_THROW(Connect(idle), ZnOdbcDispatcher::InvalidHandleException);
    // The trace shows the back-end environment and connection are allocated before the missing
    // environment is found, and both are freed before the exception leaves.
    EXPECT_THAT(backEnd64->TakeCalls(), ElementsAre("AllocEnv -> 1003", "AllocConnect 1003 -> 1004",
                                                    "FreeConnect 1004", "FreeEnv 1003"));
    EXPECT_THAT(backEnd64->live, IsEmpty());
}

TEST_F(DispatcherEnvironment, DiagnosticsReachEveryBackEndEnvironment)
{
    const Identifier env = NewEnv();
    ConnectedDbc(env);                       // back-end environment 1000
    ConnectedDbc(env, Architecture::Bits32); // 500
    ConnectedDbc(env);                       // 1002
    backEnd64->diagnostics[1000] = {u"first"};
    backEnd32->diagnostics[500] = {u"second"};
    backEnd64->diagnostics[1002] = {u"third", u"fourth"};

    // Records are numbered across the back-end environments in the order their connections bound:
    // 1000 gives record 1, 500 record 2, 1002 records 3 and 4, and record 5 is past the end.
    EXPECT_EQ(RecordCount(env), 4);
    std::vector<std::string> records;
    for (SQLSMALLINT record = 1; record <= 5; ++record)
        records.push_back(EnvRecord(env, record));
    EXPECT_THAT(records,
                ElementsAre("HY000 first", "HY000 second", "HY000 third", "HY000 fourth", "code 100"));
    SQLWCHAR message[16] = {};
    // Field access uses the same numbering: record 4 is the second record of environment 1002.
    EXPECT_EQ(dispatcher->GetDiagFieldW(SQL_HANDLE_ENV, env, 4, SQL_DIAG_MESSAGE_TEXT, message,
                                        sizeof message, nullptr),
              SQL_SUCCESS);
    EXPECT_EQ(Zentrova::AsChar16(message), std::u16string_view(u"fourth"));

    // The error call walks the same order and consumes as it goes, so the count drops to 0.
    EXPECT_THAT(EveryError(env), ElementsAre("HY000 first", "HY000 second", "HY000 third", "HY000 fourth"));
    EXPECT_EQ(RecordCount(env), 0);
}

TEST_F(DispatcherEnvironment, EndingTheTransactionsOfAnEnvironmentReachesEveryBackEndEnvironment)
{
    const Identifier env = NewEnv();
    ConnectedDbc(env);
    const Identifier dbc32 = ConnectedDbc(env, Architecture::Bits32);
    NewDbc(env); // never connected
    backEnd64->TakeCalls();
    backEnd32->TakeCalls();
    struct Case
    {
        SQLRETURN code64;
        SQLRETURN code32;
        SQLRETURN result;
    };
    // Each row sets both back ends' answers and the combined result: any SQL_ERROR wins, otherwise
    // any SQL_SUCCESS_WITH_INFO, otherwise SQL_SUCCESS.
    const Case cases[] = {{SQL_SUCCESS, SQL_SUCCESS, SQL_SUCCESS},
                          {SQL_SUCCESS, SQL_SUCCESS_WITH_INFO, SQL_SUCCESS_WITH_INFO},
                          {SQL_ERROR, SQL_SUCCESS_WITH_INFO, SQL_ERROR},
                          {SQL_SUCCESS_WITH_INFO, SQL_ERROR, SQL_ERROR}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.code64 << " " << c.code32);
        backEnd64->results["EndTran"] = c.code64;
        backEnd32->results["EndTran"] = c.code32;
        EXPECT_EQ(dispatcher->EndTran(SQL_HANDLE_ENV, env, SQL_ROLLBACK), c.result);
        // Each connected back-end environment gets one EndTran as handle type 1 (SQL_HANDLE_ENV)
        // with SQL_ROLLBACK (1); the never-connected connection adds none.
        EXPECT_THAT(backEnd64->TakeCalls(), ElementsAre("EndTran 1 1000 1"));
        EXPECT_THAT(backEnd32->TakeCalls(), ElementsAre("EndTran 1 500 1"));
    }
    backEnd32->results.clear();
    // On a connection, EndTran goes only to that connection's back-end handle, 501, as handle type
    // 2 with SQL_COMMIT (0).
    EXPECT_EQ(dispatcher->EndTran(SQL_HANDLE_DBC, dbc32, SQL_COMMIT), SQL_SUCCESS);
    EXPECT_THAT(backEnd32->TakeCalls(), ElementsAre("EndTran 2 501 0"));
    EXPECT_THAT(backEnd64->calls, IsEmpty());
    // An environment with no bound connection gives a logic_error, while an identifier the
    // dispatcher never issued gives InvalidHandleException.
    EXPECT_EQ(
        ThrownText<std::logic_error>([&] { dispatcher->EndTran(SQL_HANDLE_ENV, NewEnv(), SQL_COMMIT); }),
        "invalid handle");
    EXPECT_THROW(dispatcher->EndTran(SQL_HANDLE_ENV, 99, SQL_COMMIT),
                 ZnOdbcDispatcher::InvalidHandleException);
}

TEST_F(DispatcherBinding, ConnectingABoundConnectionAgainReusesItsBinding)
{
    const Identifier dbc = ConnectedDbc(NewEnv());
    backEnd64->TakeCalls();
    backEnd64->results["ConnectW"] = SQL_ERROR; // as a driver manager answers an open connection
    EXPECT_EQ(Connect(dbc), SQL_ERROR);
    // A second connect on the same architecture goes straight to ConnectW on the existing handles
    // and returns its answer; nothing is allocated and the binding stays.
    EXPECT_THAT(backEnd64->TakeCalls(), ElementsAre("ConnectW 1001 dsn user pw"));
    EXPECT_THAT(backEnd64->live, UnorderedElementsAre(1000u, 1001u));
    EXPECT_EQ(dispatcher->LookupDbc(dbc).handle.value, 1001u);
}

TEST_F(DispatcherBinding, ConnectingABoundConnectionToAnotherArchitectureReleasesTheOldBindingFirst)
{
    const Identifier env = NewEnv();
    const Identifier dbc = ConnectedDbc(env);
    const Identifier stmt = NewStmt(dbc);
    backEnd64->TakeCalls();
    // Changing architecture releases the 64-bit binding in full before the 32-bit back end
    // allocates, and the connection's statements go with it.
    EXPECT_EQ(Connect(dbc, Architecture::Bits32), SQL_SUCCESS);
    EXPECT_THAT(backEnd64->TakeCalls(), ElementsAre("Disconnect 1001", "FreeConnect 1001", "FreeEnv 1000"));
    EXPECT_THAT(backEnd64->live, IsEmpty());
    EXPECT_THAT(backEnd32->TakeCalls(),
                ElementsAre("AllocEnv -> 500", "AllocConnect 500 -> 501", "ConnectW 501 dsn user pw"));
    EXPECT_THROW(dispatcher->LookupStmt(stmt), ZnOdbcDispatcher::InvalidHandleException);
    EXPECT_EQ(dispatcher->LookupDbc(dbc).backEnd, backEnd32);
    EXPECT_EQ(dispatcher->LookupEnv(env).backEnd, backEnd32);
}

TEST_F(DispatcherBinding, AnOldBindingThatCannotBeFreedStaysAndTheConnectFails)
{
    const Identifier dbc = ConnectedDbc(NewEnv());
    backEnd64->TakeCalls();
    // If the old connection cannot be freed the connect stops there: the 32-bit back end is not
    // called and the connection stays on the 64-bit one.
    backEnd64->results["FreeConnect"] = SQL_ERROR;
    EXPECT_EQ(Connect(dbc, Architecture::Bits32), SQL_ERROR);
    EXPECT_THAT(backEnd64->TakeCalls(), ElementsAre("Disconnect 1001", "FreeConnect 1001"));
    EXPECT_THAT(backEnd32->calls, IsEmpty());
    EXPECT_EQ(dispatcher->LookupDbc(dbc).backEnd, backEnd64);
}

TEST_F(DispatcherBinding, BindFailuresLeaveNoBackEndHandleBehind)
{
    const Identifier env = NewEnv();
    const Identifier dbc = NewDbc(env);

    // When AllocConnect fails, the environment just allocated is freed again and the connection
    // stays unbound.
    backEnd64->results["AllocConnect"] = SQL_ERROR;
    EXPECT_EQ(Connect(dbc), SQL_ERROR);
    EXPECT_THAT(backEnd64->TakeCalls(), ElementsAre("AllocEnv -> 1000", "AllocConnect 1000", "FreeEnv 1000"));
    EXPECT_FALSE(IsBound(dbc));

    backEnd64->results["AllocEnv"] = SQL_ERROR;
    // When AllocEnv fails the connect throws instead of returning; the text carries the back end's
    // return code, -1 for SQL_ERROR.
    EXPECT_EQ(ThrownText<std::runtime_error>([&] { Connect(dbc); }),
              "Unable to allocate back end environment handle: -1");
    EXPECT_FALSE(IsBound(dbc));
    EXPECT_THAT(backEnd64->live, IsEmpty());
}

} // namespace
