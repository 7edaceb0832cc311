#include "CommonNonMfcLib/StringUtil.h"
#include "tests/runroad/RunRoadFixture.h"
#include "tests/support/OdbcConfig.h"
#include "tests/support/RawOdbc.h"

#include <gtest/gtest.h>

#include <csignal>
#include <future>

using namespace Zentrova;
using namespace Dorvex::Test;

namespace {

// Output modes, output files and batch outcomes over a small SQLite table.
class RunRoadOutput : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_dir = new TempDir("runroad-out");
        OdbcConfig::Instance().AddSqliteDsn("RunRoadOut", s_dir->Path() / "out.db");
        RawOdbc odbc;
        odbc.Connect("RunRoadOut");
        odbc.Execute("create table t (a integer, b varchar(20), c varchar(20))");
        odbc.Execute("insert into t values (1, 'x,y', 'p  '), (2, null, 'q')");
    }
    static void TearDownTestSuite()
    {
        delete s_dir;
        s_dir = nullptr;
    }

    void SetUp() override
    {
        connection = std::make_unique<TestConnection>(u"RunRoadOut");
        ASSERT_TRUE(connection->Connected());
        road = std::make_unique<RunRoad>(*connection);
    }

    // Opens the output file as a batch run does and switches to File Only.
    void StartBatch(bool append, bool unicode, bool bom)
    {
        ASSERT_EQ(road->run->Batch().TakeLog(dir / "run.log", u"run.log"), BatchRunPolicy::Take::Taken);
        ASSERT_TRUE(road->WriteBatchFile(dir / "out.lst", append, unicode, bom));
    }

    static TempDir* s_dir;
    TempDir dir;
    std::unique_ptr<TestConnection> connection;
    std::unique_ptr<RunRoad> road;
};

TempDir* RunRoadOutput::s_dir = nullptr;

TEST_F(RunRoadOutput, BatchFilesByteForByte)
{
    struct Case
    {
        const char* name;
        bool append;
        bool unicode;
        bool bom;
        OutputFormat format;
        std::string before;
        std::string file;
    };
    const Case cases[] = {
        {"narrow defaults", false, false, false, {}, "", "1,x,y,p\r\n2,,q\r\n"},
        {"narrow append", true, false, false, {}, "old\r\n", "old\r\n1,x,y,p\r\n2,,q\r\n"},
        {"escapes and affixes",
         false,
         false,
         false,
         {u"\\t", u"<", u">", u"\\r", u""},
         "",
         "<1\tx,y\tp>\r<2\t\tq>\r"},
        {"replacement", false, false, false, {u",", u"", u"", u"", u";"}, "", "1,x;y,p\r\n2,,q\r\n"},
        {"utf16 with mark", false, true, true, {}, "", Dorvex::Test::Utf16LeBytes(u"\uFEFF1,x,y,p\n2,,q\n")},
        {"utf16 append has no mark",
         true,
         true,
         true,
         {},
         "",
         Dorvex::Test::Utf16LeBytes(u"1,x,y,p\n2,,q\n")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        if (!c.before.empty())
            WriteBytes(dir / "out.lst", c.before);
        else
            std::filesystem::remove(dir / "out.lst");
        StartBatch(c.append, c.unicode, c.bom);
        road->run->Format() = c.format;
        road->RunScript(u"select a, b, c from t order by a;");
        EXPECT_EQ(road->host.exitPosts, 1);
        EXPECT_EQ(road->host.exitCode, 0);
        EXPECT_EQ(ReadBytes(dir / "out.lst"), c.file);
        EXPECT_EQ(ReadBytes(dir / "run.log"), "2 rows outputted\r\n");
        // SQLite's count of 0 for a select is unknown: no count row, and the rows go to the file.
        EXPECT_EQ(road->list.RowCount(), 0);
    }
}

// A value's line breaks reach the file as they are, and each line ends with the line end the
// run asks for; without one, with "\r\n" in a narrow file and "\n" in a UTF-16 file. Message
// lines of File + List end as the result lines do.
TEST_F(RunRoadOutput, FilesGetValuesAndLineEndsExactly)
{
    const std::u16string script =
        u"update t set a = a where a = 99; select 'cr' || char(13) || 'lf' || char(10) || 'end', 'x';";
    const std::u16string messages = u"0 rows update'd|";
    const std::u16string row = u"cr\rlf\nend,x|";
    const auto lines = [](std::u16string text, std::u16string_view end) {
        for (std::size_t at; (at = text.find(u'|')) != std::u16string::npos;)
            text.replace(at, 1, end);
        return text;
    };
    const struct
    {
        const char* name;
        bool batch;
        bool unicode;
        std::u16string lineEnd;
        std::u16string_view written; // the line end expected
    } cases[] = {
        {"batch narrow default", true, false, u"", u"\r\n"},
        {"batch narrow escaped LF", true, false, u"\\n", u"\n"},
        {"batch narrow LF", true, false, u"\n", u"\n"},
        {"batch narrow escaped CR", true, false, u"\\r", u"\r"},
        {"batch narrow CR LF", true, false, u"\r\n", u"\r\n"},
        {"batch UTF-16 default", true, true, u"", u"\n"},
        {"batch UTF-16 CR LF", true, true, u"\r\n", u"\r\n"},
        {"window narrow default", false, false, u"", u"\r\n"},
        {"window narrow escaped LF", false, false, u"\\n", u"\n"},
        {"window UTF-16 default", false, true, u"", u"\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        std::filesystem::remove(dir / "out.lst");
        if (c.batch) {
            StartBatch(false, c.unicode, false);
        } else {
            ASSERT_TRUE(road->run->Output().OpenFile(dir / "out.lst", false, c.unicode));
            road->run->Output().SetMode(OutputDestination::Mode::FileList);
        }
        road->run->Format().lineEnd = c.lineEnd;
        road->RunScript(script);
        road->run->Output().CloseFile();
        const std::u16string text = lines(c.batch ? row : messages + row, c.written);
        EXPECT_EQ(ReadBytes(dir / "out.lst"), c.unicode ? Utf16LeBytes(text) : WideToUtf8(text));
    }
}

TEST_F(RunRoadOutput, BatchLongValuesAmongShortOnesComeOutWhole)
{
    // Short rows are written straight from the bound buffers; a row with a value too long for
    // that takes the values' road, and every row comes out whole and in order.
    {
        RawOdbc odbc;
        odbc.Connect("RunRoadOut");
        odbc.Execute("create table if not exists longs (n integer, v text)");
        odbc.Execute("delete from longs");
        odbc.Execute(
            "insert into longs values (1, 'a'), (2, printf('%.*c', 11000, 'x')), (3, null), (4, ''), "
            "(5, 'b   '), (6, printf('%.*c', 40000, 'y') || '\u00e9'), (7, 'z')");
    }
    StartBatch(false, false, false);
    road->RunScript(u"select n, v from longs order by n;");
    EXPECT_EQ(road->host.exitCode, 0);
    const std::string expected = "1,a\r\n2," + std::string(11000, 'x') + "\r\n3,\r\n4,\r\n5,b\r\n6," +
                                 std::string(40000, 'y') + "\xc3\xa9\r\n7,z\r\n";
    EXPECT_EQ(ReadBytes(dir / "out.lst"), expected);
    EXPECT_EQ(ReadBytes(dir / "run.log"), "7 rows outputted\r\n");
}

TEST_F(RunRoadOutput, BatchRowLimitAndZeroRows)
{
    for (int max : {0, 1}) {
        SCOPED_TRACE(max);
        SetUp();
        StartBatch(false, false, false);
        road->run->Settings().maxRows = max;
        road->RunScript(u"select a from t order by a;");
        EXPECT_EQ(road->host.exitCode, RunController::kExitRowLimit);
        EXPECT_EQ(road->host.exitPosts, 1);
        // File Only counts the data rows written: the count row reaches no file.
        EXPECT_EQ(ReadBytes(dir / "out.lst"), max == 0 ? "" : "1\r\n");
        EXPECT_EQ(ReadBytes(dir / "run.log"), std::to_string(max) + " rows outputted\r\n");
    }
}

TEST_F(RunRoadOutput, BatchFailureEndsWithCodeNineAndLog)
{
    StartBatch(false, false, false);
    road->RunScript(u"select a from t; select * from nowhere; select 'never';");
    EXPECT_EQ(road->host.exitCode, RunController::kExitStatementFailed);
    EXPECT_EQ(road->host.exitPosts, 1);
    const auto log = ReadBytes(dir / "run.log");
    EXPECT_EQ(log.rfind("Statement Failed: [SQLite]no such table: nowhere (1). SQL State ", 0), 0u) << log;
    EXPECT_NE(log.find("\r\nSQL: select * from nowhere\r\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("\r\n\r\n"), std::string::npos) << log;
    EXPECT_EQ(ReadBytes(dir / "out.lst"), "1\r\n2\r\n");
}

TEST_F(RunRoadOutput, BatchStatementsRunInTurnsOfTheWindowThread)
{
    // A batch run executes its statements on the window's thread, giving the event loop a turn
    // now and then; a script that spans many turns ends as a short one.
    std::u16string many;
    std::string manyRows;
    for (int i = 0; i < 3000; ++i) {
        many += u"select 1;\n";
        manyRows += "1\r\n";
    }
    const struct
    {
        const char* name;
        std::u16string script;
        std::string file;
        std::string logStart;
        int code;
    } cases[] = {
        {"three statements", u"select a, b from t; select c from t where a = 2; select 1;",
         "1,x,y\r\n2,\r\nq\r\n1\r\n", "4 rows outputted\r\n", 0},
        {"failure in the middle", u"select a from t; select * from nowhere; select 'never';", "1\r\n2\r\n",
         "Statement Failed: [SQLite]no such table: nowhere", RunController::kExitStatementFailed},
        {"many turns", many, manyRows, "3000 rows outputted\r\n", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        StartBatch(false, false, false);
        road->run->Settings().maxRows = 100000;
        road->RunScript(c.script);
        EXPECT_EQ(road->host.exitPosts, 1);
        EXPECT_EQ(road->host.exitCode, c.code);
        EXPECT_EQ(ReadBytes(dir / "out.lst"), c.file);
        EXPECT_EQ(ReadBytes(dir / "run.log").rfind(c.logStart, 0), 0u) << ReadBytes(dir / "run.log");
    }
}

TEST_F(RunRoadOutput, BatchStopBeforeTheStatementStartsEndsTheRun)
{
    // The stop request comes before the statement's turn begins (the worker is held busy
    // meanwhile, as by a table load): it must not start an endless statement afterwards.
    const std::u16string endless =
        u"with recursive c(x) as (select 1 union all select x + 1 from c) select count(*) from c;";
    const struct
    {
        const char* name;
        bool interrupt; // a signal came before the run started
    } cases[] = {
        {"signal while connecting", true},
        {"before the turn begins", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        StartBatch(false, false, false);
        if (c.interrupt) {
            auto interrupt = std::make_shared<BatchInterrupt>();
            interrupt->Interrupt();
            road->run->SetBatchInterrupt(interrupt);
        }
        std::promise<void> release;
        ASSERT_NE(road->worker.Submit(
                      [held = release.get_future().share()](const WorkerJobContext&) { held.wait(); }),
                  0u);
        road->host.editor = endless;
        ASSERT_TRUE(road->run->OnSqlRun());
        ASSERT_TRUE(road->run->StopBatch(128 + SIGTERM));
        release.set_value();
        const bool ended =
            road->host.RunUntil([&] { return road->host.exitPosts > 0; }, std::chrono::seconds(10));
        EXPECT_TRUE(ended);
        if (!ended)
            road->Close(); // cancels the statement until it ends
        EXPECT_EQ(road->host.exitCode, 128 + SIGTERM);
        EXPECT_EQ(road->host.exitPosts, 1);
        EXPECT_EQ(ReadBytes(dir / "run.log"), "cancelled\r\n0 rows outputted\r\n");
        EXPECT_EQ(ReadBytes(dir / "out.lst"), "");
    }
}

TEST_F(RunRoadOutput, BatchEndsForScriptsThatCannotRun)
{
    struct Case
    {
        const char* name;
        std::u16string script;
        int code;
    };
    const Case cases[] = {
        // The appended ";" ends up inside the last line's comment.
        {"a line comment only", u"/* a */ -- nothing here", RunController::kExitNothingToRun},
        {"no terminator after the last", u"select a from t;\nselect b from t -- open",
         RunController::kExitNothingToRun},
        // Empty statements are never sent.
        {"block comments only", u"/* nothing */\n/* here */", RunController::kExitNothingToRun},
        {"empty script", u"", RunController::kExitNothingToRun},
        {"empty statements only", u";\n ; ;", RunController::kExitNothingToRun},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        StartBatch(false, false, false);
        road->RunScript(c.script);
        EXPECT_EQ(road->host.exitCode, c.code);
        EXPECT_EQ(road->host.exitPosts, 1);
    }
}

TEST_F(RunRoadOutput, BatchWriteFailureEndsWithAFailureCode)
{
    auto& run = *road->run;
    run.Settings().maxRows = 1000000;
    ASSERT_TRUE(road->WriteBatchFile("/dev/full"));
    road->RunScript(u"with recursive c(x) as (select 1 union all select x + 1 from c where x < 20000) "
                    u"select x, 'some padding text' from c;");
    EXPECT_EQ(road->host.exitCode, RunController::kExitOutputFile);
    EXPECT_EQ(road->host.exitPosts, 1);
}

TEST_F(RunRoadOutput, FileGetsLongValuesWholeWhileTheListKeepsItsCut)
{
    // 300 characters, computed (the driver announces 255), and 200 characters outside the BMP.
    const std::u16string longText = u"a" + std::u16string(298, u'0') + u"z";
    std::u16string emoji;
    for (int i = 0; i < 200; ++i)
        emoji += u"\U0001F600";
    ASSERT_TRUE(road->run->Output().OpenFile(dir / "fl.lst", false, true));
    road->run->Output().SetMode(OutputDestination::Mode::FileList);
    road->RunScript(u"select 'a' || substr(hex(zeroblob(149)), 1, 298) || 'z', "
                    u"replace(hex(zeroblob(200)), '00', char(128512));");
    road->run->Output().CloseFile();
    EXPECT_EQ(ReadBytes(dir / "fl.lst"), Utf16LeBytes(longText + u"," + emoji + u"\n"));
    ASSERT_EQ(road->list.RowCount(), 1) << WideToUtf8(road->list.Cell(0, 0));
    EXPECT_EQ(road->list.Cell(0, 0), longText.substr(0, 256));
    EXPECT_EQ(road->list.Cell(0, 1), emoji.substr(0, 400)); // 200 characters, 400 units
}

TEST_F(RunRoadOutput, InteractiveModes)
{
    // File + List: rows in both, messages reach the file with the next row.
    ASSERT_TRUE(road->run->Output().OpenFile(dir / "fl.lst", false, false));
    road->run->Output().SetMode(OutputDestination::Mode::FileList);
    road->RunScript(u"select a from t order by a;");
    EXPECT_EQ(road->Rows(), (std::vector<std::u16string>{u"1", u"2"}));
    road->run->Output().CloseFile();
    EXPECT_EQ(ReadBytes(dir / "fl.lst"), "1\r\n2\r\n");

    // Edit + List: the editor's text gets the lines.
    RunRoad edit(*connection);
    edit.run->Output().SetMode(OutputDestination::Mode::EditList);
    edit.RunScript(u"select a, c from t order by a;");
    EXPECT_EQ(edit.host.editor, u"select a, c from t order by a;\r\n1,p\n2,q\n");
    EXPECT_EQ(edit.list.RowCount(), 2);

    // File Only (interactive): nothing but messages in the list.
    RunRoad only(*connection);
    ASSERT_TRUE(only.run->Output().OpenFile(dir / "fo.lst", false, true));
    only.run->Output().SetMode(OutputDestination::Mode::FileOnly);
    only.RunScript(u"select a from t order by a;");
    only.run->Output().CloseFile();
    EXPECT_EQ(ReadBytes(dir / "fo.lst"), Dorvex::Test::Utf16LeBytes(u"1\n2\n"));
    EXPECT_EQ(only.list.RowCount(), 0);
}

} // namespace
