/*
 * Tests the conversions between UTF-16 and UTF-8. The strict pair throws std::range_error("bad
 * conversion") on malformed UTF-8 or lone surrogates, while the lenient pair writes U+FFFD for
 * each bad sequence instead. Both agree on valid input, embedded NULs included. ExceptionText
 * turns an exception_ptr into UTF-16, decoding a std::exception's text leniently and giving fixed
 * texts for other thrown types and for null. A buffer form of the lenient decoder writes into
 * caller storage and returns the count written.
 */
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
    // Each case must round-trip through all four functions, so the strict and lenient forms give
    // the same result whenever the input is valid.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WideToUtf8(c.wide), c.utf8);
        EXPECT_EQ(WideToUtf8Lenient(c.wide), c.utf8);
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
    // Covers a high surrogate alone, a low surrogate alone after a letter, and a high surrogate
    // followed by an ordinary character instead of its pair.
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
    // Each bad sequence yields exactly one replacement, whether it is a byte that never starts a
    // sequence or a lead byte cut off at the end.
    EXPECT_EQ(Utf8ToWideLenient("a\xff"
                                "b\xc3"),
              u"a\uFFFDb\uFFFD");
    // A lead byte followed by an ASCII letter is replaced on its own, and the letter is still
    // decoded.
    EXPECT_EQ(Utf8ToWideLenient("\xe9t\xe9"), u"\uFFFDt\uFFFD");
}

TEST(StringUtil, LenientEncodingReplacesEachLoneSurrogate)
{
    // Each lone surrogate, including the high one at the very end, becomes the same three-byte
    // replacement sequence, while the letters around them pass through.
    EXPECT_EQ(WideToUtf8Lenient(std::u16string{u'a', 0xD800, u'b', 0xDC00, 0xD83D}),
              "a\xef\xbf\xbd"
              "b\xef\xbf\xbd\xef\xbf\xbd");
}

TEST(StringUtil, ExceptionText)
{
    EXPECT_EQ(ExceptionText(std::make_exception_ptr(std::runtime_error("caf\xc3\xa9 \xff"))),
              u"caf\u00e9 \uFFFD");
    // A thrown value that is not a std::exception has no text to decode, so a fixed text is
    // returned.
    EXPECT_EQ(ExceptionText(std::make_exception_ptr(42)), u"Unknown exception");
    EXPECT_EQ(ExceptionText(nullptr), u"");
}

// UTF-8 decodes as UTF-16; a byte that does not begin a whole, valid sequence gives U+FFFD.
TEST(StringUtil, DecodesUtf8LenientlyIntoABuffer)
{
    // A sequence that never completes gives one U+FFFD per byte rather than one per sequence: the
    // cut four-byte start gives 3, the overlong form 2, the encoded surrogate 3, the over-range
    // form 4 and the five-byte form 5.
    const struct
    {
        std::string bytes;
        std::u16string text;
    } cases[] = {
        {"plain ASCII, longer than eight", u"plain ASCII, longer than eight"},
        {"a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z", u"a\u00e9\u20ac\U0001F600z"},
        {std::string("nul\0inside", 10), std::u16string(u"nul\0inside", 10)},
        {"cut \xF0\x9F\x98", u"cut \uFFFD\uFFFD\uFFFD"},
        {"lone \x80 continuation", u"lone \uFFFD continuation"},
        {"overlong \xC0\xAF", u"overlong \uFFFD\uFFFD"},
        {"surrogate \xED\xA0\x80", u"surrogate \uFFFD\uFFFD\uFFFD"},
        {"too high \xF4\x90\x80\x80", u"too high \uFFFD\uFFFD\uFFFD\uFFFD"},
        {"\xF8\x88\x80\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
    };
    for (const auto& c : cases) {
        // One char16_t per input byte is always enough, since every byte yields at most one code
        // unit; the count the decoder returns then trims the buffer.
        std::u16string out(c.bytes.size(), u'\0');
        out.resize(Utf8ToWideLenient(c.bytes, out.data()));
        EXPECT_EQ(out, c.text) << c.bytes;
    }
}

} // namespace
