/*
 * Makes or opens a named POSIX shared-memory object of a fixed size and maps it read-write and
 * shared. Create makes the name exclusively with mode 0600 and sets its size. Open takes an
 * existing object only when it is this user's, private and exactly the expected size. Map must
 * come before the data is used. The creator owns the name, and Release, run by destruction and
 * move assignment, unmaps, closes and removes an owned name.
 */
#include "platform/SharedMemory.h"

#include "platform/FileDescriptor.h"
#include "platform/KernelObjectCheck.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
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

} // namespace

SharedMemory SharedMemory::Create(const std::string& name, std::uint64_t size)
{
    FileDescriptor fd(::shm_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR));
    if (!fd)
        ThrowErrno("shm_open");
    // From here on the name is ours: removed again on any failure.
    SharedMemory memory(name, std::move(fd), size, true);
    // ftruncate gives the new object its size, zero-filled; when it fails, the destructor of
    // memory removes the name.
    if (::ftruncate(memory.m_fd.Get(), static_cast<off_t>(size)) != 0)
        ThrowErrno("ftruncate");
    return memory;
}

SharedMemory SharedMemory::Open(const std::string& name, std::uint64_t size)
{
    FileDescriptor fd(::shm_open(name.c_str(), O_RDWR | O_CLOEXEC, 0));
    if (!fd)
        ThrowErrno("shm_open");
    struct stat status = {};
    if (::fstat(fd.Get(), &status) != 0)
        ThrowErrno("fstat");
    CheckPrivateObject(status);
    // A smaller object would leave part of the m_size mapping beyond its end.
    if (static_cast<std::uint64_t>(status.st_size) != size)
        throw std::system_error(EINVAL, std::generic_category(), "unexpected size");
    return SharedMemory(name, std::move(fd), size, false);
}

void SharedMemory::Remove(const std::string& name)
{
    ::shm_unlink(name.c_str());
}

SharedMemory::SharedMemory(std::string name, FileDescriptor fd, std::uint64_t size, bool ownsName)
    : m_name(std::move(name)), m_fd(std::move(fd)), m_size(size), m_ownsName(ownsName)
{}

void SharedMemory::Map()
{
    void* data = ::mmap(nullptr, m_size, PROT_READ | PROT_WRITE, MAP_SHARED, m_fd.Get(), 0);
    if (data == MAP_FAILED)
        ThrowErrno("mmap");
    m_data = static_cast<std::uint8_t*>(data);
}

void SharedMemory::Reserve(std::uint64_t offset, std::uint64_t length)
{
    if (length == 0)
        return;
    int error = 0;
    do
        error = ::posix_fallocate(m_fd.Get(), static_cast<off_t>(offset), static_cast<off_t>(length));
    while (error == EINTR);
    if (error != 0)
        throw std::system_error(error, std::generic_category(), "posix_fallocate");
}

SharedMemory::SharedMemory(SharedMemory&& other) noexcept
    : m_name(std::move(other.m_name)), m_fd(std::move(other.m_fd)),
      m_data(std::exchange(other.m_data, nullptr)), m_size(std::exchange(other.m_size, 0)),
      m_ownsName(std::exchange(other.m_ownsName, false))
{}

SharedMemory& SharedMemory::operator=(SharedMemory&& other) noexcept
{
    if (this != &other) {
        Release();
        m_name = std::move(other.m_name);
        m_fd = std::move(other.m_fd);
        m_data = std::exchange(other.m_data, nullptr);
        m_size = std::exchange(other.m_size, 0);
        m_ownsName = std::exchange(other.m_ownsName, false);
    }
    return *this;
}

SharedMemory::~SharedMemory()
{
    Release();
}

void SharedMemory::Unlink()
{
    if (m_ownsName)
        ::shm_unlink(m_name.c_str());
    m_ownsName = false;
}

void SharedMemory::Release() noexcept
{
    if (m_data)
        ::munmap(m_data, m_size);
    m_data = nullptr;
    m_fd.Reset();
    // Removing the name last leaves other processes' mappings and descriptors of the object
    // working.
    Unlink();
}

} // namespace Zentrova::Platform
