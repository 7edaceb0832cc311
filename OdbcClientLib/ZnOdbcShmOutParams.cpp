/*
 * Moves values from bridge responses into the caller's output buffers. A null destination writes
 * nothing. Unit copies, byte variants and text variants are checked against the buffer length with
 * Precondition. Integer variants go through Store, which widens a value to the size the item
 * declares and throws when it cannot fit. No copy here appends a NUL.
 */
#include "OdbcClientLib/ZnOdbcShmOutParams.h"

#include "CommonNonMfcLib/Contract.h"
#include "OdbcBridgeCommonLib/NarrowCast.h"

#include <cstring>
#include <stdexcept>
#include <type_traits>

namespace Zentrova {
namespace {

// Each Precondition below names one of these sites when its check fails.
constexpr ContractSite kWideFits{kShmBackEndSource, 75};
constexpr ContractSite kNarrowFits{kShmBackEndSource, 88};
constexpr ContractSite kTextFits{kShmBackEndSource, 111};
constexpr ContractSite kBytesFit{kShmBackEndSource, 120};

// A buffer length of 0 or less says nothing of an integer's buffer, as ODBC has it: the item
// tells its size. A positive length too small for the integer is refused rather than written
// past, and so is an integer for an item of text or of a smaller integer. A narrower integer
// fills a wider item whole, extended as its type says (a SQLLEN of the 32-bit server, say).
template <typename Integer>
void Store(void* destination, std::int32_t bufferLength, std::size_t integerBytes, Integer value)
{
    constexpr bool kSigned = std::is_signed_v<Integer>;
    // A narrower value is first widened to the item's size, keeping its sign: an int32 of -1 into
    // an 8-byte item becomes an int64 of -1, and a uint16 becomes a zero-extended uint64.
    if (integerBytes == sizeof(std::int64_t) && sizeof value < integerBytes)
        return Store(destination, bufferLength, integerBytes,
                     static_cast<std::conditional_t<kSigned, std::int64_t, std::uint64_t>>(value));
    if (integerBytes == sizeof(std::int32_t) && sizeof value < integerBytes)
        return Store(destination, bufferLength, integerBytes,
                     static_cast<std::conditional_t<kSigned, std::int32_t, std::uint32_t>>(value));
    // Past the widening, the value is at least the item's size, so this throws only when it is
    // larger: an int32 into a 2-byte item, or any integer into text (size 0).
    if (integerBytes < sizeof value)
        throw std::runtime_error(
            "SetVariantOutParam: a value of " + std::to_string(sizeof value) + " bytes does not fit " +
            (integerBytes == 0 ? std::string("an item of text")
                               : "an item of " + std::to_string(integerBytes) + " bytes"));
    if (bufferLength > 0 && static_cast<std::size_t>(bufferLength) < sizeof value)
        throw std::runtime_error("SetVariantOutParam: a value of " + std::to_string(sizeof value) +
                                 " bytes does not fit a buffer of " + std::to_string(bufferLength));
    // The bytes go out in the host's order, with exactly sizeof value bytes written.
    std::memcpy(destination, &value, sizeof value);
}

std::string OutOfRange(std::int64_t value, const char* relation, std::int64_t limit)
{
    return std::to_string(value) + " is out of range: " + relation + " " + std::to_string(limit);
}

} // namespace

void CopyWideOut(SQLWCHAR* buffer, SQLSMALLINT bufferLength, const Bridge::WideUnits& units)
{
    if (!buffer)
        return;
    // Here the buffer length counts UTF-16 units, not bytes, and the units must fit whole; nothing
    // is cut.
    Precondition(bufferLength >= 0 && static_cast<std::size_t>(bufferLength) >= units.size(), kWideFits);
    if (!units.empty())
        std::memcpy(buffer, units.data(), units.size() * sizeof(char16_t));
}

void CopyNarrowOut(SQLCHAR* buffer, SQLSMALLINT bufferLength, const Bridge::NarrowUnits& units)
{
    if (!buffer)
        return;
    // Here the length counts bytes, and the units must fit whole with no NUL added.
    Precondition(bufferLength >= 0 && static_cast<std::size_t>(bufferLength) >= units.size(), kNarrowFits);
    if (!units.empty())
        std::memcpy(buffer, units.data(), units.size());
}

void SetVariantOutParam(void* destination, std::int32_t bufferLength, const Bridge::VariantValue& value,
                        std::size_t integerBytes)
{
    if (!destination)
        return;
    switch (value.type) {
    case Bridge::VariantValue::Int16:
        // Information values of type SQLUSMALLINT travel here too.
        if (value.integer < -32768)
            throw std::runtime_error(OutOfRange(value.integer, "<", -32768));
        if (value.integer > 65535)
            throw std::runtime_error(OutOfRange(value.integer, ">", 65535));
        // The uint16 cast keeps the bit pattern: -1 becomes 0xFFFF, which reads as -1 through
        // SQLSMALLINT or 65535 through SQLUSMALLINT.
        Store(destination, bufferLength, integerBytes, static_cast<std::uint16_t>(value.integer));
        return;
    case Bridge::VariantValue::Int32:
        Store(destination, bufferLength, integerBytes, NarrowCast<std::int32_t>(value.integer));
        return;
    case Bridge::VariantValue::UInt32:
        Store(destination, bufferLength, integerBytes, NarrowCast<std::uint32_t>(value.integer));
        return;
    case Bridge::VariantValue::Bytes:
        // Bytes are copied whole; the buffer length is in bytes.
        Precondition(bufferLength >= 0 && static_cast<std::uint64_t>(bufferLength) >= value.bytes.size(),
                     kBytesFit);
        if (!value.bytes.empty())
            std::memcpy(destination, value.bytes.data(), value.bytes.size());
        return;
    case Bridge::VariantValue::Text: {
        // The text size in bytes is twice its units: 5 units need 10 bytes, and no terminator is
        // written.
        const std::uint64_t bytes = value.text.size() * sizeof(char16_t);
        Precondition(bufferLength >= 0 && static_cast<std::uint64_t>(bufferLength) >= bytes, kTextFits);
        if (bytes != 0)
            std::memcpy(destination, value.text.data(), bytes);
        return;
    }
    default:
        // Any other value type throws instead of writing.
        throw std::logic_error("SetVariantOutParam: unexepcted value type: " + std::to_string(value.type));
    }
}

} // namespace Zentrova
