#pragma once

#include <string>
#include <string_view>

namespace Zentrova {

// The line-safe form of UTF-16 text in the profile file: "~" and four lower-case hex digits
// per unit, which survives any line of text.
std::u16string ToLineSafeForm(std::u16string_view units);

// Whether the text is in the line-safe form.
bool IsLineSafeForm(std::u16string_view stored) noexcept;

// The units of a text in the line-safe form (IsLineSafeForm holds).
std::u16string FromLineSafeForm(std::u16string_view stored);

} // namespace Zentrova
