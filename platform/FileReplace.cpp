#include "platform/FileReplace.h"

#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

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

} // namespace

ReplaceResult ReplaceFile(const std::filesystem::path& path, TextFile::Encoding encoding,
                          const std::function<bool(TextFile&)>& write, ReplaceKind kind,
                          std::error_code* error)
{
    std::error_code ignored;
    std::error_code& cause = error ? *error : ignored;
    cause.clear();
    const auto failed = [&cause](int code, ReplaceResult result) {
        cause = std::error_code(code != 0 ? code : EIO, std::generic_category());
        return result;
    };
    const std::filesystem::path target = kind == ReplaceKind::KeepFile ? LinkTarget(path) : path;
    struct stat old = {};
    const bool exists = ::stat(target.c_str(), &old) == 0;
    if (kind == ReplaceKind::KeepFile && exists && !S_ISREG(old.st_mode))
        return failed(S_ISDIR(old.st_mode) ? EISDIR : EINVAL, ReplaceResult::NotCreated);
    if (::access(target.c_str(), F_OK) == 0 && ::access(target.c_str(), W_OK) != 0)
        return failed(errno, ReplaceResult::NotCreated);
    const auto directory = target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
    std::string pattern = (directory / ("." + target.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0)
        return failed(errno, ReplaceResult::NotCreated);
    ::close(fd);
    const std::filesystem::path temporary = pattern;
    TextFile file;
    errno = 0;
    const bool opened = file.Open(temporary, TextFile::Access::Write, encoding, 0600);
    int code = errno;
    const bool written = opened && write(file) && file.Close();
    if (opened && !written)
        code = errno;
    bool moved = false;
    if (written) {
        if (kind == ReplaceKind::KeepFile) {
            // Owner and group first: a change of owner may clear the set-ID bits of the mode.
            if (exists && ::chown(temporary.c_str(), old.st_uid, old.st_gid) != 0)
                (void)::chown(temporary.c_str(), static_cast<uid_t>(-1), old.st_gid);
            ::chmod(temporary.c_str(), exists ? old.st_mode & 07777 : 0666 & ~CurrentUmask());
        }
        moved = ::rename(temporary.c_str(), target.c_str()) == 0;
        code = errno;
    }
    if (!moved) {
        std::filesystem::remove(temporary, ignored);
        return failed(code, opened && !written ? ReplaceResult::NotWritten : ReplaceResult::NotCreated);
    }
    return ReplaceResult::Replaced;
}

bool ReplaceFileWithText(const std::filesystem::path& path, std::u16string_view text,
                         TextFile::Encoding encoding)
{
    return ReplaceFile(path, encoding, [text](TextFile& file) { return file.Write(text); }) ==
           ReplaceResult::Replaced;
}

} // namespace Zentrova::Platform
