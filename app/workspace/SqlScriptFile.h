#pragma once

#include "app/workspace/IMessageSink.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace Zentrova {

// Reads a script file for the editor exactly as the file holds it (blanks, blank lines and
// line ends stay): UTF-16 when its first 128 bytes look like UTF-16, else UTF-8. A byte-order
// mark at the head is dropped. A file that cannot be opened is reported ("An attempt to open
// the file\n" + path + "\nHas Failed.!!", once per failed open) and gives no value, as does
// narrow text that is not valid UTF-8 (reported with NotUtf8Text).
std::optional<std::u16string> ReadScriptFile(const std::filesystem::path& path, IMessageSink& messages);

// Writes the editor's text anew, its line ends as they stand: as UTF-16 code units without a
// byte-order mark, or as UTF-8. The error when the file cannot be created or written.
std::error_code WriteScriptFile(const std::filesystem::path& path, std::u16string_view text, bool unicode);

// A path as message boxes show it.
std::u16string PathText(const std::filesystem::path& path);

// The message for a script file that is neither UTF-16 nor valid UTF-8.
std::u16string NotUtf8Text(std::u16string_view path, std::size_t invalidByte);

} // namespace Zentrova
