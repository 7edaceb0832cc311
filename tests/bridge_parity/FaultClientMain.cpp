// A client of the bridge server for the fault tests: it starts the server, opens a channel on
// two threads, prints the server's process id and then waits to be killed.
#include "OdbcClientLib/ZnOdbcShmBackEnd.h"
#include "tests/bridge_parity/BuiltServer.h"

#include <cstdio>
#include <thread>
#include <unistd.h>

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
    std::printf("%d\n", static_cast<int>(started->Latest()));
    std::fflush(stdout);
    for (;;)
        ::pause();
}
