#include "app/workspace/SqlTextScanner.h"

#include <string>

namespace Zentrova {
namespace {

bool HoldsWord(std::u16string_view lower, std::u16string_view word)
{
    return lower.find(word) != std::u16string_view::npos;
}

bool IsAsciiLetter(char16_t c) noexcept
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool IsDigit(char16_t c) noexcept
{
    return c >= u'0' && c <= u'9';
}

// A character of a PostgreSQL identifier after its first one.
bool IsIdentifierPart(char16_t c) noexcept
{
    return IsAsciiLetter(c) || IsDigit(c) || c == u'_' || c == u'$' || c >= 0x80;
}

bool IsLineEnd(char16_t c) noexcept
{
    return c == u'\r' || c == u'\n';
}

} // namespace

SqlQuoting QuotingForDbms(std::u16string_view dbmsName)
{
    std::u16string lower(dbmsName);
    for (char16_t& c : lower) {
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
    }
    SqlQuoting quoting;
    quoting.backticks =
        HoldsWord(lower, u"mysql") || HoldsWord(lower, u"mariadb") || HoldsWord(lower, u"sqlite");
    quoting.dollarQuotes = HoldsWord(lower, u"postgresql");
    return quoting;
}

// "$$" or "$tag$" where the tag is a letter or "_" followed by letters, digits and "_"; a "$"
// that continues an identifier ("a$b") or starts a parameter ("$1") opens nothing.
std::size_t SqlTextScanner::DollarTagLength(std::size_t position) const noexcept
{
    if (position > 0 && IsIdentifierPart(m_text[position - 1]))
        return 0;
    std::size_t i = position + 1;
    if (i < m_text.size() && m_text[i] != u'$') {
        const char16_t first = m_text[i];
        if (!(IsAsciiLetter(first) || first == u'_' || first >= 0x80))
            return 0;
        while (i < m_text.size() && m_text[i] != u'$' && IsIdentifierPart(m_text[i]))
            ++i;
    }
    return i < m_text.size() && m_text[i] == u'$' ? i + 1 - position : 0;
}

SqlTextScanner::Kind SqlTextScanner::OpensAt(std::size_t position, std::size_t& tagLength) const noexcept
{
    const char16_t c = m_text[position];
    const char16_t next = position + 1 < m_text.size() ? m_text[position + 1] : u'\0';
    switch (c) {
    case u'\'':
    case u'"':
        return Kind::Quoted;
    case u'`':
        return m_quoting.backticks ? Kind::Quoted : Kind::Plain;
    case u'$':
        tagLength = m_quoting.dollarQuotes ? DollarTagLength(position) : 0;
        return tagLength > 0 ? Kind::Quoted : Kind::Plain;
    case u'-':
        return next == u'-' ? Kind::LineComment : Kind::Plain;
    case u'/':
        return next == u'*' ? Kind::BlockComment : Kind::Plain;
    default:
        return Kind::Plain;
    }
}

// One past the quote that closes the one opening at position; a doubled quote inside stays.
std::size_t SqlTextScanner::QuoteEnd(std::size_t position, bool& closed) const noexcept
{
    const char16_t quote = m_text[position];
    std::size_t from = position + 1;
    for (;;) {
        const std::size_t close = m_text.find(quote, from);
        if (close == std::u16string_view::npos) {
            closed = false;
            return m_text.size();
        }
        if (close + 1 < m_text.size() && m_text[close + 1] == quote) {
            from = close + 2;
            continue;
        }
        closed = true;
        return close + 1;
    }
}

bool SqlTextScanner::Next(Span& span, char16_t stop) noexcept
{
    const std::size_t size = m_text.size();
    if (m_position >= size)
        return false;
    span.begin = m_position;
    span.closed = true;
    std::size_t tagLength = 0;
    span.kind = OpensAt(m_position, tagLength);
    switch (span.kind) {
    case Kind::Plain: {
        std::size_t i = m_position;
        while (stop == u'\0' || m_text[i] != stop) {
            if (++i == size || OpensAt(i, tagLength) != Kind::Plain)
                break;
        }
        span.end = i < size && stop != u'\0' && m_text[i] == stop ? i + 1 : i;
        break;
    }
    case Kind::Quoted:
        if (tagLength > 0) {
            const std::u16string_view tag = m_text.substr(m_position, tagLength);
            const std::size_t close = m_text.find(tag, m_position + tagLength);
            span.closed = close != std::u16string_view::npos;
            span.end = span.closed ? close + tagLength : size;
        } else {
            span.end = QuoteEnd(m_position, span.closed);
        }
        break;
    case Kind::LineComment: {
        std::size_t i = m_position + 2;
        while (i < size && !IsLineEnd(m_text[i]))
            ++i;
        span.end = i;
        break;
    }
    case Kind::BlockComment: {
        const std::size_t close = m_text.find(u"*/", m_position + 2);
        span.closed = close != std::u16string_view::npos;
        span.end = span.closed ? close + 2 : size;
        break;
    }
    }
    m_position = span.end;
    return true;
}

} // namespace Zentrova
