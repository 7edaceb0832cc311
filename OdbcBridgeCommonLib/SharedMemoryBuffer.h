#pragma once

#include "OdbcBridgeCommonLib/BufferView.h"
#include "OdbcBridgeCommonLib/ChannelEvent.h"
#include "platform/NamedFifo.h"
#include "platform/SharedMemory.h"

#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>

namespace Zentrova {

// Name suffixes of a channel's kernel objects.
inline constexpr char kRequestEventSuffix[] = "_RequestEvent";
inline constexpr char kResponseEventSuffix[] = "_ResponseEvent";
inline constexpr char kMappingSuffix[] = "_Mapping";
// A per-thread channel's lifeline: the serving thread holds its write end while it lives.
inline constexpr char kServerThreadSuffix[] = "_ServerThread";

// The room a channel's frame needs could not be reserved: /dev/shm is full.
class SharedMemoryFullException : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The part of a channel's frames that each end reserves as it maps the section; a longer frame
// reserves more as it is written.
inline constexpr std::uint32_t kChannelReservedAtStart = 64 * 1024;

// One channel's kernel objects: two auto-reset events and a shared section mapped whole. The
// section holds the frames and, behind them, the events' words.
// Create mode makes them (a name that exists already is an error, never adopted) and
// removes the names when destroyed; open mode opens the creator's objects after checking
// that they are private to this user. The client holds both events open for writing, so the
// server sees a hang-up on the request event once the client's channel is gone.
// The section's pages are reserved before they are written, so that a full /dev/shm fails a
// channel's making or a frame's writing (SharedMemoryFullException) rather than faulting.
class SharedMemoryBuffer : private BufferViewExtender
{
public:
    // Failures throw std::runtime_error: the step's text followed by errno.
    SharedMemoryBuffer(const std::u16string& baseName, std::uint32_t size, bool open);
    SharedMemoryBuffer(const SharedMemoryBuffer&) = delete;
    SharedMemoryBuffer& operator=(const SharedMemoryBuffer&) = delete;

    // The frames' part of the section.
    std::uint32_t Size() const { return m_size; }
    std::uint8_t* View() const { return m_mapping.Data(); }
    // The frames' part, to write a frame into; its pages are reserved as the frame grows.
    BufferView FrameView() { return BufferView(View(), m_size, m_reserved, *this); }
    ChannelEvent& RequestEvent() { return m_request; }
    ChannelEvent& ResponseEvent() { return m_response; }
    // Removes the creator's names once the peer holds the objects.
    void UnlinkNames();
    // Removes a channel's names whoever made them: the server does so when its client has gone
    // and left them behind.
    static void RemoveNames(const std::u16string& baseName);
    // Removes every channel name that begins with the prefix.
    static void RemoveNamesStartingWith(const std::u16string& prefix);
    // Removes the names of this user that begin with one of the prefixes followed by the id of
    // the process that made them and "_", where that process has ended.
    static void RemoveNamesOfEndedProcesses(std::initializer_list<std::u16string_view> prefixes);

private:
    std::uint64_t Extend(std::uint64_t end) override;

    std::uint32_t m_size;
    // The frames' bytes reserved from the start.
    std::uint64_t m_reserved;
    Platform::NamedFifo m_requestEvent;
    Platform::NamedFifo m_responseEvent;
    Platform::SharedMemory m_mapping;
    ChannelEvent m_request;
    ChannelEvent m_response;
};

// A channel's kernel-object name in the narrow form the platform takes.
std::string KernelObjectName(const std::u16string& baseName, const char* suffix);

} // namespace Zentrova
