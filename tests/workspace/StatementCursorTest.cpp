/*
 * Tests for StatementCursor, which walks a SQL script one statement at a time, and for the
 * splitter functions it relies on. RunScript and RunBuilt drive a cursor the way execution does:
 * first Start or StartStatements, then TakeNextStatement until it stops returning Statement. After
 * each call they copy m_strStatement and check m_nStatementNumber and that nothing reached the
 * message sink. The splitter tests call FindStatementTerminator, CallParameterCount and
 * CutStatement directly. They use SqlQuoting values, built either by hand or through
 * QuotingForDbms, to choose which quotes, escapes and comments each product reads.
 */
#include "app/workspace/StatementCursor.h"
#include "app/workspace/StatementSplitter.h"
#include "tests/workspace/RecordingMessageSink.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Zentrova;
using Dorvex::Test::RecordingMessageSink;

namespace {

using Statements = std::vector<std::u16string>;

// Classifies how a run finished, using Start's result for NoStatement and the last
// TakeNextStatement result for the other two.
enum class Ends
{
    NoStatement,       // the first search found no ";"
    Silently,          // nothing followed the last statement
    MissingTerminator, // text without ";" followed the last statement
};

// Statements in the order the cursor handed them out. The default NoStatement is what an early
// return from RunScript reports.
struct ScriptRun
{
    Statements statements;
    Ends end = Ends::NoStatement;
};

// Each of these helpers sets one product flag on a default-constructed DbmsKindFlags, so one
// product rule is tested at a time.
DbmsKindFlags Unknown()
{
    DbmsKindFlags flags;
    flags.m_bUnknownDbms = true;
    return flags;
}

DbmsKindFlags MySql()
{
    DbmsKindFlags flags;
    flags.m_bMySql = true;
    return flags;
}

DbmsKindFlags SqlServer()
{
    DbmsKindFlags flags;
    flags.m_bSqlServer = true;
    return flags;
}

// Runs the script the way the run road does and collects what would be executed.
ScriptRun RunScript(const std::u16string& text, const DbmsKindFlags& flags, bool constructMode = false)
{
    // The cursor reports problems to this sink; every successful run in this file expects it to
    // stay empty.
    RecordingMessageSink sink;
    StatementCursor cursor(sink);
    ScriptRun run;
    // Any other result, End or HoldsNul, leaves the run with no statements and Ends::NoStatement.
    if (cursor.Start(text, flags, constructMode) != StatementCursor::Next::Statement)
        return run;
    for (;;) {
        // Copied before TakeNextStatement replaces m_strStatement with the next statement.
        run.statements.push_back(cursor.m_strStatement);
        // Statement numbers count from 1, so the nth statement handed out must carry number n.
        EXPECT_EQ(cursor.m_nStatementNumber, static_cast<int>(run.statements.size()));
        const auto next = cursor.TakeNextStatement();
        if (next == StatementCursor::Next::Statement)
            continue;
        // Once the run has no further statement, the number is reset to -1.
        EXPECT_EQ(cursor.m_nStatementNumber, -1);
        // Only End counts as a silent finish; every other result is recorded as MissingTerminator.
        run.end = next == StatementCursor::Next::End ? Ends::Silently : Ends::MissingTerminator;
        break;
    }
    EXPECT_TRUE(sink.messages.empty());
    return run;
}

// Each script is run under three product settings. Unknown drops the ";" from every statement,
// MySQL keeps it, and SQL Server drops it only from the first. For example, "select 1;\r\nselect
// 2;\r\nselect 3" becomes "select 1", "select 2;", "select 3;" under SQL Server, because Start
// appends the missing final ";".
TEST(StatementCursor, ScriptsToStatementsPerProduct)
{
    struct Case
    {
        const char* name;
        std::u16string text;
        Statements unknown;
        Statements mySql;
        Statements sqlServer;
        Ends end;
    };
    const Case cases[] = {
        {"missing final ; appended",
         u"select 1",
         {u"select 1"},
         {u"select 1;"},
         {u"select 1"},
         Ends::Silently},
        {"final ; before blanks not doubled",
         u"select 1;  \r\n\t",
         {u"select 1"},
         {u"select 1;"},
         {u"select 1"},
         Ends::Silently},
        {"later statements",
         u"select 1;\r\nselect 2;\r\nselect 3",
         {u"select 1", u"select 2", u"select 3"},
         {u"select 1;", u"select 2;", u"select 3;"},
         {u"select 1", u"select 2;", u"select 3;"},
         Ends::Silently},
        {"two on one line",
         u"select 1;select 2;",
         {u"select 1", u"select 2"},
         {u"select 1;", u"select 2;"},
         {u"select 1", u"select 2;"},
         Ends::Silently},
        {"; inside quotes",
         u"insert into t values ('a;b');select 'x'",
         {u"insert into t values ('a;b')", u"select 'x'"},
         {u"insert into t values ('a;b');", u"select 'x';"},
         {u"insert into t values ('a;b')", u"select 'x';"},
         Ends::Silently},
        {"; inside doubled quotes",
         u"select 'it''s; fine' from t; select 2",
         {u"select 'it''s; fine' from t", u"select 2"},
         {u"select 'it''s; fine' from t;", u"select 2;"},
         {u"select 'it''s; fine' from t", u"select 2;"},
         Ends::Silently},
        {"comment markers inside quotes are text",
         u"select '--x;' from t where p like '/tmp/*';\r\nselect 'a--b';",
         {u"select '--x;' from t where p like '/tmp/*'", u"select 'a--b'"},
         {u"select '--x;' from t where p like '/tmp/*';", u"select 'a--b';"},
         {u"select '--x;' from t where p like '/tmp/*'", u"select 'a--b';"},
         Ends::Silently},
        {"quotes inside comments are not literals",
         u"/* it's */ select '--' from t; -- don't\nselect 2;",
         {u"select '--' from t", u"select 2"},
         {u"select '--' from t;", u"select 2;"},
         {u"select '--' from t", u"select 2;"},
         Ends::Silently},
        {"empty statements skipped",
         u"select 1;; ;\r\n;select 2;;",
         {u"select 1", u"select 2"},
         {u"select 1;", u"select 2;"},
         {u"select 1", u"select 2;"},
         Ends::Silently},
        {"only empty statements", u";; \r\n ;", {}, {}, {}, Ends::NoStatement},
        {"block comment only", u"/* select 1; */", {}, {}, {}, Ends::NoStatement},
        {"comments of both kinds",
         u"select 1 -- first; not here\r\nfrom t; /* select 2; */ select 3; -- end",
         {u"select 1 \r\nfrom t", u"select 3"},
         {u"select 1 \r\nfrom t;", u"select 3;"},
         {u"select 1 \r\nfrom t", u"select 3;"},
         Ends::Silently},
        {"block comment joins words",
         u"select 1 as a/* note */b",
         {u"select 1 as ab"},
         {u"select 1 as ab;"},
         {u"select 1 as ab"},
         Ends::Silently},
        {"unterminated /* after the last ;",
         u"select 1; /* select 2; select 3;",
         {u"select 1"},
         {u"select 1;"},
         {u"select 1"},
         Ends::Silently},
        {"unterminated /* swallows the appended ;", u"select 1 /* note", {}, {}, {}, Ends::NoStatement},
        {"-- at line ends in \\n text",
         u"select 1; --first\nselect 2; --second\n",
         {u"select 1", u"select 2"},
         {u"select 1;", u"select 2;"},
         {u"select 1", u"select 2;"},
         Ends::Silently},
        {"-- at line ends in \\r\\n text",
         u"select 1; --first\r\nselect 2; --second\r\n",
         {u"select 1", u"select 2"},
         {u"select 1;", u"select 2;"},
         {u"select 1", u"select 2;"},
         Ends::Silently},
        {"-- last line swallows the appended ;", u"select 1\n-- done", {}, {}, {}, Ends::NoStatement},
        {"-- last line after a ;",
         u"select 1;\n-- done",
         {u"select 1"},
         {u"select 1;"},
         {u"select 1"},
         Ends::Silently},
        {"remainder of blanks",
         u"select 1;  \t\r\n  \r\n",
         {u"select 1"},
         {u"select 1;"},
         {u"select 1"},
         Ends::Silently},
        {"remainder without ;",
         u"select 1; select 2 -- no terminator",
         {u"select 1"},
         {u"select 1;"},
         {u"select 1"},
         Ends::MissingTerminator},
        {"; at position 0 is skipped",
         u";select 1",
         {u"select 1"},
         {u"select 1;"},
         {u"select 1"},
         Ends::Silently},
        {"empty text", u"", {}, {}, {}, Ends::NoStatement},
        {"only a comment", u"-- nothing here", {}, {}, {}, Ends::NoStatement},
    };
    for (const auto& c : cases) {
        // Labels any failure with the case name; the product name is added by the inner trace.
        SCOPED_TRACE(c.name);
        // The expected lists are held by reference into the current case, which lives through the
        // whole inner loop.
        const struct
        {
            const char* product;
            DbmsKindFlags flags;
            const Statements& expected;
        } products[] = {{"unknown", Unknown(), c.unknown},
                        {"MySQL", MySql(), c.mySql},
                        {"SQL Server", SqlServer(), c.sqlServer}};
        for (const auto& product : products) {
            SCOPED_TRACE(product.product);
            const ScriptRun run = RunScript(c.text, product.flags);
            EXPECT_EQ(run.statements, product.expected);
            // The way a run ends does not depend on the product, so one expectation is shared
            // across all three.
            EXPECT_EQ(run.end, c.end);
        }
    }
}

// In construct mode no ";" is appended, so "select 1" has no terminator and yields nothing. An
// explicit ";" is kept under MySQL.
TEST(StatementCursor, ConstructModeAppendsNoTerminator)
{
    EXPECT_EQ(RunScript(u"select 1", MySql(), true).end, Ends::NoStatement);
    const ScriptRun run = RunScript(u"select 1;", MySql(), true);
    EXPECT_EQ(run.statements, Statements{u"select 1;"});
}

// Script() is the text from the current statement onward, with the appended ";". m_nNextIndex is
// the offset just past that statement's ";" within it: in "select 1;  select 2;" the ";" sits at
// 8, so the offset is 9.
TEST(StatementCursor, RunStateFollowsTheScript)
{
    RecordingMessageSink sink;
    StatementCursor cursor(sink);
    ASSERT_EQ(cursor.Start(u"select 1;  select 2", MySql()), StatementCursor::Next::Statement);
    EXPECT_EQ(cursor.Script(), u"select 1;  select 2;");
    EXPECT_EQ(cursor.m_nNextIndex, 9);

    // After the first statement the remaining text loses its leading blanks, so "select 2;" again
    // puts the offset at 9.
    ASSERT_EQ(cursor.TakeNextStatement(), StatementCursor::Next::Statement);
    EXPECT_EQ(cursor.Script(), u"select 2;");
    EXPECT_EQ(cursor.m_nNextIndex, 9);
    EXPECT_EQ(cursor.m_nStatementNumber, 2);

    // At the end the offset becomes -1, and further calls keep returning End.
    EXPECT_EQ(cursor.TakeNextStatement(), StatementCursor::Next::End);
    EXPECT_EQ(cursor.m_nNextIndex, -1);
    EXPECT_EQ(cursor.TakeNextStatement(), StatementCursor::Next::End);

    // A new run starts over, whatever the last one left.
    ASSERT_EQ(cursor.Start(u"select 3", MySql()), StatementCursor::Next::Statement);
    // Start resets the state: the statement gets its appended ";" and numbering restarts at 1.
    EXPECT_EQ(cursor.m_strStatement, u"select 3;");
    EXPECT_EQ(cursor.m_nStatementNumber, 1);

    // A script holding only a comment ends at once and leaves the offset at -1.
    EXPECT_EQ(cursor.Start(u"-- nothing", MySql()), StatementCursor::Next::End);
    EXPECT_EQ(cursor.m_nNextIndex, -1);
    EXPECT_EQ(cursor.TakeNextStatement(), StatementCursor::Next::End);
}

// A statement containing a NUL character is reported as HoldsNul instead of Statement, with the
// whole statement and its ";" kept in m_strStatement.
TEST(StatementCursor, StatementHoldingNulIsHandedOutWholeAndMarked)
{
    using Next = StatementCursor::Next;
    const std::u16string nul(1, u'\0');
    RecordingMessageSink sink;
    StatementCursor cursor(sink);
    // The NUL statement here is the first one, so Start itself returns HoldsNul.
    ASSERT_EQ(cursor.Start(u"delete from victims" + nul + u" where id = 5;", MySql()), Next::HoldsNul);
    EXPECT_EQ(cursor.m_strStatement, u"delete from victims" + nul + u" where id = 5;");

    ASSERT_EQ(cursor.Start(u"select 1; select '" + nul + u"'; select 3;", MySql()), Next::Statement);
    // Here the NUL statement comes second; TakeNextStatement returns HoldsNul, and the statement
    // number is -1 rather than 2.
    ASSERT_EQ(cursor.TakeNextStatement(), Next::HoldsNul);
    EXPECT_EQ(cursor.m_strStatement, u"select '" + nul + u"';");
    EXPECT_EQ(cursor.m_nStatementNumber, -1);

    // A NUL inside a comment is gone before the statement is cut.
    EXPECT_EQ(cursor.Start(u"select 1; -- " + nul + u"\n", MySql()), Next::Statement);
}

// FindStatementTerminator returns the index of the first ";" outside quotes and comments, or -1 if
// there is none. For "x';';'", the quote at 1 opens a literal, the ";" at 2 is inside it, the
// quote at 3 closes it, so the result is 4. In an unterminated literal, the first ";" after its
// opening quote counts.
TEST(StatementSplitter, FindsTheTerminatorOutsideQuotesAndComments)
{
    const SqlQuoting none;
    // The two SqlQuoting members enable backtick names and dollar quoting respectively, as the
    // names of these constants and the cases below show.
    const SqlQuoting backticks{true, false};
    const SqlQuoting dollars{false, true};
    const struct
    {
        std::u16string script;
        int position;
        SqlQuoting quoting;
    } cases[] = {
        {u"", -1, none},
        {u"select 1", -1, none},
        {u";", 0, none},
        {u";'x;'", 0, none},
        {u"a;b;", 1, none},
        {u"'a;b';", 5, none},
        {u"'it''s;x';", 9, none},
        {u"'a;'b;'", 5, none},
        {u"select 'a;b", 9, none},       // unterminated literal: the first ; after its quote
        {u"select 'a;b' 'c;", 15, none}, // unterminated literal, the last ; still ends it
        {u"'a;b;c'", -1, none},          // every ; inside the literal
        {u"'a;b' 'c;d';x'", 11, none},   // two literals passed, quotes counted on
        {u"x';';'", 4, none},
        {u"select \"a;b\";", 12, none},
        {u"select \"a\"\";b\";", 14, none},
        {u"select \"it's\"; select 'x';", 13, none},
        {u"select \"a;b", 9, none}, // unterminated name
        {u"select 1 /* ; */;", 16, none},
        {u"select 1 -- ;\n;", 14, none},
        {u"select '--';", 11, none},
        {u"select `a;b`;", 9, none},
        {u"select `a;b`;", 12, backticks},
        {u"select `a``;b`;", 14, backticks},
        {u"select $$a;b$$;", 10, none},
        {u"select $$a;b$$;", 14, dollars},
        {u"select $q$a;$$;'b$q$;", 20, dollars},
        {u"select $_1$ ; $_1$;", 18, dollars},
        {u"select a$b$c; $b$;", 12, dollars}, // a "$" inside a name opens nothing
        {u"select $1; $2", 9, dollars},       // nor does a parameter
        {u"select $$a;b", 10, dollars},       // unterminated: the first ; after it
    };
    for (const auto& c : cases) {
        // The trace narrows each UTF-16 unit to a char, which is enough to label these mostly
        // ASCII scripts.
        SCOPED_TRACE(std::string(c.script.begin(), c.script.end()));
        EXPECT_EQ(FindStatementTerminator(c.script, c.quoting), c.position);
    }
}

// Backslash escapes, "#" and "--" comments, nested and executable comments and bracketed
// names, each where the product reads them.
TEST(StatementSplitter, FindsTheTerminatorAsTheProductReads)
{
    const SqlQuoting none;
    // MariaDB is expected to read text the way MySQL does.
    const SqlQuoting mySql = QuotingForDbms(u"MariaDB");
    const SqlQuoting postgres = QuotingForDbms(u"PostgreSQL");
    const SqlQuoting sqlite = QuotingForDbms(u"SQLite");
    const SqlQuoting sqlServer = QuotingForDbms(u"Microsoft SQL Server");
    const struct
    {
        std::u16string script;
        int position;
        SqlQuoting quoting;
    } cases[] = {
        {u"select 'it\\'s; fine' as a;", 25, mySql},
        {u"select 'it\\'s; fine' as a;", 13, none},
        {u"select 'it\\'s; fine' as a;", 13, postgres},
        {u"select \"a\\\";b\";", 14, mySql},
        {u"select 'a\\\\'; 'b;'", 12, mySql}, // an escaped backslash escapes nothing
        {u"select `a\\`;`", 11, mySql},       // nor does a backslash in a name
        {u"select 'a\\", -1, mySql},          // a lone backslash at the end
        {u"select 'a\\;", 10, mySql},         // unterminated: the first ; after its quote
        {u"select E'it\\'s;x';", 17, postgres},
        {u"select (e'it\\'s;x');", 19, postgres},
        {u"select name'a\\';'", 15, postgres}, // an "e" ending a word is no prefix
        {u"select E'a\\';'", 12, none},
        {u"/* /* */ ; */ select 1;", 22, postgres},
        {u"/* /* */ ; */ select 1;", 9, mySql},
        {u"/* /* /* */ */ ; */;", 19, postgres},
        {u"/* /* */", -1, postgres},
        {u"# it's;\nselect 1;", 16, mySql},
        {u"# it's;\nselect 1;", 6, none},
        {u"select 1 # 2;", 12, postgres},
        {u"#", -1, mySql},
        {u"/*!40000 select 1; */;", 17, mySql}, // an executable comment's ; ends the statement
        {u"/*M! select 1; */;", 13, mySql},
        {u"/*!40000 select 1; */;", 21, none},
        {u"/*!40000 '*/;' */;", 17, mySql},
        // MySQL's "--" needs a blank or a control character after it.
        {u"select 5--2 as r;", 16, mySql},
        {u"select 5--2 as r;", -1, none},
        {u"select 5--2 as r;", -1, postgres},
        {u"select 1 -- ;\n;", 14, mySql},
        {u"select 1 --\t;\n;", 14, mySql},
        {u"select 1 --\x7F;\n;", 14, mySql},
        {u"select 1 --", -1, mySql},
        {u"select 1 ---;\n;", 12, mySql},
        {u"select 1 --\u00A0;\n;", 12, mySql},
        {u"select '--' --';", 15, mySql},
        // Bracketed names where the product reads them, "]]" for "]" inside where it doubles.
        {u"create table t ([a--b] int, [c;d] int);", 38, sqlite},
        {u"create table t ([a--b] int, [c;d] int);", -1, none},
        {u"select [a]];b];", 14, sqlServer},
        {u"select [a]];b];", 11, sqlite},
        {u"select [a]];b];", 11, none},
        {u"select [it's]; 'x;'", 13, sqlServer},
        {u"select [a;", 9, sqlite}, // unterminated: the first ; after it
        {u"select a[1:2]; 'x;'", 13, postgres},
        {u"select a[1:2]; 'x;'", 13, mySql},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.script.begin(), c.script.end()));
        EXPECT_EQ(FindStatementTerminator(c.script, c.quoting), c.position);
    }
}

// CallParameterCount counts "?" markers in a "{call ...}" or "{?= call ...}" escape, ignoring
// markers in quotes and comments. The keyword is matched in any case, and blanks and a trailing
// ";" around the braces are allowed. Any other text, including text after the closing brace, gives
// 0.
TEST(StatementSplitter, CallEscapeParameters)
{
    const struct
    {
        std::u16string statement;
        int markers;
    } cases[] = {
        {u"{call p(?, ?)}", 2},
        {u"{?= call upper(?)};", 2},
        {u" { ? = CALL p(?) } ; ", 2},
        {u"{Call p}", 0},
        {u"{call p('?', \"?\", ?) }", 1},
        {u"{call p(?) /* ? */}", 1},
        {u"select '{\"event\":\"recall\",\"q\":\"why?\"}' as j;", 0},
        {u"select * from calls where doc ? 'k' and doc @> '{\"a\":1}';", 0},
        {u"call p(?)", 0},
        {u"{callp(?)}", 0},
        {u"{call p(?)} x", 0},
        {u"{call p(?) '}'", 0},
        {u"{= call p(?)}", 0},
        {u"{", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.statement.begin(), c.statement.end()));
        EXPECT_EQ(CallParameterCount(c.statement), c.markers);
    }
    // With quoting passed explicitly, the "?" inside a backtick name, dollar quote,
    // backslash-escaped literal or nested comment is hidden, so only the final marker counts.
    EXPECT_EQ(CallParameterCount(u"{call p(`?`, ?)}", SqlQuoting{true, false}), 1);
    EXPECT_EQ(CallParameterCount(u"{call p($$?$$, ?)}", SqlQuoting{false, true}), 1);
    EXPECT_EQ(CallParameterCount(u"{call p('it\\'s?', ?)}", QuotingForDbms(u"MariaDB")), 1);
    EXPECT_EQ(CallParameterCount(u"{call p(?) /* /* ? */ ? */}", QuotingForDbms(u"PostgreSQL")), 1);
}

// The ";" of "select 1 ; select 2;" is at 9. Products in withoutFirst cut it from the first
// statement of a run. All of them except SQL Server also cut it from later statements, and every
// other product keeps it.
TEST(StatementSplitter, CutsTheTerminatorByProduct)
{
    // These are pointers to members, so each loop pass can set exactly one flag.
    bool DbmsKindFlags::*const withoutFirst[] = {&DbmsKindFlags::m_bOracle,     &DbmsKindFlags::m_bIngres,
                                                 &DbmsKindFlags::m_bProgress,   &DbmsKindFlags::m_bIbm,
                                                 &DbmsKindFlags::m_bSqlServer,  &DbmsKindFlags::m_bSunbelt,
                                                 &DbmsKindFlags::m_bUnknownDbms};
    bool DbmsKindFlags::*const all[] = {
        &DbmsKindFlags::m_bSunbelt,      &DbmsKindFlags::m_bIbm,       &DbmsKindFlags::m_bRedBrick,
        &DbmsKindFlags::m_bDb2,          &DbmsKindFlags::m_bSqlServer, &DbmsKindFlags::m_bProgress,
        &DbmsKindFlags::m_bOracle,       &DbmsKindFlags::m_bIngres,    &DbmsKindFlags::m_bText,
        &DbmsKindFlags::m_bMySql,        &DbmsKindFlags::m_bAccess,    &DbmsKindFlags::m_bInformix,
        &DbmsKindFlags::m_bOracleDriver, &DbmsKindFlags::m_bFoxpro,    &DbmsKindFlags::m_bTeradata,
        &DbmsKindFlags::m_bUnknownDbms};
    const std::u16string script = u"select 1 ; select 2;";
    for (std::size_t i = 0; i < std::size(all); ++i) {
        SCOPED_TRACE(i);
        DbmsKindFlags flags;
        flags.*all[i] = true;
        const bool cutFirst =
            std::find(std::begin(withoutFirst), std::end(withoutFirst), all[i]) != std::end(withoutFirst);
        const bool cutLater = cutFirst && all[i] != &DbmsKindFlags::m_bSqlServer;
        EXPECT_EQ(CutStatement(script, 9, flags, true), cutFirst ? u"select 1 " : u"select 1 ;");
        EXPECT_EQ(CutStatement(script, 9, flags, false), cutLater ? u"select 1 " : u"select 1 ;");
    }
    // With no product flag set, the terminator is kept even on the first statement.
    EXPECT_EQ(CutStatement(script, 9, DbmsKindFlags{}, true), u"select 1 ;");
}

} // namespace

namespace {

// Every statement of a run over built statements, as handed to execution.
Statements RunBuilt(Statements built, const DbmsKindFlags& flags)
{
    RecordingMessageSink sink;
    StatementCursor cursor(sink);
    Statements executed;
    if (!cursor.StartStatements(std::move(built), flags))
        return executed;
    executed.push_back(cursor.m_strStatement);
    EXPECT_EQ(cursor.m_nStatementNumber, 1);
    while (cursor.TakeNextStatement() == StatementCursor::Next::Statement)
        executed.push_back(cursor.m_strStatement);
    EXPECT_EQ(cursor.m_nStatementNumber, -1);
    EXPECT_TRUE(sink.messages.empty());
    return executed;
}

TEST(StatementCursorBuilt, RunsBuiltStatementsAsTheyAreWithTheProductsTerminatorRule)
{
    const Statements built = {u"exec sp_help 'x''; drop table victim; --';", u"exec sp_help 'a /* b';",
                              u"exec sp_help '$pmskiv /etc/passwd';"};
    // SQL Server sends the first statement of a run without its ";", the later ones with it.
    EXPECT_EQ(RunBuilt(built, SqlServer()),
              (Statements{u"exec sp_help 'x''; drop table victim; --'", u"exec sp_help 'a /* b';",
                          u"exec sp_help '$pmskiv /etc/passwd';"}));
    // MySQL keeps every ";", so the statements come back unchanged.
    EXPECT_EQ(RunBuilt(built, MySql()), built);
    EXPECT_TRUE(RunBuilt({}, SqlServer()).empty());
}

// Start discards any built statements still pending, so after "select 1;" the run ends instead of
// reaching "exec b;".
TEST(StatementCursorBuilt, AStartOverTextForgetsTheBuiltStatements)
{
    RecordingMessageSink sink;
    StatementCursor cursor(sink);
    ASSERT_TRUE(cursor.StartStatements({u"exec a;", u"exec b;"}, MySql()));
    ASSERT_EQ(cursor.Start(u"select 1;", MySql()), StatementCursor::Next::Statement);
    EXPECT_EQ(cursor.m_strStatement, u"select 1;");
    EXPECT_EQ(cursor.TakeNextStatement(), StatementCursor::Next::End);
}

} // namespace
