/*
 * Builds a dispatcher over two recording back ends, keeps raw pointers to them so tests can read
 * their call traces, and wraps the allocation and connect calls the tests repeat; each wrapper
 * checks success with a non-fatal EXPECT and returns the new identifier.
 */
#pragma once

#include "OdbcClientLib/ZnOdbcDispatcher.h"
#include "tests/client/RecordingBackEnd.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace Dorvex::Test {

// A dispatcher over two recording back ends: 32-bit (handles from 500) and 64-bit (handles
// from 1000).
class DispatcherFixture : public ::testing::Test
{
protected:
    using Identifier = Zentrova::ZnOdbcDispatcher::Identifier;

    DispatcherFixture()
    {
        // The raw pointers are taken before the unique_ptrs move into the dispatcher, which owns
        // the back ends for the fixture's lifetime.
        auto first = std::make_unique<RecordingBackEnd>(Zentrova::Architecture::Bits32, 500);
        auto second = std::make_unique<RecordingBackEnd>(Zentrova::Architecture::Bits64, 1000);
        backEnd32 = first.get();
        backEnd64 = second.get();
        Zentrova::ZnOdbcDispatcher::BackEndList backEnds;
        backEnds.push_back(std::move(first));
        backEnds.push_back(std::move(second));
        dispatcher = std::make_unique<Zentrova::ZnOdbcDispatcher>(std::move(backEnds));
    }

    Identifier NewEnv()
    {
        Identifier env = 0;
        EXPECT_EQ(dispatcher->AllocEnv(&env), SQL_SUCCESS);
        return env;
    }

    Identifier NewDbc(Identifier env)
    {
        Identifier dbc = 0;
        EXPECT_EQ(dispatcher->AllocConnect(env, &dbc), SQL_SUCCESS);
        return dbc;
    }

    Identifier NewStmt(Identifier dbc)
    {
        Identifier stmt = 0;
        EXPECT_EQ(dispatcher->AllocStmt(dbc, &stmt), SQL_SUCCESS);
        return stmt;
    }

    // The fixed credentials appear in traces as "ConnectW <handle> dsn user pw"; 64-bit is the
    // default architecture.
    SQLRETURN Connect(Identifier dbc, Zentrova::Architecture architecture = Zentrova::Architecture::Bits64)
    {
        return dispatcher->Connect(dbc, Zentrova::AsSqlWChar(u"dsn"), Zentrova::AsSqlWChar(u"user"),
                                   Zentrova::AsSqlWChar(u"pw"), architecture);
    }

    Identifier ConnectedDbc(Identifier env,
                            Zentrova::Architecture architecture = Zentrova::Architecture::Bits64)
    {
        const Identifier dbc = NewDbc(env);
        EXPECT_EQ(Connect(dbc, architecture), SQL_SUCCESS);
        return dbc;
    }

    bool IsBound(Identifier dbc) { return dispatcher->LookupDbc(dbc).IsBound(); }

    std::unique_ptr<Zentrova::ZnOdbcDispatcher> dispatcher;
    RecordingBackEnd* backEnd32 = nullptr;
    RecordingBackEnd* backEnd64 = nullptr;
};

// The text of the exception of type E that the call throws, or a note that it threw none.
template <typename E, typename Call> std::string ThrownText(Call&& call)
{
    // Only exceptions of type E are caught; any other type propagates out of the test.
    try {
        call();
    } catch (const E& e) {
        return e.what();
    }
    // A fixed note, so an expectation on the text fails visibly when nothing was thrown.
    return "(nothing thrown)";
}

using Calls = std::vector<std::string>;

} // namespace Dorvex::Test
