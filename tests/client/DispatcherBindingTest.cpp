#include "tests/client/DispatcherFixture.h"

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
    EXPECT_THAT(backEnd64->TakeCalls(),
                ElementsAre("AllocEnv -> 1000", "AllocConnect 1000 -> 1001", "ConnectW 1001 dsn user pw",
                            "AllocEnv -> 1002", "AllocConnect 1002 -> 1003", "ConnectW 1003 dsn user pw"));
    EXPECT_EQ(dispatcher->LookupEnv(env).handle.value, 1002u);

    EXPECT_EQ(dispatcher->Disconnect(second), SQL_SUCCESS);
    EXPECT_THAT(backEnd64->TakeCalls(), ElementsAre("Disconnect 1003", "FreeConnect 1003", "FreeEnv 1002"));
    EXPECT_THAT(backEnd64->live, UnorderedElementsAre(1000u, 1001u));
    // The environment now answers through the connection still bound.
    EXPECT_EQ(dispatcher->LookupEnv(env).handle.value, 1000u);
    NewStmt(first);
    EXPECT_THAT(backEnd64->TakeCalls(), ElementsAre("AllocStmt 1001 -> 1004"));

    EXPECT_EQ(dispatcher->Disconnect(first), SQL_SUCCESS);
    EXPECT_THAT(backEnd64->TakeCalls(), ElementsAre("Disconnect 1001", "FreeConnect 1001", "FreeEnv 1000"));
    EXPECT_FALSE(dispatcher->LookupEnv(env).IsBound());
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
    backEnd64->results["ConnectW"] = SQL_ERROR;
    EXPECT_EQ(Connect(first), SQL_ERROR);
    EXPECT_EQ(dispatcher->FreeConnect(first), SQL_SUCCESS);
    EXPECT_THAT(backEnd64->TakeCalls(),
                ElementsAre("ConnectW 1001 dsn user pw", "FreeConnect 1001", "FreeEnv 1000"));
    EXPECT_THAT(backEnd64->live, UnorderedElementsAre(1002u, 1003u));
}

TEST_F(DispatcherBinding, FreeingTheEnvironmentFreesNothingABoundConnectionStillUses)
{
    const Identifier env = NewEnv();
    const Identifier dbc = ConnectedDbc(env);
    backEnd64->TakeCalls();
    EXPECT_EQ(dispatcher->FreeEnv(env), SQL_SUCCESS);
    EXPECT_THAT(backEnd64->calls, IsEmpty());
    NewStmt(dbc);
    EXPECT_EQ(dispatcher->Disconnect(dbc), SQL_SUCCESS);
    EXPECT_THAT(backEnd64->TakeCalls(),
                ElementsAre("AllocStmt 1001 -> 1002", "Disconnect 1001", "FreeConnect 1001", "FreeEnv 1000"));
    EXPECT_THAT(backEnd64->live, IsEmpty());
    // Without its environment the connection cannot bind again, and nothing is left over.
    EXPECT_THROW(Connect(dbc), ZnOdbcDispatcher::InvalidHandleException);
    EXPECT_THAT(backEnd64->TakeCalls(), ElementsAre("AllocEnv -> 1003", "AllocConnect 1003 -> 1004",
                                                    "FreeConnect 1004", "FreeEnv 1003"));
    EXPECT_THAT(backEnd64->live, IsEmpty());
}

TEST_F(DispatcherBinding, ConnectingABoundConnectionAgainReusesItsBinding)
{
    const Identifier dbc = ConnectedDbc(NewEnv());
    backEnd64->TakeCalls();
    backEnd64->results["ConnectW"] = SQL_ERROR; // as a driver manager answers an open connection
    EXPECT_EQ(Connect(dbc), SQL_ERROR);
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

    backEnd64->results["AllocConnect"] = SQL_ERROR;
    EXPECT_EQ(Connect(dbc), SQL_ERROR);
    EXPECT_THAT(backEnd64->TakeCalls(), ElementsAre("AllocEnv -> 1000", "AllocConnect 1000", "FreeEnv 1000"));
    EXPECT_FALSE(IsBound(dbc));

    backEnd64->results["AllocEnv"] = SQL_ERROR;
    EXPECT_EQ(ThrownText<std::runtime_error>([&] { Connect(dbc); }),
              "Unable to allocate back end environment handle: -1");
    EXPECT_FALSE(IsBound(dbc));
    EXPECT_THAT(backEnd64->live, IsEmpty());
}

} // namespace
