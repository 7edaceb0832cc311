/*
 * Converts UTF-16 text to and from a form made only of a mark character and lower-case hex digits,
 * four per code unit, and checks whether a stored text has that form.
 */
#include "app/shell/LineSafeText.h"

#include <algorithm>

namespace Zentrova {
namespace {

constexpr char16_t kLineSafeMark = u'~';
constexpr char16_t kHexDigits[] = u"0123456789abcdef";

int HexValue(char16_t unit) noexcept
{
    if (unit >= u'0' && unit <= u'9')
        return unit - u'0';
    if (unit >= u'a' && unit <= u'f')
        return unit - u'a' + 10;
    return -1;
}

} // namespace

std::u16string ToLineSafeForm(std::u16string_view units)
{
    std::u16string stored(1, kLineSafeMark);
    // Each unit is written high nibble first, so "A" (0x0041) becomes "~0041".
    for (const char16_t unit : units) {
        for (int shift = 12; shift >= 0; shift -= 4)
            stored.push_back(kHexDigits[(unit >> shift) & 0xF]);
    }
    return stored;
}

bool IsLineSafeForm(std::u16string_view stored) noexcept
{
    return stored.size() > 1 && stored[0] == kLineSafeMark && (stored.size() - 1) % 4 == 0 &&
           std::all_of(stored.begin() + 1, stored.end(), [](char16_t unit) { return HexValue(unit) >= 0; });
}

std::u16string FromLineSafeForm(std::u16string_view stored)
{
    std::u16string units;
    // Starts after the mark and reads whole groups of four, dropping a trailing partial group; it
    // expects a text that IsLineSafeForm accepts.
    for (std::size_t i = 1; i + 4 <= stored.size(); i += 4) {
        unsigned value = 0;
        for (std::size_t k = 0; k < 4; ++k)
            value = value * 16 + static_cast<unsigned>(HexValue(stored[i + k]));
        units.push_back(static_cast<char16_t>(value));
    }
    return units;
}

} // namespace Zentrova
