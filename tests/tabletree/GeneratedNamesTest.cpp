// Texts the table browser builds reach tables whose names need quotes, on each driver: names
// in the case the server does not fold to, and keywords.
#include "CommonNonMfcLib/StringUtil.h"
#include "app/workspace/IdentifierRules.h"
#include "app/workspace/Resource.h"
#include "app/workspace/TableBrowserQueries.h"
#include "tests/runroad/RunRoadFixture.h"
#include "tests/support/DbServers.h"
#include "tests/support/OdbcConfig.h"
#include "tests/support/RawOdbc.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace Zentrova;
using namespace Dorvex::Test;

namespace {

using Kind = SourceKind;

struct Source
{
    const char* name;
    Kind kind;
    std::u16string user;
    std::u16string owner; // of the tables, as the catalogue gives it
    char quote;
};

const Source kSources[] = {
    {"SQLite", Kind::Sqlite, u"", u"", '"'},
    {"PostgreSQL", Kind::Postgres, u"postgres", u"public", '"'},
    {"MariaDB", Kind::MariaDb, u"root", u"", '`'},
};

void PrintTo(const Source& source, std::ostream* out)
{
    *out << source.name;
}

const std::u16string kTables[] = {u"Mixed", u"UPPER", u"select", u"order"};
// A column whose name is a keyword in mixed case.
const std::u16string kColumn = u"Group";

std::string Quoted(const std::u16string& name, char quote)
{
    return quote + WideToUtf8(name) + quote;
}

// The source's data source with one table of one row per name, made once per process; empty
// (and the reason in whyNot) when its server cannot run here.
std::string PreparedDsn(const Source& source, std::string* whyNot)
{
    static std::vector<Kind> prepared;
    const std::string dsn = SourceDsn(source.kind, "GeneratedNames", whyNot);
    if (dsn.empty() || std::find(prepared.begin(), prepared.end(), source.kind) != prepared.end())
        return dsn;
    RawOdbc odbc;
    odbc.Connect(dsn, WideToUtf8(source.user));
    for (const std::u16string& table : kTables) {
        const std::string name = Quoted(table, source.quote);
        odbc.Execute("create table " + name + " (" + Quoted(kColumn, source.quote) + " integer)");
        odbc.Execute("insert into " + name + " values (1)");
    }
    prepared.push_back(source.kind);
    return dsn;
}

class GeneratedNames : public testing::TestWithParam<Source>
{
protected:
    void SetUp() override
    {
        std::string whyNot;
        const std::string dsn = PreparedDsn(GetParam(), &whyNot);
        if (dsn.empty()) {
            DORVEX_SERVER_MISSING(whyNot);
        }
        connection = std::make_unique<TestConnection>(Utf8ToWide(dsn), GetParam().user);
        ASSERT_TRUE(connection->Connected());
        road = std::make_unique<RunRoad>(*connection);
    }

    // Runs the text; the rows of the list.
    std::vector<std::u16string> Run(const std::u16string& text)
    {
        road->host.commandString = text;
        RunRequest request = RunRequest::CommandText();
        request.statements = {text};
        EXPECT_TRUE(road->run->Start(std::move(request)));
        EXPECT_TRUE(road->WaitForEnd());
        return road->Rows();
    }

    std::unique_ptr<TestConnection> connection;
    std::unique_ptr<RunRoad> road;
};

std::string First(const std::vector<std::u16string>& rows)
{
    return rows.empty() ? std::string() : WideToUtf8(rows.front());
}

bool Holds(const std::vector<std::u16string>& rows, const std::u16string& row)
{
    return std::find(rows.begin(), rows.end(), row) != rows.end();
}

TEST_P(GeneratedNames, QueriesAndRowCountReachTheTable)
{
    BrowserProduct product{RunRoad::UnknownDbms(), ReadIdentifierRules(connection->Dbc())};
    EXPECT_EQ(product.identifiers.quote, static_cast<char16_t>(GetParam().quote));
    const std::u16string& owner = GetParam().owner;
    for (const std::u16string& table : kTables) {
        SCOPED_TRACE(WideToUtf8(table));
        using K = BrowserItem::Kind;
        const BrowserItem tableItem{K::Table, {table, 14, owner, table, u""}};
        const BrowserItem columnItem{K::Column, {kColumn, 4, owner, table, kColumn}};
        for (const auto& text :
             {ItemQueryText(tableItem, product, false), ItemQueryText(tableItem, product, true),
              ItemQueryText(columnItem, product, false)}) {
            ASSERT_TRUE(text);
            const auto rows = Run(*text);
            EXPECT_TRUE(Holds(rows, u"1")) << WideToUtf8(*text) << ": " << First(rows);
        }
        const auto count = MenuCommand(ID_TABLE_ROW_COUNT, {true, owner, table, 14}, product);
        ASSERT_TRUE(count);
        const std::u16string label = owner.empty() ? table : owner + u"." + table;
        const auto rows = Run(count->text);
        EXPECT_TRUE(Holds(rows, label + u"|1")) << WideToUtf8(count->text) << ": " << First(rows);
    }
}

INSTANTIATE_TEST_SUITE_P(, GeneratedNames, testing::ValuesIn(kSources),
                         [](const testing::TestParamInfo<Source>& source) {
                             return std::string(source.param.name);
                         });

} // namespace

// The SQLite driver has no wide functions: its keyword list comes whole all the same, its
// length asked with a one-unit buffer.
TEST(IdentifierRulesRead, SqliteKeywordListComesWhole)
{
    std::string whyNot;
    const std::string dsn = SourceDsn(Kind::Sqlite, "GeneratedNames", &whyNot);
    ASSERT_FALSE(dsn.empty()) << whyNot;
    TestConnection connection(Utf8ToWide(dsn));
    ASSERT_TRUE(connection.Connected());
    const IdentifierRules rules = ReadIdentifierRules(connection.Dbc());
    EXPECT_EQ(rules.keywords,
              (std::vector<std::u16string>{u"AND", u"CREATE", u"CURRENT", u"DELETE", u"DROP", u"FROM",
                                           u"INDEX", u"INSERT", u"INTO", u"OF", u"SELECT", u"SET", u"TABLE",
                                           u"UPDATE", u"VALUES", u"WHERE"}));
}
