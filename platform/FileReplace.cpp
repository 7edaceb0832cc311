#include "platform/FileReplace.h"

#include <fcntl.h>
#include <string>
#include <system_error>
#include <unistd.h>

namespace Zentrova::Platform {

ReplaceResult ReplaceFile(const std::filesystem::path& path, TextFile::Encoding encoding,
                          const std::function<bool(TextFile&)>& write)
{
    if (::access(path.c_str(), F_OK) == 0 && ::access(path.c_str(), W_OK) != 0)
        return ReplaceResult::NotCreated;
    const auto directory = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    std::string pattern = (directory / ("." + path.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0)
        return ReplaceResult::NotCreated;
    ::close(fd);
    const std::filesystem::path temporary = pattern;
    TextFile file;
    const bool opened = file.Open(temporary, TextFile::Access::Write, encoding, 0600);
    const bool written = opened && write(file) && file.Close();
    std::error_code error;
    if (written)
        std::filesystem::rename(temporary, path, error);
    if (!written || error) {
        std::filesystem::remove(temporary, error);
        return opened && !written ? ReplaceResult::NotWritten : ReplaceResult::NotCreated;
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
