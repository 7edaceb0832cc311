#pragma once

#include "platform/TextFile.h"

#include <filesystem>
#include <functional>
#include <string_view>

namespace Zentrova::Platform {

enum class ReplaceResult
{
    Replaced,
    NotCreated, // the new file could not be made, or could not take the path's place
    NotWritten, // a write or the close of the new file failed
};

// Has the text written to a new file of mode 0600 in the path's directory and renames it over
// the path, so a failed write or close leaves the old file whole, nobody else can read the new
// one, and a symbolic link at the path is replaced, never followed. An existing file without
// write access is refused. The new file is removed when any step fails.
ReplaceResult ReplaceFile(const std::filesystem::path& path, TextFile::Encoding encoding,
                          const std::function<bool(TextFile&)>& write);

// ReplaceFile with the text written as TextFile::Write does; false when any step fails.
bool ReplaceFileWithText(const std::filesystem::path& path, std::u16string_view text,
                         TextFile::Encoding encoding);

} // namespace Zentrova::Platform
