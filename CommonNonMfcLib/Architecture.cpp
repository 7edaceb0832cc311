/*
 * Converts the two Architecture values to and from the texts "32" and "64", in UTF-16 and UTF-8.
 * Every direction returns or compares against the same two file-level strings, so the enum and its
 * text cannot drift apart.
 */
#include "CommonNonMfcLib/Architecture.h"

#include "CommonNonMfcLib/StringUtil.h"

#include <stdexcept>

namespace Zentrova {
namespace {

// Built by the static initialisers, "32" first.
const std::u16string g_text32 = u"32";
const std::u16string g_text64 = u"64";

// Returns a reference to a file-level string, so each public caller makes its own copy.
const std::u16string& TextOf(Architecture architecture)
{
    // Switching on the underlying integer lets a value cast from any other number reach the
    // default.
    switch (static_cast<std::int32_t>(architecture)) {
    case 0:
        return g_text32;
    case 1:
        return g_text64;
    default:
        throw std::out_of_range("Invalid architecture enum");
    }
}

} // namespace

std::u16string ArchitectureToWString(Architecture architecture)
{
    return TextOf(architecture);
}

std::string ArchitectureToString(Architecture architecture)
{
    return WideToUtf8(TextOf(architecture));
}

std::optional<Architecture> TryParseArchitectureW(const std::u16string& text)
{
    if (text == g_text32)
        return Architecture::Bits32;
    if (text == g_text64)
        return Architecture::Bits64;
    return std::nullopt;
}

std::optional<Architecture> TryParseArchitecture(const std::string& text)
{
    return TryParseArchitectureW(Utf8ToWide(text));
}

Architecture ParseArchitecture(const std::u16string& text)
{
    if (auto architecture = TryParseArchitectureW(text))
        return *architecture;
    throw std::out_of_range("Invalid architecture string");
}

} // namespace Zentrova
