#pragma once

#include "OdbcBridgeCommonLib/ZnOdbcBridgeRecords.h"
#include "OdbcClientLib/OdbcApi.h"

#include <cstdint>
#include <string_view>

namespace Zentrova {

inline constexpr std::string_view kShmBackEndSource = "OdbcClientLib\\ZnOdbcShmBackEnd";

// A returned text into the caller's buffer, exactly as it came: nothing when the buffer is
// null; a negative length or one shorter than the text is the precondition failure of line 75
// (wide) or 88 (narrow).
void CopyWideOut(SQLWCHAR* buffer, SQLSMALLINT bufferLength, const Bridge::WideUnits& units);
void CopyNarrowOut(SQLCHAR* buffer, SQLSMALLINT bufferLength, const Bridge::NarrowUnits& units);

// A returned value into the caller's buffer by its type: int16 (its 16-bit pattern, so
// unsigned values up to 65535 pass), int32, uint32, bytes (line 120) or text (line 111). An
// integer is written only where the caller's item is an integer of at least its size
// (integerBytes; 0 for an item of text), whatever the buffer length says, and fills an item of
// 4 or 8 bytes whole: sign-extended from int32, zero-extended from int16 and uint32.
void SetVariantOutParam(void* destination, std::int32_t bufferLength, const Bridge::VariantValue& value,
                        std::size_t integerBytes);

} // namespace Zentrova
