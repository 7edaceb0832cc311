/*
 * Tests the UTF-16 string helpers: natural comparison that orders digit runs by value, word
 * separation at case and digit boundaries, case-insensitive comparison and search, trimming, comma
 * splitting, replacement, normalization chosen by a numeric mode, and reading text files. The
 * case-folding test switches the process locale to "C" and restores the previous one at its end,
 * so it changes global state while it runs. The file test writes into a temporary directory that
 * TempDir owns.
 */
#include "CommonNonMfcLib/WideStringUtil.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <clocale>

using namespace Zentrova;
using Dorvex::Test::TempDir;
using Dorvex::Test::WriteBytes;

namespace {

// Collapses a comparison result to -1, 0 or 1, so the cases need not match the exact magnitude
// NaturalCompare returns.
int Sign(int value)
{
    return (value > 0) - (value < 0);
}

TEST(WideStringUtil, NaturalCompare)
{
    // Digit runs compare by value: a2 sorts before a10 and a123 after a19. Equal values with more
    // leading zeros sort later ("007" after "7"), a digit sorts after a letter at the same place
    // ("a12" after "a1x"), and with ignoreCase an underscore and a space compare equal.
    const struct
    {
        std::u16string a, b;
        bool ignoreCase;
        int sign;
    } cases[] = {
        {u"a2", u"a10", false, -1},  {u"a10", u"a9", false, 1},  {u"a10", u"a10", false, 0},
        {u"abc", u"ABC", true, 0},   {u"abc", u"ABC", false, 1}, {u"File2", u"file10", false, -1},
        {u"a_b", u"A B", true, 0},   {u"007", u"7", false, 1},   {u"a12", u"a13", false, -1},
        {u"a123", u"a19", false, 1}, {u"a12", u"a1x", false, 1}, {u"a1x", u"a12", false, -1},
        {u"ab", u"abc", false, -1},  {u"", u"", false, 0},       {u"b", u"a", true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a.begin(), c.a.end()) + " vs " + std::string(c.b.begin(), c.b.end()));
        EXPECT_EQ(Sign(NaturalCompare(c.a, c.b, c.ignoreCase)), c.sign);
    }
}

TEST(WideStringUtil, SeparateWords)
{
    // An underscore goes before a capital that follows a lower-case letter, before the last
    // capital of a run when a lower-case letter follows ("XMLParser"), and before the first digit
    // after a letter; existing underscores are kept and non-ASCII letters are handled alike.
    const std::pair<std::u16string, std::u16string> cases[] = {
        {u"GetDataSource", u"Get_Data_Source"},
        {u"XMLParser", u"XML_Parser"},
        {u"Table1", u"Table_1"},
        {u"Get_Data", u"Get_Data"},
        {u"A1", u"A_1"},
        {u"lower", u"lower"},
        {u"", u""},
        {u"\u00c9t\u00e9Fin", u"\u00c9t\u00e9_Fin"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(SeparateWords(in), out);
}

TEST(WideStringUtil, CaseFoldingDoesNotDependOnTheLocale)
{
    // In the "C" locale towupper folds ASCII only; these functions fold all of Unicode.
    const char* previous = std::setlocale(LC_ALL, nullptr);
    // setlocale may return null, so "C" is kept as the value to restore.
    const std::string saved = previous ? previous : "C";
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(CompareNoCase(u"stra\u00dfe \u00e9T\u00c9", u"STRA\u00dfE \u00c9t\u00e9"), 0);
    EXPECT_LT(CompareNoCase(u"abc", u"ABD"), 0);
    EXPECT_GT(CompareNoCase(u"abd", u"ABC"), 0);
    EXPECT_LT(CompareNoCase(u"ab", u"ABC"), 0);
    EXPECT_TRUE(ContainsNoCase(u"Gr\u00fc\u00dfe \u0416\u0418\u0412", u"\u0436\u0438"));
    EXPECT_FALSE(Contains(u"Gr\u00fc\u00dfe", u"GR"));
    EXPECT_TRUE(Contains(u"Gr\u00fc\u00dfe", u"\u00fc"));
    // The search starts at 4, past the first match at 3, so the second match, at 7, is found.
    EXPECT_EQ(FindNoCase(u"xx \u00c9t\u00e9 \u00e9t\u00e9", u"\u00e9T\u00c9", 4), 7u);
    EXPECT_EQ(FindNoCase(u"abc", u"d"), std::u16string::npos);

    std::u16string text = u"\u3000\u2003 \t\r\nword\u00a0 \u2028";
    // TrimRight removes U+2028 and the plain space but stops at the no-break space; TrimLeft then
    // removes the ideographic and em spaces along with ASCII white space.
    TrimRight(text);
    EXPECT_EQ(text, u"\u3000\u2003 \t\r\nword\u00a0") << "no-break space is not white space";
    TrimLeft(text);
    EXPECT_EQ(text, u"word\u00a0");
    std::u16string both = u"  a b  ";
    Trim(both);
    EXPECT_EQ(both, u"a b");
    std::setlocale(LC_ALL, saved.c_str());
}

TEST(WideStringUtil, SplitEndsWithAndReplace)
{
    // A trailing comma ends the last field instead of starting an empty one, so "," gives one
    // empty field and "" none; spaces inside fields are kept.
    EXPECT_EQ(Split(u"a,,b"), (std::vector<std::u16string>{u"a", u"", u"b"}));
    EXPECT_EQ(Split(u" a ,b,"), (std::vector<std::u16string>{u" a ", u"b"}));
    EXPECT_EQ(Split(u""), std::vector<std::u16string>{});
    EXPECT_EQ(Split(u","), std::vector<std::u16string>{u""});
    EXPECT_TRUE(EndsWith(u"file.sql", u".sql"));
    EXPECT_FALSE(EndsWith(u"sql", u".sql"));

    // The replacement "aa" contains the search "a", so a replace that rescanned its own output
    // would never finish; "aaXaa" shows scanning resumes after each insert. An empty search leaves
    // the text unchanged.
    const struct
    {
        std::u16string text, search, replacement, exact, noCase;
    } cases[] = {
        {u"aXa", u"a", u"aa", u"aaXaa", u"aaXaa"},
        {u"Select select", u"select", u"x", u"Select x", u"x x"},
        {u"abc", u"", u"z", u"abc", u"abc"},
        {u"\u00e9T\u00c9!", u"\u00c9t\u00e9", u"-", u"\u00e9T\u00c9!", u"-!"},
    };
    for (const auto& c : cases) {
        std::u16string exact = c.text;
        ReplaceAll(exact, c.search, c.replacement);
        EXPECT_EQ(exact, c.exact);
        std::u16string noCase = c.text;
        ReplaceAllNoCase(noCase, c.search, c.replacement);
        EXPECT_EQ(noCase, c.noCase);
    }
}

TEST(WideStringUtil, NormalizeTextByMode)
{
    const std::u16string decomposed = u"e\u0301";
    const std::u16string ligature = u"\ufb01";
    // Mode 0 composes, 1 decomposes, and 2 and 3 also apply compatibility mappings; mode 4 and a
    // lone surrogate leave the text as it was.
    EXPECT_EQ(NormalizeText(0, decomposed), u"\u00e9");
    EXPECT_EQ(NormalizeText(1, u"\u00e9"), decomposed);
    EXPECT_EQ(NormalizeText(2, ligature), u"fi");
    EXPECT_EQ(NormalizeText(3, u"\u01c4"), u"DZ\u030c");
    EXPECT_EQ(NormalizeText(0, ligature), ligature);
    EXPECT_EQ(NormalizeText(1, u"\uac00"), u"\u1100\u1161") << "the result may be longer than the text";
    EXPECT_EQ(NormalizeText(4, decomposed), decomposed);
    EXPECT_EQ(NormalizeText(0, u"a\xd800"), u"a\xd800");
    EXPECT_EQ(NormalizeText(0, u""), u"");
}

TEST(WideStringUtil, FilesReadAsText)
{
    TempDir dir("dorvex-strings");
    // The file mixes CRLF and LF line ends and has no final newline; ReadTextFile decodes it as
    // UTF-8, turns each line end into LF and adds a final one.
    WriteBytes(dir / "t.txt", "one\r\ntwo\nca\xc3\xa9");
    const std::u16string directory = dir.Path().u16string();
    EXPECT_TRUE(IsFileReadable(directory + u"/t.txt"));
    EXPECT_TRUE(IsFileInDirectoryReadable(directory, u"t.txt"));
    // A directory given with or without a trailing slash gives the same result.
    EXPECT_TRUE(IsFileInDirectoryReadable(directory + u"/", u"t.txt"));
    EXPECT_FALSE(IsFileInDirectoryReadable(directory, u"none.txt"));
    EXPECT_EQ(ReadTextFile(directory + u"/t.txt"), u"one\ntwo\nca\u00e9\n");
    // A file that cannot be read gives an empty string rather than an error.
    EXPECT_EQ(ReadTextFile(directory + u"/none.txt"), u"");
}

} // namespace
