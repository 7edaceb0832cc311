#pragma once

#include <string>

namespace Zentrova {

// White space of SQL text: blank, tab, carriage return, line feed, vertical tab, form feed.
// Fixed rather than locale-dependent, so a run splits the same way in every locale.
constexpr bool IsSqlSpace(char16_t c) noexcept
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\v' || c == u'\f';
}

inline void TrimSqlSpaceLeft(std::u16string& text)
{
    std::size_t start = 0;
    while (start < text.size() && IsSqlSpace(text[start]))
        ++start;
    text.erase(0, start);
}

inline void TrimSqlSpaceRight(std::u16string& text)
{
    std::size_t end = text.size();
    while (end > 0 && IsSqlSpace(text[end - 1]))
        --end;
    text.erase(end);
}

inline void TrimSqlSpace(std::u16string& text)
{
    TrimSqlSpaceRight(text);
    TrimSqlSpaceLeft(text);
}

} // namespace Zentrova
