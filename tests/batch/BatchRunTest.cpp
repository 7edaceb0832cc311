#include "tests/batch/DorvexProcess.h"
#include "tests/support/OdbcConfig.h"
#include "tests/support/RawOdbc.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace Dorvex::Test;

namespace {

constexpr const char* kDsn = "BatchLite";

// A SQLite data source with three people, and a temp dir for the scripts, output files and
// logs of a test.
class Batch : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        OdbcConfig& config = OdbcConfig::Instance();
        const auto database = config.DataDirectory() / "batchlite.db";
        std::filesystem::remove(database);
        config.AddSqliteDsn(kDsn, database);
        RawOdbc odbc;
        odbc.Connect(kDsn);
        odbc.Execute("create table people (id integer primary key, name varchar(20))");
        odbc.Execute("insert into people values (1, 'Ann')");
        odbc.Execute("insert into people values (2, 'Bob')");
        odbc.Execute("insert into people values (3, 'Cid')");
    }

    std::string Path(const std::string& name) const { return (m_dir / name).string(); }

    std::string Script(const std::string& name, const std::string& text) const
    {
        WriteBytes(m_dir / name, text);
        return Path(name);
    }

    DorvexRun Run(std::vector<std::string> arguments, const std::map<std::string, std::string>& extra = {})
    {
        std::vector<std::string> all{"-o", kDsn, "-i", "64", "-b"};
        all.insert(all.end(), arguments.begin(), arguments.end());
        DorvexRun run = RunDorvex(all, m_dir / "config", extra);
        EXPECT_NE(run.exitCode, -1) << run.errors;
        return run;
    }

    static std::string PeopleCount()
    {
        RawOdbc odbc;
        odbc.Connect(kDsn);
        return odbc.Query("select count(*) from people").at(0).at(0);
    }

    TempDir m_dir{"dorvex-batch"};
};

} // namespace

TEST_F(Batch, CommandFileRunsIntoTheOutputFileAndTheLog)
{
    const auto script = Script("script.sql", "-- two queries\n"
                                             "select id, name from people order by id;\n"
                                             "select name from people where id = 2;\n");
    const DorvexRun run = Run({"-c", script, "-f", Path("out.lst"), "-l", Path("run.log")});
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(ReadBytes(m_dir / "out.lst"), "1,Ann\r\n2,Bob\r\n3,Cid\r\nBob\r\n");
    EXPECT_EQ(ReadBytes(m_dir / "run.log"), "4 rows outputted\r\n");
}

TEST_F(Batch, SqlOptionWithTheRowFormat)
{
    const DorvexRun run = Run({"-s", "select id, name from people where id < 3 order by id;", "-f",
                               Path("out.lst"), "-d", "\\t", "-v", "<", "-w", ">", "-l", Path("run.log")});
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(ReadBytes(m_dir / "out.lst"), "<1\tAnn>\r\n<2\tBob>\r\n");
    EXPECT_EQ(ReadBytes(m_dir / "run.log"), "2 rows outputted\r\n");
}

TEST_F(Batch, UnicodeOutputWithByteOrderMarkAndAppend)
{
    const DorvexRun created =
        Run({"-s", "select name from people where id = 1;", "-f", Path("out.lst"), "-z", "-ZB"});
    EXPECT_EQ(created.exitCode, 0) << created.errors;
    EXPECT_EQ(ReadBytes(m_dir / "out.lst"), std::string("\xff\xfe"
                                                        "A\0n\0n\0\n\0",
                                                        10));

    // Appending writes no second mark.
    const DorvexRun appended =
        Run({"-s", "select name from people where id = 2;", "-f", Path("out.lst"), "-z", "-ZB", "-x"});
    EXPECT_EQ(appended.exitCode, 0) << appended.errors;
    EXPECT_EQ(ReadBytes(m_dir / "out.lst"), std::string("\xff\xfe"
                                                        "A\0n\0n\0\n\0B\0o\0b\0\n\0",
                                                        18));
}

TEST_F(Batch, RowLimitEndsWithCode2)
{
    const DorvexRun run = Run({"-s", "select id from people order by id;", "-m", "2", "-f", Path("out.lst"),
                               "-l", Path("run.log")});
    EXPECT_EQ(run.exitCode, 2) << run.errors;
    // The limit counts the run's rows, its row-count row included.
    EXPECT_EQ(ReadBytes(m_dir / "out.lst"), "1\r\n");
    EXPECT_EQ(ReadBytes(m_dir / "run.log"), "2 rows outputted\r\n");
}

TEST_F(Batch, OutputFileThatCannotOpenEndsWithCode5BeforeAnyStatement)
{
    const DorvexRun run = Run({"-s", "insert into people values (9, 'Zed');", "-f", Path("missing/out.lst"),
                               "-l", Path("run.log")});
    EXPECT_EQ(run.exitCode, 5) << run.errors;
    EXPECT_NE(run.errors.find("Output File Open Failed!"), std::string::npos) << run.errors;
    EXPECT_EQ(PeopleCount(), "3");
}

TEST_F(Batch, NoConnectionEndsWithCode7)
{
    const DorvexRun run = RunDorvex(
        {"-o", "NoSuchDsn", "-i", "64", "-b", "-s", "select 1;", "-l", Path("run.log")}, m_dir / "config");
    EXPECT_EQ(run.exitCode, 7) << run.errors;
    EXPECT_NE(run.errors.find("Connect Error IM002"), std::string::npos) << run.errors;
    EXPECT_EQ(
        ReadBytes(m_dir / "run.log"),
        "ODBC Connection Failed\r\nConnect Error IM002 [unixODBC][Driver Manager]Data source name not found "
        "and no default driver specified\r\nReturn Code -1\r\n");
}

TEST_F(Batch, FailedStatementEndsWithCode9)
{
    const auto script = Script("script.sql", "select name from people where id = 3;\n"
                                             "select * from nope;\n"
                                             "select name from people where id = 1;\n");
    const DorvexRun run = Run({"-c", script, "-f", Path("out.lst"), "-l", Path("run.log")});
    EXPECT_EQ(run.exitCode, 9) << run.errors;
    // The failure's diagnostic reaches the file with no further row: the file holds the rows
    // before it.
    EXPECT_EQ(ReadBytes(m_dir / "out.lst"), "Cid\r\n");
    EXPECT_EQ(ReadBytes(m_dir / "run.log"), "Statement Failed: [SQLite]no such table: nope (1). SQL State "
                                            "S1000\r\nSQL: select * from nope\r\n");
}

TEST_F(Batch, ScriptThatCannotRunEndsWithANonZeroCode)
{
    const auto unreadable = Script("secret.sql", "select 1;\n");
    ::chmod(unreadable.c_str(), 0);
    const bool rootReadsAnything = ::geteuid() == 0;
    const struct
    {
        const char* name;
        std::vector<std::string> arguments;
        int exitCode;
    } cases[] = {
        {"line comments only", {"-c", Script("comments.sql", "-- nothing to run;\n-- select 1;\n")}, 8},
        {"empty command file", {"-c", Script("empty.sql", "")}, 8},
        {"missing command file", {"-c", Path("missing.sql")}, 8},
        {"command file is a directory", {"-c", m_dir.Path().string()}, 8},
        {"no SQL at all", {}, 8},
        // The ";" the run appends after a closing block comment leaves an empty statement,
        // which is not sent.
        {"block comment last", {"-c", Script("block.sql", "-- nothing\n/* select 1; */\n")}, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto arguments = c.arguments;
        arguments.insert(arguments.end(), {"-f", Path("out.lst")});
        const DorvexRun run = Run(arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.errors;
    }
    if (!rootReadsAnything) {
        SCOPED_TRACE("unreadable command file");
        EXPECT_EQ(Run({"-c", unreadable}).exitCode, 8);
    }
}

TEST_F(Batch, DriverManagerThatCannotLoadEndsTheProgram)
{
    // A library of the driver manager's name that is no library at all.
    WriteBytes(m_dir / "libodbc.so.2", "not a library");
    const DorvexRun run = Run({"-s", "select 1;"}, {{"LD_LIBRARY_PATH", m_dir.Path().string()}});
    EXPECT_NE(run.exitCode, 0);
    EXPECT_NE(run.errors.find("Error loading libodbc.so.2: "), std::string::npos) << run.errors;
}
