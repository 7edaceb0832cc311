#pragma once

#include "platform/FileDescriptor.h"

#include <filesystem>
#include <string>

namespace Zentrova::Platform {

// A named FIFO in the shared-memory directory, used as an auto-reset event or as a lifeline.
// The creator makes it exclusively with mode 0600 and removes the name when destroyed, unless
// it already did; a peer opens an existing one only when it is a FIFO of ours, private.
// Every descriptor is non-blocking and close-on-exec. Failures throw std::system_error.
class NamedFifo
{
public:
    enum class End
    {
        Read,  // sees a hang-up once every writer that came after it has gone
        Write, // never blocks; writes nothing a reader must wait for
        Both,  // keeps the FIFO open for writing as long as it lives
    };

    static std::filesystem::path PathOf(const std::string& name);
    static NamedFifo Create(const std::string& name, End end);
    static NamedFifo Open(const std::string& name, End end);
    // Removes the name, if there, whoever made it.
    static void Remove(const std::string& name);

    NamedFifo(NamedFifo&& other) noexcept;
    NamedFifo& operator=(NamedFifo&& other) noexcept;
    NamedFifo(const NamedFifo&) = delete;
    NamedFifo& operator=(const NamedFifo&) = delete;
    ~NamedFifo();

    int Fd() const { return m_fd.Get(); }
    void Unlink();

    // Sets the event: one byte, unless one is already pending. False when no reader is left.
    bool Signal();
    // Takes every pending signal; true when there was one.
    bool Consume();

private:
    NamedFifo(std::filesystem::path path, FileDescriptor fd, bool ownsName);

    std::filesystem::path m_path;
    FileDescriptor m_fd;
    bool m_ownsName = false;
};

} // namespace Zentrova::Platform
