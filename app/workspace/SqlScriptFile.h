#pragma once

#include "app/workspace/IMessageSink.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace Zentrova {

// Reads a script file for the editor: UTF-16 when its first 128 bytes look like UTF-16, else
// narrow text. Each line loses its trailing white space and blank lines disappear; every line
// of the result ends in "\r\n". A byte-order mark at the head is dropped. A file that
// cannot be opened is reported ("An attempt to open the file\n" + path + "\nHas Failed.!!",
// once per failed open) and gives no value.
std::optional<std::u16string> ReadScriptFile(const std::filesystem::path& path, IMessageSink& messages);

// Writes the editor's text, whose lines end in "\r\n", anew: as UTF-16 code units without a
// byte-order mark, or as narrow text. Both give "\r\n" line ends. False when the file cannot
// be created or written.
bool WriteScriptFile(const std::filesystem::path& path, std::u16string_view text, bool unicode);

// A path as message boxes show it.
std::u16string PathText(const std::filesystem::path& path);

} // namespace Zentrova
