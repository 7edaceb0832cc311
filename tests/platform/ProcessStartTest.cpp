/*
 * Checks that ProcessStartTime reports when a live process started, and that MayBeProcessOf
 * matches a process id to a file time only while that process lives and started before that time.
 */
#include "platform/ProcessStart.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

using namespace Zentrova::Platform;
using namespace std::chrono_literals;

namespace {

TEST(ProcessStart, TellsWhetherALiveProcessMayHaveChangedAFileThen)
{
    const auto now = std::chrono::system_clock::now();
    const auto start = ProcessStartTime(::getpid());
    ASSERT_TRUE(start);
    EXPECT_LE(*start, now);
    EXPECT_GT(*start, now - 24h);
    EXPECT_TRUE(MayBeProcessOf(::getpid(), now));
    // A file changed long before the process started was another's of the same id.
    EXPECT_FALSE(MayBeProcessOf(::getpid(), *start - 1h));

    // A reaped child has no start time, and neither it nor id 0 is matched.
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);
    EXPECT_FALSE(ProcessStartTime(child));
    EXPECT_FALSE(MayBeProcessOf(child, now));
    EXPECT_FALSE(MayBeProcessOf(0, now));
}

} // namespace
