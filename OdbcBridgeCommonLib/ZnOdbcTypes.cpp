/*
 * Sends the contents of bound input buffers as a list after an execution request, and stores such
 * a list into the receiver's bound buffers. The writer chooses how many bytes of each buffer to
 * send from its indicator and C type; the reader matches entries to bindings by number and cuts
 * data to each buffer's length.
 */
#include "OdbcBridgeCommonLib/ZnOdbcTypes.h"

#include "CommonNonMfcLib/Contract.h"
#include "OdbcBridgeCommonLib/NarrowCast.h"

#include <algorithm>
#include <stdexcept>

namespace Zentrova {
namespace {

constexpr ContractSite kBindingHasBuffer{"OdbcBridgeCommonLib\\ZnOdbcTypes", 77};

// Example: SQL_C_CHAR with indicator 5 and a 64-byte buffer sends 6 bytes, the text and its NUL;
// SQL_C_WCHAR adds two bytes for the wide NUL; every result is capped at the buffer length, and
// SQL_NO_TOTAL sends the whole buffer.
std::uint64_t BytesToSend(const BoundBufferEntry& entry, std::int32_t indicator)
{
    if (indicator == kSqlNoTotal)
        return entry.bufferLength;
    if (indicator < 0)
        throw std::runtime_error(std::to_string(indicator) + " is out of range: < 0");
    const auto length = static_cast<std::uint64_t>(indicator);
    switch (entry.cType) {
    case kSqlCWChar:
        return std::min(entry.bufferLength, length + 2);
    case kSqlCChar:
        return std::min(entry.bufferLength, length + 1);
    default:
        return std::min(entry.bufferLength, length);
    }
}

} // namespace

void WriteBoundBuffers(BufferView& view, std::span<const BoundBufferEntry> entries)
{
    view.Write(NarrowCast<std::uint32_t>(std::uint64_t{entries.size()}));
    for (const auto& entry : entries) {
        view.Write(entry.number);
        const auto indicator = NarrowCast<std::int32_t>(entry.indicator);
        view.Write(indicator);
        // Null and default-parameter entries carry their indicator and no data.
        if (indicator == kSqlNullData || indicator == kSqlDefaultParam) {
            view.Write(std::uint32_t{0});
            continue;
        }
        const auto byteCount = NarrowCast<std::uint32_t>(BytesToSend(entry, indicator));
        view.Write(byteCount);
        view.WriteBytes(entry.buffer, byteCount);
    }
}

void ReadBoundBuffers(BufferView& view, std::span<const BoundBufferBinding> bindings)
{
    const auto count = view.Read<std::uint32_t>();
    for (std::uint32_t i = 0; i < count; ++i) {
        // The header is read on a copy and committed only after all three fields were read, so a
        // read that throws partway leaves view where it was.
        BufferView header = view;
        const auto number = header.Read<std::uint16_t>();
        const auto indicator = header.Read<std::int32_t>();
        const auto byteCount = header.Read<std::uint32_t>();
        view = header;
        if (number >= bindings.size())
            throw std::out_of_range("invalid vector subscript");
        const auto& binding = bindings[number];
        if (binding.indicator)
            *binding.indicator = indicator;
        Precondition(binding.buffer != nullptr, kBindingHasBuffer);
        if (byteCount == 0)
            continue;
        // Take consumes all byteCount bytes even when only part fits, so the next entry starts
        // where it should.
        const auto data = view.Take(byteCount);
        std::memcpy(binding.buffer, data.data(), std::min<std::uint64_t>(data.size(), binding.bufferLength));
    }
}

} // namespace Zentrova
