/*
 * Checks PasswordCipher through its public forms only. The keystream is recovered by enciphering a
 * known frame in the line-safe form and XORing each unit with the plain unit the frame must hold;
 * later tests use that keystream to build passwords whose enciphered units take chosen values. A
 * frame holds the password length plus one, then the password, then filler units equal to their
 * position. The classic stored form puts the frame size first. When a unit enciphers to zero it
 * instead starts with 'z', the frame size and an escape unit that replaces each zero.
 */
#include "app/shell/PasswordCipher.h"

#include <gtest/gtest.h>

#include <stdexcept>

using Zentrova::PasswordCipher;
using namespace std::string_literals;

namespace {

// The enciphered units of a line-safe form.
std::u16string HexUnits(const std::u16string& stored)
{
    // Skips the leading marker and turns each group of four hex digits into one unit; a trailing
    // group shorter than four digits is dropped because the loop needs four digits left.
    std::u16string units;
    for (std::size_t i = 1; i + 4 <= stored.size(); i += 4)
        units.push_back(static_cast<char16_t>(
            std::stoi(std::string(stored.begin() + i, stored.begin() + i + 4), nullptr, 16)));
    return units;
}

// The first bytes of the cipher's keystream, read from the line-safe form of a known frame:
// a password of 30 'a' characters gives a frame of 32 units.
std::u16string Keystream(const PasswordCipher& cipher)
{
    const std::u16string password(30, u'a');
    const std::u16string units = HexUnits(cipher.EncryptLineSafe(password));
    std::u16string stream;
    for (std::size_t k = 0; k < units.size(); ++k) {
        // For 30 'a' characters, unit 0 holds 31 (the length plus one), units 1 to 30 hold 'a',
        // and unit 31 is a filler equal to its position, so the XOR yields keystream bytes 0 to
        // 31.
        const char16_t plain = k == 0 ? 31 : k <= 30 ? u'a' : static_cast<char16_t>(k);
        stream.push_back(static_cast<char16_t>(units[k] ^ plain));
    }
    return stream;
}

TEST(PasswordCipher, KeystreamIsRc4)
{
    // The published RC4 vector for the key "Key": EB 9F 77 81 B7 34 CA 72 A7 19.
    const std::u16string expected = {0xEB, 0x9F, 0x77, 0x81, 0xB7, 0x34, 0xCA, 0x72, 0xA7, 0x19};
    EXPECT_EQ(Keystream(PasswordCipher(u"Key")).substr(0, expected.size()), expected);
    // Only the low 8 bits of each key character count.
    EXPECT_EQ(Keystream(PasswordCipher(u"\u014Be\u0379")), Keystream(PasswordCipher(u"Key")));
    EXPECT_EQ(PasswordCipher::kDefaultKey.size(), 32u);
}

TEST(PasswordCipher, StoredFormHasTheFrameSizeOfTheLength)
{
    const PasswordCipher cipher;
    // Each case pairs a password length with the frame size it must get; 200 gives a frame exactly
    // one unit longer than the password, where the smaller lengths get 8, 16, 32 or 64.
    const struct
    {
        std::size_t length;
        std::size_t frame;
    } cases[] = {{0, 8},   {3, 8},   {6, 8},   {7, 16},  {14, 16},
                 {15, 32}, {30, 32}, {31, 32}, {63, 64}, {200, 201}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        const std::u16string password(c.length, u'p');
        const std::u16string stored = cipher.EncryptPassword(password);
        // The escaped layout keeps the frame size in the second unit and an escape unit before the
        // frame, so it is three units longer than the frame; the plain layout is one unit longer.
        if (stored[0] == u'z') {
            EXPECT_EQ(stored.size(), c.frame + 3);
            EXPECT_EQ(stored[1], c.frame);
        } else {
            EXPECT_EQ(stored.size(), c.frame + 1);
            EXPECT_EQ(stored[0], c.frame);
        }
        EXPECT_EQ(cipher.DecryptPassword(stored), password);
    }
}

TEST(PasswordCipher, EmptyPasswordIsAFrameOfLengthAndFillers)
{
    const PasswordCipher cipher;
    const std::u16string stream = Keystream(cipher);
    const std::u16string stored = cipher.EncryptPassword(u"");
    ASSERT_NE(stored[0], u'z');
    ASSERT_EQ(stored.size(), 9u);
    // With no password, unit 0 holds 1 and each filler holds its position, so the XOR with the
    // keystream gives back 1, 1, 2 and so on up to 7.
    for (std::size_t k = 0; k < 8; ++k)
        EXPECT_EQ(stored[k + 1] ^ stream[k], k == 0 ? 1 : k) << k;
    EXPECT_EQ(cipher.DecryptPassword(stored), u"");
}

TEST(PasswordCipher, ZeroUnitsAreEscapedWithTheSmallestFreeValue)
{
    const PasswordCipher cipher;
    const std::u16string stream = Keystream(cipher);
    // Characters equal to their keystream bytes encipher to 0.
    const std::u16string password = {stream[1], u'x', stream[3]};
    const std::u16string stored = cipher.EncryptPassword(password);
    // Three characters fit a frame of 8, preceded by 'z', the frame size and the escape unit.
    ASSERT_EQ(stored.size(), 8u + 3);
    EXPECT_EQ(stored[0], u'z');
    EXPECT_EQ(stored[1], 8);
    const char16_t escape = stored[2];
    const std::u16string units = stored.substr(3);
    EXPECT_EQ(units[1], escape);
    EXPECT_EQ(units[3], escape);
    EXPECT_EQ(units.find(u'\0'), std::u16string::npos);
    // The escape is the smallest nonzero value absent from the enciphered units: every value from
    // 1 up to it occurs, so none of them could mark the zeros without being confused with a real
    // unit.
    for (char16_t value = 1; value < escape; ++value)
        EXPECT_NE(units.find(value), std::u16string::npos)
            << "free value " << int(value) << " below the escape";
    EXPECT_EQ(cipher.DecryptPassword(stored), password);
}

TEST(PasswordCipher, LongPasswordsAreStoredAsThemselvesInTheClassicForm)
{
    const PasswordCipher cipher;
    const std::u16string password(250, u'q');
    // At 250 characters the classic form is the password itself, and reading that text back
    // returns it unchanged.
    EXPECT_EQ(cipher.EncryptPassword(password), password);
    EXPECT_EQ(cipher.DecryptPassword(password), password);
}

TEST(PasswordCipher, LineSafeFormIsHexAndReadsBackAnyPassword)
{
    const PasswordCipher cipher;
    const std::u16string passwords[] = {u"",
                                        u"secret",
                                        std::u16string(121, u'w'),
                                        std::u16string(400, u'x'),
                                        u"line\nbreak \r\t ",
                                        u"caf\u00E9 \U0001F600 \u4E2D",
                                        std::u16string(1, char16_t(0xD800)) + u"lone"};
    for (const auto& password : passwords) {
        SCOPED_TRACE(testing::PrintToString(password));
        const std::u16string stored = cipher.EncryptLineSafe(password);
        ASSERT_EQ(stored[0], u'~');
        // Only lowercase hex digits follow the '~' marker, so no line end, blank or '=' can appear
        // in the stored text; the next check shows the first four password characters are not
        // visible, with an empty prefix found at 0.
        EXPECT_EQ(stored.find_first_not_of(u"0123456789abcdef", 1), std::u16string::npos);
        EXPECT_EQ(cipher.DecryptPassword(stored), password);
        EXPECT_EQ(stored.find(password.substr(0, 4)), password.empty() ? 0 : std::u16string::npos);
    }
}

TEST(PasswordCipher, MalformedFramesStayInsideTheFrame)
{
    const PasswordCipher cipher;
    const std::u16string stream = Keystream(cipher);
    auto storedOf = [&](const std::u16string& frame) {
        // Builds a classic stored form from any chosen plain frame: a frame-size unit, then each
        // frame unit XORed with the keystream byte at its position.
        std::u16string stored(1, static_cast<char16_t>(frame.size()));
        for (std::size_t k = 0; k < frame.size(); ++k)
            stored.push_back(static_cast<char16_t>(frame[k] ^ stream[k]));
        return stored;
    };
    // A length unit of 0 gives nothing; one past the frame gives what the frame holds.
    EXPECT_EQ(cipher.DecryptPassword(storedOf(u"\0abcdefg"s)), u"");
    // The length unit here lies far past the 8-unit frame, and reading stops at the frame's end.
    EXPECT_EQ(cipher.DecryptPassword(storedOf(u"\u012Cabcdefg")), u"abcdefg");
    EXPECT_EQ(cipher.DecryptPassword(u""), u"");
    EXPECT_EQ(cipher.DecryptPassword(u"z"), u"");
    // An escaped header that claims a frame of 8 but carries no frame units gives an empty
    // password.
    EXPECT_EQ(cipher.DecryptPassword(u"z\x08\x05"), u"");
}

TEST(PasswordCipher, EmptyKeyIsRefused)
{
    EXPECT_THROW(PasswordCipher(u""), std::logic_error);
}

} // namespace
