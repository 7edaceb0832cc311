/*
 * Tests the contract checks and the scope-exit guard. Precondition and Postcondition do nothing
 * when the condition holds and otherwise throw std::logic_error whose text names the
 * ContractSite's source and number. The guard runs its action once when its scope ends, unless
 * disarmed. An exception from that action propagates when the scope ends normally but is dropped
 * while another exception unwinds the stack, judged for each guard by how its own scope ends.
 */
#include "CommonNonMfcLib/Contract.h"
#include "CommonNonMfcLib/ScopeExit.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace Zentrova;

namespace {

// A constexpr site can be built at compile time and reused by several checks.
constexpr ContractSite kDispatcher163{"OdbcClientLib\\ZnOdbcDispatcher", 163};

TEST(Contract, FailureTextsNameSourceAndLine)
{
    EXPECT_EQ(PreconditionText(kDispatcher163), "Precondition failed at OdbcClientLib\\ZnOdbcDispatcher:163");
    EXPECT_EQ(PostconditionText({"OdbcBridgeCommonLib\\BufferView", 7}),
              "Postcondition failed at OdbcBridgeCommonLib\\BufferView:7");
    EXPECT_NO_THROW(Precondition(true, kDispatcher163));
    try {
        Precondition(false, kDispatcher163);
        FAIL();
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "Precondition failed at OdbcClientLib\\ZnOdbcDispatcher:163");
    }
    // Postcondition throws the same exception type as Precondition; only the text's first word
    // differs.
    EXPECT_THROW(Postcondition(false, kDispatcher163), std::logic_error);
}

TEST(ScopeExit, RunsUnlessDisarmed)
{
    int runs = 0;
    {
        auto guard = MakeScopeExitThatSwallowsExceptions([&] { ++runs; });
    }
    EXPECT_EQ(runs, 1);
    {
        auto guard = MakeScopeExitThatSwallowsExceptions([&] { ++runs; });
        guard.Disarm();
    }
    EXPECT_EQ(runs, 1);
}

TEST(ScopeExit, ThrowingActionPropagatesOnNormalExit)
{
    // No other exception is in flight here, so the action's runtime_error leaves the block.
    EXPECT_THROW(
        {
            auto guard = MakeScopeExitThatSwallowsExceptions([] { throw std::runtime_error("free failed"); });
        },
        std::runtime_error);
}

TEST(ScopeExit, ThrowingActionIsSwallowedWhileUnwinding)
{
    try {
        // The guard is destroyed while the logic_error unwinds; an exception leaving a destructor
        // then would call std::terminate, so the guard must swallow it.
        auto guard = MakeScopeExitThatSwallowsExceptions([] { throw std::runtime_error("free failed"); });
        throw std::logic_error("original");
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "original");
    } catch (...) {
        FAIL() << "the guard's exception replaced the original";
    }
}

TEST(ScopeExit, GuardArmedDuringUnwindingPropagatesOnNormalExitOfItsScope)
{
    // Armed inside a destructor that runs during unwinding: its own scope ends normally,
    // so its exception is not swallowed and reaches the catch inside that destructor.
    struct Cleanup
    {
        bool* caught;
        ~Cleanup()
        {
            try {
                auto guard = MakeScopeExitThatSwallowsExceptions([] { throw std::runtime_error("inner"); });
            } catch (const std::runtime_error&) {
                *caught = true;
            }
        }
    };
    // caught lives in the test's frame so the destructor, which runs during unwinding, can report
    // back.
    bool caught = false;
    try {
        Cleanup cleanup{&caught};
        throw std::logic_error("outer");
    } catch (const std::logic_error&) {
    }
    EXPECT_TRUE(caught);
}

} // namespace
