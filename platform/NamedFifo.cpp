/*
 * Makes and opens FIFO nodes under /dev/shm that carry one-byte signals between processes. Create
 * makes the node with mkfifo and then opens it as Open does. Open checks, through fstat of the
 * opened descriptor, that the node is a private FIFO of this user. The object that Create returns
 * owns the name until Unlink, a move assignment or destruction removes it. Signal and Consume
 * never block.
 */
#include "platform/NamedFifo.h"

#include "platform/KernelObjectCheck.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace Zentrova::Platform {
namespace {

[[noreturn]] void ThrowErrno(const char* what)
{
    throw std::system_error(errno, std::generic_category(), what);
}

int OpenFlags(NamedFifo::End end)
{
    const int access = end == NamedFifo::End::Read    ? O_RDONLY
                       : end == NamedFifo::End::Write ? O_WRONLY
                                                      : O_RDWR;
    // O_NOFOLLOW refuses a symbolic link at the name. With O_NONBLOCK, a write-only open fails
    // with ENXIO while no reader has the FIFO open, and that failure throws.
    return access | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW;
}

FileDescriptor OpenChecked(const std::filesystem::path& path, NamedFifo::End end)
{
    FileDescriptor fd(::open(path.c_str(), OpenFlags(end)));
    if (!fd)
        ThrowErrno("open");
    struct stat status = {};
    // The checks look at the opened descriptor, so they apply to the object that will be used, not
    // to whatever the name points at later.
    if (::fstat(fd.Get(), &status) != 0)
        ThrowErrno("fstat");
    if (!S_ISFIFO(status.st_mode))
        throw std::system_error(EINVAL, std::generic_category(), "not a FIFO");
    CheckPrivateObject(status);
    return fd;
}

} // namespace

std::filesystem::path NamedFifo::PathOf(const std::string& name)
{
    // Beside the shared-memory objects: one place for all of a channel's names.
    return std::filesystem::path("/dev/shm") / name;
}

NamedFifo NamedFifo::Create(const std::string& name, End end)
{
    auto path = PathOf(name);
    if (::mkfifo(path.c_str(), S_IRUSR | S_IWUSR) != 0)
        ThrowErrno("mkfifo");
    // The name is owned before the open, so a failed open destroys the object and removes the node
    // again.
    NamedFifo fifo(std::move(path), FileDescriptor(), true);
    fifo.m_fd = OpenChecked(fifo.m_path, end);
    return fifo;
}

NamedFifo NamedFifo::Open(const std::string& name, End end)
{
    auto path = PathOf(name);
    auto fd = OpenChecked(path, end);
    return NamedFifo(std::move(path), std::move(fd), false);
}

void NamedFifo::Remove(const std::string& name)
{
    ::unlink(PathOf(name).c_str());
}

NamedFifo::NamedFifo(std::filesystem::path path, FileDescriptor fd, bool ownsName)
    : m_path(std::move(path)), m_fd(std::move(fd)), m_ownsName(ownsName)
{}

NamedFifo::NamedFifo(NamedFifo&& other) noexcept
    : m_path(std::move(other.m_path)), m_fd(std::move(other.m_fd)),
      m_ownsName(std::exchange(other.m_ownsName, false))
{}

NamedFifo& NamedFifo::operator=(NamedFifo&& other) noexcept
{
    if (this != &other) {
        Unlink();
        m_path = std::move(other.m_path);
        m_fd = std::move(other.m_fd);
        m_ownsName = std::exchange(other.m_ownsName, false);
    }
    return *this;
}

NamedFifo::~NamedFifo()
{
    Unlink();
}

void NamedFifo::Unlink()
{
    if (m_ownsName)
        ::unlink(m_path.c_str());
    // Cleared so that a later call, or the destructor, leaves alone a name that someone else may
    // have made since.
    m_ownsName = false;
}

bool NamedFifo::Signal()
{
    const char byte = 1;
    for (;;) {
        if (::write(m_fd.Get(), &byte, 1) == 1)
            return true;
        if (errno == EINTR)
            continue;
        // A full FIFO holds a signal already.
        if (errno == EAGAIN)
            return true;
        if (errno == EPIPE)
            return false;
        ThrowErrno("write");
    }
}

bool NamedFifo::Consume()
{
    bool consumed = false;
    char bytes[64];
    for (;;) {
        const auto count = ::read(m_fd.Get(), bytes, sizeof bytes);
        if (count > 0) {
            consumed = true;
            continue;
        }
        if (count < 0 && errno == EINTR)
            continue;
        // Zero means no writer has the FIFO open; EAGAIN means it is drained.
        if (count == 0 || errno == EAGAIN)
            return consumed;
        ThrowErrno("read");
    }
}

} // namespace Zentrova::Platform
