// The bridge server: "ZnOdbcShmServer.exe <management channel name>". It ends when its client
// process ends, which its lifeline (descriptor 3) tells.
#include "CommonNonMfcLib/StringUtil.h"
#include "OdbcBridgeCommonLib/ShmChannelManager.h"
#include "platform/ChildProcess.h"
#include "platform/TextLocale.h"
#include "tools/bridge-server/BridgeServer.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <optional>

int main(int argc, char** argv)
{
    using namespace Zentrova;
    // The drivers run on server threads: one arena spares them a thread arena's small heaps
    // (1 MiB each in a 32-bit process), whose growth made the SQLite driver about a tenth slower.
    ::mallopt(M_ARENA_MAX, 1);
    std::signal(SIGPIPE, SIG_IGN);
    Platform::UseEnvironmentLocaleWithUtf8Text();
    if (argc != 2) {
        std::fprintf(stderr, "usage: ZnOdbcShmServer.exe <management channel name>\n");
        return 2;
    }
    std::unique_ptr<OdbcEntryPoints> odbc;
    std::string loadError;
    try {
        odbc = std::make_unique<OdbcEntryPoints>();
    } catch (const std::exception& e) {
        loadError = e.what();
    }
    // Serve threads are detached and may still be in the driver when serving ends: the server
    // and the driver manager it holds are never destroyed, every way out ends the process.
    std::optional<BridgeServer::Server> server;
    try {
        server.emplace(Utf8ToWide(argv[1]), kThreadChannelSize, std::move(odbc), loadError);
        server->Run(Platform::kLifelineDescriptor);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ZnOdbcShmServer: %s\n", e.what());
        std::_Exit(1);
    }
    std::_Exit(0);
}
