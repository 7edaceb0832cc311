// Feeds arbitrary request frames to the bridge server's request handler over a real channel
// and checks that every answer is a frame that fits the channel.
#include "OdbcBridgeCommonLib/SharedMemoryBuffer.h"
#include "OdbcBridgeCommonLib/SharedMemoryBufferServer.h"
#include "tools/bridge-server/BridgeRequestHandler.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

// Bounds both the input copied into the channel and the answer length the check accepts.
constexpr std::uint32_t kChannelSize = 64 * 1024;

struct Fixture
{
    // The process id keeps the channel name different for each fuzzing process.
    std::u16string name = u"BridgeRequestFuzz_" + [] {
        const auto text = std::to_string(::getpid());
        return std::u16string(text.begin(), text.end());
    }();
    Zentrova::SharedMemoryBuffer client{name, kChannelSize, false};
    Zentrova::SharedMemoryBufferServer server{name, kChannelSize, false};
    Zentrova::OdbcEntryPoints odbc;
    Zentrova::BridgeServer::HandleTable handles;
    Zentrova::BridgeServer::RequestHandler handler{odbc, handles};
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Built once, so every input goes through the same channel and handler.
    static Fixture fixture;
    std::uint8_t* view = fixture.client.View();
    // Zeroes the header first, so an input shorter than 8 bytes does not reuse the previous
    // answer's length and type.
    std::memset(view, 0, 8);
    std::memcpy(view, data, std::min<std::size_t>(size, kChannelSize));
    fixture.handler.Answer(fixture.server);
    // Consumes the handler's response signal so it does not carry over to the next input.
    fixture.client.ResponseEvent().Consume();
    std::uint32_t length = 0;
    std::int32_t type = -1;
    std::memcpy(&length, view, sizeof length);
    std::memcpy(&type, view + 4, sizeof type);
    // A frame's length counts its 4-byte type word and must leave room for the length word itself;
    // any other answer aborts, which the fuzzer reports.
    if (length < 4 || length > kChannelSize - 4 || (type != 0 && type != 1))
        std::abort();
    return 0;
}
