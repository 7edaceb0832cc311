/*
 * Tests the catalogue commands of the Show and System menus on SQLite data sources whose file
 * names make recognition report SQL Server, Oracle, Ingres or DB2. CreateSources builds those
 * databases once per process. The CatalogWindow fixture opens a window on one source, triggers a
 * command's action, waits for any run it starts, and then checks the command string, the last SQL
 * sent, the list's headings and rows, the preset column widths and the recorded messages. Cases
 * cover quoting of object names, greying by product, refusals while a run is under way, and when a
 * result counts as a session list.
 */
#include "app/frame/CKivCommandBars.h"
#include "app/frame/CMainFrame.h"
#include "app/window/CKivDoc.h"
#include "app/window/CSplitFrame.h"
#include "app/window/CSqlView.h"
#include "app/workspace/CatalogQueries.h"
#include "app/workspace/Resource.h"
#include "app/workspace/RunController.h"
#include "app/workspace/WorkspaceConnection.h"
#include "tests/gui/KivFixture.h"
#include "tests/support/OdbcConfig.h"
#include "tests/support/RawOdbc.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>

#include <gmock/gmock.h>

#include <map>
#include <string>
#include <vector>

using namespace Dorvex::Test;
using testing::ElementsAre;

namespace {

// SQLite data sources whose database file names make recognition report a product: the
// recognition reads the database name, which SQLite reports as the file path.
struct ForcedSource
{
    // Name under which the data source is registered.
    const char* dsn;
    // Database file name, whose prefix decides the product that recognition reports.
    const char* file;
    // Statements run on the fresh database.
    std::vector<std::string> setup;
};

// The SQL Server source holds two 'U' rows, one named with a quote, ";" and "--", plus a victim
// table with one row that must survive; "beta" is a view. The bare source has no sysobjects at
// all.
const ForcedSource kSources[] = {
    {"CatSqlServer",
     "SQLS-catalogue.db",
     {"create table sysobjects (name varchar(80), type char(2), id integer)",
      "create table sysindexes (id integer, indid integer, name varchar(80))",
      "create table victim (n integer)", "insert into victim values (1)",
      "insert into sysobjects values ('alpha', 'U', 1)",
      "insert into sysobjects values ('x''; drop table victim; --', 'U', 2)",
      "insert into sysobjects values ('beta', 'V', 3)"}},
    {"CatSqlServerBare", "SQLS-bare.db", {"create table unrelated (n integer)"}},
    {"CatOracle", "Oracle-catalogue.db", {"create table people (id integer)"}},
    {"CatIngres",
     "Ingres-catalogue.db",
     {"create table iiusers (user_name varchar(20), status varchar(10))",
      "insert into iiusers values ('ann', 'on')", "insert into iiusers values ('bob', 'off')"}},
    {"CatDb2", "DB2-catalogue.db", {"create table people (id integer)"}},
};

void CreateSources()
{
    // Static flag: the databases are built once per test process and shared by all tests.
    static bool created = false;
    if (created)
        return;
    OdbcConfig& config = OdbcConfig::Instance();
    for (const auto& source : kSources) {
        const auto database = config.ProductDatabasePath(source.file);
        // The old file is deleted first so the setup statements run on an empty database.
        std::filesystem::remove(database);
        config.AddSqliteDsn(source.dsn, database);
        RawOdbc odbc;
        odbc.Connect(source.dsn);
        for (const auto& statement : source.setup)
            odbc.Execute(statement);
    }
    created = true;
}

// The eight commands that must be greyed on SQL Server and enabled on Oracle.
const std::vector<int> kGreyedForSqlServer = {
    ID_SHOW_SEQUENCES,        ID_SHOW_USER_SYNONYMS,    ID_SHOW_PUBLIC_SYNONYMS, ID_SYSTEM_SEQUENCES,
    ID_SYSTEM_ROLLBACK_STATS, ID_SYSTEM_ROLLBACK_USERS, ID_SYSTEM_LOCKS_USER,    ID_SYSTEM_LOCKS_OBJECT,
};

class CatalogWindow : public KivFixture
{
protected:
    void SetUp() override
    {
        KivFixture::SetUp();
        CreateSources();
    }

    CSplitFrame& Open(const char* dsn)
    {
        CSplitFrame& window = KivFixture::Open(dsn);
        // Dialogs are answered right after opening so later messages are recorded in m_messages.
        AnswerDialogs();
        return window;
    }

    QAction* Action(int id) const { return m_app->MainFrame().Bars().Action(id); }

    // Triggers the command's action and waits for a run it started to end.
    void Trigger(CSplitFrame& window, int id)
    {
        Action(id)->trigger();
        EXPECT_TRUE(WaitUntil([&] { return !window.Run().IsRunning(); }));
        // Processing events lets the model report its batched rows before the test reads the list.
        QApplication::processEvents();
    }

    // The column widths the last run gave its first result.
    static std::vector<int> Presets(CSplitFrame& window) { return window.Run().Request().columnWidths; }

    static std::vector<std::u16string> Headings(const CSplitFrame& window)
    {
        std::vector<std::u16string> headings;
        for (int c = 0; c < window.List().ColumnCount(); ++c)
            headings.push_back(window.List().ColumnAt(c).heading);
        return headings;
    }
};

TEST_F(CatalogWindow, ShowTablesOnSqlServerRunsOneQuotedCallPerTable)
{
    CSplitFrame& window = Open("CatSqlServer");
    ASSERT_TRUE(window.Connection().Recognition().flags.m_bSqlServer);
    Trigger(window, ID_SHOW_TABLES);

    // Only the two 'U' rows become sp_help calls; the quote in the second name is doubled, keeping
    // the name inside its literal.
    EXPECT_EQ(window.Editor().CommandString(),
              u"\nexec sp_help 'alpha'; \nexec sp_help 'x''; drop table victim; --'; ");
    // Each call ran on its own: the name's ";" and "--" stayed inside its literal.
    EXPECT_EQ(window.Run().LastSql(), u"exec sp_help 'x''; drop table victim; --';");
    const auto rows = Rows(window);
    ASSERT_EQ(rows.size(), 2u);
    // SQLite has no sp_help, so the list shows the failure heading.
    EXPECT_THAT(Headings(window), ElementsAre(u"Statement Failed!"));
    // Four widths armed for sp_help's first result.
    EXPECT_EQ(Presets(window), (std::vector<int>{180, 120, 120, 180}));
    EXPECT_TRUE(m_messages.empty());
    RawOdbc odbc;
    odbc.Connect("CatSqlServer");
    // The victim row is still there, so no text from the name ran as a statement.
    EXPECT_EQ(odbc.Query("select count(*) from victim"), (std::vector<std::vector<std::string>>{{"1"}}));

    // Show Table Sizes arms three presets of 140.
    Trigger(window, ID_SHOW_TABLE_SIZES);
    EXPECT_EQ(Presets(window), (std::vector<int>{140, 140, 140}));
    EXPECT_EQ(window.Run().LastSql(), u"exec sp_spaceused 'x''; drop table victim; --';");
    // A catalogue run stays out of the history.
    EXPECT_EQ(m_app->MainFrame().HistoryCombo()->count(), 0);
}

// An empty text holds only the empty statement, which is never sent.
TEST_F(CatalogWindow, NoNamesRunNothingAndAMissingTableIsReported)
{
    CSplitFrame& window = Open("CatSqlServer");
    Trigger(window, ID_SYSTEM_INDEXES);
    // sysindexes has no rows, so no names are listed and the command string stays empty.
    EXPECT_TRUE(window.Editor().CommandString().empty());
    EXPECT_EQ(window.Run().LastSql(), u"");
    EXPECT_THAT(Headings(window), ElementsAre(u"Statement Not Executed"));
    EXPECT_TRUE(m_messages.empty());
    Stop();

    CSplitFrame& bare = Open("CatSqlServerBare");
    // The bare database lacks sysobjects, so the lookup fails with one message whose text names
    // the table after its opening words.
    Trigger(bare, ID_SHOW_VIEWS);
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_TRUE(m_messages[0].starts_with(u"Failure when looking up sysobjects name "))
        << m_messages[0].size();
    EXPECT_NE(m_messages[0].find(u"sysobjects", 40), std::u16string::npos);
    EXPECT_THAT(Headings(bare), ElementsAre(u"Statement Not Executed"));
}

TEST_F(CatalogWindow, TheLockListingFillsTheListItself)
{
    CSplitFrame& window = Open("CatSqlServer");
    // The lock listing sets up its 13 columns itself and sends no SQL; the lookup fails here,
    // leaving no rows.
    Trigger(window, ID_SYSTEM_LOCKS_ALL);
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_TRUE(m_messages[0].starts_with(u"Failure when looking up locks "));
    EXPECT_EQ(window.List().ColumnCount(), 13);
    EXPECT_EQ(window.List().RowCount(), 0);
    EXPECT_TRUE(window.Run().LastSql().empty());
}

TEST_F(CatalogWindow, NothingIsListedOrReadWhileARunIsUnderWay)
{
    CSplitFrame& window = Open("CatSqlServer");
    window.Editor().SetCommandString(u"kept");
    // A recursive count to 3,000,000 keeps the run busy while the commands are tried.
    window.Editor().SetWholeText(u"with recursive c(x) as (select 1 union all select x + 1 from c where x < "
                                 u"3000000) select count(*) from c;");
    window.OnSqlRun();
    ASSERT_TRUE(window.Run().IsRunning());
    Action(ID_SYSTEM_LOCKS_ALL)->trigger();
    Action(ID_SHOW_TABLES)->trigger();
    // Only the lock listing reports its refusal; Show Tables is refused without a message and
    // leaves the command string "kept".
    EXPECT_THAT(m_messages, ElementsAre(u"The locks cannot be listed while a statement is running."));
    EXPECT_EQ(window.Editor().CommandString(), u"kept");
    EXPECT_TRUE(WaitUntil([&] { return !window.Run().IsRunning(); }));
    QApplication::processEvents();
    EXPECT_THAT(Rows(window), ElementsAre(u"3000000"));
    // The list holds the long run's result, not the lock listing's headings.
    EXPECT_EQ(window.List().ColumnCount(), 1); // the result's column; no lock headings
}

TEST_F(CatalogWindow, TheEightOracleFlavouredItemsAreGreyedOnSqlServerOnly)
{
    Open("CatSqlServer");
    // Enabling is recomputed for the active window before it is read.
    m_app->MainFrame().UpdateCommandStates();
    for (const auto& command : Zentrova::CatalogCommands()) {
        const bool greyed = std::find(kGreyedForSqlServer.begin(), kGreyedForSqlServer.end(), command.id) !=
                            kGreyedForSqlServer.end();
        EXPECT_EQ(Action(command.id)->isEnabled(), !greyed) << command.id;
    }
    Stop();
    Open("CatOracle");
    m_app->MainFrame().UpdateCommandStates();
    for (const auto& command : Zentrova::CatalogCommands())
        EXPECT_TRUE(Action(command.id)->isEnabled()) << command.id;
}

TEST_F(CatalogWindow, AnUnrecognisedProductLeavesEverythingAsItWas)
{
    // kDsn is recognised as no known product, so every catalogue command must leave the window
    // untouched and start no run.
    CSplitFrame& window = Open(kDsn);
    ASSERT_TRUE(window.Connection().Recognition().flags.m_bUnknownDbms);
    RunScript(window, u"select id, name from people order by id;");
    window.Editor().SetCommandString(u"kept");
    window.Document().m_bSessionList = true;
    const auto rows = Rows(window);
    const auto headings = Headings(window);
    const auto lastSql = window.Run().LastSql();
    for (const auto& command : Zentrova::CatalogCommands()) {
        Action(command.id)->trigger();
        EXPECT_FALSE(window.Run().IsRunning()) << command.id;
    }
    EXPECT_EQ(Rows(window), rows);
    EXPECT_EQ(Headings(window), headings);
    EXPECT_EQ(window.Editor().CommandString(), u"kept");
    EXPECT_TRUE(window.Document().m_bSessionList);
    EXPECT_EQ(window.Run().RunText(), u"select id, name from people order by id;");
    // No presets, because the last run was the plain script.
    EXPECT_TRUE(Presets(window).empty());
    EXPECT_EQ(window.Run().LastSql(), lastSql);
    EXPECT_TRUE(m_messages.empty());
}

TEST_F(CatalogWindow, SystemUsersOnDb2RunsWithTheSemicolonTheRunRoadAdds)
{
    CSplitFrame& window = Open("CatDb2");
    ASSERT_TRUE(window.Connection().Recognition().flags.m_bDb2);
    Trigger(window, ID_SYSTEM_USERS);
    EXPECT_EQ(window.Editor().CommandString(), u"select * from sysibmadm.snapappl");
    // The command string has no semicolon; the run adds one before sending.
    EXPECT_EQ(window.Run().LastSql(), u"select * from sysibmadm.snapappl;");
}

TEST_F(CatalogWindow, TheSessionsQueryMakesASessionListOnlyOnceItsResultShows)
{
    CSplitFrame& oracle = Open("CatOracle");
    ASSERT_TRUE(oracle.Connection().Recognition().flags.m_bOracle);
    Action(ID_SHOW_SESSIONS)->trigger();
    // Show Sessions arms thirteen widths and starts the query at once.
    EXPECT_EQ(Presets(oracle), (std::vector<int>{70, 70, 70, 70, 120, 380, 50, 50, 80, 80, 80, 80, 160}));
    EXPECT_TRUE(oracle.Editor().CommandString().starts_with(u"select distinct username, status ,osuser"));
    // Still executing: not yet a session list; the dictionary views do not exist here, so the
    // list shows the failure and never becomes one.
    EXPECT_FALSE(oracle.Document().m_bSessionList);
    EXPECT_TRUE(WaitUntil([&] { return !oracle.Run().IsRunning(); }));
    EXPECT_THAT(Headings(oracle), ElementsAre(u"Statement Failed!"));
    // The query fails here, so the flag is never set.
    EXPECT_FALSE(oracle.Document().m_bSessionList);
    Stop();

    CSplitFrame& ingres = Open("CatIngres");
    ASSERT_TRUE(ingres.Connection().Recognition().flags.m_bIngres);
    Action(ID_SYSTEM_USER_SESSIONS)->trigger();
    EXPECT_FALSE(ingres.Document().m_bSessionList);
    EXPECT_TRUE(WaitUntil([&] { return !ingres.Run().IsRunning(); }));
    // The Ingres users query succeeds, and the flag is set only once its result shows.
    EXPECT_TRUE(ingres.Document().m_bSessionList);
    EXPECT_THAT(Rows(ingres), ElementsAre(u"ann|on", u"bob|off"));
    // The next run clears it.
    RunScript(ingres, u"select 1;");
    EXPECT_FALSE(ingres.Document().m_bSessionList);

    // Sessions pressed during a running statement is refused and leaves no session list.
    ingres.Editor().SetWholeText(u"with recursive c(x) as (select 1 union all select x + 1 from c where x < "
                                 u"3000000) select count(*) from c;");
    ingres.OnSqlRun();
    ASSERT_TRUE(ingres.Run().IsRunning());
    // Pressed during a running statement, the command is refused and the flag stays clear.
    Action(ID_SHOW_SESSIONS)->trigger();
    EXPECT_TRUE(WaitUntil([&] { return !ingres.Run().IsRunning(); }));
    QApplication::processEvents();
    EXPECT_FALSE(ingres.Document().m_bSessionList);
    EXPECT_THAT(Rows(ingres), ElementsAre(u"3000000"));
}

} // namespace
