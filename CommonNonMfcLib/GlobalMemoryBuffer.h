#pragma once

#include "CommonNonMfcLib/Contract.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

namespace Zentrova {

// Owner of a movable memory block that can be handed to the desktop clipboard: the block is
// freed when the owner is destroyed unless its ownership was handed on (Release).
class GlobalMemoryBlock
{
public:
    // A block of the given size in bytes. A size that does not fit the address space is a
    // precondition failure; an allocation failure throws std::bad_alloc.
    explicit GlobalMemoryBlock(std::uint64_t bytes);

    std::size_t Size() const noexcept { return m_size; }
    bool IsOwned() const noexcept { return m_data != nullptr; }

    // The block's bytes while it is owned; null after Release.
    std::byte* Lock() noexcept { return m_data.get(); }
    const std::byte* Data() const noexcept { return m_data.get(); }

    // Hands the block on: the caller now owns the bytes.
    std::unique_ptr<std::byte[]> Release() noexcept;

private:
    std::unique_ptr<std::byte[]> m_data;
    std::size_t m_size = 0;
};

// A locked view of a block and the action that unlocks it.
template <typename T> struct LockedBuffer
{
    T* data;
    std::function<void()> unlock;
};

// A movable memory block holding elements of type T (void: raw bytes).
template <typename T> class GlobalMemoryBuffer
{
public:
    explicit GlobalMemoryBuffer(std::uint64_t bytes) : m_block(bytes) {}

    // A block for a wide text of the given number of characters, its terminator included.
    // More than 0x3FFFFFFF characters is a precondition failure.
    static GlobalMemoryBuffer ForCharacters(std::size_t characters);

    std::size_t Size() const noexcept { return m_block.Size(); }

    // Locks the block: its address and the unlock action. A block that can no longer be
    // locked (handed on) is a postcondition failure.
    LockedBuffer<T> GetBuffer();

    GlobalMemoryBlock& Block() noexcept { return m_block; }

private:
    GlobalMemoryBlock m_block;
};

inline constexpr std::size_t kMaxClipboardCharacters = 0x3FFFFFFF;
inline constexpr ContractSite kGlobalMemorySizeSite{"CommonNonMfcLib\\GlobalMemoryBuffer", 47};
inline constexpr ContractSite kGlobalMemoryLockSite{"CommonNonMfcLib\\GlobalMemoryBuffer", 105};
inline constexpr ContractSite kGlobalMemoryCharactersSite{"CommonNonMfcLib\\GlobalMemoryBuffer", 138};

template <typename T> GlobalMemoryBuffer<T> GlobalMemoryBuffer<T>::ForCharacters(std::size_t characters)
{
    Precondition(characters <= kMaxClipboardCharacters, kGlobalMemoryCharactersSite);
    return GlobalMemoryBuffer(static_cast<std::uint64_t>(characters) * sizeof(char16_t));
}

template <typename T> LockedBuffer<T> GlobalMemoryBuffer<T>::GetBuffer()
{
    std::byte* data = m_block.Lock();
    Postcondition(data != nullptr, kGlobalMemoryLockSite);
    return {reinterpret_cast<T*>(data), [] {
            }};
}

} // namespace Zentrova
