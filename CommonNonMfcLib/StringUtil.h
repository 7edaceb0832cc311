#pragma once

#include <cstddef>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

namespace Zentrova {

// UTF-16 to UTF-8. Surrogate pairs become one four-byte sequence; a lone surrogate
// throws std::range_error("bad conversion").
std::string WideToUtf8(std::u16string_view text);

// The same for text handed on to others: a lone surrogate becomes U+FFFD.
std::string WideToUtf8Lenient(std::u16string_view text);

// UTF-8 to UTF-16. Characters above U+FFFF become surrogate pairs; malformed, overlong or
// truncated sequences and encoded surrogates throw std::range_error("bad conversion").
std::u16string Utf8ToWide(std::string_view text);

// UTF-8 to UTF-16 for text read from files: every malformed sequence becomes U+FFFD.
std::u16string Utf8ToWideLenient(std::string_view text);

// The same into out, which has room for text.size() units; returns the units written.
std::size_t Utf8ToWideLenient(std::string_view text, char16_t* out) noexcept;

// The offset of the first byte of the first malformed, overlong or truncated sequence or
// encoded surrogate; no value for valid UTF-8.
std::optional<std::size_t> FindInvalidUtf8(std::string_view text);

// The text of a caught exception: what() decoded leniently from UTF-8, or "Unknown exception"
// for one that is not a std::exception; empty for a null pointer.
std::u16string ExceptionText(const std::exception_ptr& error);

} // namespace Zentrova
