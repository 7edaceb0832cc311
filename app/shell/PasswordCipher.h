#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace Zentrova {

// The cipher of the passwords in the profile file: RC4's keystream over the low 8 bits of
// each UTF-16 unit of a length-prefixed, padded frame.
//
// Stored forms read by DecryptPassword:
// - "~" and four lower-case hex digits per enciphered frame unit: the line-safe form, for a
//   password whose classic form would not survive a line of text;
// - 250 units or more: the password itself (written by older versions only);
// - "z", N, the escape value E, then the N enciphered units with every 0 written as E;
// - N, then the N enciphered units.
class PasswordCipher
{
public:
    // The key used when the setting below is absent or empty. Never written into a file.
    static constexpr std::u16string_view kDefaultKey = u"Kiv-Pellam~Zentrova/2f9Q#xW7!mR4";
    // The per-user setting that holds the key (section "Option", value "Password_Key").
    static constexpr std::string_view kKeySetting = "Option/Password_Key";

    // Only the low 8 bits of each key character are used. Throws std::logic_error
    // (a precondition failure) for an empty key.
    explicit PasswordCipher(std::u16string_view key = kDefaultKey);

    // The classic stored form: the password itself when it has 250 units or more, else the
    // enciphered frame, with the "z" escape when an enciphered unit is 0.
    std::u16string EncryptPassword(std::u16string_view password) const;

    // The line-safe stored form: "~" and the enciphered frame in hex digits.
    std::u16string EncryptLineSafe(std::u16string_view password) const;

    // The password of any stored form. A frame whose length unit is 0 or runs past its end
    // gives what the frame holds, never more.
    std::u16string DecryptPassword(std::u16string_view stored) const;

private:
    std::u16string EncipherFrame(std::u16string_view password) const;
    void ApplyKeystream(std::u16string& units) const;

    std::array<std::uint8_t, 256> m_keyBytes{};
};

} // namespace Zentrova
