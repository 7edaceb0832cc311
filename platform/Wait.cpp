/*
 * Waits on descriptors with poll for readability. WaitForAny blocks, while IsReady and AnyReady
 * poll with a zero timeout. TimeLimit arms a one-shot monotonic timerfd that becomes readable when
 * its time passes, so it can be waited on beside other descriptors.
 */
#include "platform/Wait.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <poll.h>
#include <sys/timerfd.h>
#include <system_error>
#include <vector>

namespace Zentrova::Platform {

std::size_t WaitForAny(std::span<const WaitHandle> handles)
{
    std::vector<pollfd> polls(handles.size());
    for (std::size_t i = 0; i < handles.size(); ++i)
        polls[i] = {handles[i], POLLIN, 0};
    for (;;) {
        // A timeout of -1 blocks with no limit. A signal restarts the wait with the same
        // descriptor set.
        if (::poll(polls.data(), polls.size(), -1) < 0) {
            if (errno == EINTR)
                continue;
            throw std::system_error(errno, std::generic_category(), "poll");
        }
        for (std::size_t i = 0; i < polls.size(); ++i) {
            // POLLNVAL marks a descriptor that is not open, and it is reported as EBADF rather
            // than as ready.
            if (polls[i].revents & POLLNVAL)
                throw std::system_error(EBADF, std::generic_category(), "poll");
            if (polls[i].revents != 0)
                return i;
        }
    }
}

bool IsReady(WaitHandle handle)
{
    return AnyReady({&handle, 1});
}

bool AnyReady(std::span<const WaitHandle> handles)
{
    // Up to eight descriptors use a stack array, and only longer lists allocate.
    constexpr std::size_t kFew = 8;
    pollfd few[kFew];
    std::vector<pollfd> many;
    pollfd* polls = few;
    if (handles.size() > kFew) {
        many.resize(handles.size());
        polls = many.data();
    }
    for (std::size_t i = 0; i < handles.size(); ++i)
        polls[i] = {handles[i], POLLIN, 0};
    for (;;) {
        // A zero timeout returns at once, and a positive count means at least one descriptor is
        // ready.
        const int count = ::poll(polls, handles.size(), 0);
        if (count >= 0)
            return count > 0;
        if (errno != EINTR)
            throw std::system_error(errno, std::generic_category(), "poll");
    }
}

} // namespace Zentrova::Platform

namespace Zentrova::Platform {

TimeLimit::TimeLimit(std::chrono::milliseconds after)
    : m_timer(::timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK))
{
    if (!m_timer)
        throw std::system_error(errno, std::generic_category(), "timerfd_create");
    // A zero time would disarm the timer: the least is a nanosecond.
    const auto nanoseconds = std::max<std::int64_t>(std::chrono::nanoseconds(after).count(), 1);
    // it_interval stays zero, so the timer fires once.
    itimerspec spec{};
    // For 1500 ms: 1500000000 ns gives tv_sec 1 and tv_nsec 500000000.
    spec.it_value.tv_sec = static_cast<time_t>(nanoseconds / 1000000000);
    spec.it_value.tv_nsec = static_cast<long>(nanoseconds % 1000000000);
    if (::timerfd_settime(m_timer.Get(), 0, &spec, nullptr) != 0)
        throw std::system_error(errno, std::generic_category(), "timerfd_settime");
}

} // namespace Zentrova::Platform
