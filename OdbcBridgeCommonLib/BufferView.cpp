/*
 * Implements the out-of-line parts of BufferView and the wire helpers built on it. Writers put a
 * uint32 element count ahead of the elements. Readers work on a probe copy of the view, so a read
 * that runs short throws and leaves the caller's view unchanged. A write that passes the writable
 * end calls Extend.
 */
#include "OdbcBridgeCommonLib/BufferView.h"

#include "CommonNonMfcLib/Contract.h"
#include "OdbcBridgeCommonLib/NarrowCast.h"

#include <utility>

namespace Zentrova {
namespace {

constexpr std::string_view kSource = "OdbcBridgeCommonLib\\BufferView";
constexpr ContractSite kReadWithinView{kSource, 149};
constexpr ContractSite kLimitWithinView{kSource, 182};

// Reads a counted value on a copy of the view, so a short view consumes nothing.
template <typename Element> std::vector<Element> ReadCounted(BufferView& view)
{
    // The probe is a copy, and the caller's view moves only at the end, once the count and all of
    // its elements were there.
    BufferView probe = view;
    const auto count = probe.Read<std::uint32_t>();
    // Take throws before the vector is sized, so a count larger than the view allows never
    // allocates. For example, a count of 3 char16_t takes 6 bytes.
    const auto data = probe.Take(std::uint64_t{count} * sizeof(Element));
    std::vector<Element> elements(count);
    if (count != 0)
        std::memcpy(elements.data(), data.data(), data.size());
    view = probe;
    return elements;
}

} // namespace

BufferViewOverflowException::BufferViewOverflowException(std::uint64_t needed, std::uint64_t remaining)
    : std::runtime_error("attempted to write " + std::to_string(needed) +
                         " bytes to a buffer with room for only " + std::to_string(remaining))
{}

// The moved-from view keeps its pointers but has nothing remaining, so any nonempty read or write
// on it throws.
BufferView::BufferView(BufferView&& other) noexcept
    : m_base(other.m_base), m_cursor(other.m_cursor), m_remaining(std::exchange(other.m_remaining, 0)),
      m_writable(other.m_writable), m_extender(other.m_extender)
{}

BufferView& BufferView::operator=(BufferView&& other) noexcept
{
    m_base = other.m_base;
    m_cursor = other.m_cursor;
    m_remaining = std::exchange(other.m_remaining, 0);
    m_writable = other.m_writable;
    m_extender = other.m_extender;
    return *this;
}

void BufferView::Extend(std::uint64_t count)
{
    // end is one past the write's last byte, counted from the base. The extender returns how much
    // of the range from the base is now writable. Without an extender, everything to the range's
    // end is writable, which WriteBytes has already checked against m_remaining.
    const auto end = static_cast<std::uint64_t>(m_cursor - m_base) + count;
    if (m_extender)
        m_writable = m_base + m_extender->Extend(end);
    else
        m_writable = m_cursor + m_remaining;
}

void BufferView::ThrowOverflow(std::uint64_t count) const
{
    throw BufferViewOverflowException(count, m_remaining);
}

void BufferView::ThrowShortRead()
{
    // Should Precondition return, a std::logic_error carrying the same site's text ends the call.
    Precondition(false, kReadWithinView);
    throw std::logic_error(PreconditionText(kReadWithinView));
}

void BufferView::LimitTo(std::uint64_t count)
{
    // LimitTo can only shrink the view: a count beyond what remains fails the precondition.
    Precondition(m_remaining >= count, kLimitWithinView);
    m_remaining = count;
}

std::vector<std::uint8_t> BufferView::ReadRest()
{
    std::vector<std::uint8_t> rest(m_cursor, m_cursor + m_remaining);
    m_cursor += m_remaining;
    m_remaining = 0;
    return rest;
}

void WriteCodeUnits(BufferView& view, std::u16string_view text)
{
    // NarrowCast throws before anything is written when the text holds more units than a uint32
    // can count.
    const auto count = NarrowCast<std::uint32_t>(std::uint64_t{text.size()});
    view.Write(count);
    view.WriteBytes(text.data(), std::uint64_t{count} * sizeof(char16_t));
}

void WriteByteVector(BufferView& view, std::span<const std::uint8_t> bytes)
{
    const auto count = NarrowCast<std::uint32_t>(std::uint64_t{bytes.size()});
    view.Write(count);
    view.WriteBytes(bytes.data(), count);
}

std::u16string ReadWideString(BufferView& view)
{
    const auto units = ReadCounted<char16_t>(view);
    return {units.begin(), units.end()};
}

std::vector<char16_t> ReadCodeUnits(BufferView& view)
{
    return ReadCounted<char16_t>(view);
}

std::vector<std::uint8_t> ReadByteVector(BufferView& view)
{
    return ReadCounted<std::uint8_t>(view);
}

std::string ReadNarrowText(BufferView& view)
{
    const auto bytes = ReadCounted<std::uint8_t>(view);
    return {bytes.begin(), bytes.end()};
}

void WriteOptionalInt32(BufferView& view, std::optional<std::int32_t> value)
{
    view.Write<std::uint8_t>(value ? 1 : 0);
    if (value)
        view.Write(*value);
}

std::optional<std::int32_t> ReadOptionalInt32(BufferView& view)
{
    BufferView probe = view;
    std::optional<std::int32_t> value;
    // Any nonzero presence byte means the value is present.
    if (probe.Read<std::uint8_t>() != 0)
        value = probe.Read<std::int32_t>();
    view = probe;
    return value;
}

std::uint32_t ReadVariantIndex(BufferView& view, std::uint32_t alternatives)
{
    // The index is consumed even when it is out of range: with 3 alternatives, an index of 3
    // throws and an index of 2 is returned.
    const auto index = view.Read<std::uint32_t>();
    if (index >= alternatives)
        throw std::runtime_error("Invalid index " + std::to_string(index) + " for variant of size " +
                                 std::to_string(alternatives));
    return index;
}

} // namespace Zentrova
