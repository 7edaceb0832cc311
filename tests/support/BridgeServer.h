#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

namespace Dorvex::Test {

// The bridge server a test starts: the one DORVEX_BRIDGE_SERVER names in the environment (a
// suite's run against the 32-bit server), else the one the suite was built with.
inline std::filesystem::path BridgeServerUnderTest(const std::filesystem::path& built)
{
    const char* named = std::getenv("DORVEX_BRIDGE_SERVER");
    return named && *named ? std::filesystem::path(named) : built;
}

// Whether the program is a 32-bit ELF executable.
bool IsElf32(const std::filesystem::path& program);

// Whether the driver library (a file name such as "psqlodbcw.so") is installed for the
// architecture of the server.
bool DriverInstalledFor(const std::filesystem::path& server, const std::string& driverFile);

} // namespace Dorvex::Test
