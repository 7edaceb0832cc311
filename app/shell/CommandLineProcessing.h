#pragma once

#include "app/shell/CommandLineOptions.h"
#include "app/shell/ConnectionSettings.h"
#include "app/shell/MainFrameOutputSettings.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace Zentrova {

// The largest command file that is read, in bytes (64 MiB).
inline constexpr std::size_t kCommandFileLimit = 64 * 1024 * 1024;

enum class CommandFileRead
{
    Read,       // read (also when no command file was named)
    Unreadable, // missing, a directory, or not readable
    TooLarge,   // larger than kCommandFileLimit
    NotUtf8,    // narrow text that is not valid UTF-8
};

// How the command file was read; for NotUtf8 the offset of its first invalid byte.
struct CommandFileStatus
{
    CommandFileRead result = CommandFileRead::Read;
    std::size_t invalidByte = 0;

    bool operator==(const CommandFileStatus&) const = default;
};

struct CommandFileText
{
    std::u16string text;
    CommandFileStatus status;
};

// The text of a command file, read once (a pipe such as /dev/stdin works), UTF-16 or narrow
// text as its first 128 bytes tell, exactly as the file holds it: blanks and line ends stay,
// a byte-order mark at its head is dropped. Empty text when the file cannot be read, is
// larger than kCommandFileLimit or is narrow text that is not valid UTF-8.
CommandFileText ReadCommandFile(const std::filesystem::path& path);

// Applies parsed options to the connection settings and the main frame's output settings:
// the data source (32-bit unless the architecture is exactly "64"), user and password when
// given, auto-start and batch-mode flags, the SQL text (the command file's text replaces the
// sql option's), and each output setting only when given (max-rows only above 0). Returns
// how the command file was read; a command file read before (commandFile) is not read again.
CommandFileStatus ApplyCommandLine(const CommandLineOptions& options, ConnectionSettings& settings,
                                   MainFrameOutputSettings& output,
                                   std::optional<CommandFileText> commandFile = std::nullopt);

// Parses the arguments (UTF-8, without the program name) and applies them; a command line
// that does not parse takes no effect at all and gives no value. Otherwise the value tells
// how the command file was read. The caller opens the first connection window ("New
// Connection") either way. A command file read before (commandFile) is not read again.
std::optional<CommandFileStatus>
ProcessCommandLine(const std::vector<std::string>& arguments, ConnectionSettings& settings,
                   MainFrameOutputSettings& output,
                   std::optional<CommandFileText> commandFile = std::nullopt);

} // namespace Zentrova
