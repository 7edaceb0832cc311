#include "platform/Futex.h"

#include <cerrno>
#include <climits>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace Zentrova::Platform {
namespace {

// The timeout of SYS_futex: the kernel's timespec of the process's bitness, whatever time_t
// the C library was built with.
struct KernelTimespec
{
    long seconds;
    long nanoseconds;
};

} // namespace

bool FutexWait(std::uint32_t* word, std::uint32_t expected, std::chrono::nanoseconds timeout)
{
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(timeout);
    const KernelTimespec relative{static_cast<long>(seconds.count()),
                                  static_cast<long>((timeout - seconds).count())};
    if (::syscall(SYS_futex, word, FUTEX_WAIT, expected, &relative, nullptr, 0) == 0)
        return true;
    return errno != ETIMEDOUT;
}

void FutexWakeAll(std::uint32_t* word)
{
    ::syscall(SYS_futex, word, FUTEX_WAKE, INT_MAX, nullptr, nullptr, 0);
}

} // namespace Zentrova::Platform
