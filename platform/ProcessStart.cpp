#include "platform/ProcessStart.h"

#include <cerrno>
#include <csignal>
#include <ctime>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <unistd.h>

namespace Zentrova::Platform {
namespace {

// A start read from the tick count is late by less than a tick; the wall clock may have been
// set meanwhile.
constexpr std::chrono::seconds kClockSlack{2};

std::chrono::nanoseconds Since(clockid_t clock)
{
    timespec now = {};
    ::clock_gettime(clock, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

} // namespace

std::optional<std::chrono::system_clock::time_point> ProcessStartTime(pid_t pid)
{
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    if (!file)
        return std::nullopt;
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The command name, in parentheses, may hold anything; the fields after it are numbers,
    // the start (in ticks since boot) the twentieth of them.
    const auto close = text.rfind(')');
    if (close == std::string::npos)
        return std::nullopt;
    std::istringstream fields(text.substr(close + 1));
    std::string field;
    for (int i = 1; i < 20; ++i)
        fields >> field;
    unsigned long long ticks = 0;
    if (!(fields >> ticks))
        return std::nullopt;
    const long perSecond = ::sysconf(_SC_CLK_TCK);
    if (perSecond <= 0)
        return std::nullopt;
    const auto sinceBoot = std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::duration<double>(static_cast<double>(ticks) / static_cast<double>(perSecond)));
    const auto boot = Since(CLOCK_REALTIME) - Since(CLOCK_BOOTTIME);
    return std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(boot + sinceBoot));
}

bool MayBeProcessOf(pid_t pid, std::chrono::system_clock::time_point changed)
{
    if (pid <= 0)
        return false;
    if (::kill(pid, 0) != 0 && errno == ESRCH)
        return false;
    const auto start = ProcessStartTime(pid);
    return !start || *start <= changed + kClockSlack;
}

} // namespace Zentrova::Platform
