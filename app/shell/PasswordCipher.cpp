/*
 * Enciphers passwords for the profile file by running an RC4 keystream over a length-prefixed,
 * padded frame of UTF-16 units, and reads every stored form back. EncipherFrame builds and XORs
 * the frame, EncryptPassword and EncryptLineSafe wrap it in the classic or line-safe form, and
 * DecryptPassword unwraps whichever form it gets, reruns the same keystream and takes the password
 * out of the frame. Each call starts a fresh keystream from the key bytes, so enciphering and
 * deciphering are the same XOR.
 */
#include "app/shell/PasswordCipher.h"

#include "CommonNonMfcLib/Contract.h"
#include "app/shell/LineSafeText.h"

#include <algorithm>
#include <utility>

namespace Zentrova {
namespace {

// Passwords at least this long are stored and read back as they are, without a frame.
constexpr std::size_t kPlainStoredLength = 250;
constexpr char16_t kEscapeMark = u'z';

// The frame holds the length unit plus the password, so the size always leaves room for both: 6
// units give 8, 7 give 16, 30 give 32, 31 give 32.
std::size_t FrameSize(std::size_t length)
{
    if (length < 7)
        return 8;
    if (length < 15)
        return 16;
    if (length < 31)
        return 32;
    return length + 1;
}

// RC4's output generation after its key schedule over the 256 key bytes.
class Rc4Stream
{
public:
    explicit Rc4Stream(const std::array<std::uint8_t, 256>& key)
    {
        for (int i = 0; i < 256; ++i)
            m_state[i] = static_cast<std::uint8_t>(i);
        // The uint8_t casts make j wrap at 256.
        std::uint8_t j = 0;
        for (int i = 0; i < 256; ++i) {
            j = static_cast<std::uint8_t>(j + m_state[i] + key[i]);
            std::swap(m_state[i], m_state[j]);
        }
    }

    std::uint8_t Next()
    {
        m_i = static_cast<std::uint8_t>(m_i + 1);
        m_j = static_cast<std::uint8_t>(m_j + m_state[m_i]);
        std::swap(m_state[m_i], m_state[m_j]);
        // Only a byte comes out, so the XOR changes just the low 8 bits of each unit.
        return m_state[static_cast<std::uint8_t>(m_state[m_i] + m_state[m_j])];
    }

private:
    std::array<std::uint8_t, 256> m_state{};
    std::uint8_t m_i = 0;
    std::uint8_t m_j = 0;
};

// The password inside a deciphered frame: the F[0] - 1 units after F[0], fewer when the
// frame is shorter, none when F[0] is 0.
std::u16string PasswordOfFrame(std::u16string_view frame)
{
    if (frame.empty() || frame[0] == 0)
        return {};
    // Caps the length at what the frame holds; e.g. length unit 5 in a 3-unit frame gives the 2
    // units after it, not 4.
    const std::size_t length = std::min<std::size_t>(frame[0] - 1u, frame.size() - 1);
    return std::u16string(frame.substr(1, length));
}

} // namespace

PasswordCipher::PasswordCipher(std::u16string_view key)
{
    Precondition(!key.empty(), {"app\\shell\\PasswordCipher", __LINE__});
    // Repeats the key across all 256 bytes; a 3-character key fills bytes 0,1,2,0,1,2 and so on.
    for (std::size_t i = 0; i < m_keyBytes.size(); ++i)
        m_keyBytes[i] = static_cast<std::uint8_t>(key[i % key.size()] & 0xFF);
}

void PasswordCipher::ApplyKeystream(std::u16string& units) const
{
    // A new stream per call XORs every frame from the keystream's first byte, which is what lets
    // DecryptPassword undo EncipherFrame.
    Rc4Stream stream(m_keyBytes);
    for (char16_t& unit : units)
        unit = static_cast<char16_t>(unit ^ stream.Next());
}

std::u16string PasswordCipher::EncipherFrame(std::u16string_view password) const
{
    const std::size_t size = FrameSize(password.size());
    // Padding units hold their own index; e.g. a 2-unit password gives the frame 3, p0, p1, 3, 4,
    // 5, 6, 7 before the XOR.
    std::u16string frame(1, static_cast<char16_t>(password.size() + 1));
    frame += password;
    while (frame.size() < size)
        frame.push_back(static_cast<char16_t>(frame.size()));
    ApplyKeystream(frame);
    return frame;
}

std::u16string PasswordCipher::EncryptPassword(std::u16string_view password) const
{
    if (password.size() >= kPlainStoredLength)
        return std::u16string(password);
    std::u16string units = EncipherFrame(password);
    const auto size = static_cast<char16_t>(units.size());
    // Without a 0 unit the stored form is just the size unit followed by the frame.
    if (units.find(u'\0') == std::u16string::npos)
        return size + units;
    // A frame of at most 250 units that holds a 0 leaves at least six values of 1 to 255 unused,
    // so this finds a free one below 256.
    char16_t escape = 1;
    while (escape < 256 && units.find(escape) != std::u16string::npos)
        ++escape;
    std::replace(units.begin(), units.end(), u'\0', escape);
    return std::u16string{kEscapeMark, size, escape} + units;
}

std::u16string PasswordCipher::EncryptLineSafe(std::u16string_view password) const
{
    return ToLineSafeForm(EncipherFrame(password));
}

std::u16string PasswordCipher::DecryptPassword(std::u16string_view stored) const
{
    std::u16string units;
    // The line-safe form is tested first, so a hex-encoded frame is never read as one of the other
    // forms.
    if (IsLineSafeForm(stored)) {
        units = FromLineSafeForm(stored);
    } else if (stored.size() >= kPlainStoredLength) {
        return std::u16string(stored);
    } else if (!stored.empty() && stored[0] == kEscapeMark) {
        // The size unit at index 1 is skipped, not checked; the units after the escape value make
        // the frame.
        if (stored.size() > 3) {
            const char16_t escape = stored[2];
            units = stored.substr(3);
            std::replace(units.begin(), units.end(), escape, u'\0');
        }
    } else if (!stored.empty()) {
        units = stored.substr(1);
    }
    // An empty or one-unit text, or a "z" form of three units or fewer, gives an empty password.
    if (units.empty())
        return {};
    ApplyKeystream(units);
    return PasswordOfFrame(units);
}

} // namespace Zentrova
