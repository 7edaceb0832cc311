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

// The bridge channel names in /dev/shm that carry the client process's id.
std::vector<std::string> ChannelNamesOf(pid_t client);

// Stops a process (SIGSTOP) as a server that does not answer, and lets it go on (SIGCONT) when
// destroyed.
class StoppedProcess
{
public:
    explicit StoppedProcess(pid_t pid);
    ~StoppedProcess();
    StoppedProcess(const StoppedProcess&) = delete;
    StoppedProcess& operator=(const StoppedProcess&) = delete;

private:
    pid_t m_pid;
};

// Runs a server as the child of a watchdog process that holds a lifeline to this process:
// when this process ends, however it ends (_exit, a crash, SIGKILL), or the object is
// destroyed, the watchdog sends the server the stop signal, waits for it and removes the
// server's directory. The watchdog runs in a session of its own, out of the terminal's reach.
class ServerWatchdog
{
public:
    // Starts the server (argv, looked up on PATH) with its output appended to the log.
    ServerWatchdog(const std::vector<std::string>& server, int stopSignal,
                   const std::filesystem::path& directory, const std::filesystem::path& log);
    // Stops the server and waits until it has ended and its directory is gone.
    ~ServerWatchdog();
    ServerWatchdog(const ServerWatchdog&) = delete;
    ServerWatchdog& operator=(const ServerWatchdog&) = delete;

private:
    int m_lifeline = -1;
    pid_t m_pid = -1;
};

} // namespace Dorvex::Test
