#include "OdbcBridgeCommonLib/ShmChannelManager.h"

#include "CommonNonMfcLib/StringUtil.h"

#include <random>
#include <stdexcept>
#include <system_error>
#include <unistd.h>
#include <unordered_map>

namespace Zentrova {
namespace {

// A thread's channel to one manager and the generation it was made in.
struct ThreadSlot
{
    std::uint64_t generation = 0;
    std::unique_ptr<ShmThreadChannel> channel;
};

// The calling thread's channels by manager id; they go when the thread ends.
std::unordered_map<std::uint32_t, ThreadSlot>& ThreadSlots()
{
    thread_local std::unordered_map<std::uint32_t, ThreadSlot> slots;
    return slots;
}

std::uint32_t RandomStart()
{
    try {
        return std::random_device()();
    } catch (const std::exception&) {
        return static_cast<std::uint32_t>(::getpid());
    }
}

// Ids count up from a random start: they differ between the managers of a process, and the
// names they go into can be neither foreseen by another user nor left over from an ended
// process that had the same process id.
std::uint32_t NextManagerId()
{
    static std::atomic<std::uint32_t> lastId{RandomStart()};
    return ++lastId;
}

std::u16string Decimal(std::uint64_t value)
{
    return Utf8ToWide(std::to_string(value));
}

std::uint32_t CurrentThreadId()
{
    return static_cast<std::uint32_t>(::gettid());
}

Platform::NamedFifo CreateServerThreadLifeline(const std::u16string& baseName)
{
    try {
        return Platform::NamedFifo::Create(KernelObjectName(baseName, kServerThreadSuffix),
                                           Platform::NamedFifo::End::Read);
    } catch (const std::system_error& e) {
        throw std::runtime_error("Error opening server thread: " + std::to_string(e.code().value()));
    }
}

} // namespace

std::u16string ManagementChannelName(std::uint32_t processId, std::uint32_t managerId)
{
    return u"ThreadManagementChannel_" + Decimal(processId) + u"_" + Decimal(managerId);
}

std::u16string ThreadChannelName(std::uint32_t processId, std::uint32_t managerId, std::uint32_t threadId)
{
    return u"ZnOdbcShmThreadEvent_" + Decimal(processId) + u"_" + Decimal(managerId) + u"_" +
           Decimal(threadId);
}

std::u16string ThreadChannelPrefix(const std::u16string& managementName)
{
    const std::u16string management = u"ThreadManagementChannel_";
    if (!managementName.starts_with(management) || managementName.size() == management.size())
        return {};
    return u"ZnOdbcShmThreadEvent_" + managementName.substr(management.size()) + u"_";
}

void RemoveChannelNamesOfProcess() noexcept
{
    try {
        const auto process = Decimal(static_cast<std::uint32_t>(::getpid())) + u"_";
        SharedMemoryBuffer::RemoveNamesStartingWith(u"ThreadManagementChannel_" + process);
        SharedMemoryBuffer::RemoveNamesStartingWith(u"ZnOdbcShmThreadEvent_" + process);
    } catch (const std::exception&) {
        // Out of memory: the names stay.
    }
}

void RemoveChannelNamesOfEndedProcesses() noexcept
{
    try {
        SharedMemoryBuffer::RemoveNamesOfEndedProcesses(
            {u"ThreadManagementChannel_", u"ZnOdbcShmThreadEvent_"});
    } catch (const std::exception&) {
        // Out of memory: the names stay for a later run.
    }
}

ShmThreadChannel::ShmThreadChannel(std::u16string baseName, std::uint32_t size)
    : m_name(std::move(baseName)), m_client(m_name, size), m_serverThread(CreateServerThreadLifeline(m_name))
{}

void ShmThreadChannel::Attach()
{
    const Platform::WaitHandle lifeline = m_serverThread.Fd();
    m_client.SetCancelHandles({&lifeline, 1});
    m_client.UnlinkNames();
    m_serverThread.Unlink();
}

ShmChannelManager::ShmChannelManager(Architecture architecture, std::unique_ptr<IShmServerFactory> factory,
                                     std::uint32_t threadChannelSize, std::chrono::milliseconds answerBound)
    : m_architecture(architecture), m_factory(std::move(factory)), m_managerId(NextManagerId()),
      m_managementName(Zentrova::ManagementChannelName(static_cast<std::uint32_t>(::getpid()), m_managerId)),
      m_threadChannelSize(threadChannelSize), m_answerBound(answerBound)
{}

ShmChannelManager::~ShmChannelManager()
{
    // Other threads' channels to this manager go when those threads end.
    ThreadSlots().erase(m_managerId);
}

SharedMemoryBufferClient& ShmChannelManager::GetThreadChannel()
{
    auto& slots = ThreadSlots();
    if (const auto found = slots.find(m_managerId); found != slots.end()) {
        if (found->second.generation == m_generation.load())
            return found->second.channel->Client();
        // The thread's own channel to a replaced server: nobody else uses it.
        slots.erase(found);
    }
    const auto threadId = CurrentThreadId();
    auto channel = std::make_unique<ShmThreadChannel>(
        ThreadChannelName(static_cast<std::uint32_t>(::getpid()), m_managerId, threadId),
        m_threadChannelSize);
    const auto reply = RequestServerThread(static_cast<std::int32_t>(threadId), *channel);
    if (reply.alternative == 1)
        throw std::runtime_error("Server failed to create thread: " + std::to_string(reply.value));
    channel->Attach();
    auto& slot = slots[m_managerId];
    slot = {reply.generation, std::move(channel)};
    return slot.channel->Client();
}

void ShmChannelManager::RaiseHandleFloor(std::int32_t lowest)
{
    auto floor = m_handleFloor.load();
    while (lowest > floor && !m_handleFloor.compare_exchange_weak(floor, lowest)) {
    }
}

void ShmChannelManager::DiscardThreadChannel()
{
    ThreadSlots().erase(m_managerId);
}

void ShmChannelManager::ReapEndedServer()
{
    // A thread that holds the lock is in the management exchange, which notices the end itself
    // and replaces the server.
    std::unique_lock lock(m_mutex, std::try_to_lock);
    if (lock.owns_lock() && m_server)
        m_server->ReapIfEnded();
}

ShmChannelManager::ServerThreadReply ShmChannelManager::RequestServerThread(std::int32_t clientThreadId,
                                                                            const ShmThreadChannel& channel)
{
    std::lock_guard lock(m_mutex);
    if (!m_management) {
        m_management = std::make_unique<SharedMemoryBufferClient>(m_managementName, kManagementChannelSize);
        // A channel made again after a failed restart still waits on the server it has.
        if (m_server)
            m_management->SetCancelHandles(m_server->GetWaitHandles());
    }
    if (!m_server) {
        RemoveChannelNamesOfEndedProcesses();
        try {
            m_server = m_factory->Create(m_architecture, m_managementName);
            m_serverFloor = m_handleFloor.load();
        } catch (...) {
            // No server will open the channel: its names go now, not with the process.
            m_management.reset();
            throw;
        }
        m_management->SetCancelHandles(m_server->GetWaitHandles());
    }
    const Platform::TimeLimit limit(m_answerBound);
    auto cancels = m_server->GetWaitHandles();
    cancels.push_back(limit.Handle());
    m_management->SetCancelHandles(cancels);
    std::vector<std::uint8_t> payload;
    try {
        payload = m_management->Send(kCreateServerThreadRequest, [&](BufferView& view) {
            view.Write(clientThreadId);
            WriteWideString(view, channel.Name());
            // Read by a server before it gives out its first handle.
            view.Write(m_handleFloor.load());
        });
    } catch (const SharedMemoryBufferClient::SendCanceledException& e) {
        if (e.Handle() == limit.Handle()) {
            DropServer();
            throw std::runtime_error("the server did not answer within " +
                                     std::to_string(m_answerBound.count()) + " ms");
        }
        RestartServer();
        throw;
    }
    cancels.pop_back();
    m_management->SetCancelHandles(cancels);
    // Both ends hold the channel now: no name of it is needed any more.
    m_management->UnlinkNames();
    BufferView reply(payload.data(), payload.size());
    const auto alternative = ReadVariantIndex(reply, 2);
    return {alternative, reply.Read<std::uint32_t>(), m_generation.load()};
}

void ShmChannelManager::RestartServer()
{
    ++m_generation;
    // A new server opens the management channel by its names, which went once the old one had
    // opened it: it gets a new channel.
    m_management.reset();
    m_management = std::make_unique<SharedMemoryBufferClient>(m_managementName, kManagementChannelSize);
    // Until a new server stands, the ended one's handles cancel the next exchange at once.
    m_management->SetCancelHandles(m_server->GetWaitHandles());
    try {
        m_server = m_factory->Create(m_architecture, m_managementName);
        m_serverFloor = m_handleFloor.load();
    } catch (...) {
        // The channel is made again, with its names, by the next exchange.
        m_management.reset();
        throw;
    }
    m_management->SetCancelHandles(m_server->GetWaitHandles());
}

void ShmChannelManager::DropServer()
{
    // Other threads' channels to the server go at their next use.
    ++m_generation;
    m_server.reset();
    m_management.reset();
}

} // namespace Zentrova
