/*
 * Keeps a temporary file with no name and moves spans of pieces into and out of it at offsets.
 * Create tries an unnamed O_TMPFILE file and falls back to mkostemp followed by an immediate
 * unlink. Write and Read both go through Transfer, which repeats pwritev or preadv until every
 * piece is done. Any failure leaves its cause in the error text through Fail.
 */
#include "platform/ScratchFile.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace Zentrova::Platform {
namespace {

// Moves the pieces on past the bytes done; the pieces left to do.
std::span<iovec> Advance(std::span<iovec> pieces, std::size_t done)
{
    // With piece lengths 3 and 5 and 4 bytes done, the first piece is dropped and the second
    // starts one byte in, with 4 left; a piece of length 0 at the front is always dropped.
    while (!pieces.empty() && done >= pieces.front().iov_len) {
        done -= pieces.front().iov_len;
        pieces = pieces.subspan(1);
    }
    if (!pieces.empty()) {
        pieces.front().iov_base = static_cast<char*>(pieces.front().iov_base) + done;
        pieces.front().iov_len -= done;
    }
    return pieces;
}

template <typename Call>
bool Transfer(int fd, std::uint64_t offset, std::span<const iovec> pieces, Call call, int& error)
{
    // A copy is needed because Advance moves the pieces' bases and lengths, and the caller's
    // pieces are const.
    std::vector<iovec> left(pieces.begin(), pieces.end());
    std::span<iovec> rest = Advance(left, 0); // empty pieces count for nothing
    while (!rest.empty()) {
        // The system call takes at most IOV_MAX pieces; the rest go on later turns of the loop.
        const int count = static_cast<int>(std::min<std::size_t>(rest.size(), IOV_MAX));
        const ssize_t done = call(fd, rest.data(), count, static_cast<off_t>(offset));
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0) {
            error = done < 0 ? errno : EIO; // 0: a short file, or no room left
            return false;
        }
        offset += static_cast<std::uint64_t>(done);
        rest = Advance(rest, static_cast<std::size_t>(done));
    }
    return true;
}

} // namespace

std::filesystem::path ScratchFile::DefaultDirectory()
{
    const char* dir = std::getenv("TMPDIR");
    return dir && *dir ? std::filesystem::path(dir) : std::filesystem::path("/tmp");
}

bool ScratchFile::Fail(const char* what, int error)
{
    m_error = std::string(what) + ": " + std::strerror(error);
    return false;
}

bool ScratchFile::Create(const std::filesystem::path& directory)
{
    m_fd.Reset(::open(directory.c_str(), O_TMPFILE | O_RDWR | O_EXCL | O_CLOEXEC, 0600));
    if (m_fd)
        return true;
    const int tmpfileError = errno;
    // These are the errors of kernels or file systems without O_TMPFILE; any other error, such as
    // a missing directory, fails at once.
    if (tmpfileError != EOPNOTSUPP && tmpfileError != EISDIR && tmpfileError != EINVAL)
        return Fail(("Cannot create a temporary file in " + directory.string()).c_str(), tmpfileError);
    // A file system without unnamed files: a private name, removed at once.
    std::string name = (directory / "dorvex-XXXXXX").string();
    m_fd.Reset(::mkostemp(name.data(), O_CLOEXEC));
    if (!m_fd)
        return Fail(("Cannot create a temporary file in " + directory.string()).c_str(), errno);
    ::unlink(name.c_str());
    return true;
}

bool ScratchFile::Write(std::uint64_t offset, std::span<const iovec> pieces)
{
    if (!m_fd)
        return Fail("Cannot write the temporary file", EBADF);
    int error = 0;
    if (!Transfer(m_fd.Get(), offset, pieces, ::pwritev, error))
        return Fail("Cannot write the temporary file", error);
    return true;
}

bool ScratchFile::Read(std::uint64_t offset, std::span<const iovec> pieces)
{
    if (!m_fd)
        return Fail("Cannot read the temporary file", EBADF);
    int error = 0;
    if (!Transfer(m_fd.Get(), offset, pieces, ::preadv, error))
        return Fail("Cannot read the temporary file", error);
    return true;
}

} // namespace Zentrova::Platform
