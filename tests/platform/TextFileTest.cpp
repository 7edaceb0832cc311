/*
 * Exercises TextFile through real files in a temporary directory: the tests write, append to, read
 * and wholly read files, then check the exact bytes or text. In Narrow mode text is written as
 * UTF-8 with each "\n" turned into "\r\n", and a lone surrogate becomes the replacement character.
 * In Utf16 mode the code units go out little-endian and unchanged. Open must come before Write or
 * ReadLine, and Close reports a write failure that buffering kept hidden.
 */
#include "platform/TextFile.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace Zentrova::Platform;
using Dorvex::Test::ReadBytes;
using Dorvex::Test::TempDir;
using Dorvex::Test::WriteBytes;

namespace {

// Opens the same "out" path each time with Access::Write, so every call replaces the previous
// case's bytes. The exact-length checks, empty text included, depend on this. EXPECT rather than
// ASSERT lets a failed step still return what reached the file.
std::string Write(const TempDir& dir, TextFile::Encoding encoding, std::u16string_view text)
{
    const auto path = dir / "out";
    TextFile file;
    EXPECT_TRUE(file.Open(path, TextFile::Access::Write, encoding));
    EXPECT_TRUE(file.Write(text));
    EXPECT_TRUE(file.Close());
    return ReadBytes(path);
}

TEST(TextFile, WrittenBytesInBothModes)
{
    TempDir dir;
    struct Case
    {
        const char* name;
        TextFile::Encoding encoding;
        std::u16string text;
        std::string bytes;
    };
    const Case cases[] = {
        {"narrow line ends", TextFile::Encoding::Narrow, u"a\nb\n", "a\r\nb\r\n"},
        {"narrow utf8", TextFile::Encoding::Narrow, u"\u00e9\U0001F600", "\xc3\xa9\xf0\x9f\x98\x80"},
        {"narrow lone surrogate", TextFile::Encoding::Narrow, std::u16string{u'x', 0xD800}, "x\xef\xbf\xbd"},
        {"utf16 unchanged", TextFile::Encoding::Utf16, u"a\n\u0416", std::string("a\0\n\0\x16\x04", 6)},
        {"narrow nothing", TextFile::Encoding::Narrow, u"", ""},
        {"utf16 nothing", TextFile::Encoding::Utf16, u"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Write(dir, c.encoding, c.text), c.bytes);
    }
}

TEST(TextFile, WritesAcrossItsBufferWhole)
{
    // Many short writes, then one longer than the whole buffer, in both modes.
    TempDir dir;
    for (const auto encoding : {TextFile::Encoding::Narrow, TextFile::Encoding::Utf16}) {
        const bool narrow = encoding == TextFile::Encoding::Narrow;
        SCOPED_TRACE(narrow ? "narrow" : "utf16");
        const auto path = dir / "big";
        TextFile file;
        ASSERT_TRUE(file.Open(path, TextFile::Access::Write, encoding));
        const std::u16string line = u"\u00e9,x\U0001F600\n";
        // The Utf16 line has 12 bytes: six units, with the emoji as a surrogate pair and "\n" left
        // without "\r". The narrow line ends in "\r\n".
        const std::string lineBytes = narrow ? std::string("\xc3\xa9,x\xf0\x9f\x98\x80\r\n")
                                             : std::string("\xe9\0,\0x\0\x3d\xd8\x00\xde\n\0", 12);
        std::string expected;
        for (int i = 0; i < 100000; ++i) {
            ASSERT_TRUE(file.Write(line));
            expected += lineBytes;
        }
        // 400000 units arrive in a single Write call, so the text crosses the file's buffer within
        // one call and not only between calls.
        const std::u16string longText(400000, u'\u20ac');
        ASSERT_TRUE(file.Write(longText));
        for (std::size_t i = 0; i < longText.size(); ++i)
            expected += narrow ? std::string("\xe2\x82\xac") : std::string("\xac\x20");
        ASSERT_TRUE(file.Write(line));
        expected += lineBytes;
        ASSERT_TRUE(file.Close());
        EXPECT_EQ(ReadBytes(path), expected);
    }
}

TEST(TextFile, AppendKeepsWhatWasThere)
{
    TempDir dir;
    const auto path = dir / "log";
    // Append must keep these bytes and add after them; the new "\n" still becomes "\r\n".
    WriteBytes(path, "first\r\n");
    TextFile file;
    ASSERT_TRUE(file.Open(path, TextFile::Access::Append, TextFile::Encoding::Narrow));
    file.Write(u"second\n");
    ASSERT_TRUE(file.Close());
    EXPECT_EQ(ReadBytes(path), "first\r\nsecond\r\n");
}

TEST(TextFile, CreatedWithRequestedMode)
{
    TempDir dir;
    TextFile file;
    ASSERT_TRUE(file.Open(dir / "secret", TextFile::Access::Write, TextFile::Encoding::Narrow, 0600));
    ASSERT_TRUE(file.Close());
    struct stat info
    {};
    ASSERT_EQ(::stat((dir / "secret").c_str(), &info), 0);
    // Only the permission bits are compared, because st_mode also carries the file type.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST(TextFile, ReadsLinesInBothModes)
{
    TempDir dir;
    // Covers both line ends, a valid two-byte UTF-8 character, an invalid 0xff byte that comes
    // back as U+FFFD, and a last line without a terminator that is still returned.
    WriteBytes(dir / "narrow", "one\r\ntwo\nthr\xc3\xa9\xff\nlast");
    TextFile narrow;
    ASSERT_TRUE(narrow.Open(dir / "narrow", TextFile::Access::Read, TextFile::Encoding::Narrow));
    std::u16string line;
    std::vector<std::u16string> lines;
    while (narrow.ReadLine(line))
        lines.push_back(line);
    EXPECT_EQ(lines, (std::vector<std::u16string>{u"one", u"two", u"thr\u00e9\uFFFD", u"last"}));

    WriteBytes(dir / "wide", std::string("a\0\r\0\n\0b\0", 8));
    TextFile wide;
    ASSERT_TRUE(wide.Open(dir / "wide", TextFile::Access::Read, TextFile::Encoding::Utf16));
    lines.clear();
    while (wide.ReadLine(line))
        lines.push_back(line);
    // In Utf16 mode only the "\n" unit ends a line, so the "\r" before it stays in the text.
    EXPECT_EQ(lines, (std::vector<std::u16string>{u"a\r", u"b"}));
}

TEST(TextFile, OpenAndWholeFileFailures)
{
    TempDir dir;
    TextFile file;
    EXPECT_FALSE(file.Open(dir / "missing", TextFile::Access::Read, TextFile::Encoding::Narrow));
    EXPECT_FALSE(file.Open(dir / "no" / "dir" / "x", TextFile::Access::Write, TextFile::Encoding::Narrow));
    // Write on a TextFile whose Open failed returns false.
    EXPECT_FALSE(file.Write(u"x"));
    EXPECT_EQ(ReadWholeFile(dir / "missing", false), std::nullopt);

    WriteBytes(dir / "w", std::string("\xff\xfex\0\r\0\n\0", 8));
    // A whole-file read in Utf16 mode keeps the byte order mark as U+FEFF. The narrow read below
    // keeps "\r\n" as it is.
    EXPECT_EQ(ReadWholeFile(dir / "w", true), (std::u16string{0xFEFF, u'x', u'\r', u'\n'}));
    WriteBytes(dir / "n", "x\r\ny");
    EXPECT_EQ(ReadWholeFile(dir / "n", false), u"x\r\ny");
}

TEST(TextFile, WriteFailureIsReported)
{
    TextFile file;
    // /dev/full opens but refuses every write. The result of Write is ignored because buffering
    // may delay the failure, so only Close is checked.
    ASSERT_TRUE(file.Open("/dev/full", TextFile::Access::Write, TextFile::Encoding::Narrow));
    file.Write(std::u16string(100000, u'x'));
    EXPECT_FALSE(file.Close());
}

} // namespace
