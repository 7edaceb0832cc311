/*
 * Checks EncodeNarrow, which writes UTF-16 text as UTF-8 with each line feed written as CRLF and
 * each unpaired surrogate written as U+FFFD (EF BF BD), into no more than MaxNarrowBytes for the
 * unit count. The Encode helper guards that bound with sentinel bytes. One test covers single
 * characters and surrogate edge cases, and the other slides one special character over every place
 * in ASCII runs.
 */
#include "platform/NarrowEncoding.h"

#include <gtest/gtest.h>

#include <string>

using namespace Zentrova::Platform;

namespace {

// Encodes into a buffer of exactly MaxNarrowBytes, checking that nothing is written past it.
std::string Encode(std::u16string_view text)
{
    const std::size_t room = MaxNarrowBytes(text.size());
    // Sixteen '#' bytes past the bound reveal any write beyond it.
    std::string buffer(room + 16, '#');
    const std::size_t length = EncodeNarrow(text, buffer.data());
    EXPECT_LE(length, room);
    EXPECT_EQ(buffer.substr(room), std::string(16, '#')) << "written past the bound";
    // Only the reported length counts as output; bytes after it are not compared.
    return buffer.substr(0, length);
}

TEST(NarrowEncoding, Characters)
{
    const struct
    {
        const char* name;
        std::u16string text;
        // A carriage return stays as it is. A high surrogate not followed by a low one becomes a
        // single replacement, and the next unit is encoded on its own, so a line feed between the
        // halves splits a pair.
        std::string bytes;
    } cases[] = {
        {"empty", u"", ""},
        {"ascii run", u"select * from t where x = 'abc';", "select * from t where x = 'abc';"},
        {"line feed", u"a\nb", "a\r\nb"},
        {"carriage return stays", u"a\r\nb\r", "a\r\r\nb\r"},
        {"control and delete", std::u16string{0x01, 0x7F, 0x00}, std::string("\x01\x7f\x00", 3)},
        {"two bytes", u"\u0080\u00e9\u07FF", "\xc2\x80\xc3\xa9\xdf\xbf"},
        {"three bytes", u"\u0800\u20ac\uFFFF", "\xe0\xa0\x80\xe2\x82\xac\xef\xbf\xbf"},
        {"around the surrogates", u"\uD7FF\uE000", "\xed\x9f\xbf\xee\x80\x80"},
        {"four bytes", u"\U00010000\U0001F600\U0010FFFF", "\xf0\x90\x80\x80\xf0\x9f\x98\x80\xf4\x8f\xbf\xbf"},
        {"lone high at the end", std::u16string{u'x', 0xD800}, "x\xef\xbf\xbd"},
        {"lone low", std::u16string{0xDC00, u'x'}, "\xef\xbf\xbdx"},
        {"high before a non-surrogate", std::u16string{0xD83D, u'x'}, "\xef\xbf\xbdx"},
        {"two highs then a low", std::u16string{0xD83D, 0xD83D, 0xDE00}, "\xef\xbf\xbd\xf0\x9f\x98\x80"},
        {"low then high", std::u16string{0xDE00, 0xD83D}, "\xef\xbf\xbd\xef\xbf\xbd"},
        {"pair split by a line feed", std::u16string{0xD83D, u'\n', 0xDE00}, "\xef\xbf\xbd\r\n\xef\xbf\xbd"},
        {"long mixed", u"0123456789abcdef\u00e9ghijklmnopqrstuvwx\nyz\U0001F600ABCDEFGH",
         "0123456789abcdef\xc3\xa9ghijklmnopqrstuvwx\r\nyz\xf0\x9f\x98\x80"
         "ABCDEFGH"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Encode(c.text), c.bytes);
    }
}

TEST(NarrowEncoding, EveryPositionInAsciiRuns)
{
    // A character that is not plain ASCII at each place of runs around the widths the
    // encoder takes at once, and a pair that straddles them.
    const struct
    {
        std::u16string character;
        std::string bytes;
    } specials[] = {
        {u"\n", "\r\n"},
        {u"\u00e9", "\xc3\xa9"},
        {u"\u20ac", "\xe2\x82\xac"},
        {u"\U0001F600", "\xf0\x9f\x98\x80"},
        {std::u16string{0xD800}, "\xef\xbf\xbd"},
    };
    // Lengths run from 0 through 34 with the special character at each index, and at == length
    // puts it after the last letter.
    for (std::size_t length = 0; length <= 34; ++length) {
        for (std::size_t at = 0; at <= length; ++at) {
            for (const auto& special : specials) {
                std::u16string text;
                std::string bytes;
                for (std::size_t i = 0; i < length; ++i) {
                    if (i == at) {
                        text += special.character;
                        bytes += special.bytes;
                    }
                    // The letters cycle from a to z, so each ASCII byte is predictable.
                    text += static_cast<char16_t>(u'a' + i % 26);
                    bytes += static_cast<char>('a' + i % 26);
                }
                if (at == length) {
                    text += special.character;
                    bytes += special.bytes;
                }
                ASSERT_EQ(Encode(text), bytes) << "length " << length << " at " << at;
            }
        }
    }
}

} // namespace
