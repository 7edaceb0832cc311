#pragma once

#include <cstddef>
#include <cstdint>

namespace Zentrova {

// What the values of ODBC's information items, diagnostic fields, column attributes and
// connection attributes are, as the bridge carries them: text, or an integer.
bool IsTextInfo(std::uint16_t item);
// The information items whose value is an SQLUSMALLINT.
bool IsShortInfo(std::uint16_t item);
bool IsTextDiagField(std::int16_t identifier);
bool IsTextColumnAttribute(std::uint16_t descriptor);
bool IsTextConnectAttribute(std::int32_t attribute);

// The bytes of the integer a caller's buffer holds for the item, in this process; 0 for an
// item of text.
std::size_t InfoIntegerBytes(std::uint16_t item);
std::size_t DiagFieldIntegerBytes(std::int16_t identifier);
std::size_t ConnectAttributeIntegerBytes(std::int32_t attribute);

} // namespace Zentrova
