/*
 * Escapes a name for the three places a built text uses one: a catalogue search pattern, an
 * identifier, and the inside of a single-quoted literal. Each of these prefixes or doubles the
 * special characters and passes every other character through unchanged.
 */
#include "app/workspace/SqlNames.h"

namespace Zentrova {
namespace {

// Each quote character gets a second one after it, e.g. "a]b" with "]" gives "a]]b".
std::u16string Doubled(const std::u16string& text, char16_t quote)
{
    std::u16string result;
    result.reserve(text.size() + 2);
    for (char16_t c : text) {
        result += c;
        if (c == quote)
            result += c;
    }
    return result;
}

} // namespace

std::u16string EscapeSearchPattern(const std::u16string& name, const SearchPatternEscape& escape)
{
    const std::u16string& mark = escape.escape;
    if (mark.empty())
        return name;
    std::u16string result;
    result.reserve(name.size() + 4);
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char16_t c = name[i];
        // With the mark "!", "a_b!" gives "a!_b!!"; when escapesItself is false, the trailing "!"
        // stays single.
        if (c == u'_' || c == u'%' || (escape.escapesItself && name.compare(i, mark.size(), mark) == 0))
            result += mark;
        result += c;
    }
    return result;
}

std::u16string QuoteIdentifier(const std::u16string& name, IdentifierQuoting quoting, char16_t quote)
{
    switch (quoting) {
    case IdentifierQuoting::Brackets:
        return u"[" + Doubled(name, u']') + u"]";
    case IdentifierQuoting::Always:
        return u"\"" + Doubled(name, u'"') + u"\"";
    case IdentifierQuoting::AsNeeded:
        break;
    }
    // AsNeeded uses default IdentifierRules with only the quote character changed.
    IdentifierRules rules;
    rules.quote = quote;
    return QuoteIdentifier(name, rules);
}

std::u16string QuoteIdentifier(const std::u16string& name, const IdentifierRules& rules)
{
    if (!rules.NeedsQuotes(name))
        return name;
    return std::u16string(1, rules.quote) + Doubled(name, rules.quote) + rules.quote;
}

std::u16string LiteralText(std::u16string_view text, const SqlQuoting& quoting)
{
    std::u16string result;
    result.reserve(text.size() + 2);
    for (char16_t c : text) {
        result += c;
        // "It's" gives "It''s"; a backslash is doubled only when backslashEscapes is set.
        if (c == u'\'' || (c == u'\\' && quoting.backslashEscapes))
            result += c;
    }
    return result;
}

} // namespace Zentrova
