#pragma once

#include "CommonNonMfcLib/Architecture.h"
#include "OdbcBridgeCommonLib/IShmServer.h"
#include "OdbcBridgeCommonLib/SharedMemoryBufferClient.h"
#include "platform/NamedFifo.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace Zentrova {

inline constexpr std::uint32_t kManagementChannelSize = 1024;
inline constexpr std::uint32_t kThreadChannelSize = 0x1000000;
// How long a server has to answer a management request, its start included, before it is
// taken for one that never will.
inline constexpr std::chrono::milliseconds kServerAnswerBound{5000};
// The management channel's one request kind: client thread id, channel name, then the lowest
// handle number the server may give out.
inline constexpr std::uint32_t kCreateServerThreadRequest = 0;

// "ThreadManagementChannel_" + process id + "_" + manager id.
std::u16string ManagementChannelName(std::uint32_t processId, std::uint32_t managerId);
// "ZnOdbcShmThreadEvent_" + process id + "_" + manager id + "_" + client thread id.
std::u16string ThreadChannelName(std::uint32_t processId, std::uint32_t managerId, std::uint32_t threadId);
// What the names of a manager's thread channels begin with ("ZnOdbcShmThreadEvent_" + process
// id + "_" + manager id + "_"), from its management channel's name; empty for a name of
// another form.
std::u16string ThreadChannelPrefix(const std::u16string& managementName);

// Removes the names of every channel of this process's managers, whatever state they are in.
void RemoveChannelNamesOfProcess() noexcept;
// Removes this user's channel names whose processes have ended without removing them (killed
// with their servers while they connected).
void RemoveChannelNamesOfEndedProcesses() noexcept;

// One client thread's channel: the channel itself and the lifeline whose write end the serving
// server thread holds. It owns everything it needs, so it may outlive its manager.
class ShmThreadChannel
{
public:
    ShmThreadChannel(std::u16string baseName, std::uint32_t size);

    const std::u16string& Name() const { return m_name; }
    SharedMemoryBufferClient& Client() { return m_client; }
    // A server thread serves the channel: from now on its end cancels every send, and the
    // names are no longer needed.
    void Attach();

private:
    std::u16string m_name;
    SharedMemoryBufferClient m_client;
    Platform::NamedFifo m_serverThread;
};

// Gives every calling thread a channel of its own to the bridge server, asking the server for a
// thread to serve it on the management channel. The management channel and the server are made
// by the first request that needs them; a server whose management exchange was cancelled is
// replaced, and every thread drops its channel to the old server at its next request. A server
// that cannot be started or does not answer within the bound is dropped (killed), and with it
// the management channel, whose names go at once.
class ShmChannelManager
{
public:
    ShmChannelManager(Architecture architecture, std::unique_ptr<IShmServerFactory> factory,
                      std::uint32_t threadChannelSize = kThreadChannelSize,
                      std::chrono::milliseconds answerBound = kServerAnswerBound);
    ShmChannelManager(const ShmChannelManager&) = delete;
    ShmChannelManager& operator=(const ShmChannelManager&) = delete;
    ~ShmChannelManager();

    Architecture GetArchitecture() const { return m_architecture; }
    std::uint32_t ThreadChannelSize() const { return m_threadChannelSize; }
    std::uint32_t ManagerId() const { return m_managerId; }
    const std::u16string& ManagementChannelName() const { return m_managementName; }
    bool IsServerAvailable() const { return m_factory->IsAvailable(m_architecture); }
    // Raised by every server restart: the handles of an older generation are gone.
    std::uint64_t Generation() const { return m_generation.load(); }
    // The lowest handle number a server started from now on may give out: above every number
    // given out before, so that a handle of an ended server never names one of its successor's.
    void RaiseHandleFloor(std::int32_t lowest);
    // Whether the number is one an ended server gave out: below the lowest the running server
    // may give out, once a server has been replaced.
    bool IsEndedServersNumber(std::int32_t number) const
    {
        return number > 0 && number < m_serverFloor.load();
    }

    // The calling thread's channel, made (and the server started) on first use.
    SharedMemoryBufferClient& GetThreadChannel();
    // Drops the calling thread's channel, if any.
    void DiscardThreadChannel();

    // Sends one request on the calling thread's channel; a cancelled send drops the channel and
    // reaps the server if it has ended before the exception goes on.
    template <typename WriteRecord>
    std::vector<std::uint8_t> Send(std::uint32_t kind, WriteRecord&& writeRecord,
                                   std::vector<std::uint8_t> storage = {})
    {
        try {
            return GetThreadChannel().Send(kind, writeRecord, std::move(storage));
        } catch (const SharedMemoryBufferClient::SendCanceledException&) {
            DiscardThreadChannel();
            ReapEndedServer();
            throw;
        }
    }
    // Reaps the server if it has ended, without waiting.
    void ReapEndedServer();

private:
    struct ServerThreadReply
    {
        std::uint32_t alternative;
        std::uint32_t value;
        std::uint64_t generation;
    };

    ServerThreadReply RequestServerThread(std::int32_t clientThreadId, const ShmThreadChannel& channel);
    void RestartServer();
    // Kills the server and removes the management channel; the next request starts both anew.
    void DropServer();

    const Architecture m_architecture;
    const std::unique_ptr<IShmServerFactory> m_factory;
    std::mutex m_mutex;
    const std::uint32_t m_managerId;
    const std::u16string m_managementName;
    // Raised by every restart; a thread's channel of an older generation is dropped at its next use.
    std::atomic<std::uint64_t> m_generation{1};
    std::atomic<std::int32_t> m_handleFloor{1};
    // The handle floor when the running server was started.
    std::atomic<std::int32_t> m_serverFloor{1};
    std::unique_ptr<SharedMemoryBufferClient> m_management;
    const std::uint32_t m_threadChannelSize;
    const std::chrono::milliseconds m_answerBound;
    std::unique_ptr<IShmServer> m_server;
};

} // namespace Zentrova
