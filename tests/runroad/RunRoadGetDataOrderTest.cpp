// A result through a driver that reads columns with SQLGetData only after every bound column
// and in increasing order (as SQL Server's drivers do): every row reaches the list and the
// file as it does through a driver that reads any column, on both roads.
#include "CommonNonMfcLib/StringUtil.h"
#include "tests/runroad/RunRoadFixture.h"
#include "tests/support/OdbcConfig.h"
#include "tests/support/RawOdbc.h"

#include <gtest/gtest.h>

using namespace Zentrova;
using namespace Dorvex::Test;

namespace {

using Rows = std::vector<std::u16string>;

// The driver name under which OrderedDsn registers the ordered driver; the "Ordered" data source
// refers to it by this same name, so the two calls must agree.
constexpr const char* kOrderedDriver = "SQLite3 read in order";

// Appends piece to itself times times, so times 0 gives an empty string; Repeated("long", 100)
// gives 400 characters, more than the 256 the list keeps.
std::string Repeated(std::string_view piece, std::size_t times)
{
    std::string text;
    for (std::size_t i = 0; i < times; ++i)
        text += piece;
    return text;
}

// The data source over the ordered driver, with the table b (blob, integer, text).
std::string OrderedDsn()
{
    // The lambda runs only on the first call, as a function-local static initializer, so the
    // driver, both data sources and table b are set up once per process and later calls just
    // return "Ordered".
    static const std::string dsn = [] {
        auto& config = OdbcConfig::Instance();
        OdbcConfig::Attributes driver{{"Description", "SQLite3 reading columns in order"},
                                      {"Driver64", DORVEX_ORDERED_DRIVER}};
#ifdef DORVEX_ORDERED_DRIVER32
        // The 32-bit driver entry exists only when the build defines its path; without it the
        // Bits32 case below is skipped.
        driver.emplace_back("Driver", DORVEX_ORDERED_DRIVER32);
#endif
        config.AddDriver(kOrderedDriver, driver);
        const auto database = config.DataDirectory() / "ordered.db";
        // The table is created and filled through a second, plain SQLite data source over the same
        // database file, so the setup does not go through the ordered driver.
        config.AddSqliteDsn("OrderedPlain", database);
        config.AddDsn("Ordered", kOrderedDriver, {{"Database", database.string()}, {"Timeout", "2000"}});
        RawOdbc odbc;
        odbc.Connect("OrderedPlain");
        odbc.Execute("create table b (d blob, n integer, t text)");
        // The four rows cover a short blob, nulls in blob and text, an empty blob beside 400
        // characters of text, and a 200-byte blob (400 hex digits) beside a null integer.
        odbc.Execute("insert into b values (x'00ff41', 1, 'one'), (null, 2, null), (x'', 3, '" +
                     Repeated("long", 100) + "'), (x'" + Repeated("a1", 200) + "', null, 'last')");
        return std::string("Ordered");
    }();
    return dsn;
}

class RunRoadGetDataOrder : public testing::TestWithParam<Architecture>
{};

TEST_P(RunRoadGetDataOrder, SelectStarGivesEveryRow)
{
#ifndef DORVEX_ORDERED_DRIVER32
    if (GetParam() == Architecture::Bits32)
        GTEST_SKIP() << "the 32-bit bridge server is not built";
#endif
    TestConnection connection(Utf8ToWide(OrderedDsn()), u"", u"", GetParam());
    ASSERT_TRUE(connection.Connected());
    const std::string longText = Repeated("long", 100);
    const std::string longBinary = Repeated("a1", 200);
    // Each pass uses a fresh directory and road: first with the file open in File + List, then
    // with the list alone.
    for (const bool file : {true, false}) {
        SCOPED_TRACE(file ? "File + List" : "List Only");
        TempDir dir("runroad-ordered");
        RunRoad road(connection);
        if (file) {
            ASSERT_TRUE(road.run->Output().OpenFile(dir.Path() / "out.lst", false, false));
            road.run->Output().SetMode(OutputDestination::Mode::FileList);
        }
        road.RunScript(u"select * from b;");
        road.run->Output().CloseFile();
        // In the list, fields are joined by "|", nulls are empty, blobs are hex digits, and any
        // value over 256 characters keeps only its first 256; the file gets the same values whole,
        // comma-separated and ending in "\r\n".
        EXPECT_EQ(road.Rows(), (Rows{u"00ff41|1|one", u"|2|", u"|3|" + Utf8ToWide(longText.substr(0, 256)),
                                     Utf8ToWide(longBinary.substr(0, 256)) + u"||last"}));
        if (file) {
            EXPECT_EQ(ReadBytes(dir.Path() / "out.lst"),
                      "00ff41,1,one\r\n,2,\r\n,3," + longText + "\r\n" + longBinary + ",,last\r\n");
        }
    }
}

// One instance per architecture; the name function makes the test names end in Direct or
// ThroughTheBridge.
INSTANTIATE_TEST_SUITE_P(, RunRoadGetDataOrder, testing::Values(Architecture::Bits64, Architecture::Bits32),
                         [](const testing::TestParamInfo<Architecture>& architecture) {
                             return architecture.param == Architecture::Bits64
                                        ? std::string("Direct")
                                        : std::string("ThroughTheBridge");
                         });

} // namespace
