#pragma once

#include <filesystem>

namespace Zentrova::Platform {

// Directory of the running executable, from /proc/self/exe.
std::filesystem::path ProgramDirectory();

// Per-user configuration directory: $XDG_CONFIG_HOME/Zentrova, else ~/.config/Zentrova.
std::filesystem::path UserConfigDirectory();

// Where a file that belongs beside the program lives: the program's directory when this user
// can write to it and the file is not there yet or is this user's own, readable and writable,
// else the per-user directory (created when missing).
std::filesystem::path LocateProgramFile(const std::filesystem::path& fileName);

// The same rule for a given program directory; used by tests.
std::filesystem::path LocateProgramFileIn(const std::filesystem::path& programDirectory,
                                          const std::filesystem::path& fileName);

} // namespace Zentrova::Platform
