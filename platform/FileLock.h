#pragma once

#include "platform/FileDescriptor.h"

#include <filesystem>

namespace Zentrova::Platform {

// An exclusive lock (flock) on a file, held while the object lives, so that two processes do
// not write one file at once. Only regular files are locked: a pipe, a terminal or /dev/null
// is shared by nature.
class FileLock
{
public:
    enum class Result
    {
        Locked,     // held now (the file was created when missing)
        NotRegular, // not a regular file: nothing to lock
        InUse,      // another open file holds the lock
        Failed,     // the file cannot be opened
    };

    // Takes the lock without waiting, releasing any lock held before.
    Result Lock(const std::filesystem::path& path);
    void Unlock() noexcept { m_fd.Reset(); }

private:
    FileDescriptor m_fd;
};

} // namespace Zentrova::Platform
