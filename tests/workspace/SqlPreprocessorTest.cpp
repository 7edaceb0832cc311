/*
 * Checks SqlPreprocessor, which strips comments, trims the ends and expands $pmskiv include
 * directives, reporting failures to an IMessageSink. Comment removal follows an SqlQuoting:
 * markers inside quotes the source reads are text. MySQL hash comments and "--" rules, executable
 * comments and PostgreSQL nested comments apply only when the quoting enables them. The include
 * tests write raw files, FIFOs, links and directories into a TempDir and compare the expanded
 * text, the recorded messages, FailedIncludes and TooLarge. IncludePaths is checked to list every
 * file a text may read, without preparing the text.
 */
#include "app/workspace/SqlPreprocessor.h"
#include "tests/support/TempDir.h"
#include "tests/support/Waiting.h"
#include "tests/workspace/RecordingMessageSink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace Zentrova;
using Dorvex::Test::RecordingMessageSink;
using Dorvex::Test::TempDir;
using Dorvex::Test::WriteBytes;

namespace {

using Texts = std::vector<std::u16string>;

// Widens one byte at a time, so it only handles ASCII paths. The result must match the exact path
// text the preprocessor puts in its messages.
std::u16string Wide(const std::filesystem::path& path)
{
    const std::string text = path.string();
    return std::u16string(text.begin(), text.end()); // temp paths are ASCII
}

// These build the exact message texts the sink should record for each kind of include failure.
std::u16string IncludeFailed(const std::u16string& path)
{
    return u"An attempt to open the include file\n" + path + u"\nHas Failed.!!";
}

std::u16string NotRegular(const std::u16string& path)
{
    return u"The include file\n" + path + u"\nis not a regular file and was not read.";
}

std::u16string IncludesItself(const std::u16string& path)
{
    return u"The include file\n" + path + u"\nincludes itself and was not read again.";
}

TEST(SqlPreprocessor, RemovesCommentsAndTrims)
{
    const struct
    {
        const char* name;
        std::u16string text;
        std::u16string expected;
    } cases[] = {
        {"empty", u"", u""},
        {"only white space", u" \r\n\t\v\f", u""},
        {"-- up to \\r\\n", u"a -- x\r\nb", u"a \r\nb"},
        {"-- up to \\n", u"a -- x\nb -- y\nc", u"a \nb \nc"},
        {"-- up to lone \\r", u"a -- x\rb", u"a \rb"},
        {"-- at the end", u"a--x", u"a"},
        {"block joins words", u"a/*x*/b", u"ab"},
        {"unterminated block", u"a /* x\r\nb", u"a"},
        {"/* does not close itself", u"a/*/b*/c", u"ac"},
        {"removal forms a new /*", u"//**/*x*/y", u"y"},
        {"-- before /*", u"x -- a /* b\r\n*/ y", u"x \r\n*/ y"},
        {"-- inside quotes", u"select 'a--b' from t -- c", u"select 'a--b' from t"},
        {"/* inside quotes", u"select '/*', 1 */ x", u"select '/*', 1 */ x"},
        {"path like '/tmp/*'", u"where path like '/tmp/*' /* x */", u"where path like '/tmp/*'"},
        {"doubled quotes stay inside", u"'it''s --' -- c\n'/*'", u"'it''s --' \n'/*'"},
        {"quote inside a line comment", u"-- it's\n'a' /* b */", u"'a'"},
        {"quote inside a block comment", u"/* it's */ 'a--b' -- c", u"'a--b'"},
        {"-- inside a block comment", u"/* a -- b */ c", u"c"},
        {"*/ after a kept block comment", u"a /* b */*/ c", u"a */ c"},
        {"unterminated literal", u"select 'a -- b\n/* c", u"select 'a -- b\n/* c"},
    };
    // One preprocessor runs every case in turn, and no case may report a message.
    RecordingMessageSink sink;
    SqlPreprocessor preprocessor(sink);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(preprocessor.PreprocessSql(c.text), c.expected);
    }
    EXPECT_TRUE(sink.messages.empty());
}

// Inside a quote the data source reads nothing is a comment.
TEST(SqlPreprocessor, QuotesHideCommentMarkers)
{
    const SqlQuoting none;
    // Positional initializers set the first two members, which the cases show to be backtick
    // reading and dollar-quote reading.
    const SqlQuoting backticks{true, false};
    const SqlQuoting dollars{false, true};
    const std::u16string names =
        u"select 1 as \"x/*\", 2 as c;\ninsert into marks values(1);\nselect 3 as \"*/\";";
    const struct
    {
        const char* name;
        std::u16string text;
        SqlQuoting quoting;
        std::u16string expected;
    } cases[] = {
        {"/* in quoted names", names, none, names},
        {"-- in a quoted name", u"select 1 as \"a--b\" -- c\nfrom t", none, u"select 1 as \"a--b\" \nfrom t"},
        {"' in a quoted name", u"select \"it's\" /* c */ from t -- '", none, u"select \"it's\"  from t"},
        {"doubled double quote", u"select \"a\"\"--\" -- c", none, u"select \"a\"\"--\""},
        {"backticks read", u"select `x/*`; select `*/`;", backticks, u"select `x/*`; select `*/`;"},
        {"backticks not read", u"select `x/*`; select `*/`;", none, u"select `x`;"},
        {"doubled backtick", u"select `a``--` -- c", backticks, u"select `a``--`"},
        {"dollar quotes read", u"select $$/*$$ as a; insert into t values(1); select $$*/$$ as b;", dollars,
         u"select $$/*$$ as a; insert into t values(1); select $$*/$$ as b;"},
        {"tagged dollar quote", u"select $f$ -- $$ '$f$ -- c", dollars, u"select $f$ -- $$ '$f$"},
        {"dollar quotes not read", u"select $$--$$ as a", none, u"select $$"},
        {"$ inside a name", u"select a$b$ -- c$b$", dollars, u"select a$b$"},
        {"-- up to \\n in LF text", u"select \"a\" -- x\nselect 2 -- y\n", none, u"select \"a\" \nselect 2"},
    };
    RecordingMessageSink sink;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew for each case because the quoting is fixed at construction.
        SqlPreprocessor preprocessor(sink, c.quoting);
        EXPECT_EQ(preprocessor.PreprocessSql(c.text), c.expected);
    }
    EXPECT_TRUE(sink.messages.empty());
}

// Each product's own comments go and its escapes, executable comments and quoted names stay.
TEST(SqlPreprocessor, CommentsAsTheProductReadsThem)
{
    const SqlQuoting none;
    const SqlQuoting mySql = QuotingForDbms(u"MySQL");
    const SqlQuoting postgres = QuotingForDbms(u"PostgreSQL");
    const std::u16string escaped = u"insert into t5 values ('it\\'s'), ('x/*y*/z');";
    const std::u16string escapedOpen =
        u"insert into t4 values ('x\\''), ('/*');\ninsert into t4 values ('vanish');\n"
        u"insert into t4 values ('*/');";
    const std::u16string executable =
        u"/*!40000 insert into ec values (1) */;\ninsert into ec values (2) /*! , (3) */;\n"
        u"/*M!100101 select 4 */;";
    const SqlQuoting sqlite = QuotingForDbms(u"SQLite");
    const SqlQuoting sqlServer = QuotingForDbms(u"Microsoft SQL Server");
    const std::u16string credit = u"UPDATE account SET credit = credit --1\nWHERE id = 1;";
    const std::u16string brackets = u"CREATE TABLE t ([a--b] INT, [c;d] INT);";
    const struct
    {
        const char* name;
        std::u16string text;
        SqlQuoting quoting;
        std::u16string expected;
    } cases[] = {
        {"backslash escapes", escaped, mySql, escaped},
        {"backslash escapes not read", escaped, none, u"insert into t5 values ('it\\'s'), ('xz');"},
        {"escaped quote before an open comment", escapedOpen, mySql, escapedOpen},
        {"escaped quote in E string", u"insert into pe values (E'it\\'s'), ('x/*y*/z');", postgres,
         u"insert into pe values (E'it\\'s'), ('x/*y*/z');"},
        {"no escape without E", u"select 'a\\' /* ' */ as b", postgres, u"select 'a\\'  as b"},
        {"nested comment",
         u"insert into victim values (1);\n/* disabled block:\n/* old note */\ndelete from victim;\n*/\n"
         u"select count(*) from victim;",
         postgres, u"insert into victim values (1);\n\nselect count(*) from victim;"},
        {"nested comment left open", u"select 1; /* a /* b */ select 2;", postgres, u"select 1;"},
        {"comment formed by removal nests", u"select 1 //**/* a /* b */ c */ from t", postgres,
         u"select 1  from t"},
        {"comments not nested", u"/* a /* b */ select 1; */", mySql, u"select 1; */"},
        {"executable comments kept", executable, mySql, executable},
        {"executable comments not read", executable, none, u";\ninsert into ec values (2) ;\n;"},
        {"hash comment", u"# it's a note\ninsert into th values ('1'); # '\nselect 2;", mySql,
         u"insert into th values ('1'); \nselect 2;"},
        {"hash comment at the end", u"select 1; #", mySql, u"select 1;"},
        {"hash not read", u"select 1 # 2;", postgres, u"select 1 # 2;"},
        {"-- before a digit is arithmetic", credit, mySql, credit},
        {"-- before a digit is a comment", credit, postgres,
         u"UPDATE account SET credit = credit \nWHERE id = 1;"},
        {"-- before a blank", u"select 1; -- it's\nselect 5--2 as r;", mySql,
         u"select 1; \nselect 5--2 as r;"},
        {"-- at the end", u"select 1;\n--", mySql, u"select 1;"},
        {"bracketed names", brackets, sqlite, brackets},
        {"bracketed names not read", brackets, postgres, u"CREATE TABLE t ([a"},
        {"]] inside brackets", u"select [a]]--b] /* c */ -- d", sqlServer, u"select [a]]--b]"},
        {"]] ends brackets", u"select [a]]--b] /* c */ -- d", sqlite, u"select [a]]"},
        {"/* inside brackets", u"select [x/*] from t /* c */", QuotingForDbms(u"ACCESS"),
         u"select [x/*] from t"},
    };
    RecordingMessageSink sink;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SqlPreprocessor preprocessor(sink, c.quoting);
        EXPECT_EQ(preprocessor.PreprocessSql(c.text), c.expected);
    }
    EXPECT_TRUE(sink.messages.empty());
}

TEST(SqlPreprocessor, PrepareScriptAppendsOneTerminator)
{
    RecordingMessageSink sink;
    SqlPreprocessor preprocessor(sink);
    // The trailing ";" is dropped if present and exactly one is appended. Blank text gives ";",
    // and passing true appends nothing.
    EXPECT_EQ(preprocessor.PrepareScript(u"select 1 \r\n", false), u"select 1;");
    EXPECT_EQ(preprocessor.PrepareScript(u"select 1; \r\n", false), u"select 1;");
    EXPECT_EQ(preprocessor.PrepareScript(u"  ", false), u";");
    EXPECT_EQ(preprocessor.PrepareScript(u"select 1 \r\n", true), u"select 1");
    // The appended ";" never becomes part of an include path.
    EXPECT_EQ(preprocessor.PrepareScript(u"select 1;\n-- $pmskiv x", false), u"select 1;\n\n;");
}

class SqlPreprocessorIncludes : public ::testing::Test
{
protected:
    // Writes a file in the temp dir and returns its path as a directive would name it.
    std::u16string File(const std::string& name, const std::string& bytes)
    {
        // Writes raw bytes so each test controls the encoding and BOM exactly.
        WriteBytes(m_dir / name, bytes);
        return Wide(m_dir / name);
    }
    std::u16string Path(const std::string& name) const { return Wide(m_dir / name); }

    // A fresh directory for each test.
    TempDir m_dir;
};

TEST_F(SqlPreprocessorIncludes, ExpandsFilesAndReportsFailures)
{
    // Both UTF-16LE files are decoded, with and without the BOM. Their CRLF stays, and the
    // directive's own line break follows the inserted text.
    const auto bom16 = File("bom16.sql", "\xFF\xFE" + Dorvex::Test::Utf16LeBytes(u"select '\u0416';\r\n"));
    const auto plain16 = File("plain16.sql", Dorvex::Test::Utf16LeBytes(u"select '\u0416' from t;\r\n"));
    const auto utf8 = File("utf8.sql", "select 'caf\xC3\xA9  ',\n'x';\n");
    // Offset 17 in the message is zero-based: "select 'caf" is 11 bytes, the two é bytes bring it
    // to 13, and "', '" ends at 16. The whole file is refused, including its valid start.
    const auto latin1 = File("latin1.sql", "select 'caf\xC3\xA9', '\xFF';\n");
    const auto utf8Bom = File("utf8bom.sql", "\xEF\xBB\xBFselect 8;\n");
    const auto inner = File("inner.sql", "select 2; -- inner comment\r\n");
    // Included text is not trimmed: inner's comment goes but the space before it and its CRLF
    // stay. Only the ends of the final result are trimmed.
    const auto outer =
        File("outer.sql", "select 1;\r\n$pmskiv " + m_dir.Path().string() + "/inner.sql\r\nselect 3;");
    // The loop cases show that including the same file twice in sequence is allowed. Only a file
    // already on the current chain is refused, whether it names itself directly or is reached back
    // through b.sql.
    const auto self =
        File("self.sql", "select 1;\r\n$pmskiv " + m_dir.Path().string() + "/self.sql\r\nselect 2;");
    const auto a = File("a.sql", "select 'a';\n$pmskiv " + m_dir.Path().string() + "/b.sql\n");
    File("b.sql", "select 'b';\n$pmskiv " + m_dir.Path().string() + "/a.sql\n");
    const auto missing = Path("missing.sql");
    const auto opensLiteral = File("literal.sql", "select 'a\n");
    const auto opensComment = File("comment.sql", "select 3; /* open");
    ::mkfifo((m_dir / "include.fifo").c_str(), 0600);
    const auto fifo = Path("include.fifo");
    // The link to /dev/zero and the FIFO are both refused as not regular files.
    std::filesystem::create_symlink("/dev/zero", m_dir / "zero.sql");
    const auto zero = Path("zero.sql");
    std::filesystem::create_directory(m_dir / "folder");
    const auto folder = Path("folder");

    const struct
    {
        const char* name;
        std::u16string text;
        std::u16string expected;
        Texts messages;
    } cases[] = {
        {"UTF-16LE with BOM",
         u"$pmskiv " + bom16 + u"\r\nselect 2;",
         u"select '\u0416';\r\n\r\nselect 2;",
         {}},
        {"UTF-16LE without BOM",
         u"$pmskiv " + plain16 + u"\nselect 2;",
         u"select '\u0416' from t;\r\n\nselect 2;",
         {}},
        {"UTF-8 as the file holds it",
         u"$pmskiv " + utf8 + u"\nselect 2;",
         u"select 'caf\u00e9  ',\n'x';\n\nselect 2;",
         {}},
        {"not UTF-8, refused",
         u"$pmskiv " + latin1 + u"\nselect 2;",
         u"select 2;",
         {u"The file\n" + latin1 + u"\nis not UTF-8 text: invalid byte at offset 17."}},
        {"UTF-8 with BOM", u"$pmskiv " + utf8Bom, u"select 8;", {}},
        {"nested include", u"$pmskiv " + outer, u"select 1;\r\nselect 2; \r\n\r\nselect 3;", {}},
        {"same file twice", u"$pmskiv " + inner + u"\n$pmskiv " + inner, u"select 2; \r\n\nselect 2;", {}},
        {"path trimmed, last line",
         u"select 0;\r\n$pmskiv \t " + inner + u" \t",
         u"select 0;\r\nselect 2;",
         {}},
        {"missing file",
         u"select 1;\r\n$pmskiv " + missing + u"\r\nselect 2;",
         u"select 1;\r\n\r\nselect 2;",
         {IncludeFailed(missing)}},
        {"directory", u"$pmskiv " + folder + u"\nselect 2;", u"select 2;", {IncludeFailed(folder)}},
        {"empty path", u"select 1;\n$pmskiv\nselect 2;", u"select 1;\n\nselect 2;", {IncludeFailed(u"")}},
        {"FIFO, not waited for", u"$pmskiv " + fifo + u"\nselect 2;", u"select 2;", {NotRegular(fifo)}},
        {"link to a device", u"$pmskiv " + zero + u"\nselect 2;", u"select 2;", {NotRegular(zero)}},
        {"self-include", u"$pmskiv " + self, u"select 1;\r\n\r\nselect 2;", {IncludesItself(self)}},
        {"self-include through another file",
         u"$pmskiv " + a,
         u"select 'a';\nselect 'b';",
         {IncludesItself(a)}},
        {"directive after -- never opened",
         u"select 1; -- $pmskiv " + missing + u"\r\nselect 2;",
         u"select 1; \r\nselect 2;",
         {}},
        {"directive inside a block comment not opened",
         u"/*\r\n$pmskiv " + missing + u"\r\n*/ select 1;",
         u"select 1;",
         {}},
        {"directive after a block comment opened", u"/* x */ $pmskiv " + inner, u"select 2;", {}},
        {"commented-out include",
         u"select 'main';\n/* old: $pmskiv " + missing + u" */\nselect 'after';",
         u"select 'main';\n\nselect 'after';",
         {}},
        {"directive inside a literal is text",
         u"select 'x\n$pmskiv " + inner + u"\n' as leaked;",
         u"select 'x\n$pmskiv " + inner + u"\n' as leaked;",
         {}},
        {"directive inside a quoted name is text",
         u"select 1 as \"\n$pmskiv " + inner + u"\n\";",
         u"select 1 as \"\n$pmskiv " + inner + u"\n\";",
         {}},
        {"comment after the path", u"$pmskiv " + inner + u" -- the inner file", u"select 2;", {}},
        {"text after the content read on inside its open literal",
         u"$pmskiv " + opensLiteral + u"\n$pmskiv " + missing + u"\n';",
         u"select 'a\n\n$pmskiv " + missing + u"\n';",
         {}},
        {"a directive after the open literal's close is expanded",
         u"$pmskiv " + opensLiteral + u"\n$pmskiv " + missing + u"\n';\n$pmskiv " + inner,
         u"select 'a\n\n$pmskiv " + missing + u"\n';\nselect 2;",
         {}},
        // The first piece of text scanned for the close ends between the two quotes.
        {"a doubled quote far on keeps the literal open",
         u"$pmskiv " + opensLiteral + u"\n" + std::u16string(4094, u'x') + u"''\n$pmskiv " + missing +
             u"\n';",
         u"select 'a\n\n" + std::u16string(4094, u'x') + u"''\n$pmskiv " + missing + u"\n';",
         {}},
        {"text after the content read on inside its open comment",
         u"$pmskiv " + opensComment + u"\n$pmskiv " + missing + u"\n*/ select 4;\n$pmskiv " + inner,
         u"select 3;  select 4;\nselect 2;",
         {}},
    };
    // Constructed on the FIFO path before any case runs, and kept until the loop ends.
    const Dorvex::Test::FifoWriterStandIn writer(m_dir / "include.fifo");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingMessageSink sink;
        SqlPreprocessor preprocessor(sink);
        EXPECT_EQ(preprocessor.PreprocessSql(c.text), c.expected);
        EXPECT_EQ(sink.Texts(), c.messages);
        // Each failing case records exactly one failed include, whatever the kind of failure.
        EXPECT_EQ(preprocessor.FailedIncludes().size(), c.messages.empty() ? 0u : 1u);
        for (const auto& message : sink.messages)
            EXPECT_EQ(message.style, IMessageSink::MB_OK);
    }
}

// Directives are read where PostgreSQL reads dollar quotes: one before or after a dollar
// quote is expanded, one inside it is text, and text after a file that ends inside one is
// read on inside it.
TEST_F(SqlPreprocessorIncludes, DirectivesAroundDollarQuotes)
{
    const auto inner = File("inner.sql", "select 2;\n");
    const auto opensDollar = File("dollar.sql", "select $$a\n");
    // This file leaves $t$ open. The $$ and ' inside it are text, so only a later "$t$" closes it.
    const auto opensTagged = File("tagged.sql", "select $t$ $$ 'a\n");
    const auto missing = Path("missing.sql");
    const struct
    {
        const char* name;
        std::u16string text;
        std::u16string expected;
    } cases[] = {
        {"before $$", u"$pmskiv " + inner + u"\nselect $$a$$ as a;", u"select 2;\n\nselect $$a$$ as a;"},
        {"after $$", u"select $$It's$$ as a;\n$pmskiv " + inner + u"\nselect 3 as c;",
         u"select $$It's$$ as a;\nselect 2;\n\nselect 3 as c;"},
        {"after $$ right after text", u"select 1 as a,$$b$$;\n$pmskiv " + inner,
         u"select 1 as a,$$b$$;\nselect 2;"},
        {"inside $$", u"select $$ $pmskiv " + missing + u"\n$$ as lit;",
         u"select $$ $pmskiv " + missing + u"\n$$ as lit;"},
        {"before $tag$", u"$pmskiv " + inner + u"\nselect $t$a$t$;", u"select 2;\n\nselect $t$a$t$;"},
        {"after $tag$", u"select $t$It's$t$ as a;\n$pmskiv " + inner, u"select $t$It's$t$ as a;\nselect 2;"},
        {"inside $tag$", u"select $t$ $$\n$pmskiv " + missing + u"\n$t$;",
         u"select $t$ $$\n$pmskiv " + missing + u"\n$t$;"},
        {"$ that opens nothing", u"select a$b, $1 from t;\n$pmskiv " + inner,
         u"select a$b, $1 from t;\nselect 2;"},
        {"file ends inside $$",
         u"$pmskiv " + opensDollar + u"\n$pmskiv " + missing + u"\n$$ as b;\n$pmskiv " + inner,
         u"select $$a\n\n$pmskiv " + missing + u"\n$$ as b;\nselect 2;"},
        {"file ends inside $tag$",
         u"$pmskiv " + opensTagged + u"\n$$ $pmskiv " + missing + u"\n$t$;\n$pmskiv " + inner,
         u"select $t$ $$ 'a\n\n$$ $pmskiv " + missing + u"\n$t$;\nselect 2;"},
        {"file ends inside $$ never closed", u"$pmskiv " + opensDollar + u"\n$pmskiv " + missing,
         u"select $$a\n\n$pmskiv " + missing},
    };
    // No case records a message, because each directive naming missing.sql lies inside a dollar
    // quote.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingMessageSink sink;
        SqlPreprocessor preprocessor(sink, QuotingForDbms(u"PostgreSQL"));
        EXPECT_EQ(preprocessor.PreprocessSql(c.text), c.expected);
        EXPECT_EQ(sink.Texts(), Texts{});
    }
}

// The text with its includes expanded is held to a command file's limit in UTF-8 bytes: past
// it nothing is prepared, however the includes nest.
TEST_F(SqlPreprocessorIncludes, ExpandedTextObeysTheLimit)
{
    constexpr std::size_t limit = SqlPreprocessor::kExpandedScriptLimit;
    // "select 1;" is 9 bytes, so this file is exactly the limit in bytes and over.sql is one byte
    // past it. Trimming drops the spaces from the expanded result.
    const std::string atLimit = "select 1;" + std::string(limit - 9, ' ');
    const auto at = File("at.sql", atLimit);
    const auto over = File("over.sql", atLimit + " ");
    // Four files that include the next four times, 1.1 MB at the bottom: 70.4 MB in all.
    File("level3.sql", "select 3;\n" + std::string(1100000 - 10, ' '));
    // Built from level2 up to level0, so each file holds four directives naming the level below
    // it.
    for (int level = 2; level >= 0; --level) {
        std::string text;
        for (int i = 0; i < 4; ++i)
            text += "$pmskiv " + m_dir.Path().string() + "/level" + std::to_string(level + 1) + ".sql\n";
        File("level" + std::to_string(level) + ".sql", text);
    }
    const auto nested = Path("level0.sql");
    const auto tooLarge = std::u16string(SqlPreprocessor::kTooLargeText);
    const struct
    {
        const char* name;
        std::u16string text;
        std::u16string expected;
        Texts failed;
    } cases[] = {
        {"at the limit", u"$pmskiv " + at, u"select 1;", {}},
        {"one byte over", u"$pmskiv " + over, u"", {over}},
        {"one byte over with the text around it", u"select 0;\n$pmskiv " + at, u"", {at}},
        {"nested past the limit", u"$pmskiv " + nested, u"", {Path("level3.sql")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingMessageSink sink;
        SqlPreprocessor preprocessor(sink);
        EXPECT_EQ(preprocessor.PreprocessSql(c.text), c.expected);
        EXPECT_EQ(preprocessor.TooLarge(), !c.failed.empty());
        EXPECT_EQ(preprocessor.FailedIncludes(), c.failed);
        EXPECT_EQ(sink.Texts(), c.failed.empty() ? Texts{} : Texts{tooLarge});
    }
}

TEST_F(SqlPreprocessorIncludes, DirectiveOnTheLastLineOpens)
{
    const auto inner = File("inner.sql", "select 2; -- inner comment\r\n");
    RecordingMessageSink sink;
    SqlPreprocessor preprocessor(sink);
    // A directive with no line break after it is still expanded, and the ";" follows on a line of
    // its own after the included text.
    EXPECT_EQ(preprocessor.PrepareScript(u"select 1;\r\n$pmskiv " + inner, false),
              u"select 1;\r\nselect 2; \r\n\n;");
    EXPECT_TRUE(sink.messages.empty());
}

TEST_F(SqlPreprocessorIncludes, ScriptFileIsTheFirstLinkOfItsChain)
{
    const auto self =
        File("self.sql", "select 1;\n$pmskiv " + m_dir.Path().string() + "/self.sql\nselect 2;\n");
    const std::u16string text = u"select 1;\n$pmskiv " + self + u"\nselect 2;\n";
    RecordingMessageSink sink;
    SqlPreprocessor preprocessor(sink);
    preprocessor.SetScriptFile(m_dir / "self.sql");
    // Because self.sql is set as the script file, its directive naming itself is refused at once
    // and nothing is included.
    EXPECT_EQ(preprocessor.PreprocessSql(text), u"select 1;\n\nselect 2;");
    EXPECT_EQ(sink.Texts(), Texts{IncludesItself(self)});
    EXPECT_EQ(preprocessor.FailedIncludes(), Texts{self});

    // The script file applies to one text only.
    sink.messages.clear();
    EXPECT_EQ(preprocessor.PreprocessSql(u"select 0;"), u"select 0;");
    EXPECT_TRUE(preprocessor.FailedIncludes().empty());
    // With no script file set, self.sql is included once and only its inner self-directive is
    // refused. That gives select 1 from the text, then select 1 and select 2 from the file, then
    // the text's select 2.
    EXPECT_EQ(preprocessor.PreprocessSql(text), u"select 1;\nselect 1;\n\nselect 2;\n\nselect 2;");
}

TEST_F(SqlPreprocessorIncludes, RelativePathFromTheCurrentDirectory)
{
    File("rel.sql", "select 'rel';");
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(m_dir.Path());
    RecordingMessageSink sink;
    SqlPreprocessor preprocessor(sink);
    const auto text = preprocessor.PreprocessSql(u"$pmskiv rel.sql");
    // The previous directory is restored right after the call, before the checks, so later tests
    // run in the directory they started in.
    std::filesystem::current_path(previous);
    EXPECT_EQ(text, u"select 'rel';");
    EXPECT_TRUE(sink.messages.empty());
}

} // namespace

// The paths of every file that preparing a text may read, wherever a directive stands and
// however deep, each once; files that cannot be read are named but not searched.
TEST_F(SqlPreprocessorIncludes, IncludePathsNameEveryFileThatMayBeRead)
{
    const std::string dir = m_dir.Path().string();
    const auto deep = File("deep.sql", "select 'deep';\n");
    const auto quoted = File("quoted.sql", "$pmskiv " + dir + "/deep.sql\n");
    const auto commented = File("commented.sql", "select 'commented';\n");
    const auto inner = File("inner.sql", "select 2;\n-- $pmskiv " + dir + "/commented.sql\n");
    const auto outer = File("outer.sql", "$pmskiv " + dir + "/inner.sql\n$pmskiv " + dir + "/outer.sql\n");
    ::mkfifo((m_dir / "include.fifo").c_str(), 0600);
    const auto fifo = Path("include.fifo");
    const auto missing = Path("missing.sql");
    // One directive sits inside a literal, one inside a block comment, and one inside inner.sql
    // after "--". The expected list shows that all of them are followed. outer.sql appears twice
    // and includes itself, yet is listed once. missing.sql and the FIFO are listed but not read,
    // and the "-- note" after missing is not part of its path.
    const std::u16string text = u"select '\n$pmskiv " + quoted + u"\n';\n/* $pmskiv " + outer +
                                u"\n*/\n$pmskiv " + missing + u" -- note\n$pmskiv " + fifo + u"\n$pmskiv " +
                                outer;
    const Dorvex::Test::FifoWriterStandIn writer(m_dir / "include.fifo");
    auto paths = IncludePaths(text);
    std::sort(paths.begin(), paths.end());
    Texts expected{deep, quoted, commented, inner, outer, fifo, missing};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(paths, expected);
    // A text with no directives gives an empty list.
    EXPECT_TRUE(IncludePaths(u"select 1;").empty());
}
