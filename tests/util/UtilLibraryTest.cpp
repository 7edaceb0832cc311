/*
 * Checks the Util string, path, name-template, date, checksum, clipboard and list-width helpers
 * against fixed tables of inputs and expected outputs. Most tests loop over a table, and
 * SCOPED_TRACE names the failing input after Narrow converts it from UTF-16. ErrorOf turns a
 * thrown std::exception into its message, so precondition failures can be compared as plain
 * strings. The clipboard test sends text through FakeClipboard and FakeWindow, and the width test
 * builds a QListWidget, which needs a QApplication to exist.
 */
#include "_COMMON/Util.h"

#include "CommonNonMfcLib/Clipboard.h"

#include <QApplication>
#include <QFontMetrics>
#include <QListWidget>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

using namespace Zentrova;

namespace {

// Converts through QString because gtest traces take narrow strings; non-ASCII input then shows as
// UTF-8 rather than being cut.
std::string Narrow(const std::u16string& text)
{
    return QString::fromStdU16String(text).toStdString();
}

// Returns the what() text of a std::exception thrown by action, or an empty string if action
// returns normally. Exceptions of other types propagate out of the test.
std::string ErrorOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const std::exception& e) {
        return e.what();
    }
    return {};
}

TEST(UtilLibrary, AppendIfMissingAndDirectoryPart)
{
    // When the third argument is true, the text is trimmed at both ends before the character is
    // added, so " a " gives "a;". Text that already ends with the character is left as it is, and
    // all-blank text trims to empty and gets nothing appended.
    EXPECT_EQ(Util::AppendIfMissing(u" a ", u';', true), u"a;");
    EXPECT_EQ(Util::AppendIfMissing(u" a ", u';', false), u" a ;");
    EXPECT_EQ(Util::AppendIfMissing(u"a;", u';', true), u"a;");
    EXPECT_EQ(Util::AppendIfMissing(u"   ", u';', true), u"");
    std::u16string inPlace = u"x ";
    Util::AppendIfMissingInPlace(inPlace, u'/', true);
    EXPECT_EQ(inPlace, u"x/");

    // GetDirectoryPart keeps everything up to and including the last separator, with backslash and
    // slash both accepted. A run of trailing separators ends as one, so "C:\\a\\\\" gives
    // "C:\\a\\". A bare name with no separator becomes empty, and "/" stays "/".
    const std::pair<std::u16string, std::u16string> cases[] = {
        {u"C:\\a\\b.txt", u"C:\\a\\"},
        {u"C:\\a\\", u"C:\\a\\"},
        {u"C:\\a\\\\", u"C:\\a\\"},
        {u"/opt/x/y.sql", u"/opt/x/"},
        {u"/opt/x/", u"/opt/x/"},
        {u"b.txt", u""},
        {u"", u""},
        {u"/a.txt", u"/"},
        {u"/", u"/"},
    };
    for (const auto& [in, out] : cases) {
        SCOPED_TRACE(Narrow(in));
        std::u16string path = in;
        Util::GetDirectoryPart(path);
        EXPECT_EQ(path, out);
    }
}

TEST(UtilLibrary, SeparatorsAndSearches)
{
    using Pieces = std::vector<std::u16string>;
    // The first flag trims each piece and the second drops empty pieces. With both set, " a , ,b,"
    // gives {"a","b"}. With trimming alone the blank middle piece stays as "", and with neither
    // flag the spaces stay. In none of these does the trailing comma add a final empty piece, and
    // empty input yields no pieces.
    EXPECT_EQ(Util::SplitAtComma(u" a , ,b,", true, true), (Pieces{u"a", u"b"}));
    EXPECT_EQ(Util::SplitAtComma(u" a , ,b,", true, false), (Pieces{u"a", u"", u"b"}));
    EXPECT_EQ(Util::SplitAtComma(u" a , ,b,", false, false), (Pieces{u" a ", u" ", u"b"}));
    EXPECT_EQ(Util::SplitAtComma(u"", false, false), Pieces{});

    // FindNoCase returns the index of the first case-insensitive match at or after the start
    // index, or -1 if there is none. "from" first matches "FROM" at 7, and starting at 8 skips
    // that match and reaches 12. A start past the end gives -1 instead of failing.
    EXPECT_EQ(Util::FindNoCase(u"Select FROM from", u"from", 0), 7);
    EXPECT_EQ(Util::FindNoCase(u"Select FROM from", u"FROM", 8), 12);
    EXPECT_EQ(Util::FindNoCase(u"abc", u"x", 0), -1);
    EXPECT_EQ(Util::FindNoCase(u"abc", u"a", 9), -1);
    EXPECT_EQ(Util::ValueOrDefault(u"", u"none"), u"none");
    EXPECT_EQ(Util::ValueOrDefault(u"x", u"none"), u"x");
    // Matches are found in any case, but the replacement is inserted exactly as given.
    EXPECT_EQ(Util::ReplaceAllNoCase(u"Table TABLE table", u"table", u"tables"), u"tables tables tables");
}

TEST(UtilLibrary, LineLengthReports)
{
    int number = 0;
    // FindLongLine returns the first line whose length reaches the limit and sets number to that
    // line's zero-based index. "abcd" has exactly 4 characters, so it is returned with index 1. In
    // "ab\nabc" neither line reaches 4, so the result is empty and number is -1.
    EXPECT_EQ(Util::FindLongLine(u"ab\nabcd\nabcdef", u'\n', 4, number), u"abcd");
    EXPECT_EQ(number, 1);
    EXPECT_EQ(Util::FindLongLine(u"ab\nabc", u'\n', 4, number), u"");
    EXPECT_EQ(number, -1);
    EXPECT_EQ(Util::FindLongLine(u"", u'\n', 1, number), u"");
    EXPECT_EQ(number, -1);

    // CheckLineLength is stricter than FindLongLine: with a limit of 10, a line of 10 characters
    // passes and a line of 11 is reported. The report names the limit and the zero-based line
    // number, quotes the whole line, and joins its parts with CRLF. When no line is too long, the
    // report stays empty.
    const struct
    {
        std::u16string text;
        bool reported;
        std::u16string report;
    } cases[] = {
        {std::u16string(10, u'a'), false, u""},
        {std::u16string(11, u'b'), true,
         u"The Line length limit of 10 has been exceeded.\r\nLine 0 is too long.  The line "
         u"contains:\r\n\r\n\"" +
             std::u16string(11, u'b') + u"\"\r\n\r\nThe procedure has not been saved."},
        {u"short\n" + std::u16string(12, u'c'), true,
         u"The Line length limit of 10 has been exceeded.\r\nLine 1 is too long.  The line "
         u"contains:\r\n\r\n\"" +
             std::u16string(12, u'c') + u"\"\r\n\r\nThe procedure has not been saved."},
    };
    for (const auto& c : cases) {
        std::u16string report;
        EXPECT_EQ(Util::CheckLineLength(c.text, 10, u'\n', report), c.reported);
        EXPECT_EQ(report, c.report);
    }
}

TEST(UtilLibrary, NameTemplatesAndTokens)
{
    std::tm time{};
    time.tm_year = 2005 - 1900;
    // tm_mon counts from zero, so 2 is March and $MM$ gives "03".
    time.tm_mon = 2;
    time.tm_mday = 7;
    time.tm_hour = 9;
    time.tm_min = 4;
    time.tm_sec = 3;
    // $yy$ gives the year modulo 100 padded with a space, so 2005 gives " 5". $SEQUENCE$ gives the
    // number passed in, here 42. $YYYY-MM$ expands each field inside one pair of dollars. An
    // unknown token loses its dollars, a lone $ stays, and "$$" stays as written.
    const std::pair<std::u16string, std::u16string> cases[] = {
        {u"out_$YYYY$$MM$$DD$.lst", u"out_20050307.lst"},
        {u"$yy$-$HH$$MI$$SS$", u" 5-090403"},
        {u"run$SEQUENCE$.log", u"run42.log"},
        {u"$YYYY-MM$", u"2005-03"},
        {u"no tokens $ here", u"no tokens $ here"},
        {u"$unknown$", u"unknown"},
        {u"$$", u"$$"},
    };
    for (const auto& [in, out] : cases) {
        SCOPED_TRACE(Narrow(in));
        EXPECT_EQ(Util::ExpandNameTemplate(in, 42, time), out);
    }
    time.tm_year = 2026 - 1900;
    EXPECT_EQ(Util::ExpandNameTemplate(u"$YY$", 0, time), u"26");

    std::set<std::u16string> used;
    // Only text between the '#' delimiters is replaced. The key "A+" matches "aa" and "B" matches
    // "b", and the delimiters themselves are dropped. The value "$1\\" is inserted literally, not
    // read as a back reference. The trailing c stays outside delimiters, so it is untouched even
    // though the key C exists. used collects only the keys that matched.
    const std::map<std::u16string, std::u16string> values{{u"A+", u"$1\\"}, {u"B", u"b"}, {u"C", u"c"}};
    EXPECT_EQ(Util::ReplaceTokens(u"#aa-b# #x# c", values, u'#', &used), u"$1\\-b x c");
    EXPECT_EQ(used, (std::set<std::u16string>{u"A+", u"B"}));
}

TEST(UtilLibrary, QuotePathComponents)
{
    // Each result ends in exactly one slash unless the input is empty, and a doubled leading slash
    // collapses to one. A component holding a space or a $ is wrapped in double quotes. A
    // component written with a backslash, such as "a\\b c", is left unquoted.
    const std::pair<std::u16string, std::u16string> cases[] = {
        {u"/usr/local/bin", u"/usr/local/bin/"},
        {u"/opt/My Files/x-1.2_y", u"/opt/\"My Files\"/x-1.2_y/"},
        {u"rel/a b", u"rel/\"a b\"/"},
        {u"a\\b c/d", u"a\\b c/d/"},
        {u"//x", u"/x/"},
        {u"", u""},
        {u"/", u"/"},
        {u"$HOME/x", u"\"$HOME\"/x/"},
    };
    for (const auto& [in, out] : cases) {
        SCOPED_TRACE(Narrow(in));
        EXPECT_EQ(Util::QuotePathComponents(in), out);
    }
}

TEST(UtilLibrary, FormatDateTime)
{
    // Style 0 zero-pads the day and puts two spaces before the time, while style 1 leaves the day
    // unpadded and uses "at". February 29 gives "Invalid DateTime" in 2026 but is accepted in
    // 2024.
    EXPECT_EQ(Util::FormatDateTime({2026, 3, 7, 14, 5, 9}, 0), u"Saturday March 07, 2026  14:05:09");
    EXPECT_EQ(Util::FormatDateTime({2026, 3, 7, 14, 5, 9}, 1), u"Saturday, March 7, 2026 at 14:05:09");
    EXPECT_EQ(Util::FormatDateTime({2026, 2, 29, 0, 0, 0}, 0), u"Invalid DateTime");
    EXPECT_EQ(Util::FormatDateTime({2024, 2, 29, 0, 0, 0}, 0), u"Thursday February 29, 2024  00:00:00");
    // The all-zero value gives a text that changes from run to run, so only non-emptiness can be
    // checked.
    EXPECT_FALSE(Util::FormatDateTime({}, 0).empty()) << "year 0 is now";
}

TEST(UtilLibrary, Crc32CheckValues)
{
    const std::pair<std::u16string, std::uint32_t> cases[] = {
        {u"", 0u},
        {u"123456789", 0xA290E877u},
        {u"a", 0x3D3F4819u},
        {u"The quick brown fox jumps over the lazy dog", 0x38282C38u},
        {u"caf\u00e9", 0x691F44B4u},
    };
    for (const auto& [text, crc] : cases)
        EXPECT_EQ(Util::StringCrc32(text), crc) << Narrow(text);
}

// Every call succeeds. SetUnicodeText keeps the block's text and releases the block, so the test
// can read back what CopyTextToClipboard stored. text stays empty (nullopt) until something is
// set.
class FakeClipboard : public IDesktopClipboard
{
public:
    bool Open() override { return true; }
    void Close() override {}
    bool Empty() override { return true; }
    bool SetUnicodeText(GlobalMemoryBlock& block) override
    {
        text = UnicodeTextOf(block);
        block.Release();
        return true;
    }
    std::optional<std::u16string> GetUnicodeText() override { return text; }
    std::optional<std::u16string> text;
};

class FakeWindow : public IClipboardWindow
{
public:
    IDesktopClipboard* ClipboardHandle() override { return handle; }
    // Null until the test sets it, which produces the second precondition failure below.
    IDesktopClipboard* handle = nullptr;
};

TEST(UtilLibrary, CopyTextToClipboard)
{
    FakeClipboard clipboard;
    FakeWindow window;
    // The exact message texts are compared: a null window fails the first precondition, and a
    // window with a null clipboard handle fails the second. Narrow input is read as UTF-8, so the
    // two bytes after "caf" become one é. An empty u16 view stores an empty string rather than
    // leaving the value unset.
    EXPECT_EQ(ErrorOf([] { Util::CopyTextToClipboard(nullptr, std::string_view("x")); }),
              "Precondition failed at _COMMON\\Util:821");
    EXPECT_EQ(ErrorOf([&] { Util::CopyTextToClipboard(&window, std::u16string_view(u"x")); }),
              "Precondition failed at _COMMON\\Util:829");
    window.handle = &clipboard;
    Util::CopyTextToClipboard(&window, std::string_view("caf\xc3\xa9"));
    EXPECT_EQ(clipboard.text, u"caf\u00e9");
    Util::CopyTextToClipboard(&window, std::u16string_view(u""));
    EXPECT_EQ(clipboard.text, u"");
}

TEST(UtilLibrary, WidestItemWidth)
{
    QListWidget list;
    EXPECT_EQ(Util::GetWidestItemWidth(list), 0);
    list.addItems({QStringLiteral("ab"), QStringLiteral("a much longer item"), QStringLiteral("mid")});
    // The width is the widest item's advance in the list's font plus one average character width
    // from the application font, so the padding comes from a different font than the text. An
    // empty list gives 0.
    const int expected = QFontMetrics(list.font()).horizontalAdvance(QStringLiteral("a much longer item")) +
                         QFontMetrics(QApplication::font()).averageCharWidth();
    EXPECT_EQ(Util::GetWidestItemWidth(list), expected);
}

} // namespace
