#pragma once

#include <cstddef>
#include <string_view>

namespace Zentrova::Platform {

// The most bytes EncodeNarrow writes for text of that many UTF-16 code units: "\r\n" for
// "\n", three for a BMP character, four for a surrogate pair.
constexpr std::size_t MaxNarrowBytes(std::size_t units) noexcept
{
    return units * 3;
}

// Encodes UTF-16 text as a narrow text file holds it: UTF-8 with "\n" written as "\r\n".
// An unpaired surrogate cannot be written as UTF-8 and becomes U+FFFD. Writes at most
// MaxNarrowBytes(text.size()) bytes to out and returns how many it wrote.
std::size_t EncodeNarrow(std::u16string_view text, char* out) noexcept;

// Encodes UTF-16 text as UTF-8 with its line ends as they are, as EncodeNarrow otherwise;
// writes at most MaxNarrowBytes(text.size()) bytes.
std::size_t EncodeUtf8(std::u16string_view text, char* out) noexcept;

} // namespace Zentrova::Platform
