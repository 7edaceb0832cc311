/*
 * Checks how the client library's entry points validate handles. Each handle kind has a table of
 * named calls, extended with the diagnostic calls for that kind. Every table is run against an
 * unknown handle, a null handle and a valid handle of another kind, and each call must return
 * SQL_INVALID_HANDLE. Further tests cover handle type codes outside 1 to 3, allocation output on
 * failure, SQLErrorW with three null handles, the calls a never-connected connection still
 * answers, and the library's own architecture and installer calls.
 */
#include "OdbcClientLib/ZnOdbcDispatcher.h"
#include "OdbcClientLib/ZnOdbcEntryPointSupport.h"
#include "tests/client/EntryPointConnection.h"
#include "tests/support/OdbcConfig.h"

#include <gmock/gmock.h>

#include <functional>

using namespace Dorvex::Test;
using Zentrova::Architecture;
using Zentrova::FromIdentifier;
using Zentrova::ZnOdbcDispatcher;

namespace {

class EntryPoints : public ::testing::Test
{
protected:
    // Calls OdbcConfig::Instance() once, before any test of the suite runs.
    static void SetUpTestSuite() { OdbcConfig::Instance(); }
};

using Call = std::function<SQLRETURN(SQLHANDLE)>;
// A call labelled with its entry point's name, so SCOPED_TRACE can name whichever call returns the
// wrong code.
struct NamedCall
{
    const char* name;
    Call call;
};

// Each lambda passes the handle under test to one entry point that expects an environment. Output
// variables are throwaway locals, because only the return code is checked.
std::vector<NamedCall> EnvironmentCalls()
{
    return {
        {"SQLAllocConnect",
         [](SQLHANDLE h) {
             SQLHDBC out;
             return SQLAllocConnect(h, &out);
         }},
        {"SQLFreeEnv",
         [](SQLHANDLE h) {
             return SQLFreeEnv(h);
         }},
        {"SQLFreeHandle",
         [](SQLHANDLE h) {
             return SQLFreeHandle(SQL_HANDLE_ENV, h);
         }},
        {"SQLEndTran",
         [](SQLHANDLE h) {
             return SQLEndTran(SQL_HANDLE_ENV, h, SQL_COMMIT);
         }},
    };
}

std::vector<NamedCall> ConnectionCalls()
{
    // text lives on this function's stack, so the lambda captures a copy of the array. A reference
    // capture would dangle once the table is returned.
    SQLWCHAR text[] = {'x', 0};
    return {
        {"ZnOdbcConnectW",
         [=](SQLHANDLE h) {
             return ZnOdbcConnectW(h, text, text, text, Architecture::Bits64);
         }},
        {"SQLGetInfoW",
         [](SQLHANDLE h) {
             return SQLGetInfoW(h, SQL_DBMS_NAME, nullptr, 0, nullptr);
         }},
        {"SQLGetInfoA",
         [](SQLHANDLE h) {
             return SQLGetInfoA(h, SQL_DBMS_NAME, nullptr, 0, nullptr);
         }},
        {"SQLGetInfo",
         [](SQLHANDLE h) {
             return SQLGetInfo(h, SQL_DBMS_NAME, nullptr, 0, nullptr);
         }},
        {"SQLAllocStmt",
         [](SQLHANDLE h) {
             SQLHSTMT out;
             return SQLAllocStmt(h, &out);
         }},
        {"SQLDisconnect",
         [](SQLHANDLE h) {
             return SQLDisconnect(h);
         }},
        {"SQLFreeConnect",
         [](SQLHANDLE h) {
             return SQLFreeConnect(h);
         }},
        {"SQLFreeHandle",
         [](SQLHANDLE h) {
             return SQLFreeHandle(SQL_HANDLE_DBC, h);
         }},
        {"SQLSetConnectOptionW",
         [](SQLHANDLE h) {
             return SQLSetConnectOptionW(h, SQL_LOGIN_TIMEOUT, 1);
         }},
        {"SQLSetConnectOptionA",
         [](SQLHANDLE h) {
             return SQLSetConnectOptionA(h, SQL_LOGIN_TIMEOUT, 1);
         }},
        {"SQLSetConnectOption",
         [](SQLHANDLE h) {
             return SQLSetConnectOption(h, SQL_LOGIN_TIMEOUT, 1);
         }},
        {"SQLGetConnectAttrW",
         [](SQLHANDLE h) {
             return SQLGetConnectAttrW(h, SQL_ATTR_AUTOCOMMIT, nullptr, 0, nullptr);
         }},
        {"SQLSetConnectAttrW",
         [](SQLHANDLE h) {
             return SQLSetConnectAttrW(h, SQL_ATTR_AUTOCOMMIT, nullptr, 0);
         }},
        {"SQLEndTran",
         [](SQLHANDLE h) {
             return SQLEndTran(SQL_HANDLE_DBC, h, SQL_COMMIT);
         }},
    };
}

std::vector<NamedCall> StatementCalls()
{
    // Static arrays outlive the function, and the captureless lambdas below can use them without
    // any capture.
    static SQLWCHAR wide[] = {'x', 0};
    static SQLCHAR narrow[] = "x";
    return {
        {"SQLPrepareW",
         [](SQLHANDLE h) {
             return SQLPrepareW(h, wide, SQL_NTS);
         }},
        {"SQLDescribeParam",
         [](SQLHANDLE h) {
             return SQLDescribeParam(h, 1, nullptr, nullptr, nullptr, nullptr);
         }},
        {"SQLBindParameter",
         [](SQLHANDLE h) {
             return SQLBindParameter(h, 1, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR, 1, 0, wide, 4,
                                     nullptr);
         }},
        {"SQLExecDirectW",
         [](SQLHANDLE h) {
             return SQLExecDirectW(h, wide, SQL_NTS);
         }},
        {"SQLExecDirectA",
         [](SQLHANDLE h) {
             return SQLExecDirectA(h, narrow, SQL_NTS);
         }},
        {"SQLExecDirect",
         [](SQLHANDLE h) {
             return SQLExecDirect(h, narrow, SQL_NTS);
         }},
        {"SQLCancel",
         [](SQLHANDLE h) {
             return SQLCancel(h);
         }},
        {"SQLRowCount",
         [](SQLHANDLE h) {
             SQLLEN n;
             return SQLRowCount(h, &n);
         }},
        {"SQLNumResultCols",
         [](SQLHANDLE h) {
             SQLSMALLINT n;
             return SQLNumResultCols(h, &n);
         }},
        {"SQLDescribeColW",
         [](SQLHANDLE h) {
             return SQLDescribeColW(h, 1, nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr);
         }},
        {"SQLDescribeColA",
         [](SQLHANDLE h) {
             return SQLDescribeColA(h, 1, nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr);
         }},
        {"SQLDescribeCol",
         [](SQLHANDLE h) {
             return SQLDescribeCol(h, 1, nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr);
         }},
        {"SQLColAttributesW",
         [](SQLHANDLE h) {
             return SQLColAttributesW(h, 1, SQL_COLUMN_NAME, nullptr, 0, nullptr, nullptr);
         }},
        {"SQLColAttributesA",
         [](SQLHANDLE h) {
             return SQLColAttributesA(h, 1, SQL_COLUMN_DISPLAY_SIZE, nullptr, 0, nullptr, nullptr);
         }},
        {"SQLColAttributes",
         [](SQLHANDLE h) {
             return SQLColAttributes(h, 1, SQL_COLUMN_DISPLAY_SIZE, nullptr, 0, nullptr, nullptr);
         }},
        {"SQLBindCol",
         [](SQLHANDLE h) {
             return SQLBindCol(h, 1, SQL_C_WCHAR, nullptr, 0, nullptr);
         }},
        {"SQLFetch",
         [](SQLHANDLE h) {
             return SQLFetch(h);
         }},
        {"SQLMoreResults",
         [](SQLHANDLE h) {
             return SQLMoreResults(h);
         }},
        {"SQLTablesW",
         [](SQLHANDLE h) {
             return SQLTablesW(h, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0);
         }},
        {"SQLColumnsW",
         [](SQLHANDLE h) {
             return SQLColumnsW(h, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0);
         }},
        {"SQLColumnsA",
         [](SQLHANDLE h) {
             return SQLColumnsA(h, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0);
         }},
        {"SQLColumns",
         [](SQLHANDLE h) {
             return SQLColumns(h, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0);
         }},
        {"SQLSetStmtAttrW",
         [](SQLHANDLE h) {
             return SQLSetStmtAttrW(h, SQL_ATTR_QUERY_TIMEOUT, nullptr, 0);
         }},
        {"SQLFreeStmt close",
         [](SQLHANDLE h) {
             // SQLFreeStmt is listed once per option, so closing and dropping are each checked
             // separately.
             return SQLFreeStmt(h, SQL_CLOSE);
         }},
        {"SQLFreeStmt drop",
         [](SQLHANDLE h) {
             return SQLFreeStmt(h, SQL_DROP);
         }},
        {"SQLFreeHandle",
         [](SQLHANDLE h) {
             return SQLFreeHandle(SQL_HANDLE_STMT, h);
         }},
        {"SQLEndTran",
         [](SQLHANDLE h) {
             return SQLEndTran(SQL_HANDLE_STMT, h, SQL_COMMIT);
         }},
    };
}

// The diagnostic calls of every width, for a handle of a kind.
std::vector<NamedCall> DiagnosticCalls(SQLSMALLINT kind)
{
    // SQLError-style calls take an environment, a connection and a statement handle at once. This
    // adapter puts the handle under test in the slot that matches kind and null in the other two.
    // For example, kind SQL_HANDLE_DBC gives (nullptr, h, nullptr).
    auto error = [kind](auto call) {
        return [kind, call](SQLHANDLE h) {
            return call(kind == SQL_HANDLE_ENV ? h : nullptr, kind == SQL_HANDLE_DBC ? h : nullptr,
                        kind == SQL_HANDLE_STMT ? h : nullptr);
        };
    };
    return {
        {"SQLErrorW", error([](SQLHENV e, SQLHDBC d, SQLHSTMT s) {
             // The buffers match the lengths passed: 6 for the SQLSTATE and 64 for the message.
             SQLWCHAR state[6], message[64];
             return SQLErrorW(e, d, s, state, nullptr, message, 64, nullptr);
         })},
        {"SQLErrorA", error([](SQLHENV e, SQLHDBC d, SQLHSTMT s) {
             SQLCHAR state[6], message[64];
             return SQLErrorA(e, d, s, state, nullptr, message, 64, nullptr);
         })},
        {"SQLError", error([](SQLHENV e, SQLHDBC d, SQLHSTMT s) {
             SQLCHAR state[6], message[64];
             return SQLError(e, d, s, state, nullptr, message, 64, nullptr);
         })},
        {"SQLGetDiagRecW",
         [kind](SQLHANDLE h) {
             // The handle-typed diagnostic calls receive kind directly and ask for record 1 with
             // every output null.
             return SQLGetDiagRecW(kind, h, 1, nullptr, nullptr, nullptr, 0, nullptr);
         }},
        {"SQLGetDiagRecA",
         [kind](SQLHANDLE h) {
             return SQLGetDiagRecA(kind, h, 1, nullptr, nullptr, nullptr, 0, nullptr);
         }},
        {"SQLGetDiagRec",
         [kind](SQLHANDLE h) {
             return SQLGetDiagRec(kind, h, 1, nullptr, nullptr, nullptr, 0, nullptr);
         }},
        {"SQLGetDiagFieldW",
         [kind](SQLHANDLE h) {
             // SQL_DIAG_NUMBER is a header field, so record number 0 is used.
             return SQLGetDiagFieldW(kind, h, 0, SQL_DIAG_NUMBER, nullptr, 0, nullptr);
         }},
        {"SQLGetDiagFieldA",
         [kind](SQLHANDLE h) {
             return SQLGetDiagFieldA(kind, h, 0, SQL_DIAG_NUMBER, nullptr, 0, nullptr);
         }},
        {"SQLGetDiagField",
         [kind](SQLHANDLE h) {
             return SQLGetDiagField(kind, h, 0, SQL_DIAG_NUMBER, nullptr, 0, nullptr);
         }},
    };
}

void ExpectInvalidHandle(const std::vector<NamedCall>& calls, SQLHANDLE handle)
{
    // Each call runs under a trace of its name. Because EXPECT is used rather than ASSERT, the
    // remaining calls still run after one fails.
    for (const auto& [name, call] : calls) {
        SCOPED_TRACE(name);
        EXPECT_EQ(call(handle), SQL_INVALID_HANDLE);
    }
}

TEST_F(EntryPoints, EveryEntryPointAnswersAnUnknownHandleOfItsKindWithInvalidHandle)
{
    // A handle value the tables are expected not to hold, used as the unknown handle for all three
    // kinds.
    const auto unknown = FromIdentifier<SQLHANDLE>(0x7fff'ffff'0000ull);
    // Handles of another kind are not in the table of the kind asked for.
    EntryPointConnection other;
    // Index plus one gives the handle type codes 1 to 3 (environment, connection, statement),
    // which select the diagnostic table for each kind.
    const std::pair<const char*, std::vector<NamedCall>> kinds[] = {
        {"environment", EnvironmentCalls()},
        {"connection", ConnectionCalls()},
        {"statement", StatementCalls()},
    };
    // The wrong-kind handle for each kind: the connection for environment calls, the environment
    // for connection calls, and the connection again for statement calls. All of them are valid
    // handles, so only their kind is wrong.
    const SQLHANDLE others[] = {other.Dbc(), other.Env(), other.Dbc()};
    for (std::size_t kind = 0; kind < 3; ++kind) {
        SCOPED_TRACE(kinds[kind].first);
        // A copy, so appending the diagnostic calls leaves kinds unchanged.
        auto calls = kinds[kind].second;
        for (auto& diagnostic : DiagnosticCalls(static_cast<SQLSMALLINT>(kind + 1)))
            calls.push_back(std::move(diagnostic));
        for (const SQLHANDLE handle : {unknown, SQLHANDLE{nullptr}, others[kind]}) {
            // The unknown handle and the wrong-kind handle are both non-null, so they share this
            // label.
            SCOPED_TRACE(handle ? "a handle the table lacks" : "a null handle");
            ExpectInvalidHandle(calls, handle);
        }
    }
}

TEST_F(EntryPoints, AHandleTypeOtherThanOneToThreeIsAnInvalidHandle)
{
    // The connection handle is valid, so only the type code can make these calls fail.
    EntryPointConnection connection;
    for (const SQLSMALLINT type : {0, 4, SQL_HANDLE_DESC}) {
        SCOPED_TRACE(type);
        EXPECT_EQ(SQLFreeHandle(type, connection.Dbc()), SQL_INVALID_HANDLE);
        EXPECT_EQ(SQLEndTran(type, connection.Dbc(), SQL_COMMIT), SQL_INVALID_HANDLE);
        EXPECT_EQ(SQLGetDiagRecW(type, connection.Dbc(), 1, nullptr, nullptr, nullptr, 0, nullptr),
                  SQL_INVALID_HANDLE);
        EXPECT_EQ(SQLGetDiagFieldW(type, connection.Dbc(), 0, SQL_DIAG_NUMBER, nullptr, 0, nullptr),
                  SQL_INVALID_HANDLE);
    }
}

TEST_F(EntryPoints, AllocationsWriteNullBeforeFailing)
{
    // The outputs start at the non-null value 5 so the test can see the failing call overwrite
    // them with null.
    SQLHDBC dbc = FromIdentifier<SQLHDBC>(5);
    EXPECT_EQ(SQLAllocConnect(nullptr, &dbc), SQL_INVALID_HANDLE);
    EXPECT_EQ(dbc, nullptr);
    SQLHSTMT stmt = FromIdentifier<SQLHSTMT>(5);
    EXPECT_EQ(SQLAllocStmt(nullptr, &stmt), SQL_INVALID_HANDLE);
    EXPECT_EQ(stmt, nullptr);
    // With no output pointer at all, the code is SQL_ERROR rather than SQL_INVALID_HANDLE.
    EXPECT_EQ(SQLAllocEnv(nullptr), SQL_ERROR);
}

TEST_F(EntryPoints, ErrorCallWithThreeNullHandlesClearsTheBuffersAndAnswersInvalidHandle)
{
    // The buffers start as "XX" so the test can see them cleared to empty text.
    SQLWCHAR state[6] = {'X', 'X', 0};
    SQLWCHAR message[8] = {'X', 'X', 0};
    EXPECT_EQ(SQLErrorW(nullptr, nullptr, nullptr, state, nullptr, message, 8, nullptr), SQL_INVALID_HANDLE);
    EXPECT_EQ(state[0], 0);
    EXPECT_EQ(message[0], 0);
    // With a buffer length of 0 the narrow message is left untouched, as the 'X' check afterwards
    // shows.
    SQLCHAR narrowMessage[4] = "XX";
    EXPECT_EQ(SQLErrorA(nullptr, nullptr, nullptr, nullptr, nullptr, narrowMessage, 0, nullptr),
              SQL_INVALID_HANDLE);
    EXPECT_EQ(narrowMessage[0], 'X');
}

TEST_F(EntryPoints, AConnectionNeverConnectedAnswersTheHarmlessCalls)
{
    EntryPointConnection connection;
    // Error queries on the connection alone, or on the environment alone, find no records and
    // return SQL_NO_DATA.
    EXPECT_EQ(SQLErrorW(nullptr, connection.Dbc(), nullptr, nullptr, nullptr, nullptr, 0, nullptr),
              SQL_NO_DATA);
    EXPECT_EQ(SQLErrorW(connection.Env(), nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr),
              SQL_NO_DATA);
    // Setting a login timeout and disconnecting both succeed even though no connection was ever
    // made.
    EXPECT_EQ(SQLSetConnectOption(connection.Dbc(), SQL_LOGIN_TIMEOUT, 5), SQL_SUCCESS);
    EXPECT_EQ(SQLDisconnect(connection.Dbc()), SQL_SUCCESS);
    // ZnOdbcGetMaxRowSize reports problems by throwing: a logic_error for a known but unconnected
    // connection, and the dispatcher's InvalidHandleException for a null handle.
    EXPECT_THROW(ZnOdbcGetMaxRowSize(connection.Dbc(), 2), std::logic_error);
    EXPECT_THROW(ZnOdbcGetMaxRowSize(nullptr, 2), ZnOdbcDispatcher::InvalidHandleException);
}

TEST_F(EntryPoints, TheLibraryCallsAnswerForTheProgramsOwnBitness)
{
    // The program is expected to report itself as 64-bit, and architecture value 2 matches no back
    // end, so that call throws.
    EXPECT_EQ(ZnOdbcGetNativeArchitecture(), Architecture::Bits64);
    EXPECT_THROW(ZnOdbcGetDataSources(static_cast<Architecture>(2)), std::runtime_error);
    // No installer GUI here: an unknown driver is refused and the installer says why.
    SQLWCHAR driver[] = {'N', 'o', 'n', 'e', 0};
    // The attributes are a list of NUL-terminated entries closed by an extra NUL: "DSN=x", NUL,
    // NUL.
    SQLWCHAR attributes[] = {'D', 'S', 'N', '=', 'x', 0, 0};
    // SQLConfigDataSourceW signals failure with 0. Installer error record 1 then succeeds and
    // carries a non-zero code.
    EXPECT_EQ(SQLConfigDataSourceW(nullptr, ODBC_ADD_DSN, driver, attributes), 0);
    DWORD code = 0;
    SQLWCHAR message[128] = {};
    WORD length = 0;
    EXPECT_TRUE(Zentrova::SqlSucceeded(SQLInstallerErrorW(1, &code, message, 128, &length)));
    EXPECT_NE(code, 0u);
}

} // namespace
