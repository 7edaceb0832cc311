#pragma once

#include <chrono>
#include <cstdint>

namespace Zentrova::Platform {

// Waiting on a 32-bit word of a shared mapping (a futex without the private flag): it works
// between processes, whatever their bitness, that map the same object.

// Sleeps while the word holds the expected value, at most for the timeout. False when the
// timeout passed; true when woken or when the word held another value (or on a signal).
bool FutexWait(std::uint32_t* word, std::uint32_t expected, std::chrono::nanoseconds timeout);
// Wakes every waiter on the word.
void FutexWakeAll(std::uint32_t* word);

} // namespace Zentrova::Platform
