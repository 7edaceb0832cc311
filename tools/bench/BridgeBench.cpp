// What one request costs on a bridge channel: a round trip with a one-field record, and a
// response of 1 MiB copied out of the channel. The server end is an in-process fake on its
// own threads, so the figures are the channel's (signals, waits, copies), not a driver's.
#include "OdbcBridgeCommonLib/ShmChannelManager.h"
#include "tests/bridge/FakeShmServer.h"

#include <benchmark/benchmark.h>

using namespace Zentrova;
using namespace Dorvex::Test;

namespace {

// Answers a request whose record is a byte count with that many bytes.
bool SizedResponse(SharedMemoryBufferServer& server)
{
    static const std::vector<std::uint8_t> data(kThreadChannelSize, 0x5A);
    auto request = server.RequestPayload();
    request.Read<std::uint32_t>();
    const auto size = request.Read<std::uint32_t>();
    server.Respond(0, [&](BufferView& view) { view.WriteBytes(data.data(), size); });
    return true;
}

struct BenchBridge
{
    BenchBridge()
        : manager(Architecture::Bits32,
                  std::make_unique<FakeShmServerFactory>(std::make_shared<FakeServers>(), kThreadChannelSize,
                                                         SizedResponse))
    {}
    std::vector<std::uint8_t> Request(std::uint32_t size)
    {
        return manager.Send(1, [&](BufferView& view) { view.Write(size); });
    }
    ShmChannelManager manager;
};

void RoundTrip(benchmark::State& state)
{
    BenchBridge bridge;
    bridge.Request(0);
    for (auto _ : state)
        benchmark::DoNotOptimize(bridge.Request(4));
}
BENCHMARK(RoundTrip)->UseRealTime();

void LargeResponse(benchmark::State& state)
{
    BenchBridge bridge;
    const auto size = static_cast<std::uint32_t>(state.range(0));
    bridge.Request(0);
    for (auto _ : state)
        benchmark::DoNotOptimize(bridge.Request(size));
    state.SetBytesProcessed(state.iterations() * size);
}
BENCHMARK(LargeResponse)->Arg(1 << 20)->UseRealTime();

void FirstRequestOfAThread(benchmark::State& state)
{
    BenchBridge bridge;
    bridge.Request(0);
    for (auto _ : state) {
        bridge.manager.DiscardThreadChannel();
        benchmark::DoNotOptimize(bridge.Request(4));
    }
}
BENCHMARK(FirstRequestOfAThread)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
