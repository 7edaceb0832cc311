/*
 * Rounds sizes up to whole pages and maps and unmaps them anonymously, unmapping with the same
 * rounded size it mapped.
 */
#include "platform/PageAllocator.h"

#include <new>
#include <sys/mman.h>
#include <unistd.h>

namespace Zentrova::Platform {

std::size_t PageBytes(std::size_t bytes) noexcept
{
    static const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    // With 4096-byte pages, 5000 gives (5000 + 4095) / 4096 * 4096 = 8192.
    return (bytes + page - 1) / page * page;
}

void* MapPages(std::size_t bytes)
{
    void* pages = ::mmap(nullptr, PageBytes(bytes), PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    if (pages == MAP_FAILED)
        throw std::bad_alloc();
    return pages;
}

void UnmapPages(void* pages, std::size_t bytes) noexcept
{
    ::munmap(pages, PageBytes(bytes));
}

} // namespace Zentrova::Platform
