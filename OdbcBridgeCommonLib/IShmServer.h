#pragma once

#include "CommonNonMfcLib/Architecture.h"
#include "platform/Wait.h"

#include <memory>
#include <string>
#include <vector>

namespace Zentrova {

// A started bridge server.
class IShmServer
{
public:
    virtual ~IShmServer() = default;
    // Handles each of which becomes ready when the server has ended.
    virtual std::vector<Platform::WaitHandle> GetWaitHandles() const = 0;
    // Collects an ended server's exit status, without waiting, so that no zombie stays behind;
    // nothing while it runs.
    virtual void ReapIfEnded() {}
};

// Starts bridge servers for the channel manager.
class IShmServerFactory
{
public:
    virtual ~IShmServerFactory() = default;
    virtual bool IsAvailable(Architecture architecture) const = 0;
    virtual std::unique_ptr<IShmServer> Create(Architecture architecture,
                                               const std::u16string& managementChannelName) = 0;
};

} // namespace Zentrova
