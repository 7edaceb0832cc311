// A bridge server for the tests: it serves the management channel named on its command line
// with echoing server threads and ends when its lifeline hangs up.
#include "CommonNonMfcLib/StringUtil.h"
#include "OdbcBridgeCommonLib/ShmChannelManager.h"
#include "platform/ChildProcess.h"
#include "tests/bridge/TestBridgeServer.h"

#include <csignal>
#include <cstdio>
#include <memory>
#include <poll.h>

int main(int argc, char** argv)
{
    std::signal(SIGPIPE, SIG_IGN);
    std::unique_ptr<Dorvex::Test::TestBridgeServer> server;
    if (argc > 1) {
        try {
            server = std::make_unique<Dorvex::Test::TestBridgeServer>(Zentrova::Utf8ToWide(argv[1]),
                                                                      Zentrova::kThreadChannelSize,
                                                                      Dorvex::Test::TestBridgeServer::Echo);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "bridge peer: %s\n", e.what());
        }
    }
    pollfd lifeline = {Zentrova::Platform::kLifelineDescriptor, POLLIN, 0};
    while (::poll(&lifeline, 1, -1) < 0) {
    }
    return 0;
}
