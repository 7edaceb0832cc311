#pragma once

#include "platform/FileDescriptor.h"

#include <cstdint>
#include <string>

namespace Zentrova::Platform {

// A named POSIX shared-memory object, mapped read/write by Map. The creator makes it exclusively
// (O_EXCL, mode 0600) and removes the name when it is destroyed, unless it already did;
// a peer opens an existing one only when it is ours, private and of the expected size.
// The object's pages are taken as they are first touched, unless reserved: a touch that finds
// the file system full faults, while a reservation fails with ENOSPC.
// Failures throw std::system_error with errno.
class SharedMemory
{
public:
    static SharedMemory Create(const std::string& name, std::uint64_t size);
    static SharedMemory Open(const std::string& name, std::uint64_t size);
    // Removes the name, if there, whoever made it.
    static void Remove(const std::string& name);

    SharedMemory(SharedMemory&& other) noexcept;
    SharedMemory& operator=(SharedMemory&& other) noexcept;
    SharedMemory(const SharedMemory&) = delete;
    SharedMemory& operator=(const SharedMemory&) = delete;
    ~SharedMemory();

    // Maps the whole object.
    void Map();
    // Takes the pages of the byte range now.
    void Reserve(std::uint64_t offset, std::uint64_t length);
    std::uint8_t* Data() const { return m_data; }
    std::uint64_t Size() const { return m_size; }
    // Removes the name (a creator's); the mapping stays.
    void Unlink();

private:
    SharedMemory(std::string name, FileDescriptor fd, std::uint64_t size, bool ownsName);
    void Release() noexcept;

    std::string m_name;
    FileDescriptor m_fd;
    std::uint8_t* m_data = nullptr;
    std::uint64_t m_size = 0;
    bool m_ownsName = false;
};

} // namespace Zentrova::Platform
