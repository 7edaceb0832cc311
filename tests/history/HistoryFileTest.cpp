#include "app/workspace/HistoryFile.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace Zentrova;
using Dorvex::Test::ReadBytes;
using Dorvex::Test::TempDir;
using Dorvex::Test::Utf16LeBytes;
using Dorvex::Test::WriteBytes;

namespace {

using Entries = std::vector<std::u16string>;

// Entries top first, as the list holds them: the newest is a two-line statement.
const Entries kEntries{u"select a,\r\n  b from t;", u"select 1;", u"caf\u00e9 \u4e2d;"};

TEST(HistoryFile, WritesTheEntriesOldestFirstInBothModes)
{
    TempDir dir("dorvex-history");
    const struct
    {
        bool unicode;
        std::string bytes;
    } cases[] = {
        {false, "caf\xc3\xa9 \xe4\xb8\xad;\r\nselect 1;\r\nselect a,\r\r\n  b from t;\r\n"},
        {true, Utf16LeBytes(u"caf\u00e9 \u4e2d;\nselect 1;\nselect a,\r\n  b from t;\n")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.unicode);
        const auto path = dir / (c.unicode ? "wide.hst" : "narrow.hst");
        ASSERT_TRUE(WriteHistoryFile(path, kEntries, c.unicode));
        EXPECT_EQ(ReadBytes(path), c.bytes);
        struct stat info
        {};
        ASSERT_EQ(::stat(path.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0600u);

        const auto loaded = ReadHistoryFile(path);
        ASSERT_EQ(loaded.result, HistoryFileRead::Result::Read);
        EXPECT_EQ(loaded.entries, (Entries{kEntries[2], kEntries[1], kEntries[0]}));
    }
}

TEST(HistoryFile, EmptyListWritesAnEmptyFile)
{
    TempDir dir("dorvex-history");
    for (bool unicode : {false, true}) {
        ASSERT_TRUE(WriteHistoryFile(dir / "empty.hst", {}, unicode));
        EXPECT_EQ(ReadBytes(dir / "empty.hst"), "");
        const auto loaded = ReadHistoryFile(dir / "empty.hst");
        EXPECT_EQ(loaded.result, HistoryFileRead::Result::Read);
        EXPECT_EQ(loaded.entries, Entries{});
    }
}

TEST(HistoryFile, ReadingJoinsInnerLinesAndDropsAnIncompleteTail)
{
    TempDir dir("dorvex-history");
    const struct
    {
        const char* name;
        std::string bytes;
        Entries entries; // oldest first
    } cases[] = {
        {"narrow", "a;\r\nb\r\r\nc;\r\n", {u"a;", u"b\r\nc;"}},
        {"plain line feeds", "a;\nb;\n", {u"a;", u"b;"}},
        {"last line without line end", "a;\r\nb;", {u"a;", u"b;"}},
        {"incomplete tail", "a;\r\nb\r\r\n", {u"a;"}},
        {"incomplete tail without line end", "a;\r\nb\r", {u"a;"}},
        {"empty line is an entry", "a;\r\n\r\nb;\r\n", {u"a;", u"", u"b;"}},
        {"lone line feed splits", Utf16LeBytes(u"x\ny;\n"), {u"x", u"y;"}},
        {"wide inner lines", Utf16LeBytes(u"select\r\n1;\nz;\n"), {u"select\r\n1;", u"z;"}},
        {"wide last line without line end", Utf16LeBytes(u"z;\nselect\r\n1"), {u"z;", u"select\r\n1"}},
        {"wide incomplete tail", Utf16LeBytes(u"z;\nselect\r\n"), {u"z;"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(dir / "h.hst", c.bytes);
        const auto loaded = ReadHistoryFile(dir / "h.hst");
        ASSERT_EQ(loaded.result, HistoryFileRead::Result::Read);
        EXPECT_EQ(loaded.entries, c.entries);
    }
    EXPECT_EQ(ReadHistoryFile(dir / "missing.hst").result, HistoryFileRead::Result::NotOpened);
}

// Whatever line ends an entry holds (a script with line feeds, text pasted with lone carriage
// returns), it comes back as one entry with its lines, each inner one ended by "\r\n".
TEST(HistoryFile, EveryEntryComesBackWholeWhateverItsLineEnds)
{
    TempDir dir("dorvex-history");
    const struct
    {
        const char* name;
        std::u16string entry;
        std::u16string loaded;
    } cases[] = {
        {"line feeds", u"select a\nfrom t;", u"select a\r\nfrom t;"},
        {"lone carriage return", u"select b\rfrom t;", u"select b\r\nfrom t;"},
        {"carriage return at the end", u"select c;\r", u"select c;\r\n"},
        {"line feed at the end", u"select d;\n", u"select d;\r\n"},
        {"line feed then carriage return", u"e\n\rf;", u"e\r\n\r\nf;"},
        {"mixed", u"g\r\nh\ni\rj;", u"g\r\nh\r\ni\r\nj;"},
        {"carriage returns and line feeds", u"k\r\n", u"k\r\n"},
    };
    for (const bool unicode : {false, true}) {
        // Each entry once at the top (where an incomplete tail was dropped) and once below
        // another (where it swallowed the next).
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (unicode ? " UTF-16" : " narrow"));
            const auto path = dir / "h.hst";
            ASSERT_TRUE(WriteHistoryFile(path, {c.entry, u"next;", c.entry, u"first;"}, unicode));
            const auto loaded = ReadHistoryFile(path);
            ASSERT_EQ(loaded.result, HistoryFileRead::Result::Read);
            EXPECT_EQ(loaded.entries, (Entries{u"first;", c.loaded, u"next;", c.loaded}));
        }
    }
    // The file keeps its format: older versions read these entries the same.
    ASSERT_TRUE(WriteHistoryFile(dir / "n.hst", {u"select a\nfrom t;", u"b\r"}, false));
    EXPECT_EQ(ReadBytes(dir / "n.hst"), "b\r\r\n\r\nselect a\r\r\nfrom t;\r\n");
    ASSERT_TRUE(WriteHistoryFile(dir / "w.hst", {u"select a\nfrom t;", u"b\r"}, true));
    EXPECT_EQ(ReadBytes(dir / "w.hst"), Utf16LeBytes(u"b\r\n\nselect a\r\nfrom t;\n"));
}

// A UTF-16 history file whose lines all end with "\r\n" (as an editor saves one) reads as a
// narrow one does: "\r\n" ends a line and "\r\r\n" an inner line; a byte-order mark is no
// part of the first entry.
TEST(HistoryFile, Utf16FileWithCrLfLineEnds)
{
    TempDir dir("dorvex-history");
    const struct
    {
        const char* name;
        std::u16string text;
        Entries entries; // oldest first
    } cases[] = {
        {"plain", u"select 1;\r\nselect 2;\r\n", {u"select 1;", u"select 2;"}},
        {"byte-order mark", u"\uFEFFselect 1;\r\nselect 2;\r\n", {u"select 1;", u"select 2;"}},
        {"inner lines", u"\uFEFFa;\r\nb\r\r\nc;\r\n", {u"a;", u"b\r\nc;"}},
        {"last line without line end", u"a;\r\nb;", {u"a;", u"b;"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(dir / "h.hst", Utf16LeBytes(c.text));
        const auto loaded = ReadHistoryFile(dir / "h.hst");
        ASSERT_EQ(loaded.result, HistoryFileRead::Result::Read);
        EXPECT_EQ(loaded.entries, c.entries);
    }
}

TEST(HistoryFile, AFailedWriteKeepsTheOldFile)
{
    TempDir dir("dorvex-history");
    const auto path = dir / "vyr.hst";
    ASSERT_TRUE(WriteHistoryFile(path, {u"old;"}, false));

    // A write that fails part-way: the file size limit stops it.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit previous{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previous), 0);
    rlimit limited = previous;
    limited.rlim_cur = 64;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    const bool written = WriteHistoryFile(path, {std::u16string(10000, u'n')}, false);
    ::setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, SIG_DFL);
    EXPECT_FALSE(written);
    EXPECT_EQ(ReadBytes(path), "old;\r\n");

    // A directory that cannot take the new file.
    ::chmod(dir.Path().c_str(), 0500);
    const bool denied = WriteHistoryFile(path, {u"new;"}, true);
    ::chmod(dir.Path().c_str(), 0700);
    if (::geteuid() != 0) {
        EXPECT_FALSE(denied);
    }
    if (!denied) {
        EXPECT_EQ(ReadBytes(path), "old;\r\n");
    }

    std::size_t leftovers = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.Path()))
        ++leftovers;
    EXPECT_EQ(leftovers, 1u) << "no temporary file stays behind";
}

} // namespace
