#pragma once

#include "OdbcBridgeCommonLib/BufferView.h"
#include "OdbcBridgeCommonLib/SharedMemoryBuffer.h"
#include "platform/Wait.h"

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace Zentrova {

// The client end of a channel: it writes a request frame at the start of the view, signals
// the request event and waits for the response event or any of its cancel handles.
class SharedMemoryBufferClient
{
public:
    // A cancel handle was signalled before the response came.
    class SendCanceledException : public std::runtime_error
    {
    public:
        explicit SendCanceledException(Platform::WaitHandle handle);
        Platform::WaitHandle Handle() const { return m_handle; }

    private:
        Platform::WaitHandle m_handle;
    };

    // The server answered with its error text.
    class ServerException : public std::runtime_error
    {
    public:
        using std::runtime_error::runtime_error;
    };

    SharedMemoryBufferClient(const std::u16string& baseName, std::uint32_t size);

    // The wait list becomes [response event] followed by the handles, which stay their owners'.
    void SetCancelHandles(std::span<const Platform::WaitHandle> handles);
    const std::vector<Platform::WaitHandle>& WaitList() const { return m_waitList; }

    // Sends a request of the kind whose record the writer puts into the view, and returns the
    // result payload of a type-0 response, in the storage given (whose memory is reused). The
    // request's bytes are cleared from the view afterwards, whatever the outcome.
    template <typename WriteRecord>
    std::vector<std::uint8_t> Send(std::uint32_t kind, WriteRecord&& writeRecord,
                                   std::vector<std::uint8_t> storage = {})
    {
        RequestArea request(m_buffer);
        BufferView& view = request.View();
        view.Write(std::uint32_t{0});
        view.Write(kind);
        writeRecord(view);
        return Exchange(view, storage);
    }
    std::vector<std::uint8_t> Send(std::uint32_t kind)
    {
        return Send(kind, [](BufferView&) {});
    }

    void UnlinkNames() { m_buffer.UnlinkNames(); }
    std::uint8_t* View() const { return m_buffer.View(); }
    std::uint32_t Size() const { return m_buffer.Size(); }

private:
    // The view a request is written into; the written bytes are zeroed when it goes.
    class RequestArea
    {
    public:
        explicit RequestArea(SharedMemoryBuffer& buffer) : m_view(buffer.FrameView()) {}
        RequestArea(const RequestArea&) = delete;
        RequestArea& operator=(const RequestArea&) = delete;
        ~RequestArea();
        BufferView& View() { return m_view; }

    private:
        BufferView m_view;
    };

    std::vector<std::uint8_t> Exchange(BufferView& view, std::vector<std::uint8_t>& storage);
    void WaitForResponse();
    std::vector<std::uint8_t> ReadResponse(std::vector<std::uint8_t>& storage);

    SharedMemoryBuffer m_buffer;
    std::vector<Platform::WaitHandle> m_waitList;
};

} // namespace Zentrova
