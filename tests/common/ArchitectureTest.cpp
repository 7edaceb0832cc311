/*
 * Tests the conversions between the Architecture enum and its texts. The writers give "32" or "64"
 * and throw std::out_of_range for any other enum value. The tolerant readers return an empty
 * optional unless the text is exactly one of the two, and the strict reader throws instead. The
 * narrow reader converts its UTF-8 input first, so bytes that are not UTF-8 raise that
 * conversion's std::range_error rather than an empty result.
 */
#include "CommonNonMfcLib/Architecture.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace Zentrova;

namespace {

// Runs f and returns the what() text of the std::out_of_range it throws, or "no exception" when f
// returns normally; any other exception type escapes to the test and fails it.
template <typename F> std::string OutOfRangeText(F f)
{
    try {
        f();
    } catch (const std::out_of_range& e) {
        return e.what();
    }
    return "no exception";
}

TEST(Architecture, WritesBothTexts)
{
    EXPECT_EQ(ArchitectureToWString(Architecture::Bits32), u"32");
    EXPECT_EQ(ArchitectureToWString(Architecture::Bits64), u"64");
    EXPECT_EQ(ArchitectureToString(Architecture::Bits32), "32");
    EXPECT_EQ(ArchitectureToString(Architecture::Bits64), "64");
}

TEST(Architecture, WritingAnOtherValueThrows)
{
    // Each value must throw, so 64 is not the numeric value of Bits64 even though its text is
    // "64", and the negative -1 must be refused as well.
    for (int value : {2, -1, 64}) {
        SCOPED_TRACE(value);
        const auto architecture = static_cast<Architecture>(value);
        EXPECT_EQ(OutOfRangeText([&] { ArchitectureToWString(architecture); }), "Invalid architecture enum");
        EXPECT_EQ(OutOfRangeText([&] { ArchitectureToString(architecture); }), "Invalid architecture enum");
    }
}

TEST(Architecture, TolerantReaderTakesOnlyExactTexts)
{
    struct Case
    {
        std::u16string text;
        std::optional<Architecture> expected;
    };
    // Only the two exact texts parse; an empty text, padding, a leading zero, a shorter or longer
    // number and a trailing NUL (kept by the explicit length 3) all give nullopt, so the reader
    // compares whole strings rather than prefixes or numeric values.
    const Case cases[] = {
        {u"32", Architecture::Bits32}, {u"64", Architecture::Bits64},
        {u"", std::nullopt},           {u"3", std::nullopt},
        {u"320", std::nullopt},        {u" 64", std::nullopt},
        {u"64 ", std::nullopt},        {u"032", std::nullopt},
        {u"x86", std::nullopt},        {std::u16string(u"64\0", 3), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        EXPECT_EQ(TryParseArchitectureW(c.text), c.expected);
    }
}

TEST(Architecture, NarrowReaderConvertsFromUtf8)
{
    EXPECT_EQ(TryParseArchitecture("64"), Architecture::Bits64);
    EXPECT_EQ(TryParseArchitecture("32"), Architecture::Bits32);
    EXPECT_EQ(TryParseArchitecture("6 4"), std::nullopt);
    // Invalid UTF-8 makes the conversion throw std::range_error("bad conversion") out of
    // TryParseArchitecture, so the narrow reader only returns nullopt for text that converts.
    try {
        TryParseArchitecture("\xff");
        FAIL() << "no exception";
    } catch (const std::range_error& e) {
        EXPECT_STREQ(e.what(), "bad conversion");
    }
}

TEST(Architecture, StrictReaderThrowsForAnythingElse)
{
    EXPECT_EQ(ParseArchitecture(u"32"), Architecture::Bits32);
    EXPECT_EQ(ParseArchitecture(u"64"), Architecture::Bits64);
    EXPECT_EQ(OutOfRangeText([] { ParseArchitecture(u"16"); }), "Invalid architecture string");
    EXPECT_EQ(OutOfRangeText([] { ParseArchitecture(u""); }), "Invalid architecture string");
}

} // namespace
