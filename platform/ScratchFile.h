#pragma once

#include "platform/FileDescriptor.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <sys/uio.h>

namespace Zentrova::Platform {

// A temporary file without a name: created in a directory and unlinked at once (mode 0600),
// so it is gone when closed or when the process ends. Writes and reads whole pieces at
// offsets.
class ScratchFile
{
public:
    // The directory for temporary files: $TMPDIR when set, else /tmp.
    static std::filesystem::path DefaultDirectory();

    // Creates the file in the directory; false (and the reason in Error()) when it cannot.
    bool Create(const std::filesystem::path& directory);
    bool IsOpen() const noexcept { return static_cast<bool>(m_fd); }
    void Close() noexcept { m_fd.Reset(); }

    // Writes all the pieces one after the other at the offset; false (and Error()) unless
    // every byte was written.
    bool Write(std::uint64_t offset, std::span<const iovec> pieces);
    // Fills all the pieces from the offset; false (and Error()) unless every byte was read.
    bool Read(std::uint64_t offset, std::span<const iovec> pieces);

    // What failed last, as "<what>: <system message>".
    const std::string& Error() const noexcept { return m_error; }

private:
    bool Fail(const char* what, int error);

    FileDescriptor m_fd;
    std::string m_error;
};

} // namespace Zentrova::Platform
