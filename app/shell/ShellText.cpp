/*
 * Text helpers for the profile and command files, all on UTF-16 text: trimming trailing white
 * space, case-insensitive ordering, a yes test and atoi-style reading of an integer.
 */
#include "app/shell/ShellText.h"

#include <algorithm>
#include <cwctype>
#include <limits>

namespace Zentrova {
namespace {

// Lowers one UTF-16 unit on its own, so each half of a surrogate pair is folded separately.
std::uint32_t FoldCase(char16_t unit) noexcept
{
    return static_cast<std::uint32_t>(std::towlower(static_cast<std::wint_t>(unit)));
}

} // namespace

std::u16string TrimRightSpace(std::u16string_view text)
{
    std::size_t end = text.size();
    // Walks back from the end, so "ab \t\r" gives "ab" and an all-blank text gives "".
    while (end > 0 && IsProfileSpace(text[end - 1]))
        --end;
    return std::u16string(text.substr(0, end));
}

int CompareLoweredNoCase(std::u16string_view left, std::u16string_view right) noexcept
{
    const std::size_t common = std::min(left.size(), right.size());
    for (std::size_t i = 0; i < common; ++i) {
        const std::uint32_t a = FoldCase(left[i]);
        const std::uint32_t b = FoldCase(right[i]);
        if (a != b)
            return a < b ? -1 : 1;
    }
    // When all shared units are equal, the shorter text sorts first: "ab" is below "ABc".
    if (left.size() == right.size())
        return 0;
    return left.size() < right.size() ? -1 : 1;
}

bool IsYesText(std::u16string_view text) noexcept
{
    return text == u"Y" || text == u"y";
}

std::int32_t LeadingInt32(std::u16string_view text) noexcept
{
    std::size_t i = 0;
    while (i < text.size() && IsProfileSpace(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        negative = text[i++] == u'-';
    constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
    constexpr std::int64_t kMin = std::numeric_limits<std::int32_t>::min();
    // Adds up in 64 bits and stops once past 2147483648, the size of the 32-bit minimum, so long
    // digit runs cannot overflow. "-2147483648" gives the minimum, and "99999999999" stops at
    // 9999999999 and clamps to 2147483647.
    std::int64_t value = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        value = value * 10 + (text[i] - u'0');
        if (value > kMax + 1)
            break;
    }
    if (negative)
        return static_cast<std::int32_t>(-value < kMin ? kMin : -value);
    return static_cast<std::int32_t>(value > kMax ? kMax : value);
}

} // namespace Zentrova
