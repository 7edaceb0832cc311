#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>

namespace Zentrova::Platform {

// How many leading bytes of a file the UTF-16 test looks at.
inline constexpr std::size_t kUtf16SniffBytes = 128;

// Whether the bytes look like UTF-16 little-endian text: a FF FE signature, all code units
// ASCII with a zero high byte, mostly zero high bytes, or UTF-16 white space and line ends.
// Odd-length data and a FE FF signature are not UTF-16.
bool LooksLikeUtf16(const void* data, std::size_t size);

// Reads up to the first 128 bytes of the file and tests them; no value when the file
// cannot be opened.
std::optional<bool> FileLooksLikeUtf16(const std::filesystem::path& path);

} // namespace Zentrova::Platform
