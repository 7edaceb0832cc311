#pragma once

namespace Zentrova::Platform {

// Gives the whole free pages the heap holds back to the system. The allocator keeps freed
// memory for later allocations, so a process whose live data shrinks keeps its peak resident
// size until then.
void ReleaseFreeMemory() noexcept;

} // namespace Zentrova::Platform
