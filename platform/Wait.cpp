#include "platform/Wait.h"

#include <cerrno>
#include <poll.h>
#include <system_error>
#include <vector>

namespace Zentrova::Platform {

std::size_t WaitForAny(std::span<const WaitHandle> handles)
{
    std::vector<pollfd> polls(handles.size());
    for (std::size_t i = 0; i < handles.size(); ++i)
        polls[i] = {handles[i], POLLIN, 0};
    for (;;) {
        if (::poll(polls.data(), polls.size(), -1) < 0) {
            if (errno == EINTR)
                continue;
            throw std::system_error(errno, std::generic_category(), "poll");
        }
        for (std::size_t i = 0; i < polls.size(); ++i) {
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
        const int count = ::poll(polls, handles.size(), 0);
        if (count >= 0)
            return count > 0;
        if (errno != EINTR)
            throw std::system_error(errno, std::generic_category(), "poll");
    }
}

} // namespace Zentrova::Platform
