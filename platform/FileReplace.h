#pragma once

#include "platform/TextFile.h"

#include <filesystem>
#include <functional>
#include <string_view>
#include <system_error>

namespace Zentrova::Platform {

enum class ReplaceResult
{
    Replaced,
    NotCreated, // the new file could not be made, or could not take the path's place
    NotWritten, // a write or the close of the new file failed
};

// What the new file takes of the file it replaces.
enum class ReplaceKind
{
    // Mode 0600, and a symbolic link at the path is replaced, never followed: files that may
    // hold passwords.
    Private,
    // The user's document: a symbolic link's target is replaced, and the new file gets the
    // old one's permission bits and, where allowed, its owner and group (a new file: 0666
    // less the umask). Anything but a regular file at the target is refused.
    KeepFile,
};

// Has the text written to a new file in the directory of the file it replaces and renames it
// over that file, so a failed write or close leaves the old file whole and the new one is
// private (mode 0600) until it takes the old one's place. An existing file without write
// access is refused. The new file is removed when any step fails; error (when given) then
// holds the cause.
ReplaceResult ReplaceFile(const std::filesystem::path& path, TextFile::Encoding encoding,
                          const std::function<bool(TextFile&)>& write,
                          ReplaceKind kind = ReplaceKind::Private, std::error_code* error = nullptr);

// ReplaceFile with the text written as TextFile::Write does; false when any step fails.
bool ReplaceFileWithText(const std::filesystem::path& path, std::u16string_view text,
                         TextFile::Encoding encoding);

} // namespace Zentrova::Platform
