// A client of the bridge server for the fault tests: it starts the server, opens a channel on
// two threads, makes one more channel that no server thread serves yet (as a client killed
// while it asks for a server thread leaves it), prints the server's process id and then waits
// to be killed.
#include "OdbcBridgeCommonLib/ShmChannelManager.h"
#include "OdbcClientLib/ZnOdbcShmBackEnd.h"
#include "tests/bridge_parity/BuiltServer.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

// The manager id in the name of this process's management channel, which stays mapped after
// its names have gone.
std::uint32_t ManagerId()
{
    const std::string prefix = "/dev/shm/ThreadManagementChannel_" + std::to_string(::getpid()) + "_";
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);) {
        if (const auto at = line.find(prefix); at != std::string::npos)
            return static_cast<std::uint32_t>(std::stoul(line.substr(at + prefix.size())));
    }
    return 0;
}

} // namespace

int main()
{
    using namespace Zentrova;
    auto started = std::make_shared<Dorvex::Test::StartedServers>();
    ZnOdbcShmBackEnd bridge(Architecture::Bits32,
                            std::make_unique<Dorvex::Test::BuiltServerFactory>(started));
    ZnOdbcHandle env;
    if (bridge.AllocEnv(&env) != SQL_SUCCESS)
        return 1;
    SQLRETURN second = SQL_ERROR;
    ZnOdbcHandle dbc;
    std::thread other([&] { second = bridge.AllocConnect(env, &dbc); });
    other.join();
    if (second != SQL_SUCCESS)
        return 1;
    const auto pid = static_cast<std::uint32_t>(::getpid());
    [[maybe_unused]] auto* unserved = new ShmThreadChannel(ThreadChannelName(pid, ManagerId(), 1), 4096);
    std::printf("%d\n", static_cast<int>(started->Latest()));
    std::fflush(stdout);
    for (;;)
        ::pause();
}
