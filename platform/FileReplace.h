#pragma once

#include "platform/TextFile.h"

#include <filesystem>
#include <functional>
#include <string_view>
#include <system_error>

namespace Zentrova::Platform {

enum class ReplaceResult
{
    Replaced,   // the file holds the new text
    NotCreated, // the new file could not be made or opened, or could not take the path's place
    NotWritten, // a write, the room for it or the close failed
};

// What the new file takes of the file it replaces.
enum class ReplaceKind
{
    // Mode 0600, and a symbolic link at the path is replaced, never followed: files that may
    // hold passwords.
    Private,
    // The user's document: a symbolic link's target is written, and the file stays what it
    // was (names, owner, group, mode, access control lists and other extended attributes;
    // a new file: 0666 less the umask). Anything but a regular file at the target is refused.
    KeepFile,
};

// Has the text written to a new private file (mode 0600) in the directory of the file it
// replaces and renames it over that file, so a failed write or close leaves the old file
// whole; the new file is written and given its mode and group through its descriptor alone.
// A kept file that a new one could not stand in for (another name links to it, it is another
// user's, its directory may not be changed, it has extended attributes, or its group cannot be
// given) is written over in place instead, after its blocks for the new text were reserved
// where the file system can, so that a full disk or a size limit shows before the old text
// changes. An existing file without write access is refused. The new file is removed when any
// step fails; error (when given) then holds the cause.
ReplaceResult ReplaceFile(const std::filesystem::path& path, TextFile::Encoding encoding,
                          const std::function<bool(TextFile&)>& write,
                          ReplaceKind kind = ReplaceKind::Private, std::error_code* error = nullptr);

// ReplaceFile with the text written as TextFile::Write does; false when any step fails.
bool ReplaceFileWithText(const std::filesystem::path& path, std::u16string_view text,
                         TextFile::Encoding encoding);

} // namespace Zentrova::Platform
