#include "CommonNonMfcLib/StringUtil.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace Zentrova;

namespace {

TEST(StringUtil, RoundTripsValidText)
{
    struct Case
    {
        const char* name;
        std::u16string wide;
        std::string utf8;
    };
    const Case cases[] = {
        {"empty", u"", ""},
        {"ascii", u"select 1;", "select 1;"},
        {"latin1", u"caf\u00e9", "caf\xc3\xa9"},
        {"bmp", u"\u0416\u4e2d\u20ac", "\xd0\x96\xe4\xb8\xad\xe2\x82\xac"},
        {"surrogate pair", u"a\U0001F600b",
         "a\xf0\x9f\x98\x80"
         "b"},
        {"highest", u"\U0010FFFF", "\xf4\x8f\xbf\xbf"},
        {"embedded nul", std::u16string(u"a\0b", 3), std::string("a\0b", 3)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WideToUtf8(c.wide), c.utf8);
        EXPECT_EQ(Utf8ToWide(c.utf8), c.wide);
        EXPECT_EQ(Utf8ToWideLenient(c.utf8), c.wide);
    }
}

TEST(StringUtil, InvalidInputThrowsBadConversion)
{
    const std::string badUtf8[] = {
        "\xff",             // never valid
        "\xc3",             // truncated
        "\xc0\xaf",         // overlong
        "\xe2\x82",         // truncated three-byte
        "\xed\xa0\x80",     // encoded surrogate
        "\xf4\x90\x80\x80", // above U+10FFFF
        "a\x80",            // stray continuation
    };
    for (const auto& bytes : badUtf8) {
        SCOPED_TRACE(testing::PrintToString(bytes));
        try {
            Utf8ToWide(bytes);
            ADD_FAILURE() << "no exception";
        } catch (const std::range_error& e) {
            EXPECT_STREQ(e.what(), "bad conversion");
        }
    }
    const std::u16string loneSurrogates[] = {u"\xD800", u"a\xDC00", std::u16string{0xD83D, u'x'}};
    for (const auto& text : loneSurrogates) {
        try {
            WideToUtf8(text);
            ADD_FAILURE() << "no exception";
        } catch (const std::range_error& e) {
            EXPECT_STREQ(e.what(), "bad conversion");
        }
    }
}

TEST(StringUtil, LenientDecodingReplacesEachBadSequence)
{
    EXPECT_EQ(Utf8ToWideLenient("a\xff"
                                "b\xc3"),
              u"a\uFFFDb\uFFFD");
    EXPECT_EQ(Utf8ToWideLenient("\xe9t\xe9"), u"\uFFFDt\uFFFD");
}

TEST(StringUtil, ExceptionText)
{
    EXPECT_EQ(ExceptionText(std::make_exception_ptr(std::runtime_error("caf\xc3\xa9 \xff"))),
              u"caf\u00e9 \uFFFD");
    EXPECT_EQ(ExceptionText(std::make_exception_ptr(42)), u"Unknown exception");
    EXPECT_EQ(ExceptionText(nullptr), u"");
}

} // namespace
