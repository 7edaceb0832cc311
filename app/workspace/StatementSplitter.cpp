/*
 * Finds where the first statement of a script ends, cuts that statement out with or without its
 * ";" according to the product flags, and recognises the ODBC call escape so its parameter markers
 * can be counted. FindStatementTerminator and CallParameterCount both walk the text through
 * SqlTextScanner spans and look for characters only in Plain spans, so characters in quoted and
 * other non-plain spans are passed over. CutStatement takes a position from
 * FindStatementTerminator and checks that it lies inside the script.
 */
#include "app/workspace/StatementSplitter.h"

#include "CommonNonMfcLib/Contract.h"
#include "app/workspace/SqlWhiteSpace.h"

#include <algorithm>

namespace Zentrova {
namespace {

// Covers ASCII letters, digits and underscore only. It is used to reject words that merely begin
// with "call".
bool IsWordChar(char16_t c) noexcept
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_';
}

// Returns true when the ";" is left off the statement. m_bSqlServer counts only for the first
// statement of a run.
bool SentWithoutTerminator(const DbmsKindFlags& flags, bool firstStatement)
{
    return flags.m_bOracle || flags.m_bIngres || flags.m_bProgress || flags.m_bIbm || flags.m_bSunbelt ||
           flags.m_bUnknownDbms || (firstStatement && flags.m_bSqlServer);
}

} // namespace

int FindStatementTerminator(std::u16string_view script, SqlQuoting quoting)
{
    SqlTextScanner scanner(script, quoting);
    SqlTextScanner::Span span;
    // Scans span by span and returns at the first span that yields a ";".
    while (scanner.Next(span, u';')) {
        std::size_t semicolon = std::u16string_view::npos;
        if (span.kind == SqlTextScanner::Kind::Plain) {
            const auto end = script.begin() + static_cast<std::ptrdiff_t>(span.end);
            // In a plain span, the first ";" is searched only between the span's bounds.
            const auto found = std::find(script.begin() + static_cast<std::ptrdiff_t>(span.begin), end, u';');
            if (found != end)
                semicolon = static_cast<std::size_t>(found - script.begin());
        } else if (span.kind == SqlTextScanner::Kind::Quoted && !span.closed) {
            // An unclosed quoted span would hide the rest of the script, so the first ";" from the
            // span's start is taken instead. If there is none, the script has no terminator at
            // all.
            semicolon = script.find(u';', span.begin);
            if (semicolon == std::u16string_view::npos)
                return -1;
        }
        if (semicolon != std::u16string_view::npos)
            return static_cast<int>(semicolon);
    }
    return -1;
}

int CallParameterCount(std::u16string_view statement, SqlQuoting quoting)
{
    // The head: "{", an optional "?=", the word "call".
    std::size_t i = 0;
    // Advances i past SQL white space. The head checks call it before each token, which is what
    // allows space around "{", "?", "=" and "call".
    auto skipSpace = [&] {
        while (i < statement.size() && IsSqlSpace(statement[i]))
            ++i;
    };
    // Skips white space, then consumes c only if it is the next character. On a miss, i stays just
    // after the skipped space.
    auto take = [&](char16_t c) {
        skipSpace();
        if (i >= statement.size() || statement[i] != c)
            return false;
        ++i;
        return true;
    };
    if (!take(u'{'))
        return 0;
    // A "?" must be followed by "=". Without a "?", the head goes straight on to "call".
    if (take(u'?') && !take(u'='))
        return 0;
    skipSpace();
    constexpr std::u16string_view kCall = u"call";
    // Too few characters left for "call" means this is not the escape. The check also keeps the
    // indexed comparison below inside the text.
    if (statement.size() - i < kCall.size())
        return 0;
    for (std::size_t k = 0; k < kCall.size(); ++k) {
        const char16_t c = statement[i + k];
        // ASCII-only lowercasing lets "CALL", "Call" and similar spellings match.
        const char16_t lower = c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
        if (lower != kCall[k])
            return 0;
    }
    i += kCall.size();
    // The word must end after "call", so "{calls x}" is rejected.
    if (i < statement.size() && IsWordChar(statement[i]))
        return 0;

    // The tail: "}", then only white space and one ";".
    std::size_t close = statement.size();
    // Peels off trailing space, one optional ";", then space again from the end. The last
    // remaining character must be "}" and must come after the "call" word. Example: in "{call
    // p(?)} ; " close stops just after the "}".
    while (close > 0 && IsSqlSpace(statement[close - 1]))
        --close;
    if (close > 0 && statement[close - 1] == u';')
        --close;
    while (close > 0 && IsSqlSpace(statement[close - 1]))
        --close;
    if (close <= i || statement[close - 1] != u'}')
        return 0;
    // From here on, close indexes the "}" itself.
    --close;

    int markers = 0;
    bool closedOutsideQuotes = false;
    SqlTextScanner scanner(statement, quoting);
    SqlTextScanner::Span span;
    while (scanner.Next(span)) {
        if (span.kind != SqlTextScanner::Kind::Plain)
            continue;
        // The "}" counts only if it lies inside a plain span. A "}" inside a non-plain span means
        // the text is not the escape, and the result is 0.
        closedOutsideQuotes = closedOutsideQuotes || (close >= span.begin && close < span.end);
        // Markers are counted over every plain span of the whole statement, including a "?" in the
        // head. For example, "{?= call f(?)}" gives 2.
        markers +=
            static_cast<int>(std::count(statement.begin() + static_cast<std::ptrdiff_t>(span.begin),
                                        statement.begin() + static_cast<std::ptrdiff_t>(span.end), u'?'));
    }
    return closedOutsideQuotes ? markers : 0;
}

std::u16string CutStatement(std::u16string_view script, int position, const DbmsKindFlags& flags,
                            bool firstStatement)
{
    // position must index a character of the script, normally the ";" that FindStatementTerminator
    // found. A result of -1 fails this precondition.
    Precondition(position >= 0 && static_cast<std::size_t>(position) < script.size(),
                 {"app\\workspace\\StatementSplitter", __LINE__});
    // The character at position is kept only when the product takes the ";". Example: for "select
    // 1;" with position 8, the length is 8 without the ";" and 9 with it.
    const auto length =
        static_cast<std::size_t>(position) + (SentWithoutTerminator(flags, firstStatement) ? 0 : 1);
    return std::u16string(script.substr(0, length));
}

} // namespace Zentrova
