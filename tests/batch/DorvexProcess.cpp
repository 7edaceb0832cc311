/*
 * Starts the dorvex executable as a child process with a controlled environment and redirected
 * standard streams, then collects its end under a time limit. Environment derives the child's
 * variables from this process's own. The constructor makes a scratch directory that receives the
 * child's stderr, then spawns the child. Wait polls until the child exits or the limit passes and
 * reads that file back. The destructor kills and reaps a child that was not waited for and removes
 * the scratch directory; RunDorvex pairs construction with Wait.
 */
#include "tests/batch/DorvexProcess.h"

#include "tests/support/TempDir.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace Dorvex::Test {

namespace {

// Collects the variables in a std::map, so a later assignment replaces an inherited one and the
// result comes out sorted by name; in extra, {"LANG", ""} removes LANG and {"LANG", "C"} sets it.
std::vector<std::string> Environment(const std::filesystem::path& configHome,
                                     const std::map<std::string, std::string>& extra)
{
    std::map<std::string, std::string> variables;
    // An entry without '=' is dropped rather than passed on.
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        const auto equals = text.find('=');
        if (equals != std::string::npos)
            variables[text.substr(0, equals)] = text.substr(equals + 1);
    }
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        variables.erase(name);
    variables["XDG_CONFIG_HOME"] = configHome.string();
    for (const auto& [name, value] : extra) {
        if (value.empty())
            variables.erase(name);
        else
            variables[name] = value;
    }
    std::vector<std::string> result;
    for (const auto& [name, value] : variables)
        result.push_back(name + "=" + value);
    return result;
}

} // namespace

DorvexChild::DorvexChild(const std::vector<std::string>& arguments, const std::filesystem::path& configHome,
                         const std::map<std::string, std::string>& extra, int outputFd,
                         const std::filesystem::path& executable, bool ownGroup)
{
    // mkdtemp rewrites the XXXXXX in place; on failure m_pid stays -1, so Wait returns
    // m_startError as the run's errors.
    char scratch[] = "/tmp/dorvex-batch-run-XXXXXX";
    if (!::mkdtemp(scratch)) {
        m_startError = std::string("cannot make a temp dir: ") + std::strerror(errno);
        return;
    }
    m_scratch = scratch;
    m_errorsFile = m_scratch / "stderr.txt";

    // The same string is the path given to posix_spawn, which does no PATH search, so a bare
    // program name would not be found.
    std::vector<std::string> argv{executable.empty() ? std::string(DORVEX_EXECUTABLE) : executable.string()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    // These pointers point into argv's and environment's strings, which stay alive until
    // posix_spawn has copied them.
    std::vector<char*> argvPointers;
    for (auto& argument : argv)
        argvPointers.push_back(argument.data());
    argvPointers.push_back(nullptr);
    auto environment = Environment(configHome, extra);
    std::vector<char*> envPointers;
    for (auto& variable : environment)
        envPointers.push_back(variable.data());
    envPointers.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard input is /dev/null, so a child that reads input gets end of file at once.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (outputFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, outputFd, 1);
    else
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    // Stderr goes to a fresh file in the scratch directory; Wait reads it back after the child
    // ends.
    posix_spawn_file_actions_addopen(&actions, 2, m_errorsFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    if (ownGroup) {
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        // Group 0 means the child's own pid becomes its group id.
        posix_spawnattr_setpgroup(&attributes, 0);
    }
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, argv.front().c_str(), &actions, &attributes, argvPointers.data(),
                                    envPointers.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns the error number instead of setting errno, hence strerror(spawned).
    if (spawned != 0)
        m_startError = std::string("cannot start dorvex: ") + std::strerror(spawned);
    else
        m_pid = pid;
}

DorvexChild::~DorvexChild()
{
    if (m_pid > 0) {
        // Wait sets m_pid to -1 once it has reaped the child, so this kills only a child that was
        // never collected.
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
    if (!m_scratch.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(m_scratch, ignored);
    }
}

DorvexRun DorvexChild::Wait(int limitSeconds)
{
    DorvexRun run;
    if (m_pid <= 0) {
        run.errors = m_startError;
        return run;
    }
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(limitSeconds);
    int status = 0;
    for (;;) {
        // WNOHANG returns 0 while the child runs, so the loop checks the clock every 10 ms instead
        // of blocking.
        const pid_t done = waitpid(m_pid, &status, WNOHANG);
        if (done == m_pid)
            break;
        if (std::chrono::steady_clock::now() > end) {
            // After the limit the child is killed and reaped; exitCode is left at -1.
            kill(m_pid, SIGKILL);
            waitpid(m_pid, &status, 0);
            m_pid = -1;
            run.errors = ReadBytes(m_errorsFile) + "\n(killed: still running after the limit)";
            return run;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    m_pid = -1;
    // A child ended by a signal also reports -1.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.errors = ReadBytes(m_errorsFile);
    return run;
}

DorvexRun RunDorvex(const std::vector<std::string>& arguments, const std::filesystem::path& configHome,
                    const std::map<std::string, std::string>& extra, int limitSeconds,
                    const std::filesystem::path& executable)
{
    DorvexChild child(arguments, configHome, extra, -1, executable);
    return child.Wait(limitSeconds);
}

// Reads the Linux-only /proc/<pid>/task/<tid>/children list of each thread and returns the first
// pid found; a vanished process or a directory error ends the loop with -1.
pid_t ServerOf(pid_t client)
{
    std::error_code error;
    for (auto it = std::filesystem::directory_iterator("/proc/" + std::to_string(client) + "/task", error);
         !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
        std::ifstream children(it->path() / "children");
        pid_t child = 0;
        if (children >> child)
            return child;
    }
    return -1;
}

} // namespace Dorvex::Test
