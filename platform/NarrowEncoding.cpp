#include "platform/NarrowEncoding.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Zentrova::Platform {
namespace {

// Plain ASCII is written as it is; with kCrLf a "\n" is not plain (it becomes "\r\n").
template <bool kCrLf> bool IsPlainAscii(char16_t unit) noexcept
{
    return unit < 0x80 && (!kCrLf || unit != u'\n');
}

// Encodes the character at p that is not plain ASCII: "\n", a BMP character, a surrogate pair
// or an unpaired surrogate. Returns the position after it.
const char16_t* EncodeCharacter(const char16_t* p, const char16_t* end, char*& out) noexcept
{
    char32_t cp = *p++;
    if (cp < 0x80) {
        *out++ = '\r';
        *out++ = static_cast<char>(cp);
        return p;
    }
    if (cp < 0x800) {
        *out++ = static_cast<char>(0xC0 | (cp >> 6));
        *out++ = static_cast<char>(0x80 | (cp & 0x3F));
        return p;
    }
    if (cp >= 0xD800 && cp <= 0xDFFF) {
        if (cp <= 0xDBFF && p != end && *p >= 0xDC00 && *p <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (*p++ - 0xDC00u);
            *out++ = static_cast<char>(0xF0 | (cp >> 18));
            *out++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            *out++ = static_cast<char>(0x80 | (cp & 0x3F));
            return p;
        }
        cp = 0xFFFD;
    }
    *out++ = static_cast<char>(0xE0 | (cp >> 12));
    *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (cp & 0x3F));
    return p;
}

template <bool kCrLf> std::size_t Encode(std::u16string_view text, char* out) noexcept
{
    char* const start = out;
    const char16_t* p = text.data();
    const char16_t* const end = p + text.size();
#if defined(__SSE2__)
    // Eight units at a time while they are plain ASCII. Each step stores eight bytes but keeps
    // only the plain ones; it stays within bounds, as eight units left allow at least 24 bytes.
    const __m128i notAscii = _mm_set1_epi16(static_cast<short>(0xFF80));
    const __m128i lineFeed = _mm_set1_epi16(u'\n');
    const __m128i zero = _mm_setzero_si128();
    // Bit pairs set for the plain ASCII units among eight.
    const auto plainMask = [&](__m128i units) {
        const __m128i ascii = _mm_cmpeq_epi16(_mm_and_si128(units, notAscii), zero);
        if constexpr (!kCrLf)
            return static_cast<unsigned>(_mm_movemask_epi8(ascii));
        return static_cast<unsigned>(
            _mm_movemask_epi8(_mm_andnot_si128(_mm_cmpeq_epi16(units, lineFeed), ascii)));
    };
    while (end - p >= 8) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(units, units));
        const unsigned mask = plainMask(units);
        if (mask == 0xFFFF) {
            p += 8;
            out += 8;
            continue;
        }
        const int run = __builtin_ctz(~mask) / 2;
        p += run;
        out += run;
        p = EncodeCharacter(p, end, out);
    }
    // Four at once (the upper four lanes are zero and count as plain).
    if (end - p >= 4) {
        const __m128i units = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
        if (plainMask(units) == 0xFFFF) {
            const int bytes = _mm_cvtsi128_si32(_mm_packus_epi16(units, units));
            __builtin_memcpy(out, &bytes, 4);
            p += 4;
            out += 4;
        }
    }
#endif
    while (p != end) {
        if (IsPlainAscii<kCrLf>(*p))
            *out++ = static_cast<char>(*p++);
        else
            p = EncodeCharacter(p, end, out);
    }
    return static_cast<std::size_t>(out - start);
}

} // namespace

std::size_t EncodeNarrow(std::u16string_view text, char* out) noexcept
{
    return Encode<true>(text, out);
}

std::size_t EncodeUtf8(std::u16string_view text, char* out) noexcept
{
    return Encode<false>(text, out);
}

} // namespace Zentrova::Platform
