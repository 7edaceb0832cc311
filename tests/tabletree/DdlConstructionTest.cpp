/*
 * Checks what DdlConstruction builds against PostgreSQL, MariaDB and a SQLite database whose
 * tables are named like Oracle's dictionary views. It covers the Construct listing of a table or
 * view and the column items of a table in the tree. ServerDdl and the DdlOracleDictionary fixture
 * each wire one DdlConstruction to a list, an output and a host, and call SetConnection before
 * ProcessTable or ShowColumnsInTree. The flags passed there pick the dictionary queries, as the
 * Oracle flag over plain SQLite tables shows. The view tests go through the run road in construct
 * mode, which hands the query's statement to ProcessView, and results are read back from the
 * list's first column.
 */
#include "app/workspace/DdlConstruction.h"

#include "CommonNonMfcLib/StringUtil.h"
#include "app/workspace/RunController.h"
#include "tests/runroad/RunRoadFixture.h"
#include "tests/support/DbServers.h"
#include "tests/support/OdbcConfig.h"
#include "tests/support/RawOdbc.h"
#include "tests/tabletree/RecordingTreeSink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

using namespace Zentrova;
using namespace Dorvex::Test;
using Rows = std::vector<std::u16string>;

namespace {

// Collects the first cell of every row, in order, so a whole listing is compared at once; an extra
// or missing row fails the comparison, and an empty list gives an empty vector.
Rows ListRows(const OutputListModel& list)
{
    Rows rows;
    for (int i = 0; i < list.RowCount(); ++i)
        rows.push_back(list.Cell(i, 0));
    return rows;
}

// A DdlConstruction over a connection to a test server, with the list and output it fills.
struct ServerDdl
{
    // The data source name comes in UTF-8 and is widened for TestConnection; the tests still check
    // Connected before using the connection.
    ServerDdl(const std::string& dsn, const std::u16string& user) : connection(Utf8ToWide(dsn), user) {}

    TestConnection connection;
    TestRunHost host;
    OutputListModel list;
    OutputDestination output;
    // Members are built in declaration order, so this one must stay after list, output and host,
    // which it is given; moved up, it would receive members not yet constructed.
    DdlConstruction ddl{list, output, host};
};

TEST(DdlConstruction, SplitsLongViewTextIntoRows)
{
    // A newline ends a row and is not kept in either row.
    EXPECT_EQ(SplitConstructRows(u"select a\nfrom b"), (Rows{u"select a", u"from b"}));
    const std::u16string words = std::u16string(130, u'x') + u" tail " + std::u16string(10, u'y');
    // A long row breaks at the first blank after 130 characters: row one is the 130 x's, and row
    // two starts with that blank, " tail " followed by ten y's.
    EXPECT_EQ(SplitConstructRows(words),
              (Rows{std::u16string(130, u'x'), u" tail " + std::u16string(10, u'y')}));
    const std::u16string solid(300, u'z');
    // Three hundred characters with no blank or newline stay one row, however long.
    EXPECT_EQ(SplitConstructRows(solid), (Rows{solid}));
}

TEST(DdlConstruction, PostgresTableConstructAndTreeColumns)
{
    DORVEX_REQUIRE_POSTGRES(server);
    // "if not exists" lets the test run again against a server that still has the table.
    server->Execute(
        "create table if not exists ddl_items (id integer not null, price numeric(12,2), note varchar(30))");
    ServerDdl on(server->Dsn(), u"postgres");
    ASSERT_TRUE(on.connection.Connected());
    DdlConstruction& ddl = on.ddl;
    DbmsKindFlags flags;
    // With the unknown-product flag the listing holds only the columns, without storage or
    // partition rows, as the expected rows show.
    flags.m_bUnknownDbms = true;
    ddl.SetConnection(on.connection.Dbc(), flags);
    const std::u16string text = ddl.ProcessTable(u"public", u"ddl_items");
    // Each column row is the name, two blanks, then the type with its size and the nullability in
    // parentheses. Every column row but the last ends in a comma, and the closing parenthesis has
    // a row of its own.
    EXPECT_EQ(ListRows(on.list),
              (Rows{u"Create table public.ddl_items(", u"id  (int4(10), not null),",
                    u"price  (numeric(12,2), null),", u"note  (varchar(30), null)", u")"}));
    EXPECT_EQ(on.list.ColumnAt(0).heading, u"Construct");
    // The returned text joins the same rows with CRLF, including one after the last row.
    EXPECT_EQ(text, u"Create table public.ddl_items(\r\nid  (int4(10), not null),\r\nprice  (numeric(12,2), "
                    u"null),\r\nnote  (varchar(30), null)\r\n)\r\n");

    RecordingTreeSink tree;
    // The item carries the same owner and table names that ShowColumnsInTree is given.
    const TreeItemId item =
        tree.Insert(kTreeRoot, TreeInsertAt::Last, {u"ddl_items", 14, u"public", u"ddl_items", u""});
    // A leftover child: the expected lines show ShowColumnsInTree removes it, adds the columns in
    // table order and expands the item (the "+").
    tree.Insert(item, TreeInsertAt::Last, {u"stale", 0, u"", u"", u""});
    ddl.ShowColumnsInTree(tree, item, u"public", u"ddl_items");
    // Each column's image follows its type in this expectation: 4 for int4, 2 for numeric, 1 for
    // varchar.
    EXPECT_EQ(tree.Lines(), (std::vector<std::string>{"ddl_items [14] +", "  id  (int4(10), not null) [4]",
                                                      "  price  (numeric(12,2), null) [2]",
                                                      "  note  (varchar(30), null) [1]"}));
}

// psqlODBC reads "\\" in a search pattern as an escape only before "_" and "%": Display Table
// Columns finds the columns of tables whose names hold a backslash, and of theirs alone.
TEST(DdlConstruction, PostgresColumnsOfNamesWithBackslashes)
{
    DORVEX_REQUIRE_POSTGRES(server);
    // In C++ source these names read bs'a\c and bs\_d; the SQL text holds them inside double
    // quotes.
    server->Execute("create table if not exists \"bs'a\\c\" (x integer, y integer); "
                    "create table if not exists \"bs\\_d\" (x integer, y integer, z integer); "
                    "create table if not exists bs_e (x integer); "
                    "create table if not exists bsxe (x integer, y integer)");
    ServerDdl on(server->Dsn(), u"postgres");
    ASSERT_TRUE(on.connection.Connected());
    DdlConstruction& ddl = on.ddl;
    DbmsKindFlags flags;
    flags.m_bUnknownDbms = true;
    ddl.SetConnection(on.connection.Dbc(), flags);
    // The expected column counts. bs_e must not pick up bsxe's two columns through "_" matching
    // any one character, and the names holding a backslash must still find their own columns.
    const std::pair<std::u16string, std::size_t> cases[] = {
        {u"bs'a\\c", 2}, {u"bs\\_d", 3}, {u"bs_e", 1}, {u"bsxe", 2}};
    for (const auto& [table, columns] : cases) {
        SCOPED_TRACE(WideToUtf8(table));
        RecordingTreeSink tree;
        const TreeItemId item =
            tree.Insert(kTreeRoot, TreeInsertAt::Last, {table, 14, u"public", table, u""});
        ddl.ShowColumnsInTree(tree, item, u"public", table);
        // One line for the table item plus one per column.
        EXPECT_EQ(tree.Lines().size(), columns + 1);
    }
}

// The dictionary queries' literals as MariaDB reads them, "\" doubled: a table whose name ends
// in "\" finds its storage row (in a stand-in of the dictionary view, the Oracle texts forced).
TEST(DdlConstruction, MariaDbDictionaryLiteralsKeepBackslashes)
{
    DORVEX_REQUIRE_MARIADB(server);
    server->Execute("create table if not exists `ddl\\` (id integer not null); "
                    "create table if not exists all_tables (owner text, table_name text, tablespace_name "
                    "text, initial_extent integer, next_extent integer, min_extents integer, max_extents "
                    "integer, pct_increase integer); delete from all_tables; "
                    "insert into all_tables values ('', 'ddl\\\\', 'USERS', 1, 2, 3, 4, 5)");
    ServerDdl on(server->Dsn(), u"root");
    ASSERT_TRUE(on.connection.Connected());
    DbmsKindFlags flags;
    flags.m_bOracle = true;
    // The Oracle flag sends ProcessTable to the all_tables query, and QuotingForDbms gives it
    // MariaDB's reading of literals.
    on.ddl.SetConnection(on.connection.Dbc(), flags, QuotingForDbms(u"MariaDB"));
    on.ddl.ProcessTable(u"", u"ddl\\");
    const Rows rows = ListRows(on.list);
    // Only the two rows built from the all_tables row are looked for, anywhere in the listing.
    EXPECT_NE(std::find(rows.begin(), rows.end(), u"tablespace USERS"), rows.end());
    EXPECT_NE(std::find(rows.begin(), rows.end(),
                        u"storage ( minextents 3 maxextents 4 initial 1 next 2 pctincrease 5)"),
              rows.end());
}

// A SQLite database whose path names Oracle, with tables named like the data dictionary's views.
class DdlOracleDictionary : public testing::Test
{
protected:
    // Runs once per suite. It registers the DdlOracle data source and creates the dictionary
    // tables with plain SQL before any test connects; s_dir holds the listing file the view test
    // writes.
    static void SetUpTestSuite()
    {
        s_dir = new TempDir("ddl");
        OdbcConfig::Instance().AddSqliteDsn(
            "DdlOracle", OdbcConfig::Instance().ProductDatabasePath("oracle-dictionary.db"));
        RawOdbc odbc;
        odbc.Connect("DdlOracle");
        odbc.Execute("create table EMP (ID integer not null, NAME varchar(20))");
        odbc.Execute(
            "create table all_tables (owner text, table_name text, tablespace_name text, initial_extent "
            "integer, next_extent integer, min_extents integer, max_extents integer, pct_increase integer)");
        odbc.Execute(
            "insert into all_tables values ('SCOTT', 'EMP', 'USERS', 65536, 1048576, 1, 2147483645, null)");
        odbc.Execute("create table user_part_tables (table_name text, partitioning_type text)");
        odbc.Execute("insert into user_part_tables values ('EMP', 'RANGE')");
        odbc.Execute(
            "create table user_part_key_columns (name text, column_position integer, column_name text)");
        odbc.Execute("insert into user_part_key_columns values ('EMP', 1, 'ID')");
        odbc.Execute(
            "create table user_tab_partitions (table_name text, partition_position integer, tablespace_name "
            "text, pct_increase integer, initial_extent integer, next_extent integer, min_extent integer, "
            "max_extent integer, partition_name text, high_value text)");
        // Both partitions give initial 65536 and next 1048576; the expected rows print these as
        // 65536 / 1024 = 64K and 1048576 / 1024 = 1024K, and MAXVALUE appears as stored.
        odbc.Execute(
            "insert into user_tab_partitions values ('EMP', 1, 'USERS', 0, 65536, 1048576, 1, 10, 'P1', "
            "'100'), ('EMP', 2, 'USERS', 0, 65536, 1048576, 1, 10, 'P2', 'MAXVALUE')");
        odbc.Execute("create table all_views (owner text, view_name text, text text)");
        // V's text holds a newline so it splits into two rows. LONGV's 9000 characters exceed the
        // 8192 the cut marker names. IT'S has a quote in its name, written doubled in the literal.
        odbc.Execute(
            "insert into all_views values ('SCOTT', 'V', 'select id, name\nfrom emp'), ('SCOTT', 'LONGV', '" +
            std::string(9000, 'w') + "'), ('SCOTT', 'IT''S', 'select 1')");
    }
    static void TearDownTestSuite()
    {
        // Deleting the TempDir removes its directory together with the listing file written into
        // it.
        delete s_dir;
        s_dir = nullptr;
    }
    void SetUp() override
    {
        connection = std::make_unique<TestConnection>(u"DdlOracle");
        ASSERT_TRUE(connection->Connected());
        // The Oracle flag is set before the run road and SetConnection receive flags.
        flags.m_bOracle = true;
        road = std::make_unique<RunRoad>(*connection, flags);
        // The DdlConstruction writes into the run road's own list and output, so each test reads
        // the road's list.
        ddl = std::make_unique<DdlConstruction>(road->list, road->run->Output(), road->host);
        ddl->SetConnection(connection->Dbc(), flags);
    }

    // Show Construct of a view: the query runs through the run road in construct mode.
    void ConstructView(const std::u16string& name)
    {
        RunRequest request = RunRequest::CommandText();
        request.statements = {u"select text from all_views where owner = 'SCOTT' and view_name = '" + name +
                              u"';"};
        request.constructMode = true;
        // The run calls this with the query's statement handle and return code; ProcessView takes
        // the header row given here followed by the view's text.
        request.constructResult = [this, name](SQLHSTMT statement, SQLRETURN result) {
            ddl->ProcessView(u"Create or replace view " + name + u" as ", statement, result);
        };
        ASSERT_TRUE(road->run->Start(std::move(request)));
        // Once WaitForEnd returns, the list, editor or file already holds the run's result for the
        // caller to check.
        ASSERT_TRUE(road->WaitForEnd());
    }

    static TempDir* s_dir;
    DbmsKindFlags flags;
    std::unique_ptr<TestConnection> connection;
    std::unique_ptr<RunRoad> road;
    std::unique_ptr<DdlConstruction> ddl;
};

TempDir* DdlOracleDictionary::s_dir = nullptr;

TEST_F(DdlOracleDictionary, TableWithStorageAndPartitions)
{
    // The expected rows show the SQLite driver's (size,10) after each type, then the tablespace
    // and storage rows from all_tables. The partitions follow in position order, and the last one
    // closes both parentheses.
    ddl->ProcessTable(u"SCOTT", u"EMP");
    const Rows rows = ListRows(road->list);
    EXPECT_EQ(
        rows,
        (Rows{u"Create table SCOTT.EMP(", u"id  (integer(9,10), not null),",
              u"name  (varchar(20)(20,10), null)", u")", u"tablespace USERS",
              u"storage ( minextents 1 maxextents 2147483645 initial 65536 next 1048576 pctincrease 0)",
              u"Partition by RANGE(ID)",
              u"(Partition P1 Values Less Than (100) Tablespace USERS Storage ( Initial 64K Next 1024K "
              u"Minextents 1 Maxextents 10 Pctincrease 0 ),",
              u"Partition P2 Values Less Than (MAXVALUE) Tablespace USERS Storage ( Initial 64K Next 1024K "
              u"Minextents 1 Maxextents 10 Pctincrease 0 ))"}));
}

TEST_F(DdlOracleDictionary, ViewConstructInEachOutputMode)
{
    ConstructView(u"V");
    // In the default list mode the header row comes first and the text follows, split at its
    // newline.
    EXPECT_EQ(ListRows(road->list), (Rows{u"Create or replace view V as ", u"select id, name", u"from emp"}));

    road->host.editor = u"old";
    // In EditList mode the editor's old text is replaced by the view's text alone, newline kept
    // and no header.
    road->run->Output().SetMode(OutputDestination::Mode::EditList);
    ConstructView(u"V");
    EXPECT_EQ(road->host.editor, u"select id, name\nfrom emp");

    const auto file = s_dir->Path() / "construct.lst";
    ASSERT_TRUE(road->run->Output().OpenFile(file, false, false));
    // In FileOnly mode the file receives the view's text with its newline and without the header
    // row.
    road->run->Output().SetMode(OutputDestination::Mode::FileOnly);
    ConstructView(u"V");
    road->run->Output().SetMode(OutputDestination::Mode::ListOnly);
    std::ifstream in(file);
    std::stringstream content;
    content << in.rdbuf();
    EXPECT_EQ(content.str(), "select id, name\nfrom emp");
}

TEST_F(DdlOracleDictionary, LongViewTextIsMarkedCut)
{
    ConstructView(u"LONGV");
    const Rows rows = ListRows(road->list);
    ASSERT_GE(rows.size(), 3u);
    // LONGV's 9000 characters pass 8192, so the last row is the cut marker.
    EXPECT_EQ(rows.back(), u"-- (cut: the view's text is longer than 8192 characters)");
}

} // namespace
