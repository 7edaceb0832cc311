#pragma once

#include <array>
#include <bit>
#include <concepts>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace Zentrova {

static_assert(std::endian::native == std::endian::little, "the wire format is little-endian");

// A write that does not fit: "attempted to write " + needed + " bytes to a buffer with room for only "
// + remaining.
class BufferViewOverflowException : public std::runtime_error
{
public:
    BufferViewOverflowException(std::uint64_t needed, std::uint64_t remaining);
};

// Makes more of a view's range fit to be written, as writes reach it.
class BufferViewExtender
{
public:
    // Makes the range's first end bytes (at most its size) fit to be written, and returns how
    // many are now; throws when it cannot.
    virtual std::uint64_t Extend(std::uint64_t end) = 0;

protected:
    ~BufferViewExtender() = default;
};

// A cursor over a byte range that it does not own. Writes that do not fit throw
// BufferViewOverflowException and write nothing; reads past the end throw the precondition
// failure of line 149 and consume nothing.
class BufferView
{
public:
    BufferView() = default;
    BufferView(std::uint8_t* data, std::uint64_t size)
        : m_base(data), m_cursor(data), m_remaining(size), m_writable(data + size)
    {}
    // A range of which only the first writable bytes may be written before the extender has
    // made more fit.
    BufferView(std::uint8_t* data, std::uint64_t size, std::uint64_t writable, BufferViewExtender& extender)
        : m_base(data), m_cursor(data), m_remaining(size), m_writable(data + writable), m_extender(&extender)
    {}
    BufferView(const BufferView&) = default;
    BufferView& operator=(const BufferView&) = default;
    BufferView(BufferView&& other) noexcept;
    BufferView& operator=(BufferView&& other) noexcept;

    std::uint8_t* Base() const { return m_base; }
    std::uint8_t* Cursor() const { return m_cursor; }
    std::uint64_t Remaining() const { return m_remaining; }

    void WriteBytes(const void* source, std::uint64_t count)
    {
        if (m_remaining < count)
            ThrowOverflow(count);
        if (count == 0)
            return;
        if (m_cursor + count > m_writable) [[unlikely]]
            Extend(count);
        std::memcpy(m_cursor, source, count);
        m_cursor += count;
        m_remaining -= count;
    }
    void ReadBytes(void* destination, std::uint64_t count)
    {
        if (count == 0)
            return;
        if (m_remaining < count)
            ThrowShortRead();
        std::memcpy(destination, m_cursor, count);
        m_cursor += count;
        m_remaining -= count;
    }

    template <std::integral T> void Write(T value) { WriteBytes(&value, sizeof value); }
    template <std::integral T> T Read()
    {
        T value;
        ReadBytes(&value, sizeof value);
        return value;
    }

    // The next count bytes; the cursor moves past them.
    std::span<std::uint8_t> Take(std::uint64_t count)
    {
        if (m_remaining < count)
            ThrowShortRead();
        std::span<std::uint8_t> taken(m_cursor, count);
        m_cursor += count;
        m_remaining -= count;
        return taken;
    }
    // Ends the view count bytes after the cursor.
    void LimitTo(std::uint64_t count);
    // The remaining bytes; the view is left at its end.
    std::vector<std::uint8_t> ReadRest();

private:
    [[noreturn]] void ThrowOverflow(std::uint64_t count) const;
    void Extend(std::uint64_t count);
    [[noreturn]] static void ThrowShortRead();

    std::uint8_t* m_base = nullptr;
    std::uint8_t* m_cursor = nullptr;
    std::uint64_t m_remaining = 0;
    // Where the bytes fit to be written end.
    std::uint8_t* m_writable = nullptr;
    BufferViewExtender* m_extender = nullptr;
};

// Counted values: a uint32 count of elements, then the elements.
void WriteCodeUnits(BufferView& view, std::u16string_view text);
inline void WriteWideString(BufferView& view, std::u16string_view text)
{
    WriteCodeUnits(view, text);
}
void WriteByteVector(BufferView& view, std::span<const std::uint8_t> bytes);
inline void WriteNarrowText(BufferView& view, std::string_view text)
{
    WriteByteVector(view, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}
std::u16string ReadWideString(BufferView& view);
std::vector<char16_t> ReadCodeUnits(BufferView& view);
std::vector<std::uint8_t> ReadByteVector(BufferView& view);
std::string ReadNarrowText(BufferView& view);

// One presence byte, then the int32 when present.
void WriteOptionalInt32(BufferView& view, std::optional<std::int32_t> value);
std::optional<std::int32_t> ReadOptionalInt32(BufferView& view);

// The index of a variant's alternative; an index of alternatives or more throws std::runtime_error
// "Invalid index " + index + " for variant of size " + alternatives.
std::uint32_t ReadVariantIndex(BufferView& view, std::uint32_t alternatives);

// Fixed-length character arrays travel raw, without a count.
template <typename Char, std::size_t N>
void WriteFixedArray(BufferView& view, const std::array<Char, N>& array)
{
    view.WriteBytes(array.data(), sizeof(Char) * N);
}
template <typename Char, std::size_t N> std::array<Char, N> ReadFixedArray(BufferView& view)
{
    std::array<Char, N> array;
    view.ReadBytes(array.data(), sizeof(Char) * N);
    return array;
}

} // namespace Zentrova
