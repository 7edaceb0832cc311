#include "platform/FileReplace.h"

#include <fcntl.h>
#include <string>
#include <system_error>
#include <unistd.h>

namespace Zentrova::Platform {

bool ReplaceFileWithText(const std::filesystem::path& path, std::u16string_view text,
                         TextFile::Encoding encoding)
{
    if (::access(path.c_str(), F_OK) == 0 && ::access(path.c_str(), W_OK) != 0)
        return false;
    const auto directory = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    std::string pattern = (directory / ("." + path.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    ::close(fd);
    const std::filesystem::path temporary = pattern;
    TextFile file;
    const bool written =
        file.Open(temporary, TextFile::Access::Write, encoding, 0600) && file.Write(text) && file.Close();
    std::error_code error;
    if (written)
        std::filesystem::rename(temporary, path, error);
    if (!written || error) {
        std::filesystem::remove(temporary, error);
        return false;
    }
    return true;
}

} // namespace Zentrova::Platform
