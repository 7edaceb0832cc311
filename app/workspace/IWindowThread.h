#pragma once

#include <functional>

namespace Zentrova {

// The thread that owns a connection window: calls posted to it run there later, one at a
// time, after the current handler returns.
class IWindowThread
{
public:
    virtual ~IWindowThread() = default;

    // Queues the call; safe from any thread. Never runs the call before returning. A call
    // still pending when the window goes is dropped.
    virtual void Post(std::function<void()> call) = 0;
};

} // namespace Zentrova
