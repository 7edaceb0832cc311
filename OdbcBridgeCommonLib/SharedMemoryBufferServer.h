#pragma once

#include "OdbcBridgeCommonLib/BufferView.h"
#include "OdbcBridgeCommonLib/SharedMemoryBuffer.h"
#include "platform/FileDescriptor.h"
#include "platform/Wait.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Zentrova {

// The server's end of a channel: it opens the client's objects, waits for a request, and
// writes its response frame over it. A per-thread channel's end also holds the write end of
// the channel's server-thread lifeline, so the client's sends end when this object goes.
//
// What a bridge server does with it: open the management channel named on its command line
// (1024 bytes) and serve its requests of kind 0 by opening the named per-thread channel with
// its lifeline before replying, then serving that channel on a thread of its own, which
// destroys the channel's end when it ends. ClientGone on the management channel, or a hang-up
// on descriptor 3 (Platform::kLifelineDescriptor), means the client has gone; ClientGone on a
// per-thread channel means that client thread's channel has gone and the thread may end.
class SharedMemoryBufferServer
{
public:
    enum class Wake
    {
        Request,    // a request frame is in the view
        Cancelled,  // the cancellation event or a further handle was signalled
        ClientGone, // the client's end of the channel was closed
    };

    // Failures throw std::runtime_error: the step's text followed by errno.
    SharedMemoryBufferServer(const std::u16string& baseName, std::uint32_t size, bool serverThreadLifeline);

    // The wait list becomes [request event, cancellation event] followed by the handles.
    void SetFurtherHandles(std::span<const Platform::WaitHandle> handles);

    Wake WaitForRequest();
    // Whether WaitForRequest would return at once: a request, a cancel or a hang-up is there.
    bool WakePending() { return RequestPending() || Platform::AnyReady(m_waitList); }
    // Whether a request is there: a look at the shared word, without a system call.
    bool RequestPending() { return m_buffer.RequestEvent().IsSet(); }
    // The payload of the request in the view, starting with its kind.
    BufferView RequestPayload() const;

    // Writes a response frame of the type with the payload the writer puts into the view, then
    // signals the response event.
    template <typename WritePayload> void Respond(std::int32_t type, WritePayload&& writePayload)
    {
        BufferView view = m_buffer.FrameView();
        view.Write(std::uint32_t{0});
        view.Write(type);
        writePayload(view);
        FinishResponse(view);
    }
    void RespondError(std::string_view text);

    // Ends a wait from another thread.
    void Cancel();

    std::uint8_t* View() const { return m_buffer.View(); }
    std::uint32_t Size() const { return m_buffer.Size(); }
    void SignalResponse() { m_buffer.ResponseEvent().Signal(); }

private:
    void FinishResponse(BufferView& view);

    SharedMemoryBuffer m_buffer;
    std::optional<Platform::NamedFifo> m_serverThreadLifeline;
    Platform::FileDescriptor m_cancellation;
    std::vector<Platform::WaitHandle> m_waitList;
};

} // namespace Zentrova
