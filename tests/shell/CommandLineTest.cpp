/*
 * Checks how command-line arguments become CommandLineOptions and how ProcessCommandLine copies
 * them into ConnectionSettings and MainFrameOutputSettings. It also covers how command files are
 * read and checked as UTF-8, and how batch mode is spotted without a full parse. Further tests
 * cover password values masked in argv and kept out of parse errors, and the options written back
 * as a command line. Most tests run a table of cases through one call. SCOPED_TRACE labels each
 * case, so a failure names its input.
 */
#include "app/shell/CommandLineOptions.h"
#include "app/shell/CommandLineProcessing.h"
#include "tests/support/TempDir.h"

#include <boost/program_options/errors.hpp>
#include <gtest/gtest.h>

#include <unistd.h>

using namespace Zentrova;
using Dorvex::Test::TempDir;
using Dorvex::Test::WriteBytes;

namespace {

using Args = std::vector<std::string>;

// Each case parses its own argument list and hands the result to its check, so one table covers
// several spellings of the same options.
TEST(CommandLine, ParsesLongShortSlashAndCaseInsensitiveNames)
{
    const struct
    {
        const char* name;
        Args args;
        void (*check)(const CommandLineOptions&);
    } cases[] = {
        {"long names ignore case, /s is sql",
         {"--meta-dsn", "Sales", "--META-USER-NAME", "reader", "/s", "select 1"},
         [](const CommandLineOptions& o) {
             EXPECT_EQ(o.dataSourceName, u"Sales");
             EXPECT_EQ(o.user, u"reader");
             EXPECT_EQ(o.sql, u"select 1");
             // No architecture option is given here, so the text defaults to 32.
             EXPECT_EQ(o.architectureText, u"32");
         }},
        {"values after = and attached to a letter",
         {"--meta-dsn=Sales", "-sselect 2", "--meta-dsn-arch=64", "-P", "pw=x", "/M", "25"},
         [](const CommandLineOptions& o) {
             EXPECT_EQ(o.sql, u"select 2");
             EXPECT_EQ(o.architectureText, u"64");
             // The upper-case letter still selects the password, and the '=' inside the separate
             // value stays part of it.
             EXPECT_EQ(o.password, u"pw=x");
             // A slash-prefixed upper-case letter with a separate value gives 25 as a number.
             EXPECT_EQ(o.maxRows, 25);
         }},
        {"switches, absolute paths as values, stray arguments ignored",
         {"-o", "S", "-b", "/A", "--unicode", "-x", "-f", "/tmp/out.lst", "stray", "-h", "-l",
          "/var/tmp/run.log"},
         [](const CommandLineOptions& o) {
             EXPECT_TRUE(o.batchMode);
             EXPECT_TRUE(o.autoStart);
             EXPECT_TRUE(o.unicode);
             EXPECT_TRUE(o.autoAppend);
             // No byte-order-mark option appears in this list, so it stays false.
             EXPECT_FALSE(o.useByteOrderMark);
             // Values that begin with a slash are taken as values, not as slash options, and the
             // bare word stray is dropped.
             EXPECT_EQ(o.outputFileName, u"/tmp/out.lst");
             EXPECT_EQ(o.logFileName, u"/var/tmp/run.log");
         }},
        {"every text option and UTF-8 values",
         {"-o", "Caf\xC3\xA9", "-c", "cmd.sql", "-t", "\\r\\n", "-d", ";", "-r", "_", "-v", "<", "-w", ">",
          "-u", "\xE4\xB8\xAD", "-i", "x64"},
         [](const CommandLineOptions& o) {
             // The arguments arrive as UTF-8 bytes and must come back as the matching UTF-16 text.
             EXPECT_EQ(o.dataSourceName, u"Caf\u00E9");
             EXPECT_EQ(o.commandFileName, u"cmd.sql");
             // The escapes stay literal backslash sequences; the parser does not turn them into
             // control characters.
             EXPECT_EQ(o.terminator, u"\\r\\n");
             EXPECT_EQ(o.delimiter, u";");
             EXPECT_EQ(o.replaceChars, u"_");
             EXPECT_EQ(o.prefix, u"<");
             EXPECT_EQ(o.postfix, u">");
             EXPECT_EQ(o.user, u"\u4E2D");
             // Without batch mode any architecture text is kept as typed, even x64.
             EXPECT_EQ(o.architectureText, u"x64");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.check(ParseCommandLine(c.args));
    }
}

TEST(CommandLine, ByteOrderMarkAliasInAnyForm)
{
    for (const char* alias : {"-ZB", "/ZB", "zb", "--Zb", "--use-bom"}) {
        SCOPED_TRACE(alias);
        // Each spelling turns on useByteOrderMark: dash, slash or no prefix at all, in any case.
        EXPECT_TRUE(ParseCommandLine({"-o", "S", alias}).useByteOrderMark);
    }
    // Also where it was meant as a value, which then reads "--use-bom".
    EXPECT_EQ(ParseCommandLine({"-o", "S", "--sql", "ZB"}).sql, u"--use-bom");
    // Only a token that is exactly ZB, in any case, is rewritten to --use-bom; longer tokens such
    // as -ZBX or --ZB=1 pass through unchanged.
    EXPECT_EQ(NormalizeArguments({u"--sql", u"zB", u"-ZBX", u"--ZB=1"}),
              (std::vector<std::u16string>{u"--sql", u"--use-bom", u"-ZBX", u"--ZB=1"}));
}

TEST(CommandLine, StripSwitchPrefix)
{
    const std::pair<std::u16string, std::u16string> cases[] = {
        {u"--sql", u"sql"}, {u"/-/x", u"x"}, {u"--", u"--"}, {u"/", u"/"}, {u"", u""}, {u"a-b", u"a-b"}};
    // Leading dashes and slashes are removed even when mixed, so /-/x gives x. A token made only
    // of prefix characters, or an empty one, comes back as it was, and a dash inside a word stays.
    for (const auto& [argument, stripped] : cases)
        EXPECT_EQ(StripSwitchPrefix(argument), stripped) << testing::PrintToString(argument);
}

TEST(CommandLine, RejectsBadCommandLinesWhole)
{
    const Args cases[] = {
        {"--sql", "select 1", "--batch-mode"}, // no meta-dsn
        {"-o", "S", "--batch-mode=1"},         // a switch takes no value
        {"-o", "S", "-s", "a", "--sql", "b"},  // given twice
        {"-o", "S", "-b", "/b"},               // a switch given twice
        {"-o", "S", "--no-such-option"},       // unknown
        {"-o", "S", "-q"},                     // unknown letter
        {"-o", "S", "-m", "ten"},              // not a number
        {"-o", "S", "-m", "99999999999"},      // beyond 32 bits
        {"-o", "S", "-s"},                     // missing value
        {"-o", "S", "--meta"},                 // no abbreviations
        {"-o", "S", "-ab"},                    // no grouped switches
        {"-o", "S\xFF"},                       // not UTF-8
        // In batch mode only 32 and 64 are architectures.
        {"-o", "S", "-b", "-i", "99"},
        {"-o", "S", "-b", "-i", "64x"},
        {"-o", "S", "-b", "-i", ""},
        {"-o", "S", "-b", "--meta-dsn-arch= 64"},
    };
    // Every list must fail with boost::program_options::error rather than yield partly filled
    // options; the batch-mode cases refuse anything but exactly 32 or 64, even " 64" with a
    // leading space.
    for (const auto& args : cases) {
        SCOPED_TRACE(testing::PrintToString(args));
        EXPECT_THROW(ParseCommandLine(args), boost::program_options::error);
    }
}

TEST(CommandLine, AppliesToConnectionAndOutputSettings)
{
    TempDir dir;
    // The file holds trailing blanks, blank lines and both CR LF and LF endings, and sqlText must
    // receive all of it untouched.
    WriteBytes(dir / "cmd.sql", "select 1   \r\n\r\n  \nfrom t\n");
    const std::string commandFile = (dir / "cmd.sql").string();

    ConnectionSettings settings;
    settings.user = u"profile user";
    settings.password = u"profile password";
    MainFrameOutputSettings output;
    // The -s text is also given, but the command file's content is what lands in sqlText; -p is
    // given an empty value.
    ASSERT_TRUE(ProcessCommandLine(
        {"-o", "Sales", "-i",  "64", "-p", "",           "-s",         "ignored", "-c", commandFile, "-a",
         "-b", "-x",    "-ZB", "-z", "-f", "/tmp/o.lst", "-t",         "\\n",     "-d", "|",         "-r",
         "/",  "-v",    "[",   "-w", "]",  "-l",         "/tmp/l.log", "-m",      "7"},
        settings, output));
    EXPECT_EQ(settings.dataSource.name, u"Sales");
    // The text 64 maps to Architecture::Bits64.
    EXPECT_EQ(settings.dataSource.architecture, Architecture::Bits64);
    EXPECT_EQ(settings.user, u"profile user") << "an absent user leaves the profile's";
    EXPECT_EQ(settings.password, u"profile password") << "an empty password leaves the profile's";
    EXPECT_EQ(settings.sqlText, u"select 1   \r\n\r\n  \nfrom t\n");
    EXPECT_TRUE(settings.batchMode);
    EXPECT_TRUE(settings.skipLogon);
    EXPECT_FALSE(settings.tableTreeAtStart) << "batch mode loads no table tree, even with auto-start";
    EXPECT_TRUE(output.appendOutput);
    EXPECT_TRUE(output.byteOrderMark);
    EXPECT_TRUE(output.unicodeFiles);
    EXPECT_EQ(output.outputFileName, u"/tmp/o.lst");
    EXPECT_EQ(output.lineEnd, u"\\n");
    EXPECT_EQ(output.delimiter, u"|");
    EXPECT_EQ(output.replacementCharacters, u"/");
    EXPECT_EQ(output.rowPrefix, u"[");
    EXPECT_EQ(output.rowPostfix, u"]");
    EXPECT_EQ(output.logFileName, u"/tmp/l.log");
    EXPECT_EQ(output.maximumRows, 7);
}

TEST(CommandLine, ApplyEdges)
{
    ConnectionSettings settings;
    MainFrameOutputSettings output;
    output.delimiter = u",";
    // x64 passes the parse because -b is absent, and -m is given a negative count.
    ASSERT_TRUE(ProcessCommandLine({"-o", "S", "-a", "-i", "x64", "-m", "-5", "-u", "me", "-s", "select 2"},
                                   settings, output));
    // When applied, an architecture text other than 64 ends up as the 32-bit architecture.
    EXPECT_EQ(settings.dataSource.architecture, Architecture::Bits32);
    EXPECT_EQ(ParseCommandLine({"-o", "S", "-i", "64x"}).architectureText, u"64x") << "outside batch mode";
    EXPECT_EQ(ParseCommandLine({"-o", "S", "-b", "-i", "64"}).architectureText, u"64");
    // With -b and no architecture option, the text defaults to 32, which batch mode accepts.
    EXPECT_EQ(ParseCommandLine({"-o", "S", "-b"}).architectureText, u"32");
    // Without -b, the -a option sets both skipLogon and tableTreeAtStart.
    EXPECT_TRUE(settings.skipLogon);
    EXPECT_TRUE(settings.tableTreeAtStart);
    EXPECT_FALSE(settings.batchMode);
    EXPECT_EQ(settings.user, u"me");
    EXPECT_EQ(settings.sqlText, u"select 2");
    // The negative row limit -5 is applied as 999999999.
    EXPECT_EQ(output.maximumRows, 999999999);
    EXPECT_EQ(output.delimiter, u",") << "an absent option leaves the setting";
    EXPECT_FALSE(output.unicodeFiles);

    // A missing command file empties the SQL text.
    EXPECT_EQ(
        ProcessCommandLine({"-o", "S", "-s", "select 3", "-c", "/nonexistent/cmd.sql"}, settings, output),
        CommandFileStatus{CommandFileRead::Unreadable});
    // The -s text given in the same call is dropped too, so the unreadable file leaves sqlText
    // empty rather than falling back to select 3.
    EXPECT_EQ(settings.sqlText, u"");
}

TEST(CommandLine, FailedParseChangesNothing)
{
    ConnectionSettings settings;
    settings.dataSource.name = u"FromProfile";
    MainFrameOutputSettings output;
    // The list lacks -o, so the parse fails and the result is false before either settings object
    // is touched.
    EXPECT_FALSE(ProcessCommandLine({"--sql", "select 1", "--batch-mode"}, settings, output));
    EXPECT_EQ(settings.dataSource.name, u"FromProfile");
    EXPECT_FALSE(settings.batchMode);
    EXPECT_FALSE(settings.skipLogon);
    EXPECT_EQ(settings.sqlText, u"");
}

TEST(CommandLine, ReadsCommandFilesAsTheyStand)
{
    TempDir dir;
    // The text mixes a non-ASCII character, a tab, CR LF and a blank line; written as UTF-16
    // little-endian, with or without a mark, it must read back exactly.
    const std::u16string text = u"select '\u4E2D'\t\r\n \r\nfrom t\n";
    const struct
    {
        const char* name;
        std::string bytes;
        std::u16string expected;
    } cases[] = {
        {"narrow with LF, blanks and a blank line", "select 1   \n\nfrom t", u"select 1   \n\nfrom t"},
        {"a literal over two lines", "insert into lit values(1, 'a   \nb');\n",
         u"insert into lit values(1, 'a   \nb');\n"},
        {"narrow with CR LF and a lone CR", "a;\r\n'x\ry';\r\n", u"a;\r\n'x\ry';\r\n"},
        {"UTF-16", Dorvex::Test::Utf16LeBytes(text), text},
        {"UTF-16 with a byte-order mark", Dorvex::Test::Utf16LeBytes(u"\uFEFF" + text), text},
        {"UTF-8 with a byte-order mark", "\xEF\xBB\xBFselect 1;\r\n", u"select 1;\r\n"},
        {"empty", "", u""},
        {"a NUL stays", std::string("select '\0';\n", 12), std::u16string(u"select '\0';\n", 12)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The same path is rewritten for each case, so each read sees only that case's bytes.
        WriteBytes(dir / "cmd.sql", c.bytes);
        const CommandFileText read = ReadCommandFile(dir / "cmd.sql");
        EXPECT_EQ(read.text, c.expected);
        // Every case expects the default-constructed status, the one a successful read returns.
        EXPECT_EQ(read.status, CommandFileStatus{});
    }
    // A path that does not exist and a path that is a directory both report Unreadable.
    EXPECT_EQ(ReadCommandFile(dir / "absent.sql").status.result, CommandFileRead::Unreadable);
    EXPECT_EQ(ReadCommandFile(dir.Path()).status.result, CommandFileRead::Unreadable);
}

TEST(CommandLine, RefusesACommandFileThatIsNotUtf8)
{
    TempDir dir;
    const struct
    {
        const char* name;
        std::string bytes;
        std::size_t invalidByte;
    } cases[] = {
        {"Latin-1", "insert into lit values(9,'caf\xe9');\n", 29},
        {"after a byte-order mark", "\xEF\xBB\xBF\x80", 3},
        {"a truncated sequence at the end", "select '\xc3", 8},
        {"an overlong form", "\xc0\xaf", 0},
        {"an encoded surrogate", "ab\xed\xa0\x80", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(dir / "cmd.sql", c.bytes);
        const CommandFileText read = ReadCommandFile(dir / "cmd.sql");
        EXPECT_EQ(read.text, u"");
        // On failure the text is empty and the status carries the offset of the first bad byte,
        // counted from the file start. A leading byte-order mark counts: in the second case the
        // three mark bytes put the bad byte at 3. In the truncated case select plus space and
        // quote take eight bytes, so the offset is 8.
        EXPECT_EQ(read.status, (CommandFileStatus{CommandFileRead::NotUtf8, c.invalidByte}));
    }
}

TEST(CommandLine, CommandFileIsReadOnceAndLimited)
{
    // A pipe can be read only once: the encoding test must not use up its first bytes.
    int ends[2];
    // A pipe's contents can be read only once, so a reader that looks at the first bytes and then
    // reopens or rewinds would lose them.
    ASSERT_EQ(::pipe(ends), 0);
    const std::string text = "select 1;\n";
    ASSERT_EQ(::write(ends[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
    ::close(ends[1]);
    // The /dev/fd path opens the pipe's read end by name; the write end is already closed, so the
    // read sees end of file after the text.
    const CommandFileText piped = ReadCommandFile("/dev/fd/" + std::to_string(ends[0]));
    ::close(ends[0]);
    EXPECT_EQ(piped.text, u"select 1;\n");

    TempDir dir;
    const auto big = dir / "big.sql";
    // The comma expression writes an empty file and yields its path, which resize_file then grows
    // to one byte past kCommandFileLimit.
    std::filesystem::resize_file((WriteBytes(big, ""), big), kCommandFileLimit + 1);
    const CommandFileText tooLarge = ReadCommandFile(big);
    EXPECT_EQ(tooLarge.status.result, CommandFileRead::TooLarge);
    EXPECT_TRUE(tooLarge.text.empty());
    // A file of exactly kCommandFileLimit bytes is still read, so the limit is inclusive.
    std::filesystem::resize_file(big, kCommandFileLimit);
    EXPECT_EQ(ReadCommandFile(big).status.result, CommandFileRead::Read);
}

TEST(CommandLine, AsksForBatchModeWithoutParsing)
{
    const struct
    {
        Args args;
        bool batch;
    } cases[] = {
        {{"-b"}, true},
        {{"/B", "-m", "ten"}, true},
        {{"--Batch-Mode=1"}, true},
        {{"-o", "S", "-bx"}, true},
        // The parser refuses a known option as a value: the value is missing and -b counts.
        {{"-f", "-b"}, true},
        {{"-o", "D", "-u", "x", "-p", "-b", "-s", "select 1;"}, true},
        {{"-u", "-B"}, true},
        {{"--sql", "/b", "-p", "-b"}, true},
        // What the parser takes as a value does not ask for batch mode.
        {{"-f", "/b/out.lst"}, false},
        {{"-p", "/b"}, false},
        {{"-p", "--batch-mode"}, false},
        {{"-p", "-bx"}, false},
        {{"-s", "select 1", "b"}, false},
        {{"--batch"}, false}, // no abbreviations
        {{}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        // AsksForBatchMode looks only at the raw list, so it answers even where a full parse would
        // fail, as with /B followed by -m ten.
        EXPECT_EQ(AsksForBatchMode(c.args), c.batch);
        // Where the command line parses, the parser reads the same.
        Args parsed{"-o", "D"};
        // The -o D prefix supplies the data source, so a missing -o cannot be the reason a parse
        // fails.
        parsed.insert(parsed.end(), c.args.begin(), c.args.end());
        // Lists the parser refuses are skipped, so the two answers are compared only where a parse
        // succeeds.
        try {
            EXPECT_EQ(ParseCommandLine(parsed).batchMode, c.batch);
        } catch (const boost::program_options::error&) {
        }
    }
}

TEST(CommandLine, HidesPasswordValuesInTheArguments)
{
    const struct
    {
        Args args;
        Args hidden;
    } cases[] = {
        {{"-p", "secret", "-u", "me"}, {"-p", "xxxxxx", "-u", "me"}},
        {{"-psecret"}, {"-pxxxxxx"}},
        {{"/P", "secret"}, {"/P", "xxxxxx"}},
        {{"--meta-password", "secret"}, {"--meta-password", "xxxxxx"}},
        {{"--META-PASSWORD=secret"}, {"--META-PASSWORD=xxxxxx"}},
        {{"-u", "-p"}, {"-u", "-p"}},
        {{"-p"}, {"-p"}},
        {{"-o", "S", "-p", "a", "-p", "b"}, {"-o", "S", "-p", "x", "-p", "x"}},
        // Whatever the parse gives: -p after an option that wants a value, forms the parser
        // refuses, and values it would read as options.
        {{"-o", "D", "-i", "64", "-u", "-p", "secret"}, {"-o", "D", "-i", "64", "-u", "-p", "xxxxxx"}},
        {{"-s", "-p", "-o", "S"}, {"-s", "-p", "xx", "S"}},
        {{"-m", "-psecret"}, {"-m", "-pxxxxxx"}},
        {{"-p=secret"}, {"-pxxxxxxx"}},
        {{"--password", "secret"}, {"--password", "xxxxxx"}},
        {{"/PASSWORD=secret"}, {"/Pxxxxxxxxxxxxxx"}},
        {{"--password=secret"}, {"--password=xxxxxx"}},
        {{"-meta-password", "secret"}, {"-meta-password", "xxxxxx"}},
        {{"--p", "secret"}, {"--p", "xxxxxx"}},
        {{"-p", "-p", "secret"}, {"-p", "xx", "xxxxxx"}},
        {{"-p", "--batch-mode", "-b"}, {"-p", "xxxxxxxxxxxx", "-b"}},
        {{"-p", "S3cret\xFF"}, {"-p", "xxxxxxx"}},
        // Options that only begin like it are left alone.
        {{"--prefix", "[", "--postfix", "]", "-u", "p"}, {"--prefix", "[", "--postfix", "]", "-u", "p"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        // A program name goes first as in a real argv; the comparison below skips it.
        std::vector<std::string> storage{"dorvex"};
        storage.insert(storage.end(), c.args.begin(), c.args.end());
        std::vector<char*> argv;
        for (auto& argument : storage)
            argv.push_back(argument.data());
        // The strings are rewritten in place through the argv pointers, one x per hidden
        // character, so secret (6 characters) becomes xxxxxx.
        HidePasswordArguments(static_cast<int>(argv.size()), argv.data());
        // In every case the lengths match. In /PASSWORD=secret everything after /P is treated as
        // an attached value, so its 14 characters become 14 x and the token keeps its 16.
        EXPECT_EQ(Args(storage.begin() + 1, storage.end()), c.hidden);
    }
}

TEST(CommandLine, ParseErrorsNameNoPassword)
{
    const Args cases[] = {
        {"-o", "S", "-p", "S3cret\xFF"},
        {"-o", "S", "-pS3cret\xFF"},
        {"-o", "S", "--meta-password=S3cret\xFF"},
        {"-o", "S", "-u", "-p", "S3cret\xFF"},
        {"-o", "S", "--password=S3cret"},
        {"-o", "S", "--password", "S3cret"},
        {"-o", "S", "-m", "-pS3cret"},
        {"-o", "S", "-b", "-i", "-pS3cret"},
        {"-o", "S", "-p", "S3cret", "-p", "S3cret"},
        {"-p", "S3cret"}, // no meta-dsn
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(testing::PrintToString(args));
        try {
            ParseCommandLine(args);
            ADD_FAILURE() << "parsed";
        } catch (const boost::program_options::error& error) {
            // However the password option is spelled, and whatever makes the parse fail, the
            // message must not contain the password text.
            EXPECT_EQ(std::string(error.what()).find("S3cret"), std::string::npos) << error.what();
        }
    }
    // Other arguments keep the message's form.
    try {
        // A bad argument that is not a password is quoted in full in the message.
        ParseCommandLine({"-o", "S", "-s", "select '\xFF'"});
        ADD_FAILURE() << "parsed";
    } catch (const boost::program_options::error& error) {
        EXPECT_EQ(std::string(error.what()), "the argument 'select '\xFF'' is not UTF-8 text");
    }
    try {
        ParseCommandLine({"-o", "S", "-p", "S3cret\xFF"});
        ADD_FAILURE() << "parsed";
    } catch (const boost::program_options::error& error) {
        // The same message for a password quotes the masked form instead: the six characters of
        // S3cret plus the bad byte give seven x.
        EXPECT_EQ(std::string(error.what()), "the argument 'xxxxxxx' is not UTF-8 text");
    }
}

TEST(CommandLine, ParseErrorsShowArgumentsThatHoldPlaceholders)
{
    // The option library's own formatting never ends on these.
    for (const std::string value : {"%value%", "%option%", "%canonical_option%", "%original_token%", "50%"}) {
        SCOPED_TRACE(value);
        // Each value is tried twice: as a bad number for -m and as an unknown long option name.
        for (const Args& args : {Args{"-o", "S", "-m", value}, Args{"-o", "S", "--" + value}}) {
            try {
                ParseCommandLine(args);
                ADD_FAILURE() << "parsed";
            } catch (const boost::program_options::error& error) {
                // The message must still contain the value exactly as typed.
                EXPECT_NE(std::string(error.what()).find(value), std::string::npos) << error.what();
            }
        }
    }
}

TEST(CommandLine, WritesARecordBackAsText)
{
    CommandLineOptions options;
    options.dataSourceName = u"Sales";
    options.architectureText = u"64";
    options.batchMode = true;
    options.useByteOrderMark = true;
    options.sql = u"select 1";
    options.maxRows = 5;
    // Options come out in a fixed order with text values quoted, switches bare and numbers
    // unquoted. Each item is followed by a space, so the whole string ends in one.
    EXPECT_EQ(options.ToCommandLine(OptionNameStyle::Long),
              u"--meta-dsn \"Sales\" --batch-mode --use-bom --sql \"select 1\" --max-rows 5 --meta-dsn-arch "
              u"\"64\" ");
    // The slash and dash styles use the same short names and differ only in the prefix character.
    EXPECT_EQ(options.ToCommandLine(OptionNameStyle::SlashShort),
              u"/o \"Sales\" /b /ZB /s \"select 1\" /m 5 /i \"64\" ");
    EXPECT_EQ(options.ToCommandLine(OptionNameStyle::DashShort),
              u"-o \"Sales\" -b -ZB -s \"select 1\" -m 5 -i \"64\" ");
}

} // namespace
