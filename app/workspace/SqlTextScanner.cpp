/*
 * Reads SQL text as plain, quoted and comment spans under one product's quoting rules.
 * QuotingForDbms maps a DBMS name to those rules by case-folded substring tests. Next classifies
 * the character at the current position with OpensAt, then finds where that span ends: QuoteEnd
 * for quotes, a tag search for dollar quotes, a line-end search, or BlockCommentEnd. Next then
 * moves the position to that end. The scanner keeps only a view of the text, so the text must
 * outlive it.
 */
#include "app/workspace/SqlTextScanner.h"

#include <string>

namespace Zentrova {
namespace {

// The name has been lower-cased before this test, so a match anywhere inside a longer product name
// counts.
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
    // Every non-ASCII code unit counts as an identifier character.
    return IsAsciiLetter(c) || IsDigit(c) || c == u'_' || c == u'$' || c >= 0x80;
}

bool IsLineEnd(char16_t c) noexcept
{
    return c == u'\r' || c == u'\n';
}

// A blank or a control character: what MySQL needs after "--" for a comment.
bool IsBlankOrControl(char16_t c) noexcept
{
    // This covers NUL through blank, and DEL.
    return c <= u' ' || c == u'\x7F';
}

} // namespace

SqlQuoting QuotingForDbms(std::u16string_view dbmsName)
{
    // Only ASCII letters are folded, which is enough because every searched word is ASCII.
    std::u16string lower(dbmsName);
    for (char16_t& c : lower) {
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
    }
    const bool mySql = HoldsWord(lower, u"mysql") || HoldsWord(lower, u"mariadb");
    const bool postgres = HoldsWord(lower, u"postgresql");
    const bool sqlServer = HoldsWord(lower, u"sql server");
    const bool sybase = HoldsWord(lower, u"sybase") || HoldsWord(lower, u"adaptive server") ||
                        HoldsWord(lower, u"sql anywhere");
    const bool sqlite = HoldsWord(lower, u"sqlite");
    SqlQuoting quoting;
    quoting.backticks = mySql || sqlite;
    quoting.dollarQuotes = postgres;
    quoting.backslashEscapes = mySql;
    quoting.escapeStrings = postgres;
    quoting.nestedComments = postgres || sqlServer;
    quoting.hashComments = mySql;
    quoting.executableComments = mySql;
    quoting.spacedDashComments = mySql;
    quoting.bracketNames = sqlite || sqlServer || sybase || HoldsWord(lower, u"access");
    quoting.doubledBrackets = sqlServer || sybase;
    return quoting;
}

// "$$" or "$tag$" where the tag is a letter or "_" followed by letters, digits and "_"; a "$"
// that continues an identifier ("a$b") or starts a parameter ("$1") opens nothing.
std::size_t SqlTextScanner::DollarTagLength(std::size_t position) const noexcept
{
    // In a$b$ the "$" after "a" continues an identifier, so it opens nothing.
    if (position > 0 && IsIdentifierPart(m_text[position - 1]))
        return 0;
    // For "$tag$x" at 0, i stops on the second "$" at 4, giving a length of 5. For "$$", i stays
    // at 1, giving 2. For "$1", the digit fails the first-character test, giving 0.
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

bool SqlTextScanner::OpensExecutableComment(std::size_t star) const noexcept
{
    if (!m_quoting.executableComments || star >= m_text.size())
        return false;
    const std::u16string_view rest = m_text.substr(star);
    return rest.starts_with(u"*!") || rest.starts_with(u"*M!");
}

SqlTextScanner::Kind SqlTextScanner::OpensAt(std::size_t position, std::size_t& tagLength) const noexcept
{
    const char16_t c = m_text[position];
    // Past the end, next is NUL, which matches neither "-" nor "*".
    const char16_t next = position + 1 < m_text.size() ? m_text[position + 1] : u'\0';
    switch (c) {
    case u'\'':
    case u'"':
        return Kind::Quoted;
    case u'`':
        return m_quoting.backticks ? Kind::Quoted : Kind::Plain;
    case u'[':
        return m_quoting.bracketNames ? Kind::Quoted : Kind::Plain;
    case u'$':
        tagLength = m_quoting.dollarQuotes ? DollarTagLength(position) : 0;
        return tagLength > 0 ? Kind::Quoted : Kind::Plain;
    case u'-':
        if (next != u'-')
            return Kind::Plain;
        // With spaced dash comments, "--x" stays plain, while "-- x", "--" before a line break, or
        // "--" ending the text opens a comment.
        return !m_quoting.spacedDashComments || position + 2 == m_text.size() ||
                       IsBlankOrControl(m_text[position + 2])
                   ? Kind::LineComment
                   : Kind::Plain;
    case u'#':
        return m_quoting.hashComments ? Kind::LineComment : Kind::Plain;
    case u'/':
        return next == u'*' && !OpensExecutableComment(position + 1) ? Kind::BlockComment : Kind::Plain;
    default:
        return Kind::Plain;
    }
}

// Whether a backslash escapes the next character in the quote opening at position: in any
// '...' and "..." where the product reads backslash escapes, else in an E'...' string, whose
// "E" stands alone.
bool SqlTextScanner::EscapesBackslash(std::size_t position) const noexcept
{
    const char16_t quote = m_text[position];
    if (m_quoting.backslashEscapes && (quote == u'\'' || quote == u'"'))
        return true;
    // In SELECT E'a\'b', the prefix "E" follows a blank, so "\" escapes there. In NE'x', the "N"
    // before the "E" is an identifier character, so it does not.
    if (!m_quoting.escapeStrings || quote != u'\'' || position == 0)
        return false;
    const char16_t prefix = m_text[position - 1];
    return (prefix == u'E' || prefix == u'e') && (position == 1 || !IsIdentifierPart(m_text[position - 2]));
}

// One past the quote that closes the one opening at position ("]" for "["); a doubled closing
// quote inside stays where the product doubles it, and so does a character escaped by a
// backslash where one escapes.
std::size_t SqlTextScanner::QuoteEnd(std::size_t position, bool& closed) const noexcept
{
    const bool bracket = m_text[position] == u'[';
    const char16_t quote = bracket ? u']' : m_text[position];
    // Without doubled brackets, the first "]" closes a [...] name even when another "]" follows
    // it.
    const bool doubles = !bracket || m_quoting.doubledBrackets;
    const char16_t stops[] = {quote, u'\\'};
    // "\" is searched for only where it escapes; otherwise only the closing quote stops the
    // search.
    const std::u16string_view stop(stops, EscapesBackslash(position) ? 2 : 1);
    std::size_t from = position + 1;
    for (;;) {
        const std::size_t found = m_text.find_first_of(stop, from);
        // A "\" as the last character leaves the quote open, while a quote as the last character
        // still closes it.
        if (found == std::u16string_view::npos || (found + 1 == m_text.size() && m_text[found] != quote)) {
            closed = false;
            return m_text.size();
        }
        // Both a doubled quote and an escaping backslash skip two characters. For 'it''s', the
        // quote at 3 is followed by one at 4, so the search goes on from 5 and closes at 6,
        // returning 7.
        if (m_text[found] != quote || (doubles && found + 1 < m_text.size() && m_text[found + 1] == quote)) {
            from = found + 2;
            continue;
        }
        closed = true;
        return found + 1;
    }
}

std::size_t SqlTextScanner::BlockCommentEnd(std::size_t from, bool& closed) const noexcept
{
    if (!m_quoting.nestedComments) {
        const std::size_t close = m_text.find(u"*/", from);
        closed = close != std::u16string_view::npos;
        return closed ? close + 2 : m_text.size();
    }
    std::size_t depth = 1;
    // The loop reads pairs, so a lone last character can neither open nor close a comment.
    for (std::size_t i = from; i + 1 < m_text.size();) {
        if (m_text[i] == u'/' && m_text[i + 1] == u'*') {
            ++depth;
            i += 2;
        } else if (m_text[i] == u'*' && m_text[i + 1] == u'/') {
            i += 2;
            if (--depth == 0) {
                closed = true;
                return i;
            }
        } else {
            ++i;
        }
    }
    closed = false;
    return m_text.size();
}

bool SqlTextScanner::Next(Span& span, char16_t stop) noexcept
{
    const std::size_t size = m_text.size();
    if (m_position >= size)
        return false;
    span.begin = m_position;
    // Only quotes and block comments can set closed to false.
    span.closed = true;
    std::size_t tagLength = 0;
    span.kind = OpensAt(m_position, tagLength);
    switch (span.kind) {
    case Kind::Plain: {
        // A stop character that opens a quote or comment ends the span before it, like any
        // other opening.
        std::size_t i = m_position;
        for (;;) {
            // The stop character stays in the span. With stop ";", the text "a; b" gives "a;" and
            // then " b".
            if (stop != u'\0' && m_text[i] == stop) {
                ++i;
                break;
            }
            // The tagLength written here is unused, because the span stays Plain and the next call
            // recomputes it.
            if (++i == size || OpensAt(i, tagLength) != Kind::Plain)
                break;
        }
        span.end = i;
        break;
    }
    case Kind::Quoted:
        if (tagLength > 0) {
            // A dollar quote closes at the next copy of the same tag, and nothing inside it
            // escapes.
            const std::u16string_view tag = m_text.substr(m_position, tagLength);
            const std::size_t close = m_text.find(tag, m_position + tagLength);
            span.closed = close != std::u16string_view::npos;
            span.end = span.closed ? close + tagLength : size;
        } else {
            span.end = QuoteEnd(m_position, span.closed);
        }
        break;
    case Kind::LineComment: {
        // "#" opens with one character and "--" with two.
        std::size_t i = m_position + (m_text[m_position] == u'#' ? 1 : 2);
        while (i < size && !IsLineEnd(m_text[i]))
            ++i;
        span.end = i;
        break;
    }
    case Kind::BlockComment:
        // The comment's inside starts after its two opening characters.
        span.end = BlockCommentEnd(m_position + 2, span.closed);
        break;
    }
    // The next call resumes where this span ended.
    m_position = span.end;
    return true;
}

} // namespace Zentrova
