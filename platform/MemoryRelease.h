#pragma once

namespace Zentrova::Platform {

// Gives the memory that the C library keeps after frees back to the system (malloc_trim on
// glibc; nothing elsewhere). Costs a walk of the heap: for after large frees only.
void ReleaseFreedMemory() noexcept;

} // namespace Zentrova::Platform
