/*
 * Tests ProcedureCompiler, which runs a procedure or function text on an ODBC connection and fills
 * an OutputListModel with the outcome. The outcome is a compiled-okay row, the server's error text
 * cut into rows, or, for Oracle, an error listing read from user_errors and user_source. Compile
 * ties a list, a RecordingMessageSink and the compiler together, and Run returns the list's rows
 * after one compile. The Oracle cases run on SQLite databases set up once per suite, the
 * PostgreSQL cases need a running server, and the Ingres case sets its flag by hand on a
 * PostgreSQL connection.
 */
#include "app/workspace/ProcedureCompiler.h"
#include "app/workspace/WorkspaceConnection.h"
#include "tests/support/DbServers.h"
#include "tests/support/OdbcConfig.h"
#include "tests/support/OutputListRows.h"
#include "tests/support/RawOdbc.h"
#include "tests/workspace/RecordingMessageSink.h"

#include "CommonNonMfcLib/StringUtil.h"

#include <gtest/gtest.h>

using namespace Zentrova;
using namespace Dorvex::Test;

namespace {

// Headings in column order, for comparing the list's columns.
std::vector<std::u16string> Headings(const OutputListModel& list)
{
    std::vector<std::u16string> headings;
    for (int c = 0; c < list.ColumnCount(); ++c)
        headings.push_back(list.ColumnAt(c).heading);
    return headings;
}

// Takes the environment, both connection handles and the recognition results; tests change single
// fields afterwards, such as clearing the second handle or replacing the flags.
CompileConnection Handles(const WorkspaceConnection& connection)
{
    return {connection.Env(), connection.Main(), connection.Second(), connection.Recognition().flags,
            connection.Recognition().quoting};
}

struct Compile
{
    // list and messages are declared before compiler, so both exist when the compiler's
    // constructor receives them and outlive it on destruction; reordering the members would break
    // that.
    explicit Compile(const CompileConnection& connection) : compiler(connection, list, messages) {}

    std::vector<std::u16string> Run(const std::u16string& text, std::u16string* pending = nullptr)
    {
        // Each compile replaces the list's earlier rows and columns, so the returned rows belong
        // to this text alone.
        compiler.Compile(text, pending);
        return OutputListRows(list);
    }

    OutputListModel list;
    RecordingMessageSink messages;
    ProcedureCompiler compiler;
};

TEST(ProcedureCompiler, WithoutConnectionOrName)
{
    // A default CompileConnection has no handles: one row under one fit-to-heading column says
    // nothing was run.
    Compile compile(CompileConnection{});
    EXPECT_EQ(compile.Run(u"create procedure p is begin null; end;"),
              std::vector<std::u16string>{u"No ODBC Connection established"});
    EXPECT_EQ(Headings(compile.list), std::vector<std::u16string>{u"Statement Not Executed"});
    EXPECT_TRUE(compile.list.ColumnAt(0).fitHeading);

    OdbcConfig& config = OdbcConfig::Instance();
    config.AddSqliteDsn("CompileLite", config.DataDirectory() / "compile-lite.db");
    WorkspaceConnection connection;
    ASSERT_TRUE(connection.Connect(u"CompileLite", u"", u"", Architecture::Bits64));
    Compile named(Handles(connection));
    named.Run(u"x"); // earlier rows and columns go
    // The text holds no procedure or function keyword, so no name is found.
    EXPECT_EQ(named.Run(u"select 1 from tab;"),
              std::vector<std::u16string>{u"Unable to locate Procedure name."});
    // The keyword as a column alias names nothing: nothing is sent.
    EXPECT_EQ(named.Run(u"select 2 as procedure;"),
              std::vector<std::u16string>{u"Unable to locate Procedure name."});
    EXPECT_EQ(Headings(named.list), std::vector<std::u16string>{u"Statement Not Executed"});
    // Nor does the keyword inside a literal.
    RawOdbc odbc;
    odbc.Connect("CompileLite");
    odbc.Execute("create table if not exists marks (note text)");
    odbc.Execute("delete from marks");
    EXPECT_EQ(named.Run(u"insert into marks values('see the procedure zap');"),
              std::vector<std::u16string>{u"Unable to locate Procedure name."});
    // A count of zero shows the insert was never executed.
    EXPECT_EQ(odbc.Query("select count(*) from marks").at(0).at(0), "0");
}

// SQLite named so that recognition takes it for Oracle, with the dictionary tables the
// error listing reads.
class OracleListing : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        OdbcConfig& config = OdbcConfig::Instance();
        const auto path = config.ProductDatabasePath("compile-Oracle.db");
        // The inserts below are not idempotent, so an older file is removed to keep one copy of
        // each row across runs.
        std::filesystem::remove(path);
        config.AddSqliteDsn("CompileOracle", path);
        RawOdbc raw;
        raw.Connect("CompileOracle");
        raw.Execute("create table user_errors (name varchar(30), line int, position int, text varchar(400))");
        raw.Execute("create table user_source (name varchar(30), line int, text varchar(400))");
        raw.Execute("insert into user_source values ('F1', 1, 'FUNCTION F1(X NUMBER)')");
        raw.Execute("insert into user_source values ('F1', 2, 'RETURN NUMBER IS')");
        // The source line starts with a tab, which the listed Code column shows as a space.
        raw.Execute("insert into user_source values ('F1', 3, '	BEGIN RETURN Y;')");
        raw.Execute(
            "insert into user_errors values ('F1', 3, 16, 'PLS-00201: identifier ''Y'' must be declared')");
        raw.Execute("insert into user_errors values ('F1', 2, 1, 'PL/SQL: Statement ignored')");
        // Mixed case, to check that a quoted name is not upper-cased before the lookup.
        raw.Execute("insert into user_source values ('Quoted', 1, 'PROCEDURE \"Quoted\"')");
        raw.Execute("insert into user_errors values ('Quoted', 1, 5, 'PLS-00103: Encountered the symbol')");
    }

    void SetUp() override
    {
        ASSERT_TRUE(connection.Connect(u"CompileOracle", u"", u"", Architecture::Bits64));
        ASSERT_TRUE(connection.Recognition().flags.m_bOracle);
        // When there is a second connection, the listing reads the dictionary over it.
        ASSERT_TRUE(connection.Second() != SQL_NULL_HDBC);
    }

    WorkspaceConnection connection;
};

TEST_F(OracleListing, FailedCompileListsTheErrorsOfTheNamedObject)
{
    Compile compile(Handles(connection));
    // SQLite refuses the text: the compile fails and the listing reads F1's errors.
    const auto rows =
        compile.Run(u"CREATE FUNCTION F1(X NUMBER) RETURN NUMBER IS\r\nBEGIN RETURN Y; END;\r\n/");
    EXPECT_EQ(Headings(compile.list), (std::vector<std::u16string>{u"Code", u"Error", u"Line", u"Position"}));
    EXPECT_EQ(rows, (std::vector<std::u16string>{
                        u"RETURN NUMBER IS|PL/SQL: Statement ignored|2|1",
                        u" BEGIN RETURN Y;|PLS-00201: identifier 'Y' must be declared|3|16"}));
    EXPECT_EQ(compile.list.ColumnAt(0).width, 300);
    EXPECT_EQ(compile.list.ColumnAt(2).width, 80);
    // The "/" is cut; the line end before it stays.
    EXPECT_EQ(compile.compiler.RunText(),
              u"CREATE FUNCTION F1(X NUMBER) RETURN NUMBER IS\r\nBEGIN RETURN Y; END;\r\n");
}

TEST_F(OracleListing, QuotedNameIsLookedUpAsWritten)
{
    Compile compile(Handles(connection));
    // The schema prefix is dropped and the quoted name is looked up as 'Quoted', so only its row
    // comes back.
    const auto rows = compile.Run(u"create procedure hr.\"Quoted\" is begin null; end;");
    EXPECT_EQ(rows,
              (std::vector<std::u16string>{u"PROCEDURE \"Quoted\"|PLS-00103: Encountered the symbol|1|5"}));
}

TEST_F(OracleListing, NothingListedShowsTheCompileError)
{
    Compile compile(Handles(connection));
    // No errors are stored under this name, so the single row carries the compile's own error and
    // SQL state.
    const auto rows = compile.Run(u"create procedure nothing_here is begin null; end;");
    EXPECT_EQ(Headings(compile.list), (std::vector<std::u16string>{u"Code", u"Error", u"Line", u"Position"}));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_NE(rows[0].find(u"syntax error"), std::u16string::npos) << WideToUtf8(rows[0]);
    EXPECT_NE(rows[0].find(u". SQL State "), std::u16string::npos);
}

TEST_F(OracleListing, CompiledWithoutErrorsIsOkayInUpperCase)
{
    Compile compile(Handles(connection));
    // SQLite takes this text; the word "function" is followed by the name f2.
    const auto rows = compile.Run(u"create table if not exists t_f2 (function f2 )");
    // The okay row comes under its own column, ahead of the listing's four, and the name is
    // reported as F2 in upper case.
    EXPECT_EQ(Headings(compile.list),
              (std::vector<std::u16string>{u"Procedure compiled", u"Code", u"Error", u"Line", u"Position"}));
    EXPECT_EQ(rows, std::vector<std::u16string>{u"Procedure F2 compiled okay"});
}

TEST_F(OracleListing, FailedListingFetchIsAListedRowAndPending)
{
    // The listing runs with no second connection on the main one; a dictionary that is not
    // there makes the listing fail, which is listed and goes to the pending text.
    OdbcConfig& config = OdbcConfig::Instance();
    config.AddSqliteDsn("CompileOracleBare", config.ProductDatabasePath("compile-bare-Oracle.db"));
    WorkspaceConnection bare;
    ASSERT_TRUE(bare.Connect(u"CompileOracleBare", u"", u"", Architecture::Bits64));
    auto handles = Handles(bare);
    // With no second handle the listing runs on the main one, where the bare database has no
    // user_errors table. The failed fetch gives one row with its fetch state, and the pending text
    // gets that row plus a line feed.
    handles.second = SQL_NULL_HDBC;
    Compile compile(handles);
    std::u16string pending;
    const auto rows = compile.Run(u"create procedure p9 is begin null; end;", &pending);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_NE(rows[0].find(u". Fetch State "), std::u16string::npos) << WideToUtf8(rows[0]);
    EXPECT_EQ(pending, rows[0] + u"\n");
}

TEST(ProcedureCompilerPostgres, CompileOutcomes)
{
    DORVEX_REQUIRE_POSTGRES(server);
    WorkspaceConnection connection;
    ASSERT_TRUE(connection.Connect(Utf8ToWide(server->Dsn()), u"postgres", u"", Architecture::Bits64));
    {
        SCOPED_TRACE("compiles");
        Compile compile(Handles(connection));
        // The trailing "/" line is cut before sending, and the name is reported as add_one, in
        // lower case, though written Add_One.
        const auto rows = compile.Run(u"create or replace function Add_One(x int) returns int\r\n"
                                      u"language sql as 'select x + 1';\r\n/\r\n");
        EXPECT_EQ(Headings(compile.list), std::vector<std::u16string>{u"Procedure compiled"});
        EXPECT_EQ(rows, std::vector<std::u16string>{u"Procedure add_one compiled okay"});
        EXPECT_TRUE(compile.list.ColumnAt(0).fitHeading);
    }
    {
        SCOPED_TRACE("notice");
        server->Execute("create table if not exists compile_notice (x int)");
        Compile compile(Handles(connection));
        // Two statements are sent. The notice raised by the second comes as its own row, with
        // state 00000, before the okay row, and the schema prefix stays in the reported name.
        const auto rows =
            compile.Run(u"create or replace procedure public.say_hello() language plpgsql as $$ "
                        u"begin perform 1; end $$; "
                        u"do 'begin raise notice ''procedure made''; end'");
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_TRUE(rows[0].ends_with(u"procedure made. SQL State 00000")) << WideToUtf8(rows[0]);
        EXPECT_EQ(rows[1], u"Procedure public.say_hello compiled okay");
    }
    {
        SCOPED_TRACE("syntax error");
        // Twenty words make the server's message longer than 128 characters, so it is split over
        // several rows.
        const std::u16string words =
            u"'one two three four five six seven eight nine ten eleven twelve thirteen "
            u"fourteen fifteen sixteen seventeen eighteen nineteen twenty'";
        Compile compile(Handles(connection));
        const auto rows =
            compile.Run(u"create function broken() returns int language sql as 'select 1' " + words);
        EXPECT_EQ(Headings(compile.list), std::vector<std::u16string>{u"Procedure Failed to compile"});
        std::u16string whole;
        for (const auto& row : rows)
            whole += row;
        // The rows are joined back before searching, since a cut may fall inside the phrases
        // looked for.
        EXPECT_NE(whole.find(u"syntax error"), std::u16string::npos) << WideToUtf8(whole);
        EXPECT_NE(whole.find(u". SQL State 42601"), std::u16string::npos) << WideToUtf8(whole);
        EXPECT_EQ(whole.find(u"compiled okay"), std::u16string::npos);
        ASSERT_GE(rows.size(), 2u) << WideToUtf8(whole);
        // Every row but the last is cut at the first blank after 128 characters.
        for (std::size_t i = 0; i + 1 < rows.size(); ++i) {
            EXPECT_GE(rows[i].size(), 128u);
            EXPECT_EQ(rows[i].substr(128).find(u' '), std::u16string::npos) << WideToUtf8(rows[i]);
            // The blank where a row was cut starts the next row.
            EXPECT_EQ(rows[i + 1].front(), u' ');
        }
    }
    {
        SCOPED_TRACE("no procedure");
        Compile compile(Handles(connection));
        EXPECT_EQ(compile.Run(u"select 1;"),
                  std::vector<std::u16string>{u"Unable to locate Procedure name."});
    }
}

TEST(ProcedureCompilerIngres, DropsOnlyAProcedureTheTextCreates)
{
    // PostgreSQL has DROP PROCEDURE; the Ingres flag is set by hand.
    DORVEX_REQUIRE_POSTGRES(server);
    WorkspaceConnection connection;
    ASSERT_TRUE(connection.Connect(Utf8ToWide(server->Dsn()), u"postgres", u"", Architecture::Bits64));
    auto handles = Handles(connection);
    // Cleared first so that Ingres is the only kind the compiler sees.
    handles.flags = DbmsKindFlags{};
    handles.flags.m_bIngres = true;
    // ing_keep exists before the test and ing_new does not, so the two creates below take
    // different paths.
    server->Execute("create or replace procedure ing_keep() language sql as 'select 1'");
    server->Execute("drop procedure if exists ing_new");

    Compile compile(handles);
    // A text that only names the procedure leaves it in place.
    EXPECT_EQ(compile.Run(u"comment on procedure ing_keep() is 'kept'"),
              std::vector<std::u16string>{u"Procedure ing_keep compiled okay"});
    RawOdbc raw;
    raw.Connect(server->Dsn(), "postgres");
    EXPECT_EQ(raw.Query("select count(*) from pg_proc where proname = 'ing_keep'"),
              (std::vector<std::vector<std::string>>{{"1"}}));

    // Creating it drops the old one first; a drop that fails leaves no row.
    EXPECT_EQ(compile.Run(u"create procedure ing_keep() language sql as 'select 2'"),
              (std::vector<std::u16string>{u"drop procedure ing_keep", u"Procedure ing_keep compiled okay"}));
    // The ing_keep create above lists the drop it sent as its own row; ing_new has nothing to
    // drop, so only the okay row comes.
    EXPECT_EQ(compile.Run(u"create procedure ing_new() language sql as 'select 3'"),
              std::vector<std::u16string>{u"Procedure ing_new compiled okay"});
}

} // namespace
