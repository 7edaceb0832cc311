/*
 * Tests how the dispatcher issues and resolves its identifiers and forwards calls to the back end
 * a connection is bound to. Environments, connections and statements take identifiers from one
 * counter, and a connection binds to a back end only at Connect, which first replays the
 * connection options queued before it. The tests check that back-end calls run outside the
 * dispatcher's lock, that unknown or freed identifiers throw InvalidHandleException, which free
 * answers make the dispatcher forget a record, and how an unbound or failed connection answers.
 */
#include "OdbcClientLib/ZnOdbcEntryPointSupport.h"
#include "tests/client/DispatcherFixture.h"

#include <gmock/gmock.h>

using namespace Dorvex::Test;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Zentrova::Architecture;
using Zentrova::AsSqlWChar;
using Zentrova::IZnOdbcBackEnd;
using Zentrova::ZnOdbcDispatcher;
using Zentrova::ZnOdbcHandle;

namespace {

using DispatcherHandles = DispatcherFixture;

TEST_F(DispatcherHandles, OneCounterForAllThreeKindsStartsAtOne)
{
    const Identifier env = NewEnv();
    const Identifier dbc = ConnectedDbc(env);
    const Identifier stmt = NewStmt(dbc);
    // The counter is shared, so env, dbc and stmt take 1, 2 and 3 and the next environment gets 4.
    EXPECT_EQ(env, 1u);
    EXPECT_EQ(dbc, 2u);
    EXPECT_EQ(stmt, 3u);
    EXPECT_EQ(NewEnv(), 4u);
}

TEST_F(DispatcherHandles, ConnectBindsToTheBackEndOfTheAskedArchitecture)
{
    const Identifier env = NewEnv();
    const Identifier dbc64 = NewDbc(env);
    EXPECT_FALSE(IsBound(dbc64));
    EXPECT_EQ(Connect(dbc64, Architecture::Bits64), SQL_SUCCESS);
    EXPECT_THAT(backEnd64->TakeCalls(),
                ElementsAre("AllocEnv -> 1000", "AllocConnect 1000 -> 1001", "ConnectW 1001 dsn user pw"));
    EXPECT_THAT(backEnd32->calls, IsEmpty());
    EXPECT_EQ(dispatcher->LookupDbc(dbc64).backEnd, backEnd64);
    EXPECT_EQ(dispatcher->LookupDbc(dbc64).handle.value, 1001u);

    const Identifier dbc32 = NewDbc(env);
    EXPECT_EQ(Connect(dbc32, Architecture::Bits32), SQL_SUCCESS);
    EXPECT_THAT(backEnd32->TakeCalls(),
                ElementsAre("AllocEnv -> 500", "AllocConnect 500 -> 501", "ConnectW 501 dsn user pw"));
    EXPECT_THAT(backEnd64->calls, IsEmpty());

    // Architecture 2 matches neither back end; the connect throws instead of returning an error
    // code.
    EXPECT_EQ(ThrownText<std::runtime_error>([&] { Connect(NewDbc(env), static_cast<Architecture>(2)); }),
              "No such back end available with that architecture");
}

TEST_F(DispatcherHandles, StatementCallsReachTheBackEndWithItsHandlesOutsideTheLock)
{
    const Identifier env = NewEnv();
    // Every back-end call looks into the dispatcher's tables; a call made under the lock
    // would never return.
    int reentries = 0;
    backEnd64->duringCall = [&] {
        dispatcher->LookupEnv(env);
        ++reentries;
    };
    const Identifier dbc = ConnectedDbc(env);
    const Identifier stmt = NewStmt(dbc);
    backEnd64->TakeCalls();

    // ForwardToStatement looks up the statement and calls the lambda with its back-end handle,
    // here 1002, returning the lambda's answer.
    const auto statement = Zentrova::FromIdentifier<SQLHSTMT>(stmt);
    char16_t text[] = u"select 1";
    EXPECT_EQ(Zentrova::ForwardToStatement(*dispatcher, statement,
                                           [&](IZnOdbcBackEnd& b, ZnOdbcHandle h) {
                                               return b.ExecDirectW(h, AsSqlWChar(text), SQL_NTS);
                                           }),
              SQL_SUCCESS);
    EXPECT_EQ(Zentrova::ForwardToStatement(*dispatcher, statement,
                                           [](IZnOdbcBackEnd& b, ZnOdbcHandle h) { return b.Fetch(h); }),
              SQL_SUCCESS);
    // In the trace below SQL_CLOSE appears as option 0, SQL_LOGIN_TIMEOUT as 103, and a
    // statement's diagnostics as handle type 3.
    EXPECT_EQ(dispatcher->FreeStmt(stmt, SQL_CLOSE), SQL_SUCCESS);
    EXPECT_EQ(dispatcher->SetConnectOption(dbc, SQL_LOGIN_TIMEOUT, 5), SQL_SUCCESS);
    EXPECT_EQ(dispatcher->GetDiagRecW(SQL_HANDLE_STMT, stmt, 1, nullptr, nullptr, nullptr, 0, nullptr),
              SQL_SUCCESS);
    EXPECT_EQ(dispatcher->Disconnect(dbc), SQL_SUCCESS);
    EXPECT_THAT(backEnd64->calls, ElementsAre("ExecDirectW 1002 select 1", "Fetch 1002", "FreeStmt 1002 0",
                                              "SetConnectOptionW 1001 103=5", "GetDiagRecW 3 1002 1",
                                              "Disconnect 1001", "FreeConnect 1001", "FreeEnv 1000"));
    // 12 re-entries: four back-end calls while connecting and allocating the statement, cleared
    // from the trace by TakeCalls, plus the eight listed.
    EXPECT_EQ(reentries, 12);
}

TEST_F(DispatcherHandles, OptionsSetBeforeConnectingAreReplayedAtBindInOrder)
{
    const Identifier dbc = NewDbc(NewEnv());
    // With no back end yet, options are queued; both login-timeout values are kept and replayed in
    // the order set, SQL_AUTOCOMMIT (102) last, and only then ConnectW.
    EXPECT_EQ(dispatcher->SetConnectOption(dbc, SQL_LOGIN_TIMEOUT, 5), SQL_SUCCESS);
    EXPECT_EQ(dispatcher->SetConnectOption(dbc, SQL_LOGIN_TIMEOUT, 7), SQL_SUCCESS);
    EXPECT_EQ(dispatcher->SetConnectOption(dbc, SQL_AUTOCOMMIT, 0), SQL_SUCCESS);
    EXPECT_THAT(backEnd64->calls, IsEmpty());

    EXPECT_EQ(Connect(dbc), SQL_SUCCESS);
    EXPECT_THAT(backEnd64->TakeCalls(),
                ElementsAre("AllocEnv -> 1000", "AllocConnect 1000 -> 1001", "SetConnectOptionW 1001 103=5",
                            "SetConnectOptionW 1001 103=7", "SetConnectOptionW 1001 102=0",
                            "ConnectW 1001 dsn user pw"));
}

TEST_F(DispatcherHandles, AFailingReplayedOptionStopsTheConnectAndKeepsTheBinding)
{
    const Identifier dbc = NewDbc(NewEnv());
    dispatcher->SetConnectOption(dbc, SQL_LOGIN_TIMEOUT, 5);
    dispatcher->SetConnectOption(dbc, SQL_AUTOCOMMIT, 0);
    backEnd64->results["SetConnectOptionW"] = SQL_ERROR;
    // The first failing option ends the replay: the second option and ConnectW are not sent, yet
    // the back-end handles stay bound to the connection.
    EXPECT_EQ(Connect(dbc), SQL_ERROR);
    EXPECT_THAT(backEnd64->TakeCalls(),
                ElementsAre("AllocEnv -> 1000", "AllocConnect 1000 -> 1001", "SetConnectOptionW 1001 103=5"));
    EXPECT_TRUE(IsBound(dbc));
}

TEST_F(DispatcherHandles, PreconditionTextsNameTheDispatcherAndTheLine)
{
    const Identifier env = NewEnv();
    const Identifier dbc = ConnectedDbc(env);
    // A null output pointer is a precondition failure for AllocConnect and AllocStmt, and the text
    // names the dispatcher source and line.
    EXPECT_EQ(ThrownText<std::logic_error>([&] { dispatcher->AllocConnect(env, nullptr); }),
              "Precondition failed at OdbcClientLib\\ZnOdbcDispatcher:163");
    EXPECT_EQ(ThrownText<std::logic_error>([&] { dispatcher->AllocStmt(dbc, nullptr); }),
              "Precondition failed at OdbcClientLib\\ZnOdbcDispatcher:269");
    // Construction needs at least one back end, and a null entry in the list fails too.
    EXPECT_EQ(ThrownText<std::logic_error>([] { ZnOdbcDispatcher empty{ZnOdbcDispatcher::BackEndList{}}; }),
              "Precondition failed at OdbcClientLib\\ZnOdbcDispatcher:115");
    EXPECT_EQ(ThrownText<std::logic_error>([] {
                  ZnOdbcDispatcher::BackEndList backEnds;
                  backEnds.push_back(std::make_unique<RecordingBackEnd>(Architecture::Bits64));
                  backEnds.push_back(nullptr);
                  ZnOdbcDispatcher withNull(std::move(backEnds));
              }),
              "Precondition failed at OdbcClientLib\\ZnOdbcDispatcher:118");
    Identifier out = 99;
    // AllocEnv answers a null output with SQL_ERROR rather than throwing.
    EXPECT_EQ(dispatcher->AllocEnv(nullptr), SQL_ERROR);
    EXPECT_EQ(dispatcher->AllocEnv(&out), SQL_SUCCESS);
    EXPECT_EQ(out, 3u); // the failed allocations took no identifier
}

TEST_F(DispatcherHandles, UnknownIdentifiersAndKindsThrowInvalidHandle)
{
    using Invalid = ZnOdbcDispatcher::InvalidHandleException;
    // Each known kind has its own text; an unknown kind appears as its number, and identifier 0 is
    // rejected like any unknown one.
    EXPECT_EQ(ThrownText<Invalid>([&] { dispatcher->LookupEnv(77); }), "Invalid environment handle: 77");
    EXPECT_EQ(ThrownText<Invalid>([&] { dispatcher->LookupDbc(78); }), "Invalid connection handle: 78");
    EXPECT_EQ(ThrownText<Invalid>([&] { dispatcher->LookupStmt(79); }), "Invalid statement handle: 79");
    EXPECT_EQ(ThrownText<Invalid>([&] { dispatcher->FreeHandle(4, 9); }), "Invalid 4 handle: 9");
    EXPECT_EQ(ThrownText<Invalid>([&] { dispatcher->LookupByKind(0, 1); }), "Invalid 0 handle: 1");
    EXPECT_EQ(ThrownText<Invalid>([&] { dispatcher->LookupEnv(0); }), "Invalid environment handle: 0");
    Identifier out = 0;
    // The unknown environment throws before the output is written, so out keeps 0.
    EXPECT_EQ(ThrownText<Invalid>([&] { dispatcher->AllocConnect(5, &out); }),
              "Invalid environment handle: 5");
    EXPECT_EQ(out, 0u);
}

// One free to try: the handle kind, the FreeStmt option, which recorded operation to force, the
// answer forced, and whether the dispatcher should still know the identifier afterwards.
struct FreeCase
{
    const char* name;
    SQLSMALLINT kind;
    SQLUSMALLINT option;
    const char* operation;
    SQLRETURN answer;
    bool recordRemains;
};

TEST_F(DispatcherHandles, AFreeAnsweredWithInvalidHandleForgetsTheRecord)
{
    // Only SQL_DROP answered with SQL_SUCCESS or SQL_INVALID_HANDLE forgets a statement; SQL_CLOSE
    // and SQL_UNBIND keep it in the cases tried. A connection is forgotten on SQL_INVALID_HANDLE
    // and kept on SQL_ERROR.
    const FreeCase cases[] = {
        {"drop answered 0", SQL_HANDLE_STMT, SQL_DROP, "FreeStmt", SQL_SUCCESS, false},
        {"drop answered -2", SQL_HANDLE_STMT, SQL_DROP, "FreeStmt", SQL_INVALID_HANDLE, false},
        {"drop answered -1", SQL_HANDLE_STMT, SQL_DROP, "FreeStmt", SQL_ERROR, true},
        {"close answered 0", SQL_HANDLE_STMT, SQL_CLOSE, "FreeStmt", SQL_SUCCESS, true},
        {"unbind answered -2", SQL_HANDLE_STMT, SQL_UNBIND, "FreeStmt", SQL_INVALID_HANDLE, true},
        {"connection answered -2", SQL_HANDLE_DBC, 0, "FreeConnect", SQL_INVALID_HANDLE, false},
        {"connection answered -1", SQL_HANDLE_DBC, 0, "FreeConnect", SQL_ERROR, true},
    };
    const Identifier env = NewEnv();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing the forced answers first lets each case connect and allocate a statement
        // normally.
        backEnd64->results.clear();
        const Identifier dbc = ConnectedDbc(env);
        const Identifier stmt = NewStmt(dbc);
        const Identifier freed = c.kind == SQL_HANDLE_STMT ? stmt : dbc;
        backEnd64->results[c.operation] = c.answer;
        const SQLRETURN code =
            c.kind == SQL_HANDLE_STMT ? dispatcher->FreeStmt(stmt, c.option) : dispatcher->FreeConnect(dbc);
        // The dispatcher returns the back end's answer unchanged, whether or not it forgets the
        // record.
        EXPECT_EQ(code, c.answer);
        bool remains = true;
        try {
            dispatcher->LookupByKind(c.kind, freed);
        } catch (const ZnOdbcDispatcher::InvalidHandleException&) {
            remains = false;
        }
        EXPECT_EQ(remains, c.recordRemains);
    }
}

// A statement just looked up is unknown once its record goes, dropped or with its connection.
TEST_F(DispatcherHandles, AStatementLookedUpLastIsUnknownOnceItsRecordGoes)
{
    const Identifier env = NewEnv();
    const std::pair<const char*, std::function<void(Identifier dbc, Identifier stmt)>> ends[] = {
        {"dropped",
         [this](Identifier, Identifier stmt) {
             dispatcher->FreeStmt(stmt, SQL_DROP);
         }},
        {"disconnected",
         [this](Identifier dbc, Identifier) {
             dispatcher->Disconnect(dbc);
         }},
    };
    for (const auto& [name, end] : ends) {
        SCOPED_TRACE(name);
        const Identifier dbc = ConnectedDbc(env);
        const Identifier stmt = NewStmt(dbc);
        // A statement on a second connection, looked up between the two checks of the ended one,
        // so the second check does not rest on which statement was looked up most recently.
        const Identifier other = NewStmt(ConnectedDbc(env));
        EXPECT_TRUE(dispatcher->LookupStmt(stmt).IsBound());
        end(dbc, stmt);
        EXPECT_THROW(dispatcher->LookupStmt(stmt), ZnOdbcDispatcher::InvalidHandleException);
        EXPECT_TRUE(dispatcher->LookupStmt(other).IsBound());
        EXPECT_THROW(dispatcher->LookupStmt(stmt), ZnOdbcDispatcher::InvalidHandleException);
    }
}

TEST_F(DispatcherHandles, AConnectionNeverConnectedAnswersWithoutABackEnd)
{
    const Identifier env = NewEnv();
    const Identifier dbc = NewDbc(env);
    Identifier stmt = 0;
    SQLINTEGER count = 42;
    // Disconnecting a connection that was never connected succeeds without any back-end call.
    EXPECT_EQ(dispatcher->Disconnect(dbc), SQL_SUCCESS);
    EXPECT_EQ(ThrownText<std::logic_error>([&] { dispatcher->AllocStmt(dbc, &stmt); }),
              "Attempting to allocate a statement on an unconnected handle");
    // With nothing bound, the diagnostic calls find no records: the record forms answer
    // SQL_NO_DATA, the count is 0, and a field of record 1 is SQL_ERROR.
    EXPECT_EQ(dispatcher->ErrorW(SQL_HANDLE_DBC, dbc, nullptr, nullptr, nullptr, 0, nullptr), SQL_NO_DATA);
    EXPECT_EQ(dispatcher->GetDiagRecA(SQL_HANDLE_ENV, env, 1, nullptr, nullptr, nullptr, 0, nullptr),
              SQL_NO_DATA);
    EXPECT_EQ(dispatcher->GetDiagFieldW(SQL_HANDLE_DBC, dbc, 0, SQL_DIAG_NUMBER, &count, 0, nullptr),
              SQL_SUCCESS);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(dispatcher->GetDiagFieldA(SQL_HANDLE_ENV, env, 1, SQL_DIAG_SQLSTATE, nullptr, 0, nullptr),
              SQL_ERROR);
    EXPECT_EQ(ThrownText<std::logic_error>([&] { dispatcher->GetConnectAttr(dbc, 0, nullptr, 0, nullptr); }),
              "unimplemented");
    EXPECT_EQ(ThrownText<std::logic_error>([&] { dispatcher->SetConnectAttr(dbc, 0, nullptr, 0); }),
              "unimplemented");
    // Like AllocStmt, the row-size query throws on an unbound connection.
    EXPECT_EQ(ThrownText<std::logic_error>([&] { dispatcher->GetMaxRowSize(dbc, 3); }),
              "Attempting to get max row size on an unconnected handle");
    EXPECT_EQ(dispatcher->FreeConnect(dbc), SQL_SUCCESS);
    EXPECT_EQ(dispatcher->FreeEnv(env), SQL_SUCCESS);
    EXPECT_THAT(backEnd64->calls, IsEmpty());
    EXPECT_THAT(backEnd32->calls, IsEmpty());
}

TEST_F(DispatcherHandles, DiagnosticsReachTheBoundBackEndAndRecordMinusOneIsTheErrorCall)
{
    const Identifier env = NewEnv();
    const Identifier dbc = ConnectedDbc(env);
    const Identifier stmt = NewStmt(dbc);
    backEnd64->TakeCalls();
    // Record numbers pass through as given. ErrorW takes environment, connection and statement
    // handles in that order, and the dispatcher fills only the slot of the asked kind with the
    // back-end handle, leaving 0 in the others.
    dispatcher->GetDiagRecW(SQL_HANDLE_STMT, stmt, 2, nullptr, nullptr, nullptr, 0, nullptr);
    dispatcher->ErrorW(SQL_HANDLE_STMT, stmt, nullptr, nullptr, nullptr, 0, nullptr);
    dispatcher->ErrorW(SQL_HANDLE_DBC, dbc, nullptr, nullptr, nullptr, 0, nullptr);
    dispatcher->ErrorA(SQL_HANDLE_ENV, env, nullptr, nullptr, nullptr, 0, nullptr);
    // SQL_DIAG_NUMBER appears in the trace as field 2, with handle type 2 for the connection.
    dispatcher->GetDiagFieldW(SQL_HANDLE_DBC, dbc, 1, SQL_DIAG_NUMBER, nullptr, 0, nullptr);
    EXPECT_THAT(backEnd64->calls, ElementsAre("GetDiagRecW 3 1002 2", "ErrorW 0 0 1002", "ErrorW 0 1001 0",
                                              "ErrorA 1000 0 0", "GetDiagFieldW 2 1001 1 2"));
    // The row-size query goes to the bound back end and returns its figure for a column count of
    // 3.
    EXPECT_EQ(dispatcher->GetMaxRowSize(dbc, 3), 192u);
}

TEST_F(DispatcherHandles, DisconnectForgetsTheStatementsAndTheConnectionMayConnectAgain)
{
    const Identifier env = NewEnv();
    const Identifier dbc = ConnectedDbc(env);
    const Identifier first = NewStmt(dbc);
    const Identifier second = NewStmt(dbc);
    backEnd64->TakeCalls();
    EXPECT_EQ(dispatcher->Disconnect(dbc), SQL_SUCCESS);
    EXPECT_THAT(backEnd64->TakeCalls(), ElementsAre("Disconnect 1001", "FreeConnect 1001", "FreeEnv 1000"));
    EXPECT_THROW(dispatcher->LookupStmt(first), ZnOdbcDispatcher::InvalidHandleException);
    // Statements are forgotten on Disconnect, so even dropping one throws.
    EXPECT_THROW(dispatcher->FreeStmt(second, SQL_DROP), ZnOdbcDispatcher::InvalidHandleException);
    EXPECT_FALSE(IsBound(dbc));
    EXPECT_FALSE(dispatcher->LookupEnv(env).IsBound());
    EXPECT_THAT(backEnd64->live, IsEmpty());

    // Reconnecting binds afresh: the back end's numbers continue past 1002 and 1003, used by the
    // two statements, so the new pair is 1004 and 1005.
    EXPECT_EQ(Connect(dbc), SQL_SUCCESS);
    EXPECT_THAT(backEnd64->TakeCalls(),
                ElementsAre("AllocEnv -> 1004", "AllocConnect 1004 -> 1005", "ConnectW 1005 dsn user pw"));
}

TEST_F(DispatcherHandles, AFailedConnectLeavesTheConnectionBoundUntilItIsFreed)
{
    const Identifier env = NewEnv();
    const Identifier dbc = NewDbc(env);
    backEnd64->results["ConnectW"] = SQL_ERROR;
    // A failed ConnectW does not undo the binding; the back-end handles stay until FreeConnect.
    EXPECT_EQ(Connect(dbc), SQL_ERROR);
    EXPECT_TRUE(IsBound(dbc));
    backEnd64->TakeCalls();

    backEnd64->results["AllocStmt"] = SQL_ERROR;
    Identifier stmt = 0;
    EXPECT_EQ(dispatcher->AllocStmt(dbc, &stmt), SQL_ERROR);
    backEnd64->results["Disconnect"] = SQL_ERROR;
    // A failing back-end Disconnect also leaves the binding in place.
    EXPECT_EQ(dispatcher->Disconnect(dbc), SQL_ERROR);
    EXPECT_TRUE(IsBound(dbc));
    EXPECT_THAT(backEnd64->TakeCalls(), ElementsAre("AllocStmt 1001", "Disconnect 1001"));

    // FreeConnect releases the back-end connection and its environment, so freeing the dispatcher
    // environment afterwards adds no back-end call.
    EXPECT_EQ(dispatcher->FreeConnect(dbc), SQL_SUCCESS);
    EXPECT_EQ(dispatcher->FreeEnv(env), SQL_SUCCESS);
    EXPECT_THAT(backEnd64->TakeCalls(), ElementsAre("FreeConnect 1001", "FreeEnv 1000"));
    EXPECT_THAT(backEnd64->live, IsEmpty());
}

} // namespace
