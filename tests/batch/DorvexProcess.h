#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace Dorvex::Test {

// One run of the dorvex executable: its exit code (-1 when it did not end by itself) and
// what it wrote to stderr.
struct DorvexRun
{
    int exitCode = -1;
    std::string errors;
};

// A dorvex process started in the background; Wait collects its end (killing it after the
// limit). The destructor kills and reaps a process that was not waited for. Its standard
// output goes to outputFd when one is given, else to /dev/null.
class DorvexChild
{
public:
    // An empty executable is the dorvex of the build. With ownGroup it leads a process group
    // of its own, which a test can signal as a terminal would.
    DorvexChild(const std::vector<std::string>& arguments, const std::filesystem::path& configHome,
                const std::map<std::string, std::string>& extra = {}, int outputFd = -1,
                const std::filesystem::path& executable = {}, bool ownGroup = false);
    ~DorvexChild();
    DorvexChild(const DorvexChild&) = delete;
    DorvexChild& operator=(const DorvexChild&) = delete;

    int Pid() const noexcept { return m_pid; }
    DorvexRun Wait(int limitSeconds = 120);

private:
    std::filesystem::path m_scratch;
    std::filesystem::path m_errorsFile;
    int m_pid = -1;
    std::string m_startError;
};

// Runs dorvex with the arguments as a server would: no display and no Qt platform chosen,
// the settings in the given directory, the test's ODBC configuration. Variables in extra are
// set (an empty value removes one). A run that has not ended after the limit is killed and
// reported with exit code -1, so a hang fails the test instead of stalling it.
DorvexRun RunDorvex(const std::vector<std::string>& arguments, const std::filesystem::path& configHome,
                    const std::map<std::string, std::string>& extra = {}, int limitSeconds = 120,
                    const std::filesystem::path& executable = {});

// The one child process the program has started: its bridge server; -1 when none.
pid_t ServerOf(pid_t client);

} // namespace Dorvex::Test
