/*
 * Carries out the server's side of a channel. The constructor opens the client's objects,
 * optionally holds the per-thread lifeline's write end, and makes a non-blocking eventfd for
 * cancellation. The wait list is fixed as [request event, cancellation, further handles], and
 * WaitForRequest maps the wait's position to a Wake. A response frame is written over the request
 * at the start of the section: a length placeholder first, which FinishResponse fills in before
 * signalling. Cancel may be called from another thread to end a wait.
 */
#include "OdbcBridgeCommonLib/SharedMemoryBufferServer.h"

#include "OdbcBridgeCommonLib/NarrowCast.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <sys/eventfd.h>
#include <system_error>
#include <unistd.h>

namespace Zentrova {
namespace {

Platform::NamedFifo OpenServerThreadLifeline(const std::u16string& baseName)
{
    try {
        // A failed open is turned into the same runtime_error-with-errno form the constructor uses
        // for its other failures.
        return Platform::NamedFifo::Open(KernelObjectName(baseName, kServerThreadSuffix),
                                         Platform::NamedFifo::End::Write);
    } catch (const std::system_error& e) {
        throw std::runtime_error("Error opening server thread: " + std::to_string(e.code().value()));
    }
}

} // namespace

SharedMemoryBufferServer::SharedMemoryBufferServer(const std::u16string& baseName, std::uint32_t size,
                                                   bool serverThreadLifeline)
    : m_buffer(baseName, size, true)
{
    if (serverThreadLifeline)
        m_serverThreadLifeline.emplace(OpenServerThreadLifeline(baseName));
    // The counter starts at zero. Being non-blocking, the draining read in WaitForRequest cannot
    // hang if the counter is already zero.
    m_cancellation.Reset(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!m_cancellation)
        throw std::runtime_error("Unable to create thread management cancellation event: " +
                                 std::to_string(errno));
    // WaitForRequest relies on this order: position 0 is the request event and position 1 is
    // cancellation.
    m_waitList = {m_buffer.RequestEvent().Fd(), m_cancellation.Get()};
}

void SharedMemoryBufferServer::SetFurtherHandles(std::span<const Platform::WaitHandle> handles)
{
    // Shrinking to two entries keeps the request event and the cancellation event, and replaces
    // any earlier further handles.
    m_waitList.resize(2);
    m_waitList.insert(m_waitList.end(), handles.begin(), handles.end());
}

SharedMemoryBufferServer::Wake SharedMemoryBufferServer::WaitForRequest()
{
    // A request that is there wins over the client's hang-up behind it.
    const auto wake = m_buffer.RequestEvent().Wait(m_waitList);
    if (wake.signalled)
        return Wake::Request;
    if (wake.position == 0)
        return Wake::ClientGone;
    // Reading the eventfd resets its counter to zero, so the next wait does not wake again at
    // once. Further handles (position 2 and up) are left as they are, since they stay their
    // owners'.
    if (wake.position == 1) {
        std::uint64_t count = 0;
        [[maybe_unused]] auto ignored = ::read(m_cancellation.Get(), &count, sizeof count);
    }
    return Wake::Cancelled;
}

BufferView SharedMemoryBufferServer::RequestPayload() const
{
    BufferView view(m_buffer.View(), m_buffer.Size());
    const auto length = view.Read<std::uint32_t>();
    // The view now starts at the request's kind, just past the length word, and ends where the
    // frame does.
    view.LimitTo(length);
    return view;
}

void SharedMemoryBufferServer::RespondError(std::string_view text)
{
    Respond(1, [&](BufferView& view) { WriteNarrowText(view, text); });
}

void SharedMemoryBufferServer::FinishResponse(BufferView& view)
{
    // As on the client, the length excludes its own 4 bytes: a type plus an 8-byte payload gives
    // 12.
    const auto length = NarrowCast<std::uint32_t>(static_cast<std::int64_t>(view.Cursor() - view.Base()) - 4);
    std::memcpy(view.Base(), &length, sizeof length);
    m_buffer.ResponseEvent().Signal();
}

void SharedMemoryBufferServer::Cancel()
{
    // Adding 1 to the eventfd counter makes position 1 of the wait list ready.
    const std::uint64_t one = 1;
    [[maybe_unused]] auto ignored = ::write(m_cancellation.Get(), &one, sizeof one);
    m_buffer.RequestEvent().Nudge();
}

} // namespace Zentrova
