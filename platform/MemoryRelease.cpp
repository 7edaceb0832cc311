#include "platform/MemoryRelease.h"

// Any header of the C library tells whether it is glibc.
#include <cstddef>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace Zentrova::Platform {

void ReleaseFreedMemory() noexcept
{
#if defined(__GLIBC__)
    ::malloc_trim(0);
#endif
}

} // namespace Zentrova::Platform
