#pragma once

#include "platform/TextFile.h"

#include <filesystem>
#include <string_view>

namespace Zentrova::Platform {

// Writes the text to a new file of mode 0600 in the path's directory and renames it over the
// path, so a failed write or close leaves the old file whole and nobody else can read the
// new one. An existing file without write access is refused. False when any step fails; the
// new file is then removed.
bool ReplaceFileWithText(const std::filesystem::path& path, std::u16string_view text,
                         TextFile::Encoding encoding);

} // namespace Zentrova::Platform
