/*
 * Tests the dispatcher against the recording back ends of DispatcherFixture. Each list call is
 * checked by the entries it returns and by the exact sequence of calls the chosen back end
 * recorded, while the other back end must stay untouched. Further cases cover picking a back end
 * by architecture, the installer calls when there is no in-process back end, and the text of the
 * fatal report.
 */
#include "OdbcClientLib/ZnOdbcFatalReport.h"
#include "tests/client/DispatcherFixture.h"

#include <gmock/gmock.h>

using namespace Dorvex::Test;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Zentrova::Architecture;
using Zentrova::OdbcNameDescription;
using Zentrova::ZnOdbcDispatcher;

namespace {

using DispatcherServices = DispatcherFixture;

TEST_F(DispatcherServices, DataSourceListReadsEachTextToItsNulButNeverPastTheBuffer)
{
    // The 1023-unit name plus its NUL fits and comes back whole. The 1100-unit name comes back cut
    // to 1024 units, so the read stops at the buffer's end even when no NUL falls inside it.
    const std::u16string longest(1023, u'n');
    const std::u16string tooLong(1100, u'x');
    backEnd64->listEntries = {{u"Alpha", u"SQLite3"}, {longest, u"whole"}, {tooLong, u"cut"}};
    const auto sources = dispatcher->GetDataSources(Architecture::Bits64);
    EXPECT_EQ(sources,
              (std::vector<OdbcNameDescription>{
                  {u"Alpha", u"SQLite3"}, {longest, u"whole"}, {std::u16string(1024, u'x'), u"cut"}}));
    // Three entries take one "first" call and three "next" calls, because the call after the last
    // entry is the one that ends the list. The environment is freed once.
    EXPECT_THAT(backEnd64->TakeCalls(),
                ElementsAre("AllocEnv -> 1000", "DataSourcesW 1000 first", "DataSourcesW 1000 next",
                            "DataSourcesW 1000 next", "DataSourcesW 1000 next", "FreeEnv 1000"));
    EXPECT_THAT(backEnd32->calls, IsEmpty());
}

TEST_F(DispatcherServices, DriverListUsesTheDriverCallOfTheArchitecturesBackEnd)
{
    backEnd32->listEntries = {{u"SQLite3", u"UsageCount=1"}};
    EXPECT_EQ(dispatcher->GetDrivers(Architecture::Bits32),
              (std::vector<OdbcNameDescription>{{u"SQLite3", u"UsageCount=1"}}));
    EXPECT_THAT(backEnd32->TakeCalls(),
                ElementsAre("AllocEnv -> 500", "DriversW 500 first", "DriversW 500 next", "FreeEnv 500"));
}

TEST_F(DispatcherServices, ListsEndEmptyWhenNothingIsListedOrNoEnvironmentIsGiven)
{
    EXPECT_THAT(dispatcher->GetDataSources(Architecture::Bits64), IsEmpty());
    EXPECT_THAT(backEnd64->TakeCalls(),
                ElementsAre("AllocEnv -> 1000", "DataSourcesW 1000 first", "FreeEnv 1000"));

    backEnd64->listEntries = {{u"Alpha", u""}};
    // A failed AllocEnv leaves no environment, so neither a list call nor FreeEnv follows it.
    backEnd64->results["AllocEnv"] = SQL_ERROR;
    EXPECT_THAT(dispatcher->GetDrivers(Architecture::Bits64), IsEmpty());
    EXPECT_THAT(backEnd64->TakeCalls(), ElementsAre("AllocEnv"));

    // Architecture value 2 matches no back end, so the lookup throws instead of returning an empty
    // list.
    EXPECT_EQ(
        ThrownText<std::runtime_error>([&] { dispatcher->GetDataSources(static_cast<Architecture>(2)); }),
        "No such back end available with that architecture");
}

TEST_F(DispatcherServices, TheFirstBackEndOfAnArchitectureServesIt)
{
    // With two back ends of one architecture, FindBackEnd returns the one added first. An
    // architecture with no back end throws.
    ZnOdbcDispatcher::BackEndList backEnds;
    backEnds.push_back(std::make_unique<RecordingBackEnd>(Architecture::Bits64, 10));
    backEnds.push_back(std::make_unique<RecordingBackEnd>(Architecture::Bits64, 20));
    auto* first = backEnds[0].get();
    ZnOdbcDispatcher twins(std::move(backEnds));
    EXPECT_EQ(&twins.FindBackEnd(Architecture::Bits64), first);
    EXPECT_THROW(twins.FindBackEnd(Architecture::Bits32), std::runtime_error);
}

TEST_F(DispatcherServices, WithoutAnInProcessBackEndTheInstallerCallsAnswerNothing)
{
    EXPECT_EQ(dispatcher->FindDirectBackEnd(), nullptr);
    // The fixture gives no in-process back end, so the installer calls return 0 and SQL_NO_DATA
    // without reaching any back end.
    EXPECT_EQ(dispatcher->ConfigDataSource(nullptr, ODBC_ADD_DSN, nullptr, nullptr), 0);
    EXPECT_EQ(dispatcher->InstallerError(1, nullptr, nullptr, 0, nullptr), SQL_NO_DATA);
    EXPECT_THAT(backEnd64->calls, IsEmpty());
}

TEST(FatalReport, TextIsTheSentenceTwoLineFeedsAndTheMessage)
{
    const std::u16string sentence = u"An internal error has occurred and this application will exit.\n\n";
    // A std::exception contributes its what() text, while the int 42 is not one and gets the fixed
    // fallback. The UTF-8 bytes of "café" are decoded and the lone 0xff byte becomes U+FFFD. A
    // null exception_ptr leaves only the sentence.
    EXPECT_EQ(Zentrova::FatalReportText(std::make_exception_ptr(std::runtime_error("disk on fire"))),
              sentence + u"disk on fire");
    EXPECT_EQ(Zentrova::FatalReportText(std::make_exception_ptr(42)), sentence + u"Unknown exception");
    EXPECT_EQ(Zentrova::FatalReportText(std::make_exception_ptr(std::logic_error("caf\xc3\xa9 \xff"))),
              sentence + u"caf\u00e9 \ufffd");
    EXPECT_EQ(Zentrova::FatalReportText(nullptr), sentence);
}

} // namespace
