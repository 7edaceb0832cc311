#pragma once

#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>

namespace Dorvex::Test {

// Runs a program (looked up on PATH) with its output appended to the log; returns its exit
// status, or -1 when it could not be started or was killed.
int RunCommand(const std::vector<std::string>& argv, const std::filesystem::path& log);

// Starts a program in the background with its output appended to the log.
pid_t SpawnCommand(const std::vector<std::string>& argv, const std::filesystem::path& log);

// Whether an executable file exists at the path.
bool IsExecutable(const std::filesystem::path& path);

} // namespace Dorvex::Test
