#include "platform/ProgramDirectory.h"

#include <cstdlib>
#include <pwd.h>
#include <system_error>
#include <unistd.h>

namespace Zentrova::Platform {

std::filesystem::path ProgramDirectory()
{
    std::error_code error;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return std::filesystem::current_path();
    return exe.parent_path();
}

std::filesystem::path UserConfigDirectory()
{
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/')
        return std::filesystem::path(xdg) / "Zentrova";
    const char* home = std::getenv("HOME");
    if (!home || !*home) {
        if (const passwd* entry = ::getpwuid(::getuid()))
            home = entry->pw_dir;
    }
    return std::filesystem::path(home ? home : "/tmp") / ".config" / "Zentrova";
}

std::filesystem::path LocateProgramFileIn(const std::filesystem::path& programDirectory,
                                          const std::filesystem::path& fileName)
{
    // A file is written as a new one renamed over the old, so the directory must be writable
    // too; a file already there that this user cannot read and write is someone else's.
    const auto beside = programDirectory / fileName;
    std::error_code error;
    if (::access(programDirectory.c_str(), W_OK) == 0 &&
        (!std::filesystem::exists(beside, error) || ::access(beside.c_str(), R_OK | W_OK) == 0))
        return beside;
    const auto userDirectory = UserConfigDirectory();
    std::filesystem::create_directories(userDirectory, error);
    return userDirectory / fileName;
}

std::filesystem::path LocateProgramFile(const std::filesystem::path& fileName)
{
    return LocateProgramFileIn(ProgramDirectory(), fileName);
}

} // namespace Zentrova::Platform
