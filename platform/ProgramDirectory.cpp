#include "platform/ProgramDirectory.h"

#include <cerrno>
#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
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
    // too; a file already there is used only when it is this user's own, since the new file
    // would take another user's from them, whatever its mode allows.
    const auto beside = programDirectory / fileName;
    struct stat info
    {};
    const bool absent = ::lstat(beside.c_str(), &info) != 0 && errno == ENOENT;
    const bool own = !absent && info.st_uid == ::geteuid() && ::access(beside.c_str(), R_OK | W_OK) == 0;
    if (::access(programDirectory.c_str(), W_OK) == 0 && (absent || own))
        return beside;
    std::error_code error;
    const auto userDirectory = UserConfigDirectory();
    std::filesystem::create_directories(userDirectory, error);
    return userDirectory / fileName;
}

std::filesystem::path LocateProgramFile(const std::filesystem::path& fileName)
{
    return LocateProgramFileIn(ProgramDirectory(), fileName);
}

} // namespace Zentrova::Platform
