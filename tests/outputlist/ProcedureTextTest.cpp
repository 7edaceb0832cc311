/*
 * Table-driven checks of the text helpers used when compiling procedures: cutting trailing exit
 * commands and a slash before the text is sent, finding the name after a procedure or function
 * keyword and whether the statement creates a procedure, upper-casing outside quotes, and
 * splitting messages into rows. Each case carries its input so that a failure names it, through
 * SCOPED_TRACE or a streamed UTF-8 copy of the text.
 */
#include "app/workspace/ProcedureText.h"

#include "CommonNonMfcLib/StringUtil.h"

#include <gtest/gtest.h>

using namespace Zentrova;

namespace {

// Blanks and line breaks after an ending are cut with it, as with "EXIT;  " and "/ " followed by
// CRLF, while the line break before the ending stays; empty text stays empty.
TEST(ProcedureText, TrimmingOfExitAndSlash)
{
    struct Case
    {
        std::u16string text;
        std::u16string sent;
    };
    const std::vector<Case> cases = {
        {u"create or replace procedure p is begin null; end;\r\n/",
         u"create or replace procedure p is begin null; end;\r\n"},
        {u"create procedure p as x;\r\n/ \r\n", u"create procedure p as x;\r\n"},
        {u"begin x; end;\r\nexit;", u"begin x; end;\r\n"},
        {u"begin x; end;\r\nEXIT;  ", u"begin x; end;\r\n"},
        {u"begin x; end;\r\nExit;", u"begin x; end;\r\n"},
        // The "/" test runs after the exit tests with nothing trimmed between them.
        {u"end;\r\n/\r\nExit;", u"end;\r\n/\r\n"},
        {u"end;\r\nExit;/", u"end;\r\nExit;"},
        // Each ending is cut once, in the order Exit, exit, EXIT.
        {u"end;EXIT;exit;Exit;", u"end;"},
        {u"end;Exit;exit;EXIT;", u"end;Exit;exit;"},
        {u"end;//", u"end;/"},
        {u"", u""},
    };
    // WideToUtf8 lets the failure message print the UTF-16 input.
    for (const auto& c : cases)
        EXPECT_EQ(TrimCompileText(c.text), c.sent) << WideToUtf8(c.text);
}

TEST(ProcedureText, NameFinder)
{
    struct Case
    {
        std::u16string text;
        // The name as written, with unquoted letters lowered (F1 gives f1) and quoted parts and
        // the schema kept.
        std::u16string name;
        // Only the part after the last dot: double quotes are stripped and a doubled one halved
        // ("Odd""Name" gives Odd"Name), and anything else is upper-cased under the default
        // quoting, backticks and brackets included.
        std::u16string objectName;
        // True only for a create statement whose keyword is procedure; a function, a drop, or
        // procedure after an earlier statement gives false.
        bool createsProcedure;
    };
    const std::vector<Case> cases = {
        {u"CREATE FUNCTION F1(X NUMBER) RETURN NUMBER", u"f1", u"F1", false},
        {u"create or replace procedure Upd_Salary\nis begin null; end;", u"upd_salary", u"UPD_SALARY", true},
        {u"create procedure p1\r\nas begin end", u"p1", u"P1", true},
        {u"create   procedure\t p2 (a int)", u"p2", u"P2", true},
        {u"CREATE PROCEDURE hr.raise_pay(x int)", u"hr.raise_pay", u"RAISE_PAY", true},
        {u"create procedure \"HR\".\"Raise Pay\"(x int)", u"\"HR\".\"Raise Pay\"", u"Raise Pay", true},
        {u"create function \"Odd\"\"Name\" (x int)", u"\"Odd\"\"Name\"", u"Odd\"Name", false},
        {u"create function public.f() returns int", u"public.f", u"F", false},
        // "procedure" is looked for first, and only as a word of its own.
        {u"create function get_procedure_count() returns int", u"get_procedure_count", u"GET_PROCEDURE_COUNT",
         false},
        // Only a keyword outside literals and comments counts.
        {u"create function f2() -- calls procedure q\nreturns int", u"f2", u"F2", false},
        {u"create function f3() /* procedure q */ returns int", u"f3", u"F3", false},
        {u"create function f4() returns text as $$ select 'procedure q' $$", u"f4", u"F4", false},
        {u"create procedure `Odd Name`() begin end", u"`Odd Name`", u"`ODD NAME`", true},
        {u"create procedure [dbo].[Odd]]Name] as select 1", u"[dbo].[Odd]]Name]", u"[ODD]]NAME]", true},
        {u"create procedure p5;", u"p5", u"P5", true},
        // A procedure that is only called or dropped is not created.
        {u"drop procedure p3", u"p3", u"P3", false},
        {u"create table t (procedure_name int); procedure p4", u"p4", u"P4", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(WideToUtf8(c.text));
        const auto name = FindProcedureName(c.text);
        // ASSERT ends the test when no name is found, before name is dereferenced.
        ASSERT_TRUE(name.has_value());
        EXPECT_EQ(name->name, c.name);
        EXPECT_EQ(name->objectName, c.objectName);
        EXPECT_EQ(name->createsProcedure, c.createsProcedure);
    }
    // No name comes from text without the keyword, a keyword followed by nothing, a semicolon,
    // comma or parenthesis, a keyword inside a literal, quoted identifier or comment, or a name
    // that is single-quoted, unclosed, run into a literal or ended by a dot.
    for (const std::u16string text :
         {u"select 1", u"create table procedures (x int)", u"create procedure", u"",
          u"select 2 as procedure;", u"select 2 as procedure ;", u"select 3 as function, 4",
          u"create procedure (x int)", u"insert into marks values('see the procedure zap');",
          u"select \"procedure\" from t", u"create procedure 'p'()", u"create procedure \"p",
          u"create procedure p'x'", u"create procedure p.", u"-- procedure p\nselect 1",
          u"select 1 /* function f */"})
        EXPECT_FALSE(FindProcedureName(text).has_value()) << WideToUtf8(text);
    // Letters inside double quotes keep their case; the unquoted schema and function parts are
    // upper-cased.
    EXPECT_EQ(UpperOutsideQuotes(u"hr.\"Raise Pay\".f1"), u"HR.\"Raise Pay\".F1");
}

// The keyword in a product's own comments and escaped literals does not count.
TEST(ProcedureText, NameFinderReadsAsTheProduct)
{
    // The quoting rules follow the product name: in these cases MariaDB reads # comments and
    // backslash escapes, and PostgreSQL reads nested block comments and E'' strings.
    const SqlQuoting mySql = QuotingForDbms(u"MariaDB");
    const SqlQuoting postgres = QuotingForDbms(u"PostgreSQL");
    const struct
    {
        std::u16string text;
        SqlQuoting quoting;
        std::u16string name;
    } cases[] = {
        {u"# procedure q\ncreate function f5() returns int return 1", mySql, u"f5"},
        {u"select 'it\\'s procedure q'; create function f6() returns int return 1", mySql, u"f6"},
        {u"/* a /* b */ procedure q */ create function f7() returns int", postgres, u"f7"},
        {u"select E'it\\'s procedure q'; create function f8() returns int", postgres, u"f8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(WideToUtf8(c.text));
        // The two-argument form reads the text with the given product's rules; NameFinder used the
        // one-argument default.
        const auto name = FindProcedureName(c.text, c.quoting);
        ASSERT_TRUE(name.has_value());
        EXPECT_EQ(name->name, c.name);
    }
}

// A row breaks only at a blank found at or after the 128th character, so a row may run past 128
// and text without such a blank stays one row. In the last case, character 128 falls in the y run,
// so the first row runs to the blank after it (135 characters); the next row starts at that blank,
// passes 128 characters inside the c run and ends at the blank before end.
TEST(ProcedureText, MessageRowsOf128Characters)
{
    // The lengths sit around the limit: a passes it, b fits, and c meets it exactly.
    const std::u16string a(130, u'a');
    const std::u16string b(100, u'b');
    const std::u16string c(128, u'c');
    struct Case
    {
        std::u16string text;
        std::vector<std::u16string> rows;
    };
    const std::vector<Case> cases = {
        {u"short", {u"short"}},
        {u"", {u""}},
        {c, {c}},
        // The break moves forward to the next blank, which starts the next piece.
        {a + u" " + b, {a, u" " + b}},
        {c + u" " + b, {c, u" " + b}},
        {a + a, {a + a}},
        {std::u16string(120, u'x') + u" yyyyyyyyyyyyyy zz " + c + u" end",
         {std::u16string(120, u'x') + u" yyyyyyyyyyyyyy", u" zz " + c, u" end"}},
    };
    for (const auto& k : cases)
        EXPECT_EQ(SplitMessageRows(k.text), k.rows) << WideToUtf8(k.text);
}

} // namespace
