#include "app/workspace/SqlNames.h"

namespace Zentrova {
namespace {

bool IsAsciiLetter(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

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

std::u16string EscapeSearchPattern(const std::u16string& name, const std::u16string& escape)
{
    if (escape.empty())
        return name;
    std::u16string result;
    result.reserve(name.size() + 4);
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char16_t c = name[i];
        if (c == u'_' || c == u'%' || name.compare(i, escape.size(), escape) == 0)
            result += escape;
        result += c;
    }
    return result;
}

bool IsPlainIdentifier(const std::u16string& name)
{
    if (name.empty() || !(IsAsciiLetter(name[0]) || name[0] == u'_'))
        return false;
    for (char16_t c : name) {
        if (!(IsAsciiLetter(c) || (c >= u'0' && c <= u'9') || c == u'_' || c == u'$' || c == u'#'))
            return false;
    }
    return true;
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
    if (IsPlainIdentifier(name))
        return name;
    return std::u16string(1, quote) + Doubled(name, quote) + quote;
}

std::u16string LiteralText(const std::u16string& text)
{
    return Doubled(text, u'\'');
}

} // namespace Zentrova
