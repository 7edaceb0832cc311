/*
 * Carries out the client's side of one request and response over a channel's shared section. Send
 * writes a frame whose first four bytes are a placeholder. Exchange fills in that length, signals
 * the request event, waits on the response event and any cancel handles, then reads the response
 * frame from the start of the same section. Slot 0 of the wait list is always the response event,
 * so cancel handles occupy positions 1 and up. A response frame is a u32 length, an i32 type and a
 * payload: type 0 carries a result and type 1 the server's error text.
 */
#include "OdbcBridgeCommonLib/SharedMemoryBufferClient.h"

#include "OdbcBridgeCommonLib/NarrowCast.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

namespace Zentrova {

SharedMemoryBufferClient::SendCanceledException::SendCanceledException(Platform::WaitHandle handle)
    : std::runtime_error("Send canceled by handle " + std::to_string(static_cast<unsigned>(handle))),
      m_handle(handle)
{}

SharedMemoryBufferClient::SharedMemoryBufferClient(const std::u16string& baseName, std::uint32_t size)
    : m_buffer(baseName, size, false), m_waitList{m_buffer.ResponseEvent().Fd()}
{}

void SharedMemoryBufferClient::SetCancelHandles(std::span<const Platform::WaitHandle> handles)
{
    // Shrinking to one entry keeps the response event at position 0 and drops the previous cancel
    // handles, so each call replaces the set rather than adding to it.
    m_waitList.resize(1);
    m_waitList.insert(m_waitList.end(), handles.begin(), handles.end());
}

SharedMemoryBufferClient::RequestArea::~RequestArea()
{
    // Only the bytes from Base up to the cursor are zeroed. This also runs when Send throws.
    std::memset(m_view.Base(), 0, m_view.Cursor() - m_view.Base());
}

std::vector<std::uint8_t> SharedMemoryBufferClient::Exchange(BufferView& view,
                                                             std::vector<std::uint8_t>& storage)
{
    // The length counts the bytes after the 4-byte length word itself. For example, a kind plus an
    // 8-byte record leaves the cursor 16 bytes past Base, giving 12.
    const auto length = NarrowCast<std::uint32_t>(static_cast<std::int64_t>(view.Cursor() - view.Base()) - 4);
    std::memcpy(view.Base(), &length, sizeof length);
    m_buffer.RequestEvent().Signal();
    WaitForResponse();
    return ReadResponse(storage);
}

void SharedMemoryBufferClient::WaitForResponse()
{
    ChannelEvent::Wake wake;
    try {
        // A response that is there wins over a cancel that is ready at the same time.
        wake = m_buffer.ResponseEvent().Wait(m_waitList);
        if (wake.signalled)
            return;
        // The response event's own slot woke without its word set, which is reported as an I/O
        // error.
        if (wake.position == 0)
            throw std::system_error(EIO, std::generic_category(), "response event");
    } catch (const std::system_error& e) {
        throw std::runtime_error("Error waiting for response: " + std::to_string(e.code().value()));
    }
    // Any other position is a cancel handle. The exception carries it so that a caller can tell
    // which handle ended the wait.
    throw SendCanceledException(m_waitList[wake.position]);
}

std::vector<std::uint8_t> SharedMemoryBufferClient::ReadResponse(std::vector<std::uint8_t>& storage)
{
    BufferView view(m_buffer.View(), m_buffer.Size());
    const auto length = view.Read<std::uint32_t>();
    // Later reads are bounded by the frame's own length, not by the section's size.
    view.LimitTo(length);
    const auto type = view.Read<std::int32_t>();
    if (type == 0) {
        storage.assign(view.Cursor(), view.Cursor() + view.Remaining());
        // The caller's vector is handed back, so its memory is reused for the next response.
        return std::move(storage);
    }
    if (type == 1)
        throw ServerException(ReadNarrowText(view));
    throw std::logic_error("Unexpected response type: " + std::to_string(type));
}

} // namespace Zentrova
