// Batch runs of the real executable where values, ends and files are at stake: values
// arrive whole, every end has its code and log, and no two runs share a file.
#include "tests/batch/DorvexProcess.h"
#include "tests/support/DbServers.h"
#include "tests/support/OdbcConfig.h"
#include "tests/support/RawOdbc.h"
#include "tests/support/TempDir.h"
#include "tests/support/Waiting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace Dorvex::Test;

namespace {

// SQLite data source for this suite. SetUpTestSuite seeds it with nums holding ids 1 to 10 and emo
// holding one row.
constexpr const char* kDsn = "BatchRoad";

// 100 characters outside the BMP (U+1F600), as UTF-8.
std::string Emoji(int count)
{
    // Each character is four UTF-8 bytes, so Emoji(10) is ten characters in 40 bytes.
    std::string text;
    for (int i = 0; i < count; ++i)
        text += "\xF0\x9F\x98\x80";
    return text;
}

// One database is shared by every test in the suite. Tests that insert rows check that those rows
// never landed, or delete them afterwards, so that the ten ids of nums stay as they are.
class BatchRoad : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        OdbcConfig& config = OdbcConfig::Instance();
        const auto database = config.DataDirectory() / "batchroad.db";
        // Removed before it is registered, so the create table statements below do not fail on a
        // file left by an earlier run.
        std::filesystem::remove(database);
        config.AddSqliteDsn(kDsn, database);
        RawOdbc odbc;
        odbc.Connect(kDsn);
        odbc.Execute("create table nums (id integer primary key)");
        odbc.Execute("insert into nums values (1), (2), (3), (4), (5), (6), (7), (8), (9), (10)");
        odbc.Execute("create table emo (t varchar(10))");
        // The ten characters fill emo's varchar(10) exactly, so a reader that sizes the column in
        // bytes or in UTF-16 units, rather than in characters, would cut the value short.
        odbc.Execute("insert into emo values ('" + Emoji(10) + "')");
    }

    std::string Path(const std::string& name) const { return (m_dir / name).string(); }

    // Writes the text and returns its path, so a call can sit inside an argument list.
    std::string Script(const std::string& name, const std::string& text) const
    {
        WriteBytes(m_dir / name, text);
        return Path(name);
    }

    // Puts -o kDsn -i 64 -b in front of the given arguments. This makes index 1 the DSN, which
    // SignalCancelsAnExecutingStatement overwrites.
    std::vector<std::string> Arguments(std::vector<std::string> arguments) const
    {
        std::vector<std::string> all{"-o", kDsn, "-i", "64", "-b"};
        all.insert(all.end(), arguments.begin(), arguments.end());
        return all;
    }

    // A run whose exitCode is -1 fails the test here, whatever exit code the caller then expects.
    DorvexRun Run(std::vector<std::string> arguments, const std::map<std::string, std::string>& extra = {})
    {
        DorvexRun run = RunDorvex(Arguments(std::move(arguments)), m_dir / "config", extra);
        EXPECT_NE(run.exitCode, -1) << run.errors;
        return run;
    }

    // Returns the first column of the first row as text, for example "0". The table argument may
    // carry a where clause, as in Count("nums where id = 500").
    static std::string Count(const std::string& table)
    {
        RawOdbc odbc;
        odbc.Connect(kDsn);
        return odbc.Query("select count(*) from " + table).at(0).at(0);
    }

    TempDir m_dir{"dorvex-batchroad"};
};

// Waits until the file exists and holds at least the given number of bytes.
bool WaitForFile(const std::filesystem::path& path, std::uintmax_t bytes)
{
    // With bytes set to 0 this waits only for the file to exist. It gives up after 30 seconds.
    return Eventually(
        [&] {
            std::error_code error;
            return std::filesystem::exists(path, error) && std::filesystem::file_size(path, error) >= bytes;
        },
        std::chrono::seconds(30));
}

// Waits until a thread of the process blocks in the kernel where its wait channel names.
bool WaitForBlock(int pid, const std::string& channel)
{
    // Polls until a thread's kernel wait channel names the channel, for example wait_for_partner
    // while a FIFO open waits for its other end, or pipe_write when the pipe is full.
    return Eventually([&] { return ThreadWaitsIn(pid, channel); }, std::chrono::seconds(30));
}

// Another process's lock on a file, as a second run would meet it.
class HeldLock
{
public:
    // O_CREAT lets the lock be taken on a file that does not exist yet. LOCK_NB makes the test
    // fail instead of hanging if the file is already locked. Closing the descriptor in the
    // destructor releases the lock.
    explicit HeldLock(const std::string& path)
        : m_fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600))
    {
        EXPECT_EQ(::flock(m_fd, LOCK_EX | LOCK_NB), 0);
    }
    ~HeldLock() { ::close(m_fd); }

private:
    int m_fd;
};

} // namespace

struct ValueCase
{
    const char* name;
    std::string sql;
    std::string file;
};

// The expected values are built the same way the SQL builds them. numbers is 1-2-…-100, which is
// 192 digits and 99 dashes, 291 characters in all. pairs is 30000 copies of ab, 60000 characters,
// just as replacing each 00 in the 60000-digit hex of zeroblob(30000) gives.
std::vector<ValueCase> ValueCases()
{
    std::string numbers;
    for (int i = 1; i <= 100; ++i)
        numbers += (i > 1 ? "-" : "") + std::to_string(i);
    std::string pairs;
    for (int i = 0; i < 30000; ++i)
        pairs += "ab";
    // The first value is a, then 398 of the 400 zeros that hex(zeroblob(200)) gives, then z: 400
    // characters, past 255. The second emoji case joins the 10-character value 20 times, giving
    // 200 characters in 800 bytes.
    return {
        {"concatenation past 255", "select 'a' || substr(hex(zeroblob(200)), 1, 398) || 'z';",
         "a" + std::string(398, '0') + "z\r\n"},
        {"group_concat past 255",
         "with recursive c(x) as (select 1 union all select x + 1 from c where x < 100) "
         "select group_concat(x, '-') from c;",
         numbers + "\r\n"},
        {"value past 50,000", "select replace(hex(zeroblob(30000)), '00', 'ab');", pairs + "\r\n"},
        {"characters outside the BMP in a column of 10", "select t from emo;", Emoji(10) + "\r\n"},
        {"computed characters outside the BMP",
         "select t || t || t || t || t || t || t || t || t || t || "
         "t || t || t || t || t || t || t || t || t || t from emo;",
         Emoji(200) + "\r\n"},
        {"a long value between short ones",
         "select 'a' union all select replace(hex(zeroblob(30000)), '00', 'ab') union all select 'z';",
         "a\r\n" + pairs + "\r\nz\r\n"},
    };
}

TEST_F(BatchRoad, ValuesReachTheFileWhole)
{
    for (const auto& c : ValueCases()) {
        SCOPED_TRACE(c.name);
        const DorvexRun run = Run({"-s", c.sql, "-f", Path("out.lst"), "-l", Path("run.log")});
        // The run must end with exit code 0 whatever the length or characters of the value.
        EXPECT_EQ(run.exitCode, 0) << run.errors;
        EXPECT_EQ(ReadBytes(m_dir / "out.lst"), c.file);
        // The log must report one row for each CRLF in the expected file, so the last case must
        // report 3 rows outputted.
        EXPECT_EQ(ReadBytes(m_dir / "run.log"),
                  std::to_string(std::count(c.file.begin(), c.file.end(), '\n')) + " rows outputted\r\n");
    }
}

TEST_F(BatchRoad, ValuesReachTheFileWholeThroughTheBridge)
{
    for (const auto& c : ValueCases()) {
        SCOPED_TRACE(c.name);
        // The same cases again through the bridge. Here only the exit code and the file are
        // checked, not the log.
        const DorvexRun run = RunDorvex(
            {"-o", kDsn, "-i", "32", "-b", "-s", c.sql, "-f", Path("out.lst"), "-l", Path("run.log")},
            m_dir / "config", {}, 120, DORVEX_BRIDGED_EXECUTABLE);
        EXPECT_EQ(run.exitCode, 0) << run.errors;
        EXPECT_EQ(ReadBytes(m_dir / "out.lst"), c.file);
    }
}

TEST_F(BatchRoad, RowLimitWritesThatManyDataRows)
{
    // The insert's count row and the select's count row reach no file and do not count.
    const auto script = Script("limit.sql", "insert into nums select id + 100 from nums where id = 1;\n"
                                            "select id from nums where id < 100 order by id;\n"
                                            "delete from nums where id > 100;\n");
    // The limit of 3 stops the select after ids 1 to 3 and ends the run with exit code 2. The
    // insert has already run, so one id above 100 exists. The script's own delete never runs, so
    // Count below finds 1.
    const DorvexRun run = Run({"-c", script, "-m", "3", "-f", Path("out.lst"), "-l", Path("run.log")});
    EXPECT_EQ(run.exitCode, 2) << run.errors;
    EXPECT_EQ(ReadBytes(m_dir / "out.lst"), "1\r\n2\r\n3\r\n");
    EXPECT_EQ(ReadBytes(m_dir / "run.log"), "3 rows outputted\r\n");
    EXPECT_EQ(Count("nums where id > 100"), "1");
    // Removes the inserted row so the other tests see nums with only its ten ids.
    RawOdbc odbc;
    odbc.Connect(kDsn);
    odbc.Execute("delete from nums where id > 100");
}

// Each way the run ends has its own exit code and log text. A script of comments alone ends with
// 8, a failed write with 5, and a driver manager that cannot load with 1. Only the start of each
// log is compared.
TEST_F(BatchRoad, EveryEndWritesItsLog)
{
    const struct
    {
        const char* name;
        std::vector<std::string> arguments;
        std::map<std::string, std::string> extra;
        int exitCode;
        std::string logStart; // the log begins with it
    } cases[] = {
        {"comment-only script",
         {"-c", Script("comments.sql", "-- nothing to run;\n-- select 1;\n")},
         {},
         8,
         "A Statement terminator (;) is required\r\n"},
        // Ten rows go to a file that takes nothing: none of them is counted.
        {"write failure",
         {"-s", "select id from nums order by id;", "-f", "/dev/full"},
         {},
         5,
         "Output file write failed\r\nSQL: select id from nums order by id\r\n"},
        {"driver manager that cannot load",
         {"-s", "select 1;"},
         {{"LD_LIBRARY_PATH", m_dir.Path().string()}},
         1,
         "Error loading libodbc.so.2: "},
    };
    // LD_LIBRARY_PATH in the third case points at this directory, so the loader finds this
    // non-library first and loading fails.
    WriteBytes(m_dir / "libodbc.so.2", "not a library");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A log left by the previous case must not be able to satisfy this case's check.
        std::filesystem::remove(m_dir / "run.log");
        auto arguments = c.arguments;
        arguments.insert(arguments.end(), {"-l", Path("run.log")});
        const DorvexRun run = Run(arguments, c.extra);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.errors;
        const auto log = ReadBytes(m_dir / "run.log");
        EXPECT_EQ(log.substr(0, c.logStart.size()), c.logStart) << log;
    }
}

TEST_F(BatchRoad, SignalsCancelTheRunAndEndWithTheirCode)
{
    const std::string longFetch =
        "with recursive c(x) as (select 1 union all select x + 1 from c where x < 3000000) select x from c;";
    // Each signal ends the run with exit code 128 plus its number. For SIGTERM, which is 15, that
    // is 143.
    for (const int signalNumber : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signalNumber);
        std::filesystem::remove(m_dir / "out.lst");
        std::filesystem::remove(m_dir / "run.log");
        DorvexChild process(Arguments({"-s", longFetch, "-f", Path("out.lst"), "-l", Path("run.log")}),
                            m_dir / "config");
        // Waits for 100000 bytes, so that the signal arrives in the middle of the fetch, while
        // rows are being written.
        ASSERT_TRUE(WaitForFile(m_dir / "out.lst", 100000));
        ASSERT_GT(process.Pid(), 0);
        ::kill(process.Pid(), signalNumber);
        const DorvexRun run = process.Wait();
        // The exit code must be 128 plus the signal, and standard error must carry the ending line
        // that names that code.
        EXPECT_EQ(run.exitCode, 128 + signalNumber) << run.errors;
        const std::string ending = "Dorvex batch run: exit code " + std::to_string(128 + signalNumber) +
                                   ", the run was stopped by a signal\n";
        EXPECT_NE(run.errors.find(ending), std::string::npos) << run.errors;
        // Whole lines, counted in the log: 1, 2, 3, ... up to the last written.
        const auto file = ReadBytes(m_dir / "out.lst");
        // The file must end in CRLF, so the run stopped between rows and never left half a row in
        // the file.
        ASSERT_GE(file.size(), 2u);
        EXPECT_EQ(file.substr(file.size() - 2), "\r\n");
        std::size_t lines = 0;
        // Walks the file one CRLF-ended line at a time. Line n must hold the number n, which
        // proves no row was lost or repeated before the stop.
        for (std::size_t at = 0, end; (end = file.find("\r\n", at)) != std::string::npos; at = end + 2) {
            ++lines;
            if (file.substr(at, end - at) != std::to_string(lines)) {
                ADD_FAILURE() << "line " << lines << " is " << file.substr(at, end - at);
                break;
            }
        }
        // The log count must equal the number of whole lines in the file, so every row written is
        // counted and no row is counted twice.
        EXPECT_EQ(ReadBytes(m_dir / "run.log"),
                  "cancelled\r\n" + std::to_string(lines) + " rows outputted\r\n");
    }
}

// The count runs up to 2000000000, so the statement only ends sooner than the 30-second bound
// below if the signal cancels it.
TEST_F(BatchRoad, SignalCancelsAnExecutingStatement)
{
    const struct
    {
        const char* name;
        const char* dsn;
        std::string statement;
        std::string file;
        int rows;
    } cases[] = {
        {"executing", kDsn,
         "with recursive c(x) as (select 1 union all select x + 1 from c where x < 2000000000) "
         "select count(*) from c;",
         "1\r\n", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(m_dir / "run.log");
        // The first statement's log tells that the second is under way.
        const auto script = Script("slow.sql", "select 1;\n" + c.statement + "\n");
        auto arguments = Arguments({"-c", script, "-f", Path("out.lst"), "-l", Path("run.log")});
        // Overwrites the DSN that Arguments put at index 1 with the one for this case.
        arguments[1] = c.dsn;
        DorvexChild process(arguments, m_dir / "config");
        ASSERT_TRUE(WaitForFile(m_dir / "run.log", 1));
        // The pause gives the second statement time to get under way in the driver before the
        // signal arrives.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        const auto started = std::chrono::steady_clock::now();
        ASSERT_GT(process.Pid(), 0);
        ::kill(process.Pid(), SIGTERM);
        const DorvexRun run = process.Wait();
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
        EXPECT_EQ(run.exitCode, 128 + SIGTERM) << run.errors;
        // Only the first statement's 1 reaches the file, and the log counts that single row.
        EXPECT_EQ(ReadBytes(m_dir / "out.lst"), c.file);
        EXPECT_EQ(ReadBytes(m_dir / "run.log"),
                  "cancelled\r\n" + std::to_string(c.rows) + " rows outputted\r\n");
    }
}

TEST_F(BatchRoad, ClosedPipeIsAWriteFailure)
{
    // Closing the read end before the run starts means its first write to standard output finds no
    // reader.
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ::close(fds[0]);
    // fds[1] is handed to DorvexChild as the run's output descriptor. The parent closes its own
    // copy next, so no reader is left anywhere.
    DorvexChild process(
        Arguments({"-s", "select id from nums order by id;", "-f", "/dev/stdout", "-l", Path("run.log")}),
        m_dir / "config", {}, fds[1]);
    ::close(fds[1]);
    const DorvexRun run = process.Wait();
    // A pipe with no reader ends the run with the same exit code 5 and log as /dev/full does in
    // EveryEndWritesItsLog.
    EXPECT_EQ(run.exitCode, 5) << run.errors;
    EXPECT_EQ(ReadBytes(m_dir / "run.log"),
              "Output file write failed\r\nSQL: select id from nums order by id\r\n");
}

// Every case must be refused before the insert runs. The final Count checks that the row with id
// 500 was never added.
TEST_F(BatchRoad, FilesAreNotShared)
{
    WriteBytes(m_dir / "theirs.lst", "their rows\r\n");
    WriteBytes(m_dir / "theirs.log", "their log\r\n");
    const std::string insert = "insert into nums values (500);";
    {
        SCOPED_TRACE("output file locked by another run");
        HeldLock held(Path("theirs.lst"));
        // The file locked by HeldLock keeps its content, and standard error names that file.
        const DorvexRun run = Run({"-s", insert, "-f", Path("theirs.lst"), "-l", Path("run.log")});
        EXPECT_EQ(run.exitCode, 5) << run.errors;
        EXPECT_NE(run.errors.find(Path("theirs.lst")), std::string::npos) << run.errors;
        EXPECT_EQ(ReadBytes(m_dir / "theirs.lst"), "their rows\r\n");
    }
    {
        SCOPED_TRACE("log locked by another run");
        HeldLock held(Path("theirs.log"));
        const DorvexRun run = Run({"-s", insert, "-f", Path("out.lst"), "-l", Path("theirs.log")});
        EXPECT_EQ(run.exitCode, 5) << run.errors;
        EXPECT_NE(run.errors.find(Path("theirs.log")), std::string::npos) << run.errors;
        EXPECT_EQ(ReadBytes(m_dir / "theirs.log"), "their log\r\n");
    }
    {
        SCOPED_TRACE("output file and log are one file");
        // Same file under two spellings. The refusal must compare the files themselves, not the
        // argument strings.
        const DorvexRun run = Run({"-s", insert, "-f", Path("same.txt"), "-l", Path("./same.txt")});
        EXPECT_EQ(run.exitCode, 5) << run.errors;
        EXPECT_NE(run.errors.find("The output file and the log file are one file"), std::string::npos)
            << run.errors;
    }
    EXPECT_EQ(Count("nums where id = 500"), "0");
}

// A log that is neither the command file nor an include file tells why, not an earlier run's
// end; one that is either is left as it is.
TEST_F(BatchRoad, OutputFileOrLogNamingTheCommandFileIsRefused)
{
    // own.sql includes part.sql through $pmskiv and then inserts 700. The four names below reach
    // own.sql directly, through sub/.., through a symlink and through a hard link. The hard link
    // has a path of its own but is the same file.
    const std::string part = "insert into nums values (701);\n";
    const auto partPath = Script("part.sql", part);
    const std::string script = "$pmskiv " + partPath + "\ninsert into nums values (700);\n";
    const auto scriptPath = Script("own.sql", script);
    std::filesystem::create_directory(m_dir / "sub");
    std::filesystem::create_symlink(scriptPath, m_dir / "link.sql");
    std::filesystem::create_hard_link(scriptPath, m_dir / "hard.sql");
    const std::string earlier = "1 rows outputted\r\n";
    const std::string names[] = {scriptPath, Path("sub/../own.sql"), Path("link.sql"), Path("hard.sql")};
    for (const std::string option : {"-f", "-l"}) {
        for (const auto& name : names) {
            SCOPED_TRACE(option + " " + name);
            // run.log is reset to an earlier run's end before each case. With -f, run.log is the
            // log and must be replaced by the reason for the refusal. With -l, the command file is
            // the log, so run.log is not touched and keeps the earlier text.
            WriteBytes(m_dir / "run.log", earlier);
            std::vector<std::string> arguments = {"-c", scriptPath, option, name};
            if (option == "-f")
                arguments.insert(arguments.end(), {"-l", Path("run.log")});
            const DorvexRun run = Run(arguments);
            EXPECT_EQ(run.exitCode, 5) << run.errors;
            EXPECT_NE(run.errors.find(" is the command file: " + name), std::string::npos) << run.errors;
            // The command file must not have been truncated or written to under any of its names.
            EXPECT_EQ(ReadBytes(m_dir / "own.sql"), script);
            EXPECT_EQ(ReadBytes(m_dir / "run.log"),
                      option == "-f" ? "The output file is the command file: " + name + "\r\n" : earlier);
        }
    }
    // The output file is the command file, and the log the command file or an include file:
    // the log stays as it is, and standard error tells of both.
    const struct
    {
        std::string log;
        std::string logText;
    } both[] = {
        {scriptPath, "The log file is the command file: " + scriptPath},
        {Path("link.sql"), "The log file is the command file: " + Path("link.sql")},
        {partPath, "The log file is an include file: " + partPath},
    };
    // When both -f and -l name forbidden files, there is no usable log. Standard error must carry
    // both reasons, one after the other, and the end that names the output file.
    for (const auto& c : both) {
        SCOPED_TRACE("-f " + scriptPath + " -l " + c.log);
        const DorvexRun run = Run({"-c", scriptPath, "-f", scriptPath, "-l", c.log});
        EXPECT_EQ(run.exitCode, 5) << run.errors;
        EXPECT_NE(run.errors.find("The output file is the command file: " + scriptPath + "\n" + c.logText),
                  std::string::npos)
            << run.errors;
        EXPECT_NE(run.errors.find("the output file could not be opened or written"), std::string::npos)
            << run.errors;
        EXPECT_EQ(ReadBytes(m_dir / "own.sql"), script);
        EXPECT_EQ(ReadBytes(m_dir / "part.sql"), part);
    }
    // Neither insert in the script ran, whichever name was refused.
    EXPECT_EQ(Count("nums where id in (700, 701)"), "0");
}

// Nor a file the script includes, however deep, from the command file or the sql option and
// under any name: refused before the output file is touched. A log that is an include file
// is left as it is; any other log tells why the run was refused, not an earlier run's end.
TEST_F(BatchRoad, OutputFileOrLogNamingAnIncludeFileIsRefused)
{
    const std::string part = "insert into nums values (710);\n";
    const auto partPath = Script("part.sql", part);
    const std::string include = "$pmskiv " + partPath + "\n";
    const auto mainPath = Script("main.sql", include);
    // nested.sql includes mid.sql, which includes part.sql, so part.sql is reached two levels
    // deep.
    const auto nestedPath = Script("nested.sql", "$pmskiv " + Script("mid.sql", include) + "\n");
    std::filesystem::create_directory(m_dir / "sub");
    std::filesystem::create_symlink(partPath, m_dir / "link.sql");
    std::filesystem::create_hard_link(partPath, m_dir / "hard.sql");
    const std::string log = "an earlier run's log\r\n";
    WriteBytes(m_dir / "mp.log", log);
    struct Case
    {
        std::vector<std::string> script;
        std::string name;
    };
    std::vector<Case> cases;
    // Four names for part.sql: the plain path, a path through sub/.., a symlink and a hard link.
    for (const auto& name : {partPath, Path("sub/../part.sql"), Path("link.sql"), Path("hard.sql")})
        cases.push_back({{"-c", mainPath}, name});
    cases.push_back({{"-c", nestedPath}, partPath});
    // The same include passed as the -s text instead of a command file.
    cases.push_back({{"-s", include}, partPath});
    for (const char* option : {"-f", "-l"}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.script.front() + " " + c.script.back() + " " + option + " " + c.name);
            WriteBytes(m_dir / "mp.log", log);
            auto arguments = c.script;
            arguments.insert(arguments.end(), {option, c.name});
            // With -f, the log is mp.log and must hold the reason for the refusal. With -l, the
            // output goes to out.lst, which must still not exist afterwards, because the run is
            // refused before it opens the output file.
            if (option == std::string("-f"))
                arguments.insert(arguments.end(), {"-l", Path("mp.log")});
            else
                arguments.insert(arguments.end(), {"-f", Path("out.lst")});
            const DorvexRun run = Run(arguments);
            EXPECT_EQ(run.exitCode, 5) << run.errors;
            EXPECT_NE(run.errors.find(" is an include file: " + c.name), std::string::npos) << run.errors;
            EXPECT_EQ(ReadBytes(m_dir / "part.sql"), part);
            EXPECT_EQ(ReadBytes(m_dir / "mp.log"),
                      option == std::string("-f") ? "The output file is an include file: " + c.name + "\r\n"
                                                  : log);
            EXPECT_FALSE(std::filesystem::exists(m_dir / "out.lst"));
        }
    }
    // Both: the log stays as it is, and standard error tells of both.
    {
        SCOPED_TRACE("-f and -l naming include files");
        const std::string other = "insert into nums values (711);\n";
        const auto otherPath = Script("other.sql", other);
        // -s includes part.sql and other.sql. The output file is the symlink to part.sql and the
        // log is other.sql, and neither file may change.
        const DorvexRun run =
            Run({"-s", include + "$pmskiv " + otherPath + "\n", "-f", Path("link.sql"), "-l", otherPath});
        EXPECT_EQ(run.exitCode, 5) << run.errors;
        EXPECT_NE(run.errors.find("The output file is an include file: " + Path("link.sql") +
                                  "\nThe log file is an include file: " + otherPath),
                  std::string::npos)
            << run.errors;
        EXPECT_EQ(ReadBytes(m_dir / "part.sql"), part);
        EXPECT_EQ(ReadBytes(m_dir / "other.sql"), other);
    }
    // A new log tells why too.
    {
        SCOPED_TRACE("-f naming an include file, -l a new file");
        // A log that did not exist before is created and holds only the reason for the refusal.
        const DorvexRun run = Run({"-c", mainPath, "-f", partPath, "-l", Path("new.log")});
        EXPECT_EQ(run.exitCode, 5) << run.errors;
        EXPECT_EQ(ReadBytes(m_dir / "new.log"), "The output file is an include file: " + partPath + "\r\n");
    }
    // A log that does not exist yet is not left behind for the include to be found next time.
    {
        SCOPED_TRACE("-l naming a missing include");
        // The include names a file that does not exist. The log with that name must not be
        // created, or the include would find it on a later run.
        const DorvexRun run = Run({"-s", "$pmskiv " + Path("absent.sql") + "\n", "-l", Path("absent.sql")});
        EXPECT_EQ(run.exitCode, 5) << run.errors;
        EXPECT_NE(run.errors.find("The log file is an include file: " + Path("absent.sql")),
                  std::string::npos)
            << run.errors;
        EXPECT_FALSE(std::filesystem::exists(m_dir / "absent.sql"));
    }
    EXPECT_EQ(Count("nums where id = 710"), "0");
}

TEST_F(BatchRoad, LogThatCannotBeOpenedRunsNothing)
{
    std::filesystem::create_directory(m_dir / "a-directory");
    // Three logs that cannot be opened: a directory of /proc that does not exist, a missing parent
    // directory, and a directory. In each case neither insert may run.
    const std::string logs[] = {"/proc/nonexist/log.log", Path("missing/run.log"), Path("a-directory")};
    for (const auto& log : logs) {
        SCOPED_TRACE(log);
        const DorvexRun run = Run({"-s", "insert into nums values (600); insert into nums values (601);",
                                   "-f", Path("out.lst"), "-l", log});
        EXPECT_EQ(run.exitCode, 5) << run.errors;
        EXPECT_NE(run.errors.find("The log file cannot be opened: " + log), std::string::npos) << run.errors;
        EXPECT_NE(run.errors.find("the log file could not be opened"), std::string::npos) << run.errors;
    }
    EXPECT_EQ(Count("nums where id >= 600"), "0");
}

// SIGKILL and SIGSEGV end the process without any handler writing to the log, so the earlier log
// text can only be gone if the run emptied the file when it opened it.
TEST_F(BatchRoad, LogIsEmptiedWhenTheRunTakesIt)
{
    WriteBytes(m_dir / "run.log", "1 rows outputted\r\n");
    const std::string endless =
        "with recursive c(x) as (select 1 union all select x + 1 from c where x < 2000000000) "
        "select count(*) from c;";
    for (const int signalNumber : {SIGKILL, SIGSEGV}) {
        SCOPED_TRACE(signalNumber);
        std::filesystem::remove(m_dir / "out.lst");
        DorvexChild process(Arguments({"-s", endless, "-f", Path("out.lst"), "-l", Path("run.log")}),
                            m_dir / "config");
        // The output file opens once the run has its log.
        ASSERT_TRUE(WaitForFile(m_dir / "out.lst", 0));
        ASSERT_GT(process.Pid(), 0);
        ::kill(process.Pid(), signalNumber);
        process.Wait();
        EXPECT_EQ(ReadBytes(m_dir / "run.log"), "");
    }
}

TEST_F(BatchRoad, LogThatCannotBeWrittenRunsNothing)
{
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ::close(fds[0]);
    const struct
    {
        const char* name;
        // outputFd is the run's standard output. The third case points it at a pipe without a
        // reader, so writing the log to /dev/stdout fails.
        std::string log;
        int outputFd;
    } cases[] = {
        {"full device", "/dev/full", -1},
        {"read-only file of /proc", "/proc/version", -1},
        {"pipe without a reader", "/dev/stdout", fds[1]},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DorvexChild process(
            Arguments({"-s", "insert into nums values (900);", "-f", Path("out.lst"), "-l", c.log}),
            m_dir / "config", {}, c.outputFd);
        const DorvexRun run = process.Wait();
        EXPECT_EQ(run.exitCode, 5) << run.errors;
        // As root /proc/version opens for writing and refuses the write; else it does not open.
        EXPECT_NE(run.errors.find("The log file cannot be "), std::string::npos) << run.errors;
        EXPECT_NE(run.errors.find(c.log), std::string::npos) << run.errors;
        // Standard error must not mention the output file, so the failure is blamed on the log,
        // which is the file that caused it.
        EXPECT_EQ(run.errors.find("output file"), std::string::npos) << run.errors;
    }
    ::close(fds[1]);
    // The insert never ran in any of the three cases.
    EXPECT_EQ(Count("nums where id = 900"), "0");
}

TEST_F(BatchRoad, LogThatFailsMidRunEndsWithCode5)
{
    // The log's reader goes while the run waits for the output FIFO's: the first statement's
    // log cannot be written, and the second statement does not run.
    const auto log = m_dir / "log.fifo";
    const auto output = m_dir / "out.fifo";
    ASSERT_EQ(::mkfifo(log.c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo(output.c_str(), 0600), 0);
    // A reader opened with O_NONBLOCK lets the run's write-open of the log FIFO succeed. The run
    // then blocks opening the output FIFO, which has no reader yet.
    int logReader = ::open(log.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(logReader, 0);
    const auto script = Script("two.sql", "select 1;\ninsert into nums values (910);\n");
    DorvexChild process(Arguments({"-c", script, "-f", output.string(), "-l", log.string()}),
                        m_dir / "config");
    ASSERT_GT(process.Pid(), 0);
    // The run is now waiting in the output FIFO's open. Closing the log's only reader next leaves
    // the log with no reader, and opening the output's reader afterwards lets the run go on.
    ASSERT_TRUE(WaitForBlock(process.Pid(), "wait_for_partner"));
    ::close(logReader);
    const int outputReader = ::open(output.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(outputReader, 0);
    const DorvexRun run = process.Wait(60);
    ::close(outputReader);
    EXPECT_EQ(run.exitCode, 5) << run.errors;
    EXPECT_NE(run.errors.find("exit code 5, the log file could not be written: " + log.string()),
              std::string::npos)
        << run.errors;
    // The insert, which is the second statement, never ran.
    EXPECT_EQ(Count("nums where id = 910"), "0");
}

TEST_F(BatchRoad, SignalEndsARunThatWaitsForItsFiles)
{
    const std::string longFetch =
        "with recursive c(x) as (select 1 union all select x + 1 from c where x < 3000000) select x from c;";
    enum class Fifo
    {
        Output,
        Log,
    };
    const struct
    {
        const char* name;
        Fifo fifo;
        bool reader; // opened and never read
        std::string sql;
        int signalNumber;
        // The kernel wait channel that shows where the run is stuck: wait_for_partner while a FIFO
        // open has no other end, pipe_write once an unread FIFO is full.
        const char* channel;
    } cases[] = {
        {"output without a reader", Fifo::Output, false, "select 1;", SIGTERM, "wait_for_partner"},
        {"output without a reader, interrupted", Fifo::Output, false, "select 1;", SIGINT,
         "wait_for_partner"},
        // Nothing runs before the log has its reader.
        {"log without a reader", Fifo::Log, false, "insert into nums values (920);", SIGTERM,
         "wait_for_partner"},
        {"output not read", Fifo::Output, true, longFetch, SIGINT, "pipe_write"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto fifo = m_dir / "fifo";
        std::filesystem::remove(fifo);
        std::filesystem::remove(m_dir / "out.lst");
        std::filesystem::remove(m_dir / "run.log");
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        // Opened with O_NONBLOCK and never read, so the run's open succeeds but its writes fill
        // the pipe and block.
        const int reader = c.reader ? ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1;
        const bool toOutput = c.fifo == Fifo::Output;
        DorvexChild process(Arguments({"-s", c.sql, "-f", toOutput ? fifo.string() : Path("out.lst"), "-l",
                                       toOutput ? Path("run.log") : fifo.string()}),
                            m_dir / "config");
        ASSERT_GT(process.Pid(), 0);
        EXPECT_TRUE(WaitForBlock(process.Pid(), c.channel));
        ::kill(process.Pid(), c.signalNumber);
        const DorvexRun run = process.Wait(60);
        if (reader >= 0)
            ::close(reader);
        EXPECT_EQ(run.exitCode, 128 + c.signalNumber) << run.errors;
        EXPECT_NE(run.errors.find("the run was stopped by a signal"), std::string::npos) << run.errors;
        // Before the log was taken: standard error says that it was not written.
        EXPECT_EQ(run.errors.find("the run was stopped by a signal before its log was written") !=
                      std::string::npos,
                  !toOutput)
            << run.errors;
        // When the output is the FIFO, the log was already taken, so it holds "cancelled" and a
        // row count.
        if (toOutput) {
            // "cancelled" and the rows that reached the file whole: none while the file waits
            // for its reader; some blocks of rows before the pipe filled.
            const auto log = ReadBytes(m_dir / "run.log");
            EXPECT_EQ(log.rfind("cancelled\r\n", 0), 0u) << log;
            // std::min keeps substr from throwing when the log is shorter than "cancelled\r\n".
            const auto count = log.substr(std::min(log.size(), std::string("cancelled\r\n").size()));
            // The count must be above 0 for the case with an unread reader and exactly 0 for the
            // cases that had no reader at all.
            if (c.reader)
                EXPECT_TRUE(count.ends_with(" rows outputted\r\n") && count != "0 rows outputted\r\n") << log;
            else
                EXPECT_EQ(count, "0 rows outputted\r\n") << log;
        }
    }
    // The case whose log had no reader never ran its insert.
    EXPECT_EQ(Count("nums where id = 920"), "0");
}

TEST_F(BatchRoad, ColumnsThatCannotBeBoundFailTheStatement)
{
    // 84 text columns of 50,000 characters each take more than the bridge's 16 MiB channel
    // when bound whole. Either their values arrive whole, or the statement fails with the
    // driver's diagnostics; never does the run write values that were not fetched.
    std::string columns;
    std::string values;
    std::string select;
    std::string row;
    // Builds columns c1 to c84, each holding the value vN, and the expected row v1,v2,…,v84.
    for (int i = 1; i <= 84; ++i) {
        const std::string name = "c" + std::to_string(i);
        columns += (i > 1 ? ", " : "") + name + " text";
        values += (i > 1 ? ", '" : "'") + std::string("v") + std::to_string(i) + "'";
        select += (i > 1 ? ", " : "") + name;
        row += (i > 1 ? ",v" : "v") + std::to_string(i);
    }
    {
        RawOdbc odbc;
        odbc.Connect(kDsn);
        odbc.Execute("create table if not exists wide84 (" + columns + ")");
        // Empties the table first, so the table has one row however many earlier runs created it.
        odbc.Execute("delete from wide84");
        odbc.Execute("insert into wide84 values (" + values + ")");
    }
    const std::string sql = "select " + select + " from wide84;";
    const DorvexRun run =
        RunDorvex({"-o", kDsn, "-i", "32", "-b", "-s", sql, "-f", Path("out.lst"), "-l", Path("run.log")},
                  m_dir / "config", {}, 120, DORVEX_BRIDGED_EXECUTABLE);
    const auto log = ReadBytes(m_dir / "run.log");
    // Either outcome is accepted. On success the single row must be whole.
    if (run.exitCode == 0) {
        EXPECT_EQ(ReadBytes(m_dir / "out.lst"), row + "\r\n");
        return;
    }
    EXPECT_EQ(run.exitCode, 9) << run.errors;
    EXPECT_EQ(log.rfind("Statement Failed: ", 0), 0u) << log;
    EXPECT_NE(log.find("HY090"), std::string::npos) << log;
    // The SQL line in the log has no trailing semicolon, so the check drops the last character of
    // sql.
    EXPECT_NE(log.find("SQL: " + sql.substr(0, sql.size() - 1)), std::string::npos) << log;
    // A failed statement must leave the output file empty, with no values that were never fetched.
    EXPECT_EQ(ReadBytes(m_dir / "out.lst"), "");
}

// A statement's further results are written like its first; an error in one fails the run.
TEST_F(BatchRoad, FurtherResultsOnMariaDb)
{
    DORVEX_REQUIRE_MARIADB(server);
    {
        RawOdbc odbc;
        odbc.Connect(server->Dsn());
        odbc.Execute("drop procedure if exists two_results");
        // two_results returns one row, then two rows. select_then_signal returns one row and then
        // raises SQLSTATE 45000.
        odbc.Execute("create procedure two_results() begin select 'rs1' as a; "
                     "select 'rs2a' as b union all select 'rs2b'; end");
        odbc.Execute("drop procedure if exists select_then_signal");
        odbc.Execute("create procedure select_then_signal() begin select 'before' as a; "
                     "signal sqlstate '45000' set message_text = 'late failure'; end");
    }
    const struct
    {
        const char* name;
        std::string sql;
        int exitCode;
        std::string file;
        std::vector<std::string> inLog;
    } cases[] = {
        {"two result sets",
         "call two_results(); select 'after';",
         0,
         "rs1\r\nrs2a\r\nrs2b\r\nafter\r\n",
         {"4 rows outputted\r\n"}},
        {"select then signal",
         "call select_then_signal(); select 'never';",
         9,
         "before\r\n",
         {"Statement Failed: ", "late failure. SQL State 45000", "SQL: call select_then_signal()"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DorvexRun run = RunDorvex({"-o", server->Dsn(), "-i", "64", "-b", "-s", c.sql, "-f",
                                         Path("out.lst"), "-l", Path("run.log")},
                                        m_dir / "config");
        EXPECT_EQ(run.exitCode, c.exitCode) << run.errors;
        EXPECT_EQ(ReadBytes(m_dir / "out.lst"), c.file);
        const auto log = ReadBytes(m_dir / "run.log");
        for (const auto& part : c.inLog)
            EXPECT_NE(log.find(part), std::string::npos) << log;
    }
}

// A statement with very many result sets: each is taken in turn, whatever their number.
TEST_F(BatchRoad, ManyResultSetsOnMariaDb)
{
    DORVEX_REQUIRE_MARIADB(server);
    {
        RawOdbc odbc;
        odbc.Connect(server->Dsn());
        odbc.Execute("drop procedure if exists manyres");
        odbc.Execute("create procedure manyres(n int) begin declare i int default 0; "
                     "while i < n do select i; set i = i + 1; end while; end");
    }
    // Each of the 100000 result sets holds one row, so the log must count 100000 rows. The
    // expected file is 488890 digits plus 200000 CRLF bytes, 688890 bytes in all.
    constexpr int kResults = 100000;
    std::string file;
    for (int i = 0; i < kResults; ++i)
        file += std::to_string(i) + "\r\n";
    for (const char* architecture : {"64", "32"}) {
        SCOPED_TRACE(architecture);
        const DorvexRun run = RunDorvex(
            {"-o", server->Dsn(), "-i", architecture, "-b", "-s",
             "call manyres(" + std::to_string(kResults) + ");", "-f", Path("out.lst"), "-l", Path("run.log")},
            m_dir / "config", {}, 300,
            std::string(architecture) == "32" ? DORVEX_BRIDGED_EXECUTABLE : DORVEX_EXECUTABLE);
        EXPECT_EQ(run.exitCode, 0) << run.errors;
        // EXPECT_TRUE on the comparison prints no copy of the long strings if it fails.
        EXPECT_TRUE(ReadBytes(m_dir / "out.lst") == file);
        EXPECT_EQ(ReadBytes(m_dir / "run.log"), std::to_string(kResults) + " rows outputted\r\n");
    }
}

// Text of any length and any characters reaches the file whole from MariaDB, whose driver
// mishandles a value that does not fit its bound wide buffer.
TEST_F(BatchRoad, MixedCharacterValuesOnMariaDb)
{
    DORVEX_REQUIRE_MARIADB(server);
    const std::string characters[] = {"a", "\xC3\xA9", "\xF0\x9F\x98\x80", "\xE2\x82\xAC"};
    // A fixed seed gives the same values on every run.
    std::mt19937 random(39);
    std::string file;
    {
        RawOdbc odbc;
        odbc.Connect(server->Dsn());
        odbc.Execute("drop table if exists e3");
        odbc.Execute("create table e3 (n int, v longtext) character set utf8mb4");
        int n = 0;
        // Lengths just below and just above 255, 256, 511 and 512 characters, plus a few longer
        // ones. Each character can be one to four bytes long.
        for (const int length : {1, 200, 255, 256, 257, 300, 400, 511, 513, 600, 1000, 3000}) {
            std::string value;
            for (int i = 0; i < length; ++i)
                value += characters[random() % 4];
            // As hexadecimal digits, whatever the connection's character set.
            std::string hex;
            // Each byte becomes two digits, high half first, so the byte 0x41 becomes "41".
            for (const unsigned char c : value)
                hex += "0123456789abcdef"[c >> 4] + std::string(1, "0123456789abcdef"[c & 15]);
            odbc.Execute("insert into e3 values (" + std::to_string(++n) + ", convert(unhex('" + hex +
                         "') using utf8mb4))");
            file += value + "\r\n";
        }
    }
    for (const char* architecture : {"64", "32"}) {
        SCOPED_TRACE(architecture);
        const DorvexRun run =
            RunDorvex({"-o", server->Dsn(), "-i", architecture, "-b", "-s", "select v from e3 order by n;",
                       "-f", Path("out.lst"), "-l", Path("run.log")},
                      m_dir / "config", {}, 120,
                      std::string(architecture) == "32" ? DORVEX_BRIDGED_EXECUTABLE : DORVEX_EXECUTABLE);
        EXPECT_EQ(run.exitCode, 0) << run.errors << ReadBytes(m_dir / "run.log");
        EXPECT_EQ(ReadBytes(m_dir / "out.lst"), file);
    }
}

// Binary values are written as hexadecimal digits, as ODBC converts binary data to text.
TEST_F(BatchRoad, BinaryValuesAsHexadecimalDigits)
{
    // The test needs both servers and is skipped unless both are available.
    DORVEX_REQUIRE_MARIADB(maria);
    DORVEX_REQUIRE_POSTGRES(pg);
    const struct
    {
        std::string dsn;
        std::string sql;
    } cases[] = {
        {maria->Dsn(), "select x'414243' b1, x'00ff10' b2, x'41ff42' b3, cast(null as binary(2)) b4;"},
        {pg->Dsn(), "select '\\x414243'::bytea b1, '\\x00ff10'::bytea b2, '\\x41ff42'::bytea b3, "
                    "null::bytea b4;"},
    };
    for (const auto& c : cases) {
        for (const char* architecture : {"64", "32"}) {
            SCOPED_TRACE(c.dsn + " -i " + architecture);
            const DorvexRun run =
                RunDorvex({"-o", c.dsn, "-i", architecture, "-b", "-s", c.sql, "-f", Path("out.lst"), "-l",
                           Path("run.log")},
                          m_dir / "config", {}, 120,
                          std::string(architecture) == "32" ? DORVEX_BRIDGED_EXECUTABLE : DORVEX_EXECUTABLE);
            EXPECT_EQ(run.exitCode, 0) << run.errors << ReadBytes(m_dir / "run.log");
            // The NULL in b4 becomes an empty field, so each row ends with a comma before its
            // CRLF.
            EXPECT_EQ(ReadBytes(m_dir / "out.lst"), "414243,00ff10,41ff42,\r\n");
        }
    }
}

// A result of more than 999 columns keeps its first 999, and the run says so in its log and
// its exit code.
TEST_F(BatchRoad, DroppedColumnsFailTheRun)
{
    std::string select = "select ";
    std::string row;
    // Selects the numbers 1 to 1000, but the expected row holds only 1 to 999.
    for (int i = 1; i <= 1000; ++i) {
        select += (i > 1 ? ", " : "") + std::to_string(i);
        if (i < 1000)
            row += (i > 1 ? "," : "") + std::to_string(i);
    }
    const DorvexRun run =
        Run({"-s", select + "; select 'next';", "-f", Path("out.lst"), "-l", Path("run.log")});
    // Exit code 4, yet the next statement still runs and writes next. The log counts both rows.
    EXPECT_EQ(run.exitCode, 4) << run.errors;
    EXPECT_EQ(ReadBytes(m_dir / "out.lst"), row + "\r\nnext\r\n");
    EXPECT_EQ(ReadBytes(m_dir / "run.log"),
              "Sorry Can only process the first 1000 columns.\r\n2 rows outputted\r\n");
}
