/*
 * Converts text between UTF-8 and UTF-16 with its own decoder and encoders, either strictly
 * (malformed input throws std::range_error) or leniently (replaced by U+FFFD). Every UTF-8 reader
 * goes through DecodeOne, which validates one sequence and advances the position, so the strict,
 * lenient and validity-checking paths agree on what is malformed. ExceptionText turns a caught
 * exception into UTF-16 through the lenient path.
 */
#include "CommonNonMfcLib/StringUtil.h"

#include <cstdint>
#include <cstring>
#include <stdexcept>

namespace Zentrova {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

[[noreturn]] void BadConversion()
{
    throw std::range_error("bad conversion");
}

bool IsContinuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

// Decodes one UTF-8 sequence at text[pos]; returns the code point and advances pos,
// or returns nothing valid (pos advanced by one) for a malformed sequence.
bool DecodeOne(std::string_view text, std::size_t& pos, char32_t& out)
{
    const auto lead = static_cast<unsigned char>(text[pos]);
    std::size_t length = 0;
    char32_t value = 0;
    char32_t minimum = 0;
    if (lead < 0x80) {
        out = lead;
        ++pos;
        return true;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2;
        value = lead & 0x1F;
        minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        value = lead & 0x0F;
        minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        value = lead & 0x07;
        minimum = 0x10000;
    } else {
        // A continuation byte, or a lead byte of 0xF8 and above, starts no sequence.
        ++pos;
        return false;
    }
    if (pos + length > text.size()) {
        ++pos;
        return false;
    }
    for (std::size_t i = 1; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(text[pos + i]);
        if (!IsContinuation(byte)) {
            ++pos;
            return false;
        }
        value = (value << 6) | (byte & 0x3F);
    }
    // This rejects overlong forms (C0 80 decodes to 0, below the two-byte minimum 0x80), values
    // past U+10FFFF and encoded surrogates. On every failure pos moves by one byte, so the next
    // byte is tried as a lead.
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        ++pos;
        return false;
    }
    pos += length;
    out = value;
    return true;
}

void AppendUtf16(std::u16string& out, char32_t cp)
{
    if (cp < 0x10000) {
        out.push_back(static_cast<char16_t>(cp));
    } else {
        // For U+1F600 the subtraction leaves 0xF600, giving D800+0x3D = D83D and DC00+0x200 =
        // DE00.
        cp -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    }
}

void AppendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

} // namespace

namespace {

// UTF-16 to UTF-8; a lone surrogate throws, or becomes U+FFFD when lenient.
std::string EncodeUtf8(std::u16string_view text, bool lenient)
{
    std::string out;
    // Each UTF-16 unit needs at least one byte, so this is a lower bound.
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t unit = text[i];
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            const char32_t low = text[++i];
            // A valid pair joins into one code point: D83D DE00 gives 0x10000 + (0x3D << 10) +
            // 0x200 = 0x1F600, written as four bytes.
            unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            if (!lenient)
                BadConversion();
            unit = kReplacement;
        }
        AppendUtf8(out, unit);
    }
    return out;
}

} // namespace

std::string WideToUtf8(std::u16string_view text)
{
    return EncodeUtf8(text, false);
}

std::string WideToUtf8Lenient(std::u16string_view text)
{
    return EncodeUtf8(text, true);
}

std::u16string Utf8ToWide(std::string_view text)
{
    std::u16string out;
    // UTF-8 never yields more UTF-16 units than it has bytes: one to three bytes give one unit,
    // and four give two.
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        char32_t cp = 0;
        if (!DecodeOne(text, pos, cp))
            BadConversion();
        AppendUtf16(out, cp);
    }
    return out;
}

std::size_t Utf8ToWideLenient(std::string_view text, char16_t* out) noexcept
{
    char16_t* const start = out;
    std::size_t pos = 0;
    while (pos < text.size()) {
        // Plain ASCII eight bytes at a time.
        std::uint64_t eight = 0;
        // Copying eight bytes avoids an unaligned read. The mask tests the high bit of each byte,
        // so the block is taken only when all eight are ASCII.
        while (text.size() - pos >= 8 &&
               (std::memcpy(&eight, text.data() + pos, 8), (eight & 0x8080808080808080u) == 0)) {
            for (std::size_t i = 0; i < 8; ++i)
                out[i] = static_cast<unsigned char>(text[pos + i]);
            pos += 8;
            out += 8;
        }
        if (pos == text.size())
            break;
        char32_t cp = 0;
        // A malformed sequence consumes one byte and writes one unit, so the output never outgrows
        // text.size() units.
        if (!DecodeOne(text, pos, cp))
            cp = kReplacement;
        if (cp < 0x10000) {
            *out++ = static_cast<char16_t>(cp);
        } else {
            *out++ = static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
            *out++ = static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
        }
    }
    return static_cast<std::size_t>(out - start);
}

std::u16string Utf8ToWideLenient(std::string_view text)
{
    // The string is sized for the worst case, then cut to the units actually written.
    std::u16string out(text.size(), u'\0');
    out.resize(Utf8ToWideLenient(text, out.data()));
    return out;
}

std::optional<std::size_t> FindInvalidUtf8(std::string_view text)
{
    std::size_t pos = 0;
    while (pos < text.size()) {
        // The offset is taken before DecodeOne moves pos past the bad byte.
        const std::size_t start = pos;
        char32_t cp = 0;
        if (!DecodeOne(text, pos, cp))
            return start;
    }
    return std::nullopt;
}

std::u16string ExceptionText(const std::exception_ptr& error)
{
    if (!error)
        return {};
    try {
        // Rethrowing is the only way to learn the stored exception's type; what() is decoded
        // leniently since its bytes need not be valid UTF-8.
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return Utf8ToWideLenient(e.what());
    } catch (...) {
        return u"Unknown exception";
    }
}

} // namespace Zentrova
