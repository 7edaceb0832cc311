#pragma once

#include "app/workspace/IMessageSink.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace Zentrova {

// The largest script file read for the editor or as an include, in bytes (64 MiB).
inline constexpr std::size_t kScriptFileLimit = std::size_t{64} << 20;

// What reading a script file gave.
struct ScriptFileRead
{
    enum class Result
    {
        Read,
        NotOpened,  // missing, a directory, or not readable
        NotRegular, // a FIFO, a device, a socket: not read
        TooLarge,   // more bytes than the limit: not read
        NotUtf8,    // narrow text that is not valid UTF-8
    };
    Result result = Result::NotOpened;
    std::u16string text;         // Read: the text as the file holds it
    std::size_t invalidByte = 0; // NotUtf8: the offset of the first invalid byte
};

// Reads a regular script file of at most limit bytes once, exactly as the file holds it
// (blanks, blank lines and line ends stay): UTF-16 when its first 128 bytes look like UTF-16,
// else UTF-8; a byte-order mark at the head is dropped. Anything but a regular file is
// refused without waiting for it (a FIFO's writer) and without reading it.
ScriptFileRead ReadScriptFileText(const std::filesystem::path& path, std::size_t limit = kScriptFileLimit);

// The one message for a script file that was not read; what names the file ("file",
// "include file"): "An attempt to open the " + what + "\n" + path + "\nHas Failed.!!", or
// "The " + what + "\n" + path + "\nis not a regular file and was not read." (likewise "is
// larger than 67108864 bytes"), or NotUtf8Text.
std::u16string NotReadText(const ScriptFileRead& read, std::u16string_view what, std::u16string_view path);

// ReadScriptFileText for the editor (Load, Open): a file that was not read is reported with
// one message (NotReadText) and gives no value.
std::optional<std::u16string> ReadScriptFile(const std::filesystem::path& path, IMessageSink& messages);

// Writes the editor's text, its line ends as they stand, as UTF-16 code units without a
// byte-order mark or as UTF-8, so that a failed write leaves the old file whole: through a
// new file that replaces the old one where that keeps the file what it was, else over the
// file in place once the room for the text is reserved (Platform::ReplaceFile, KeepFile). For
// a symbolic link its target is written. The error when the file cannot be written.
std::error_code WriteScriptFile(const std::filesystem::path& path, std::u16string_view text, bool unicode);

// A path as message boxes show it.
std::u16string PathText(const std::filesystem::path& path);

// The message for a script file that is neither UTF-16 nor valid UTF-8.
std::u16string NotUtf8Text(std::u16string_view path, std::size_t invalidByte);

} // namespace Zentrova
