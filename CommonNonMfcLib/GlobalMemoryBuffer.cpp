#include "CommonNonMfcLib/GlobalMemoryBuffer.h"

#include <cstdint>
#include <limits>

namespace Zentrova {

GlobalMemoryBlock::GlobalMemoryBlock(std::uint64_t bytes)
{
    Precondition(bytes <= static_cast<std::uint64_t>(std::numeric_limits<std::ptrdiff_t>::max()),
                 kGlobalMemorySizeSite);
    m_size = static_cast<std::size_t>(bytes);
    // A block is never empty, as a zero-byte global block still has an address.
    m_data = std::make_unique<std::byte[]>(m_size == 0 ? 1 : m_size);
}

std::unique_ptr<std::byte[]> GlobalMemoryBlock::Release() noexcept
{
    return std::move(m_data);
}

} // namespace Zentrova
