#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace Zentrova {

// Bitness of an ODBC data source and of the back end that reaches it.
enum class Architecture : std::int32_t
{
    Bits32 = 0,
    Bits64 = 1,
};

// "32" or "64". Throws std::out_of_range("Invalid architecture enum") for any other value.
std::u16string ArchitectureToWString(Architecture architecture);
// The same text in UTF-8. Throws as ArchitectureToWString.
std::string ArchitectureToString(Architecture architecture);

// Exactly "32" or "64", else no value.
std::optional<Architecture> TryParseArchitectureW(const std::u16string& text);
// The UTF-8 text read as TryParseArchitectureW. Throws std::range_error("bad conversion") for invalid UTF-8.
std::optional<Architecture> TryParseArchitecture(const std::string& text);
// Exactly "32" or "64"; throws std::out_of_range("Invalid architecture string") otherwise.
Architecture ParseArchitecture(const std::u16string& text);

} // namespace Zentrova
