#pragma once

#include "OdbcBridgeCommonLib/BufferView.h"

#include <cstdint>
#include <span>

namespace Zentrova {

// ODBC C type codes the bound-buffer list tells apart.
inline constexpr std::int16_t kSqlCChar = 1;
inline constexpr std::int16_t kSqlCWChar = -8;
// Length/indicator values with a meaning of their own.
inline constexpr std::int64_t kSqlNullData = -1;
inline constexpr std::int64_t kSqlNoTotal = -4;
inline constexpr std::int64_t kSqlDefaultParam = -5;

// One bound input buffer whose contents the writer sends.
struct BoundBufferEntry
{
    std::uint16_t number = 0;
    std::int16_t cType = 0;
    const void* buffer = nullptr;
    std::uint64_t bufferLength = 0;
    std::int64_t indicator = 0;
};

// One bound buffer that the reader fills; either pointer may be empty.
struct BoundBufferBinding
{
    void* buffer = nullptr;
    std::int64_t* indicator = nullptr;
    std::int16_t cType = 0;
    std::uint64_t bufferLength = 0;
};

// Appends the list: uint32 count, then per entry uint16 number, int32 indicator, uint32 byte count
// and that many bytes of the buffer.
void WriteBoundBuffers(BufferView& view, std::span<const BoundBufferEntry> entries);

// Consumes one list and stores each entry into the binding with its number. Data longer than
// the bound buffer is cut to the buffer's length; the rest is skipped.
void ReadBoundBuffers(BufferView& view, std::span<const BoundBufferBinding> bindings);

} // namespace Zentrova
