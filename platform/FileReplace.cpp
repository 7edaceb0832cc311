#include "platform/FileReplace.h"

#include "platform/FileDescriptor.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <optional>
#include <string>
#include <sys/mman.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace Zentrova::Platform {
namespace {

// Links followed at most, as the kernel does.
constexpr int kLinkLimit = 40;

// The file a path names after its symbolic links, also when the last one dangles.
std::filesystem::path LinkTarget(std::filesystem::path path)
{
    for (int i = 0; i < kLinkLimit; ++i) {
        std::error_code error;
        if (!std::filesystem::is_symlink(path, error))
            break;
        const auto link = std::filesystem::read_symlink(path, error);
        if (error)
            break;
        path = link.is_absolute() ? link : path.parent_path() / link;
    }
    return path;
}

// The process's umask, read without changing it.
mode_t CurrentUmask()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("Umask:"))
            return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
    }
    return 022;
}

// How a step ended: its result and, for a failure, the error number.
struct Outcome
{
    ReplaceResult result = ReplaceResult::Replaced;
    int code = 0;
};

Outcome Failure(ReplaceResult result, int code)
{
    return {result, code != 0 ? code : EIO};
}

// Has the text written through the descriptor, which stays open; the error number on failure.
int WriteText(int fd, TextFile::Encoding encoding, const std::function<bool(TextFile&)>& write)
{
    TextFile file;
    errno = 0;
    const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (copy < 0 || !file.OpenDescriptor(copy, encoding))
        return errno != 0 ? errno : EIO;
    errno = 0;
    if (write(file) && file.Close())
        return 0;
    return errno != 0 ? errno : EIO;
}

// The directory a file of the path is in: "." for a bare name.
std::filesystem::path DirectoryOf(const std::filesystem::path& file)
{
    return file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
}

// Whether a new file renamed over the existing one would be that file still: it has one name,
// is the writer's own, lies in a directory the writer may change and carries no extended
// attributes (access control lists among them), which a new file would not take over.
bool RenameKeepsFile(const std::filesystem::path& target, const struct stat& old)
{
    const auto directory = DirectoryOf(target);
    if (old.st_nlink != 1 || old.st_uid != ::geteuid() ||
        ::faccessat(AT_FDCWD, directory.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
        return false;
    const ssize_t names = ::listxattr(target.c_str(), nullptr, 0);
    return names == 0 || (names < 0 && errno == ENOTSUP);
}

// Writes the text to a new private file beside the target and renames it over the target. A
// kept file's new one gets the old one's group and mode (a new file: 0666 less the umask);
// without the group the new file would not be the same, and nothing is written: no value then.
std::optional<Outcome> ReplaceByRename(const std::filesystem::path& target, const struct stat* old,
                                       ReplaceKind kind, TextFile::Encoding encoding,
                                       const std::function<bool(TextFile&)>& write)
{
    const auto directory = DirectoryOf(target);
    std::string temporary = (directory / ("." + target.filename().string() + ".XXXXXX")).string();
    // The new file is reached by name again only to rename or remove it: another user who may
    // write to the directory could put anything at that name meanwhile.
    FileDescriptor fd(::mkostemp(temporary.data(), O_CLOEXEC));
    if (!fd)
        return Failure(ReplaceResult::NotCreated, errno);
    const auto discard = [&temporary](ReplaceResult result, int code) {
        ::unlink(temporary.c_str());
        return Failure(result, code);
    };
    const bool keep = kind == ReplaceKind::KeepFile;
    if (keep && old && ::fchown(fd.Get(), static_cast<uid_t>(-1), old->st_gid) != 0) {
        ::unlink(temporary.c_str());
        return std::nullopt;
    }
    if (const int code = WriteText(fd.Get(), encoding, write))
        return discard(ReplaceResult::NotWritten, code);
    // The mode after the group: a change of group may clear the set-ID bits.
    if (keep && ::fchmod(fd.Get(), old ? old->st_mode & 07777 : 0666 & ~CurrentUmask()) != 0)
        return discard(ReplaceResult::NotWritten, errno);
    if (::close(fd.Release()) != 0)
        return discard(ReplaceResult::NotWritten, errno);
    if (::rename(temporary.c_str(), target.c_str()) != 0)
        return discard(ReplaceResult::NotCreated, errno);
    return Outcome{};
}

// Copies the first size bytes of the text over the start of the file, by sendfile, or by
// reads and writes where the file system takes no sendfile; 0 or the error number.
int CopyOver(int text, int file, off_t size)
{
    off_t from = 0;
    while (from < size) {
        const ssize_t sent = ::sendfile(file, text, &from, static_cast<std::size_t>(size - from));
        if (sent > 0 || (sent < 0 && errno == EINTR))
            continue;
        if (sent < 0 && from == 0 && (errno == EINVAL || errno == ENOSYS))
            break;
        return sent < 0 ? errno : EIO;
    }
    std::vector<char> buffer(64 * 1024);
    while (from < size) {
        const auto part = std::min<std::size_t>(buffer.size(), static_cast<std::size_t>(size - from));
        const ssize_t got = ::pread(text, buffer.data(), part, from);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return got < 0 ? errno : EIO;
        for (ssize_t put = 0; put < got;) {
            const ssize_t wrote =
                ::pwrite(file, buffer.data() + put, static_cast<std::size_t>(got - put), from);
            if (wrote < 0 && errno == EINTR)
                continue;
            if (wrote <= 0)
                return wrote < 0 ? errno : EIO;
            put += wrote;
            from += wrote;
        }
    }
    return 0;
}

// Writes the text over the existing file itself, which keeps its names, owner, mode and
// attributes. The text is made in memory first, and the file's blocks for it are reserved
// before the first byte changes, so a write that cannot fit (a full disk, a quota, a size
// limit) leaves the old text whole; where the file system cannot reserve, the text is written
// all the same.
Outcome WriteInPlace(const std::filesystem::path& target, TextFile::Encoding encoding,
                     const std::function<bool(TextFile&)>& write)
{
    FileDescriptor text(::memfd_create("text", MFD_CLOEXEC));
    if (!text)
        return Failure(ReplaceResult::NotCreated, errno);
    if (const int code = WriteText(text.Get(), encoding, write))
        return Failure(ReplaceResult::NotWritten, code);
    struct stat made = {};
    if (::fstat(text.Get(), &made) != 0)
        return Failure(ReplaceResult::NotWritten, errno);
    FileDescriptor fd(::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!fd)
        return Failure(ReplaceResult::NotCreated, errno);
    struct stat info = {};
    if (::fstat(fd.Get(), &info) != 0)
        return Failure(ReplaceResult::NotCreated, errno);
    if (!S_ISREG(info.st_mode))
        return Failure(ReplaceResult::NotCreated, S_ISDIR(info.st_mode) ? EISDIR : EINVAL);
    const off_t size = made.st_size;
    if (size > 0 && ::fallocate(fd.Get(), 0, 0, size) != 0 && errno != EOPNOTSUPP && errno != ENOSYS) {
        // A reservation that failed part way may have lengthened the file.
        const int code = errno;
        struct stat now = {};
        if (::fstat(fd.Get(), &now) == 0 && now.st_size != info.st_size)
            (void)::ftruncate(fd.Get(), info.st_size);
        return Failure(ReplaceResult::NotWritten, code);
    }
    if (const int code = CopyOver(text.Get(), fd.Get(), size))
        return Failure(ReplaceResult::NotWritten, code);
    if (::ftruncate(fd.Get(), size) != 0 || ::close(fd.Release()) != 0)
        return Failure(ReplaceResult::NotWritten, errno);
    return {};
}

} // namespace

ReplaceResult ReplaceFile(const std::filesystem::path& path, TextFile::Encoding encoding,
                          const std::function<bool(TextFile&)>& write, ReplaceKind kind,
                          std::error_code* error)
{
    std::error_code ignored;
    std::error_code& cause = error ? *error : ignored;
    cause.clear();
    const auto report = [&cause](const Outcome& outcome) {
        if (outcome.result != ReplaceResult::Replaced)
            cause = std::error_code(outcome.code, std::generic_category());
        return outcome.result;
    };
    const bool keep = kind == ReplaceKind::KeepFile;
    const std::filesystem::path target = keep ? LinkTarget(path) : path;
    struct stat old = {};
    const bool exists = ::stat(target.c_str(), &old) == 0;
    if (keep && exists && !S_ISREG(old.st_mode))
        return report(Failure(ReplaceResult::NotCreated, S_ISDIR(old.st_mode) ? EISDIR : EINVAL));
    if (::access(target.c_str(), F_OK) == 0 && ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
        return report(Failure(ReplaceResult::NotCreated, errno));
    if (!keep || !exists || RenameKeepsFile(target, old)) {
        if (const auto replaced = ReplaceByRename(target, exists ? &old : nullptr, kind, encoding, write))
            return report(*replaced);
    }
    return report(WriteInPlace(target, encoding, write));
}

bool ReplaceFileWithText(const std::filesystem::path& path, std::u16string_view text,
                         TextFile::Encoding encoding)
{
    return ReplaceFile(path, encoding, [text](TextFile& file) { return file.Write(text); }) ==
           ReplaceResult::Replaced;
}

} // namespace Zentrova::Platform
