#pragma once

#include <cstddef>

namespace Zentrova::Platform {

// The bytes a mapping of the size takes: the size rounded up to whole pages.
std::size_t PageBytes(std::size_t bytes) noexcept;
// Maps whole pages of their own, present at once (the buffers are written whole, and one call
// costs less than a fault for each page); throws std::bad_alloc when that fails.
void* MapPages(std::size_t bytes);
void UnmapPages(void* pages, std::size_t bytes) noexcept;

// Allocates from pages of its own that go back to the system when freed, so that large
// buffers dropped early leave no holes in the heap that other data keeps resident.
template <typename T> struct PageAllocator
{
    using value_type = T;

    PageAllocator() noexcept = default;
    template <typename U> PageAllocator(const PageAllocator<U>&) noexcept {}

    T* allocate(std::size_t count) { return static_cast<T*>(MapPages(count * sizeof(T))); }
    void deallocate(T* pointer, std::size_t count) noexcept { UnmapPages(pointer, count * sizeof(T)); }

    template <typename U> bool operator==(const PageAllocator<U>&) const noexcept { return true; }
};

} // namespace Zentrova::Platform
