/*
 * Tests the two client back ends and the SQL string conversions on their own. A direct back end
 * loads a driver manager and an installer library; construction throws a runtime_error naming the
 * library that could not be loaded or bound. A shared-memory back end whose bridge server is
 * absent is driven both through a dispatcher and directly. Calls needing the server return at once
 * with an 08001 record carrying NotInstalledMessage, while frees still succeed. The string tests
 * cover how a pointer plus an ODBC length becomes a UTF-16 string.
 */
#include "OdbcClientLib/SqlStringUtil.h"
#include "OdbcClientLib/ZnOdbcDirectBackEnd.h"
#include "OdbcClientLib/ZnOdbcDispatcher.h"
#include "OdbcClientLib/ZnOdbcShmBackEnd.h"
#include "tests/client/DispatcherFixture.h"

#include <gmock/gmock.h>

using namespace Dorvex::Test;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;
using Zentrova::Architecture;
using Zentrova::AsSqlWChar;
using Zentrova::OdbcLibraryNames;
using Zentrova::ZnOdbcDirectBackEnd;
using Zentrova::ZnOdbcDispatcher;
using Zentrova::ZnOdbcShmBackEnd;

namespace {

TEST(DirectBackEnd, LoadsTheDriverManagerAndReportsItsOwnBitness)
{
    ZnOdbcDirectBackEnd backEnd;
    // The direct back end reports the bitness of the process it runs in, which this test expects
    // to be 64-bit.
    EXPECT_EQ(backEnd.GetArchitecture(), Architecture::Bits64);
    // It sets no row-size limit: any column count, zero included, gives nullopt.
    EXPECT_EQ(backEnd.GetMaxRowSize(0), std::nullopt);
    EXPECT_EQ(backEnd.GetMaxRowSize(5), std::nullopt);
    Zentrova::ZnOdbcHandle env{};
    ASSERT_EQ(backEnd.AllocEnv(&env), SQL_SUCCESS);
    EXPECT_NE(env.value, 0u);
    EXPECT_EQ(backEnd.FreeEnv(env), SQL_SUCCESS);
}

TEST(DirectBackEnd, ALibraryOrNameThatCannotBeLoadedFailsConstruction)
{
    // One load failure: the library pair given to the constructor, the prefix the exception text
    // must start with, and a fragment of the loader's message it must contain.
    struct Case
    {
        const char* name;
        OdbcLibraryNames libraries;
        const char* start;
        const char* detail;
    };
    // The third case loads the installer in both places, so both libraries open but a driver
    // manager function cannot be bound, and the text names the library and the missing symbol.
    const Case cases[] = {
        {"no driver manager",
         {"libdorvex-missing-dm.so.2", "libodbcinst.so.2"},
         "Error loading libdorvex-missing-dm.so.2: ",
         "cannot open shared object file"},
        {"no installer",
         {"libodbc.so.2", "libdorvex-missing-inst.so.2"},
         "Error loading libdorvex-missing-inst.so.2: ",
         "cannot open shared object file"},
        {"a name exported by neither",
         {"libodbcinst.so.2", "libodbcinst.so.2"},
         "Error loading libodbcinst.so.2: ",
         "undefined symbol: SQLAllocConnect"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The back end is built and destroyed inside the lambda; if construction succeeds,
        // ThrownText returns its no-throw note and both expectations fail.
        const std::string text =
            ThrownText<std::runtime_error>([&] { ZnOdbcDirectBackEnd backEnd(c.libraries); });
        EXPECT_THAT(text, StartsWith(c.start));
        EXPECT_THAT(text, HasSubstr(c.detail));
    }
}

// The bridge server's executable is not beside the test program.
class MissingBridgeServer : public ::testing::Test
{
protected:
    // The dispatcher gets only a 32-bit shared-memory back end, so any connect must go there; the
    // connection is allocated but each test connects it itself.
    MissingBridgeServer()
    {
        ZnOdbcDispatcher::BackEndList backEnds;
        backEnds.push_back(std::make_unique<ZnOdbcShmBackEnd>(Architecture::Bits32));
        dispatcher = std::make_unique<ZnOdbcDispatcher>(std::move(backEnds));
        dispatcher->AllocEnv(&env);
        dispatcher->AllocConnect(env, &dbc);
    }

    std::u16string ErrorText(SQLSMALLINT kind, ZnOdbcDispatcher::Identifier handle, SQLSMALLINT record,
                             SQLRETURN* code)
    {
        // The state starts as a placeholder so a call that leaves it untouched cannot pass for an
        // empty state; 256 matches the message buffer.
        char16_t state[6] = u"?????";
        char16_t message[256] = {};
        SQLINTEGER native = -1;
        SQLSMALLINT length = 0;
        *code = dispatcher->GetDiagRecW(kind, handle, record, AsSqlWChar(state), &native, AsSqlWChar(message),
                                        256, &length);
        // On failure the text is empty and *code says why, so callers check both: record 2 after a
        // single record gives empty text with SQL_NO_DATA.
        return Zentrova::SqlSucceeded(*code) ? std::u16string(state) + u" " + message : u"";
    }

    std::unique_ptr<ZnOdbcDispatcher> dispatcher;
    ZnOdbcDispatcher::Identifier env = 0;
    ZnOdbcDispatcher::Identifier dbc = 0;
};

TEST_F(MissingBridgeServer, AConnectFailsSoftlyWithADiagnosticReadableTwice)
{
    // Without the server the connect returns SQL_ERROR instead of throwing and leaves one record
    // on the connection.
    EXPECT_EQ(
        dispatcher->Connect(dbc, AsSqlWChar(u"Any"), AsSqlWChar(u""), AsSqlWChar(u""), Architecture::Bits32),
        SQL_ERROR);
    const std::u16string expected = u"08001 " + ZnOdbcShmBackEnd::NotInstalledMessage(Architecture::Bits32);
    SQLRETURN code = 0;
    // Reading record 1 by number does not consume it: the error call below still returns the same
    // text.
    EXPECT_EQ(ErrorText(SQL_HANDLE_DBC, dbc, 1, &code), expected);
    EXPECT_EQ(ErrorText(SQL_HANDLE_DBC, dbc, 2, &code), u"");
    EXPECT_EQ(code, SQL_NO_DATA);
    // The ODBC 2 error call hands each record out once.
    EXPECT_EQ(ErrorText(SQL_HANDLE_DBC, dbc, -1, &code), expected);
    EXPECT_EQ(ErrorText(SQL_HANDLE_DBC, dbc, -1, &code), u"");
    EXPECT_EQ(code, SQL_NO_DATA);

    SQLCHAR narrow[20] = {};
    SQLSMALLINT length = 0;
    // The error calls above used the record up, so connecting again puts a fresh one in place for
    // the narrow read.
    dispatcher->Connect(dbc, AsSqlWChar(u"Any"), AsSqlWChar(u""), AsSqlWChar(u""), Architecture::Bits32);
    // The 20-byte buffer takes 19 characters and a NUL; SQL_SUCCESS_WITH_INFO marks the
    // truncation, and length gives the full message length, 66.
    EXPECT_EQ(dispatcher->ErrorA(SQL_HANDLE_DBC, dbc, nullptr, nullptr, narrow, sizeof narrow, &length),
              SQL_SUCCESS_WITH_INFO);
    EXPECT_STREQ(reinterpret_cast<char*>(narrow), "32-bit data sources");
    EXPECT_EQ(length, 66);
}

TEST_F(MissingBridgeServer, EveryOtherCallFailsWithoutEndingAnything)
{
    dispatcher->Connect(dbc, AsSqlWChar(u"Any"), AsSqlWChar(u""), AsSqlWChar(u""), Architecture::Bits32);
    ZnOdbcDispatcher::Identifier stmt = 0;
    EXPECT_EQ(dispatcher->AllocStmt(dbc, &stmt), SQL_ERROR);
    EXPECT_EQ(dispatcher->SetConnectOption(dbc, SQL_LOGIN_TIMEOUT, 3), SQL_ERROR);
    EXPECT_EQ(dispatcher->GetConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT, nullptr, 0, nullptr), SQL_ERROR);
    EXPECT_EQ(dispatcher->GetMaxRowSize(dbc, 4), 0x1000000u - 14 - 40);
    EXPECT_EQ(dispatcher->Disconnect(dbc), SQL_ERROR);
    SQLINTEGER count = 0;
    // Five failing calls leave one record on the connection, not five.
    EXPECT_EQ(dispatcher->GetDiagFieldW(SQL_HANDLE_DBC, dbc, 0, SQL_DIAG_NUMBER, &count, 0, nullptr),
              SQL_SUCCESS);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(dispatcher->FreeConnect(dbc), SQL_SUCCESS);
    EXPECT_EQ(dispatcher->FreeEnv(env), SQL_SUCCESS);
    EXPECT_THAT(dispatcher->GetDataSources(Architecture::Bits32), IsEmpty());
    EXPECT_THAT(dispatcher->GetDrivers(Architecture::Bits32), IsEmpty());
}

TEST(MissingBridgeServerBackEnd, AnswersTheOperationsItCannotOfferAtOnce)
{
    // Used without a dispatcher; {7} is a handle this back end never issued.
    ZnOdbcShmBackEnd backEnd(Architecture::Bits32);
    EXPECT_FALSE(backEnd.IsServerAvailable());
    EXPECT_EQ(backEnd.GetArchitecture(), Architecture::Bits32);
    // Installer calls fail without a server: configuring a data source returns FALSE and the
    // installer error query finds no record.
    EXPECT_EQ(backEnd.ConfigDataSourceW(nullptr, ODBC_ADD_DSN, nullptr, nullptr), 0);
    EXPECT_EQ(backEnd.InstallerErrorW(1, nullptr, nullptr, 0, nullptr), SQL_NO_DATA);
    SQLSMALLINT count = 9;
    // count starts at 9 so the test can see the failed call leave it untouched.
    EXPECT_EQ(backEnd.NumParams({7}, &count), SQL_ERROR);
    EXPECT_EQ(count, 9);
    // The server's handles went with it (it never came): freeing one succeeds.
    EXPECT_EQ(backEnd.FreeEnv({7}), SQL_SUCCESS);
    // A statement this back end never allocated.
    EXPECT_EQ(backEnd.Fetch({7}), SQL_INVALID_HANDLE);
    // A call on a server handle fails with the readable diagnostic on that handle.
    EXPECT_EQ(backEnd.RowCount({7}, nullptr), SQL_ERROR);
    SQLWCHAR state[6] = {};
    SQLWCHAR message[128] = {};
    ASSERT_EQ(backEnd.GetDiagRecW(SQL_HANDLE_STMT, {7}, 1, state, nullptr, message, 128, nullptr),
              SQL_SUCCESS);
    EXPECT_EQ(std::u16string(Zentrova::AsChar16(state)), u"08001");
    EXPECT_EQ(std::u16string(Zentrova::AsChar16(message)),
              ZnOdbcShmBackEnd::NotInstalledMessage(Architecture::Bits32));
}

TEST(SqlStringUtil, TextAndLengthBecomeAWideString)
{
    // Each case gives the same text and length to both converters; the length counts units of each
    // converter's own width, so 3 keeps "abc" from either.
    struct Case
    {
        const char* name;
        const char* narrow;
        const char16_t* wide;
        SQLSMALLINT length;
        std::u16string expected;
    };
    // The first case gives UTF-8 bytes to the narrow converter and expects the same UTF-16 text
    // the wide one gets; a negative length other than SQL_NTS yields an empty string.
    const Case cases[] = {
        {"up to the NUL", "caf\xc3\xa9", u"caf\u00e9", SQL_NTS, u"caf\u00e9"},
        {"a positive length", "abcdef", u"abcdef", 3, u"abc"},
        {"zero", "abc", u"abc", 0, u""},
        {"another negative length", "abc", u"abc", -1, u""},
        {"null with zero length", nullptr, nullptr, 0, u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Zentrova::SqlStringToWide(reinterpret_cast<const SQLCHAR*>(c.narrow), c.length),
                  c.expected);
        EXPECT_EQ(Zentrova::SqlWideStringToWide(AsSqlWChar(c.wide), c.length), c.expected);
    }
    // A null pointer is accepted only with length zero; with SQL_NTS or a positive length it fails
    // a precondition whose text names the source file and line.
    EXPECT_EQ(ThrownText<std::logic_error>([] { Zentrova::SqlStringToWide(nullptr, SQL_NTS); }),
              "Precondition failed at OdbcClientLib\\SqlStringUtil:22");
    EXPECT_EQ(ThrownText<std::logic_error>([] { Zentrova::SqlWideStringToWide(nullptr, 4); }),
              "Precondition failed at OdbcClientLib\\SqlStringUtil:31");
    // Bytes that are not valid UTF-8 raise std::range_error rather than being passed through.
    EXPECT_THROW(Zentrova::SqlStringToWide(reinterpret_cast<const SQLCHAR*>("\xff"), SQL_NTS),
                 std::range_error);
}

} // namespace
