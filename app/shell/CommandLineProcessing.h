#pragma once

#include "app/shell/CommandLineOptions.h"
#include "app/shell/ConnectionSettings.h"
#include "app/shell/MainFrameOutputSettings.h"

#include <filesystem>
#include <string>
#include <vector>

namespace Zentrova {

// The text of a command file, UTF-16 or narrow text as its first bytes tell: each line with
// the trailing white space of the text so far removed and "\r\n" appended, so blank lines
// vanish. Empty when the file cannot be read.
std::u16string ReadCommandFile(const std::filesystem::path& path);

// Applies parsed options to the connection settings and the main frame's output settings:
// the data source (32-bit unless the architecture is exactly "64"), user and password when
// given, auto-start and batch-mode flags, the SQL text (the command file's text replaces the
// sql option's), and each output setting only when given (max-rows only above 0).
void ApplyCommandLine(const CommandLineOptions& options, ConnectionSettings& settings,
                      MainFrameOutputSettings& output);

// Parses the arguments (UTF-8, without the program name) and applies them; a command line
// that does not parse takes no effect at all. Returns whether it was applied. The caller
// opens the first connection window ("New Connection") either way.
bool ProcessCommandLine(const std::vector<std::string>& arguments, ConnectionSettings& settings,
                        MainFrameOutputSettings& output);

} // namespace Zentrova
