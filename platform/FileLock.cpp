/*
 * Takes an exclusive, non-blocking flock on a file, opening or creating it first. On every early
 * return the local descriptor closes, and only a locked one moves into m_fd, whose closing
 * releases the lock.
 */
#include "platform/FileLock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

namespace Zentrova::Platform {

FileLock::Result FileLock::Lock(const std::filesystem::path& path)
{
    Unlock();
    // Opened without truncation: the holder's content stays when the lock is refused.
    FileDescriptor fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666));
    // O_NONBLOCK keeps a FIFO with no reader from blocking the open, which then fails with ENXIO
    // and is reported as NotRegular; O_CLOEXEC keeps started programs from holding the lock
    // through an inherited descriptor.
    if (!fd)
        return errno == ENXIO ? Result::NotRegular : Result::Failed;
    struct stat status = {};
    if (::fstat(fd.Get(), &status) != 0)
        return Result::Failed;
    if (!S_ISREG(status.st_mode))
        return Result::NotRegular;
    if (::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0)
        return errno == EWOULDBLOCK ? Result::InUse : Result::Failed;
    m_fd = std::move(fd);
    return Result::Locked;
}

} // namespace Zentrova::Platform
