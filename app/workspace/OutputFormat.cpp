#include "app/workspace/OutputFormat.h"

#include <algorithm>
#include <cstring>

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

ResultLine::ResultLine(const OutputFormat& format, bool batch)
    : m_prefix(format.prefix), m_delimiter(TranslateEscape(format.delimiter)), m_postfix(format.postfix),
      m_lineEnd(format.lineEnd.empty() ? std::u16string_view(u"\n") : TranslateEscape(format.lineEnd))
{
    m_end = m_postfix + m_lineEnd;
    // The delimiter as written: a tab given as "\\t" is replaced as a tab inside values too.
    if (batch && !m_delimiter.empty())
        m_replacement = format.replacement;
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
