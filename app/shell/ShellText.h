#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace Zentrova {

// White space that the profile file and the command file trim from the end of a value:
// blank, tab, line feed, vertical tab, form feed and carriage return. Fixed rather than
// locale-dependent, so a file reads the same in every locale.
constexpr bool IsProfileSpace(char16_t c) noexcept
{
    return c == u' ' || (c >= u'\t' && c <= u'\r');
}

// The text without its trailing white space.
std::u16string TrimRightSpace(std::u16string_view text);

// Compares two texts unit by unit after lowering each with towlower (the C library's
// locale-aware case mapping, as the platform's case-insensitive comparison does); <0, 0, >0.
int CompareLoweredNoCase(std::u16string_view left, std::u16string_view right) noexcept;

// A profile or dialog yes/no text: yes only when it is exactly "Y" or "y".
bool IsYesText(std::u16string_view text) noexcept;

// The leading decimal integer of a text, as the C library's atoi reads it: leading white
// space, an optional sign, then digits; no digits give 0 and values beyond 32 bits are
// clamped to the nearest limit.
std::int32_t LeadingInt32(std::u16string_view text) noexcept;

} // namespace Zentrova
