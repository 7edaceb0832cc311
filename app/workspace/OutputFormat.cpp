#include "app/workspace/OutputFormat.h"

#include "platform/NarrowEncoding.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Zentrova {
namespace {

bool IsWhiteSpace(char16_t c)
{
    return c <= u' ' && (c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\v' || c == u'\f');
}

inline std::u16string_view TrimEnd(std::u16string_view text)
{
    while (!text.empty() && IsWhiteSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

// Copies the text to out and returns the end; short text in blocks of four, two and one units,
// cheaper than a call for the short values most columns hold.
char16_t* CopyUnits(std::u16string_view text, char16_t* out) noexcept
{
    if (text.size() > 32) {
        std::memcpy(out, text.data(), text.size() * 2);
        return out + text.size();
    }
    const char16_t* in = text.data();
    std::size_t left = text.size();
    for (; left >= 4; left -= 4, in += 4, out += 4)
        std::memcpy(out, in, 8);
    if (left & 2) {
        std::memcpy(out, in, 4);
        in += 2;
        out += 2;
    }
    if (left & 1)
        *out++ = *in;
    return out;
}

bool IsHighSurrogate(char16_t c) noexcept
{
    return c >= 0xD800 && c <= 0xDBFF;
}

bool IsLowSurrogate(char16_t c) noexcept
{
    return c >= 0xDC00 && c <= 0xDFFF;
}

std::string Narrow(std::u16string_view text)
{
    std::string bytes(Platform::MaxNarrowBytes(text.size()), '\0');
    bytes.resize(Platform::EncodeUtf8(text, bytes.data()));
    return bytes;
}

// Copies the bytes of a fixed part; most are a byte or two.
char* CopyBytes(std::string_view bytes, char* out) noexcept
{
    if (bytes.size() == 1) {
        *out = bytes.front();
        return out + 1;
    }
    std::memcpy(out, bytes.data(), bytes.size());
    return out + bytes.size();
}

#if defined(__SSE2__)
// Bit pairs set for the units among eight that are ASCII (not above U+007F).
inline unsigned PlainUnits(__m128i units) noexcept
{
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(
        _mm_and_si128(units, _mm_set1_epi16(static_cast<short>(0xFF80))), _mm_setzero_si128())));
}
#endif

// Encodes a value's text for a narrow file. A padded value's units are taken sixteen at a
// time while they are plain ASCII; each step stores sixteen bytes (or eight for the last
// eight units or fewer), which the line's room allows for, and keeps those of the value.
[[gnu::always_inline]] inline char* EncodeValue(const FetchedValue& value, std::u16string_view text,
                                                char* out) noexcept
{
#if defined(__SSE2__)
    if (value.padded) {
        const char16_t* p = text.data();
        std::size_t left = text.size();
        // Two loads need more than eight units left: the second ends within the padding.
        while (left > 8) {
            const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 8));
            const std::uint32_t plain = PlainUnits(low) | (PlainUnits(high) << 16);
            const std::size_t step = left < 16 ? left : 16;
            const auto wanted = static_cast<std::uint32_t>((std::uint64_t{1} << (step * 2)) - 1);
            if ((plain & wanted) != wanted)
                return out + Platform::EncodeUtf8({p, left}, out);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(low, high));
            out += step;
            p += step;
            left -= step;
        }
        if (left == 0)
            return out;
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const unsigned wanted = (1u << (left * 2)) - 1;
        if ((PlainUnits(units) & wanted) != wanted)
            return out + Platform::EncodeUtf8({p, left}, out);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(units, units));
        return out + left;
    }
#endif
    return out + Platform::EncodeUtf8(text, out);
}

} // namespace

std::u16string_view TranslateEscape(std::u16string_view text) noexcept
{
    if (text == u"\\r")
        return u"\r";
    if (text == u"\\n")
        return u"\n";
    if (text == u"\\t")
        return u"\t";
    return text;
}

std::u16string_view LineEnd(const OutputFormat& format, std::u16string_view defaultLineEnd) noexcept
{
    return format.lineEnd.empty() ? defaultLineEnd : TranslateEscape(format.lineEnd);
}

ResultLine::ResultLine(const OutputFormat& format, bool batch, std::u16string_view defaultLineEnd)
    : m_prefix(format.prefix), m_delimiter(TranslateEscape(format.delimiter)), m_postfix(format.postfix),
      m_lineEnd(LineEnd(format, defaultLineEnd))
{
    m_end = m_postfix + m_lineEnd;
    // The delimiter as written: a tab given as "\\t" is replaced as a tab inside values too.
    if (batch && !m_delimiter.empty())
        m_replacement = format.replacement;
    // Encoded apart, a part cannot pair a surrogate at its edge with its neighbour's.
    const auto apart = [](std::u16string_view part) {
        return part.empty() || (!IsLowSurrogate(part.front()) && !IsHighSurrogate(part.back()));
    };
    m_narrowUsable = m_replacement.empty() && apart(m_prefix) && apart(m_delimiter) && apart(m_end);
    m_narrowPrefix = Narrow(m_prefix);
    m_narrowDelimiter = Narrow(m_delimiter);
    m_narrowEnd = Narrow(m_end);
    if (m_narrowEnd.size() <= kEndBlock)
        std::memcpy(m_narrowEndBlock.data(), m_narrowEnd.data(), m_narrowEnd.size());
}

std::size_t ResultLine::MaxNarrowBytes(const std::vector<FetchedValue>& values) const noexcept
{
    std::size_t units = 0;
    for (const auto& value : values)
        units += value.text.size();
    return MaxNarrowBytes(values.size(), units);
}

std::size_t ResultLine::MaxNarrowBytes(std::size_t values, std::size_t units) const noexcept
{
    // A padded value's last step, and the end's block, may store up to sixteen bytes past
    // what they keep.
    return m_narrowPrefix.size() + m_narrowEnd.size() + values * m_narrowDelimiter.size() +
           Platform::MaxNarrowBytes(units) + 16;
}

template <class ValueAt>
char* ResultLine::EncodeNarrowLine(std::size_t count, ValueAt valueAt, char* out) const noexcept
{
    // Stores through out may alias anything: the fixed parts are read once, into locals.
    const std::string_view delimiter = m_narrowDelimiter;
    if (!m_narrowPrefix.empty())
        out = CopyBytes(m_narrowPrefix, out);
    // Each value is followed by the delimiter; the last one's is taken back.
    for (std::size_t i = 0; i < count; ++i) {
        if (!valueAt.Whole(i))
            return nullptr;
        const FetchedValue value = valueAt(i);
        if (value.indicator > 0) {
            const auto text = TrimEnd(value.text);
            if (!text.empty()) {
                if (IsHighSurrogate(text.back()))
                    return nullptr;
                out = EncodeValue(value, text, out);
            }
        }
        out = CopyBytes(delimiter, out);
    }
    if (count > 0)
        out -= delimiter.size();
    if (m_narrowEnd.size() <= kEndBlock) {
        std::memcpy(out, m_narrowEndBlock.data(), kEndBlock);
        return out + m_narrowEnd.size();
    }
    return CopyBytes(m_narrowEnd, out);
}

namespace {

struct FetchedValues
{
    const std::vector<FetchedValue>& values;
    static constexpr bool Whole(std::size_t) noexcept { return true; }
    const FetchedValue& operator()(std::size_t i) const noexcept { return values[i]; }
};

struct BoundValues
{
    const BoundColumn* columns;
    const SQLLEN* limits;
    bool Whole(std::size_t i) const noexcept
    {
        // SQL_NULL_DATA (-1) to the limit.
        return static_cast<SQLULEN>(columns[i].indicator + 1) <= static_cast<SQLULEN>(limits[i] + 1);
    }
    FetchedValue operator()(std::size_t i) const noexcept
    {
        // SQL_NULL_DATA gives no units.
        const SQLLEN indicator = columns[i].indicator;
        return {{columns[i].text.data(), static_cast<std::size_t>(indicator / 2)}, indicator, true};
    }
};

} // namespace

char* ResultLine::EncodeNarrow(const std::vector<FetchedValue>& values, char* out) const noexcept
{
    return EncodeNarrowLine(values.size(), FetchedValues{values}, out);
}

char* ResultLine::EncodeNarrow(const std::vector<BoundColumn>& columns, const std::vector<SQLLEN>& limits,
                               char* out) const noexcept
{
    return EncodeNarrowLine(columns.size(), BoundValues{columns.data(), limits.data()}, out);
}

std::u16string_view ResultLine::Line(const std::vector<FetchedValue>& values)
{
    if (!m_replacement.empty())
        return LineReplacing(values);
    // Room for the longest line these values make; the buffer only grows.
    std::size_t most = m_prefix.size() + m_end.size() + values.size() * m_delimiter.size();
    for (const auto& value : values)
        most += value.text.size();
    if (m_line.size() < most)
        m_line.resize(std::max(most, m_line.size() * 2));
    char16_t* const start = m_line.data();
    char16_t* out = start;
    const auto put = [&out](std::u16string_view text) {
        out = CopyUnits(text, out);
    };
    put(m_prefix);
    const bool oneUnit = m_delimiter.size() == 1;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0) {
            if (oneUnit)
                *out++ = m_delimiter.front();
            else
                put(m_delimiter);
        }
        if (values[i].indicator > 0)
            put(TrimEnd(values[i].text));
    }
    put(m_end);
    return {start, static_cast<std::size_t>(out - start)};
}

std::u16string_view ResultLine::LineReplacing(const std::vector<FetchedValue>& values)
{
    m_line.clear();
    m_line.append(m_prefix);
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0)
            m_line.append(m_delimiter);
        if (values[i].indicator <= 0)
            continue;
        const auto value = TrimEnd(values[i].text);
        std::size_t from = 0;
        for (std::size_t at; (at = value.find(m_delimiter, from)) != std::u16string_view::npos;
             from = at + m_delimiter.size()) {
            m_line.append(value.substr(from, at - from));
            m_line.append(m_replacement);
        }
        m_line.append(value.substr(from));
    }
    m_line.append(m_end);
    return m_line;
}

void AppendResultLine(std::u16string& out, const std::vector<FetchedValue>& values,
                      const OutputFormat& format, bool batch)
{
    ResultLine(format, batch).Append(out, values);
}

} // namespace Zentrova
