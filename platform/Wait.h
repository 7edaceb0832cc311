#pragma once

#include "platform/FileDescriptor.h"

#include <chrono>
#include <cstddef>
#include <span>

namespace Zentrova::Platform {

// A descriptor to wait on: an event FIFO, a lifeline, a process descriptor.
using WaitHandle = int;

// Blocks until one of the descriptors is ready (readable, hung up or in error) and returns the
// position of the first ready one; the first descriptor wins when several are ready. EINTR is
// retried; a failed poll or an invalid descriptor throws std::system_error.
std::size_t WaitForAny(std::span<const WaitHandle> handles);

// Whether the descriptor is ready now, without blocking.
bool IsReady(WaitHandle handle);
// Whether any of the descriptors is ready now, without blocking.
bool AnyReady(std::span<const WaitHandle> handles);

// A descriptor that becomes ready once the time given has passed, to wait on beside others.
class TimeLimit
{
public:
    // Throws std::system_error.
    explicit TimeLimit(std::chrono::milliseconds after);
    WaitHandle Handle() const { return m_timer.Get(); }

private:
    FileDescriptor m_timer;
};

} // namespace Zentrova::Platform
