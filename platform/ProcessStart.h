#pragma once

#include <chrono>
#include <optional>
#include <sys/types.h>

namespace Zentrova::Platform {

// When the process with the id started, on the wall clock (to the kernel's clock tick); none
// when no such process can be seen.
std::optional<std::chrono::system_clock::time_point> ProcessStartTime(pid_t pid);

// Whether the process with the id may still be the one that changed a file at the time: a
// process of the id lives and started no later than then (allowing for the clocks). A process
// whose start cannot be read is taken for it; an id no process has is not.
bool MayBeProcessOf(pid_t pid, std::chrono::system_clock::time_point changed);

} // namespace Zentrova::Platform
