/*
 * Checks with gtest death tests that a fatal failure inside an ODBC entry point prints a fixed
 * sentence and the failure message to stderr, passes the same text to the dispatcher's fatal-error
 * handler, and ends the process. Each death block installs a handler that echoes its text between
 * markers. The matcher can then prove that the plain report comes before the handler's copy. The
 * cases cover an exception in an entry point, a precondition failure on a worker thread, no
 * handler at all, and a handler that fails itself.
 */
#include "CommonNonMfcLib/StringUtil.h"
#include "OdbcClientLib/ZnOdbcApi.h"
#include "OdbcClientLib/ZnOdbcDispatcher.h"
#include "tests/support/OdbcConfig.h"

#include <gmock/gmock.h>

#include <cstdio>
#include <thread>

using ::testing::HasSubstr;
using Zentrova::ZnOdbcDispatcher;

namespace {

// Every report starts with this sentence, then a blank line, then the message.
constexpr const char* kSentence = "An internal error has occurred and this application will exit.";

// Installs a handler that writes what it was given to stderr, after a marker.
void InstallMarkingHandler()
{
    // The handler is installed inside each death block, so it exists in the child process that
    // runs the block. The markers let the matcher tell the handler's copy apart from the plain
    // report.
    ZnOdbcDispatcher::Instance().SetFatalErrorHandler([](const std::u16string& text) {
        // The handler receives UTF-16 text, so it is converted to UTF-8 before fprintf prints it.
        std::fprintf(stderr, "[handler] %s [/handler]\n", Zentrova::WideToUtf8(text).c_str());
    });
}

// The report on stderr, then the handler given the same text.
::testing::Matcher<const std::string&> ReportedThenHandled(const std::string& message)
{
    // For the message "not implemented", the report is the sentence, then "\n\n", then "not
    // implemented".
    const std::string report = std::string(kSentence) + "\n\n" + message;
    return ::testing::Truly([report](const std::string& output) {
        // The trailing newline keeps this search off the copy inside the markers, because that
        // copy is followed by " [/handler]". Requiring written < handled fixes the order: report
        // first, handler second.
        const auto written = output.find(report + "\n");
        const auto handled = output.find("[handler] " + report + " [/handler]");
        return written != std::string::npos && handled != std::string::npos && written < handled;
    });
}

class FatalReportDeathTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The threadsafe style runs the test binary again for each death block instead of forking
        // the current process, which matters once a block starts threads.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        // This is called only to create the shared ODBC configuration before any test body runs.
        Dorvex::Test::OdbcConfig::Instance();
    }
};

TEST_F(FatalReportDeathTest, AnExceptionInsideAnEntryPointIsReportedHandledAndEndsTheProcess)
{
    // EXPECT_DEATH runs each block in a child process. The block must end that process, and the
    // child's stderr must satisfy the matcher.
    EXPECT_DEATH(
        {
            InstallMarkingHandler();
            SQLSetConnectOptionA(nullptr, 0, 0);
        },
        ReportedThenHandled("SQLSetConnectOptionA only works with SQL_LOGIN_TIMEOUT"));
    EXPECT_DEATH(
        {
            InstallMarkingHandler();
            SQLColAttributesA(nullptr, 1, SQL_COLUMN_NAME, nullptr, 0, nullptr, nullptr);
        },
        ReportedThenHandled("SQLColAttributesA only works for SQL_COLUMN_DISPLAY_SIZE"));
    EXPECT_DEATH(
        {
            InstallMarkingHandler();
            UnimplementedOdbcEntryPoint();
        },
        ReportedThenHandled("not implemented"));
}

TEST_F(FatalReportDeathTest, APreconditionFailureOnAWorkerThreadIsReportedTheSameWay)
{
    // The environment is allocated in the child's main thread, but SQLAllocConnect with a null
    // output pointer runs on a worker. The expected precondition message shows that the report is
    // produced from that thread too.
    EXPECT_DEATH(
        {
            InstallMarkingHandler();
            SQLHENV env = SQL_NULL_HENV;
            SQLAllocEnv(&env);
            std::thread worker([env] { SQLAllocConnect(env, nullptr); });
            worker.join();
        },
        ReportedThenHandled("Precondition failed at OdbcClientLib\\ZnOdbcDispatcher:163"));
}

TEST_F(FatalReportDeathTest, WithoutAHandlerTheReportStillGoesToStderr)
{
    // No handler is installed here, so only the stderr report is matched, as a substring.
    EXPECT_DEATH(
        {
            SQLHENV env = SQL_NULL_HENV;
            SQLHDBC dbc = SQL_NULL_HDBC;
            SQLAllocEnv(&env);
            SQLAllocConnect(env, &dbc);
            SQLGetInfoW(dbc, SQL_DBMS_NAME, nullptr, 0, nullptr);
        },
        HasSubstr(std::string(kSentence) + "\n\nCannot call GetInfo on a disconnected connection handle"));
}

TEST_F(FatalReportDeathTest, AFailureInsideTheHandlerEndsTheProcessInsteadOfWaiting)
{
    // The handler itself calls an entry point that fails. The output must hold both the first
    // message and the handler's own report, and the block must still end the process.
    EXPECT_DEATH(
        {
            ZnOdbcDispatcher::Instance().SetFatalErrorHandler(
                [](const std::u16string&) { UnimplementedOdbcEntryPoint(); });
            SQLSetConnectOptionA(nullptr, 0, 0);
        },
        ::testing::AllOf(HasSubstr("SQLSetConnectOptionA only works with SQL_LOGIN_TIMEOUT"),
                         HasSubstr("\n\nnot implemented")));
}

} // namespace
