#pragma once

#include "OdbcClientLib/OdbcApi.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <limits>
#include <vector>

namespace Zentrova {

// Units a text read gives beyond the length the driver manager reported for a null buffer.
// A driver may cap that length (SQLite's says at most 300 characters); the room covers a
// value up to a path's length beyond the cap.
inline constexpr std::size_t kInfoTextRoomUnits = 4096;

// Reads the text value of an information item into the caller's buffer (its length in bytes)
// as SQLGetInfo does, without letting the driver manager write past that buffer. For a
// driver without wide functions unixODBC's SQLGetInfoW writes the whole value whatever the
// buffer length says, so the length is asked first (a null buffer), the value is read into a
// buffer of that length with room to spare, and what fits is copied out, ended with a NUL;
// a value cut short gives SQL_SUCCESS_WITH_INFO and the whole value's length, as the driver
// manager's own cut does. getInfo(buffer, bytes, length) makes the driver manager's call.
template <typename Unit, typename GetInfo>
SQLRETURN ReadInfoText(GetInfo getInfo, SQLPOINTER buffer, SQLSMALLINT bufferLength, SQLSMALLINT* length)
{
    SQLSMALLINT reported = 0;
    SQLRETURN rc = getInfo(nullptr, 0, &reported);
    if (!SQL_SUCCEEDED(rc) || !buffer) {
        if (length && SQL_SUCCEEDED(rc))
            *length = reported;
        return rc;
    }
    constexpr auto kMaxBytes = static_cast<std::size_t>(std::numeric_limits<SQLSMALLINT>::max());
    const std::size_t units = std::min(
        static_cast<std::size_t>(std::max<SQLSMALLINT>(reported, 0)) / sizeof(Unit) + 1 + kInfoTextRoomUnits,
        kMaxBytes / sizeof(Unit));
    // The driver manager is told the units it may use; the vector holds a second room beyond.
    std::vector<Unit> scratch(units + kInfoTextRoomUnits, Unit{0});
    rc = getInfo(scratch.data(), static_cast<SQLSMALLINT>(units * sizeof(Unit)), &reported);
    if (!SQL_SUCCEEDED(rc))
        return rc;
    const auto end = std::find(scratch.begin(), scratch.end(), Unit{0});
    const auto textUnits = static_cast<std::size_t>(end - scratch.begin());
    const std::size_t capacityUnits =
        bufferLength > 0 ? static_cast<std::size_t>(bufferLength) / sizeof(Unit) : 0;
    if (capacityUnits > 0) {
        const std::size_t copied = std::min(textUnits, capacityUnits - 1);
        std::memcpy(buffer, scratch.data(), copied * sizeof(Unit));
        static_cast<Unit*>(buffer)[copied] = Unit{0};
    }
    if (textUnits > 0 && textUnits >= capacityUnits && rc == SQL_SUCCESS)
        rc = SQL_SUCCESS_WITH_INFO;
    if (length)
        *length = static_cast<SQLSMALLINT>(
            std::max<std::size_t>(static_cast<std::size_t>(std::max<SQLSMALLINT>(reported, 0)),
                                  std::min(textUnits * sizeof(Unit), kMaxBytes)));
    return rc;
}

} // namespace Zentrova
