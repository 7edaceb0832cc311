/*
 * Decides from the leading bytes of a buffer or file whether they are UTF-16 little-endian, in
 * this order: signature, all-ASCII units, mostly null units, zero high bytes, then white space.
 */
#include "platform/Utf16Detect.h"

#include <fstream>

namespace Zentrova::Platform {

bool LooksLikeUtf16(const void* data, std::size_t size)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    if (size < 2)
        return false;
    // For example, 41 00 42 00 is all ASCII units and is taken as UTF-16.
    if (bytes[0] == 0xFF && bytes[1] == 0xFE)
        return true;
    // An odd byte count cannot be whole UTF-16 units.
    if ((bytes[0] == 0xFE && bytes[1] == 0xFF) || size % 2 != 0)
        return false;

    const std::size_t units = size / 2;
    std::size_t asciiUnits = 0;
    std::size_t zeroHighBytes = 0;
    std::size_t whiteSpaceUnits = 0;
    std::size_t nullUnits = 0;
    for (std::size_t i = 0; i < units; ++i) {
        const unsigned low = bytes[2 * i];
        const unsigned high = bytes[2 * i + 1];
        const unsigned unit = low | (high << 8);
        if (unit == 0)
            ++nullUnits;
        if (high == 0) {
            ++zeroHighBytes;
            if (low != 0 && low < 0x80)
                ++asciiUnits;
        }
        if (unit == 0x0009 || unit == 0x000A || unit == 0x000D || unit == 0x0020 || unit == 0x3000)
            ++whiteSpaceUnits;
    }
    // 41 42 43 44 gives two units with nonzero high bytes and no white space, so it falls through
    // to false.
    if (asciiUnits == units)
        return true;
    // When half or more of the units are 0x0000, the data is rejected before the zero-high-byte
    // test could accept it.
    if (nullUnits > 0 && nullUnits * 2 >= units)
        return false;
    if (zeroHighBytes * 2 >= units)
        return true;
    return whiteSpaceUnits > 0;
}

std::optional<bool> FileLooksLikeUtf16(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    char buffer[kUtf16SniffBytes];
    in.read(buffer, sizeof buffer);
    return LooksLikeUtf16(buffer, static_cast<std::size_t>(in.gcount()));
}

} // namespace Zentrova::Platform
