/*
 * Finds whether a program is a 32-bit ELF binary, and so which architecture's ODBC driver
 * directory a bridge server loads its drivers from.
 */
#include "tests/support/BridgeServer.h"

#include "tests/support/OdbcConfig.h"

#include <fstream>

namespace Dorvex::Test {

bool IsElf32(const std::filesystem::path& program)
{
    std::ifstream file(program, std::ios::binary);
    char head[5] = {};
    // A file under five bytes fails the read and counts as not 32-bit; the fifth byte is the ELF
    // class.
    return file.read(head, sizeof head) &&
           std::string(head, 4) == "\x7f"
                                   "ELF" &&
           head[4] == 1;
}

bool DriverInstalledFor(const std::filesystem::path& server, const std::string& driverFile)
{
    return std::filesystem::exists((IsElf32(server) ? OdbcDriverDirectory32() : OdbcDriverDirectory()) /
                                   driverFile);
}

} // namespace Dorvex::Test
