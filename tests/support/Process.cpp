/*
 * Starts, freezes and watches helper processes for tests. SpawnCommand and RunCommand launch a
 * program found on PATH, with stdin from /dev/null and stdout and stderr appended to a log.
 * ServerWatchdog puts a shell between the test and a server, tied to the test by a pipe whose
 * write end only this process holds. StoppedProcess freezes a pid and resumes it, and
 * ChannelNamesOf scans /dev/shm for names tagged with a client pid.
 */
#include "tests/support/Process.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace Dorvex::Test {

pid_t SpawnCommand(const std::vector<std::string>& argv, const std::filesystem::path& log)
{
    std::vector<char*> args;
    for (const auto& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    // Descriptor 2 is duplicated from the log just opened on 1, so both streams share one append
    // position.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    // posix_spawnp searches PATH for args[0]. Success is judged by the returned code, not errno,
    // and any failure gives -1.
    const int rc = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

int RunCommand(const std::vector<std::string>& argv, const std::filesystem::path& log)
{
    const pid_t pid = SpawnCommand(argv, log);
    if (pid < 0)
        return -1;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
    }
    // A child ended by a signal has no exit status, so it reports -1, the same as one that could
    // not be started.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool IsExecutable(const std::filesystem::path& path)
{
    return ::access(path.c_str(), X_OK) == 0;
}

namespace {

// $1 the log, $2 the directory, $3 the stop signal's number, then the server's argv. The
// lifeline is standard input: cat returns when its last writer is gone.
constexpr const char* kWatchdogScript = "log=$1 dir=$2 signal=$3; shift 3\n"
                                        "\"$@\" </dev/null >>\"$log\" 2>&1 &\n"
                                        "server=$!\n"
                                        "cat >/dev/null\n"
                                        "kill -\"$signal\" \"$server\" 2>/dev/null\n"
                                        "wait \"$server\"\n"
                                        "rm -rf -- \"$dir\"\n";

} // namespace

ServerWatchdog::ServerWatchdog(const std::vector<std::string>& server, int stopSignal,
                               const std::filesystem::path& directory, const std::filesystem::path& log)
{
    // sh -c takes the script and then "dorvex-test-watchdog" as $0. Log, directory and signal
    // number therefore arrive as $1 to $3, and the server's argv starts at $4. For example, signal
    // 15 makes the script run kill -15 on the server.
    std::vector<std::string> argv{"/bin/sh",
                                  "-c",
                                  kWatchdogScript,
                                  "dorvex-test-watchdog",
                                  log.string(),
                                  directory.string(),
                                  std::to_string(stopSignal)};
    argv.insert(argv.end(), server.begin(), server.end());
    std::vector<char*> args;
    for (auto& arg : argv)
        args.push_back(arg.data());
    args.push_back(nullptr);

    // Both ends close on exec: no other child may hold the lifeline open.
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        throw std::runtime_error("cannot make the watchdog's lifeline");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The read end becomes the watchdog's stdin. The O_CLOEXEC original closes at exec, but
    // descriptor 0 made by dup2 does not, so cat reads end of file only once the write end here is
    // closed.
    posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    // A session of its own, no blocked signals and default actions, whatever this thread has.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes,
                             POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    const int rc = ::posix_spawn(&m_pid, args[0], &actions, &attributes, args.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[0]);
    if (rc != 0) {
        ::close(fds[1]);
        throw std::runtime_error("cannot start the server's watchdog");
    }
    // Holding this write end keeps the server alive. Closing it, in the destructor or at process
    // exit, ends cat and starts the shutdown.
    m_lifeline = fds[1];
}

ServerWatchdog::~ServerWatchdog()
{
    ::close(m_lifeline);
    // Waits for the shell, which itself waits for the server and then removes the directory, so
    // the destructor returns only after both are done.
    while (::waitpid(m_pid, nullptr, 0) < 0 && errno == EINTR) {
    }
}

StoppedProcess::StoppedProcess(pid_t pid) : m_pid(pid)
{
    if (m_pid <= 0 || ::kill(m_pid, SIGSTOP) != 0)
        throw std::runtime_error("cannot stop process " + std::to_string(m_pid));
}

StoppedProcess::~StoppedProcess()
{
    ::kill(m_pid, SIGCONT);
}

std::vector<std::string> ChannelNamesOf(pid_t client)
{
    std::vector<std::string> names;
    // The pid is matched between underscores, so client 12 matches a name containing _12_ but not
    // one containing _123_.
    const std::string tag = "_" + std::to_string(client) + "_";
    for (const auto& entry : std::filesystem::directory_iterator("/dev/shm")) {
        const auto name = entry.path().filename().string();
        if (name.find(tag) != std::string::npos)
            names.push_back(name);
    }
    return names;
}

} // namespace Dorvex::Test
