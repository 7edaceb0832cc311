#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <sys/types.h>

namespace Dorvex::Test {

// The numbers of a process's open descriptors.
inline std::set<int> OpenDescriptors(pid_t pid)
{
    std::set<int> fds;
    std::error_code error;
    for (const auto& entry :
         std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error))
        fds.insert(std::stoi(entry.path().filename().string()));
    return fds;
}

// The descriptors above the standard three that could be the bridge's: pipes, FIFOs and
// shared memory, event and process descriptors. A program's own start-up opens none of these.
inline std::set<int> BridgeLikeDescriptors(pid_t pid)
{
    std::set<int> fds;
    std::error_code error;
    const std::filesystem::path directory = "/proc/" + std::to_string(pid) + "/fd";
    for (const auto& entry : std::filesystem::directory_iterator(directory, error)) {
        const int fd = std::stoi(entry.path().filename().string());
        if (fd < 3)
            continue;
        const auto target = std::filesystem::read_symlink(entry.path(), error).string();
        if (target.starts_with("pipe:") || target.starts_with("anon_inode:") ||
            target.starts_with("/dev/shm/"))
            fds.insert(fd);
    }
    return fds;
}

} // namespace Dorvex::Test
