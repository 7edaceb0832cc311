#include "tests/batch/DorvexProcess.h"

#include "tests/support/TempDir.h"

#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace Dorvex::Test {

namespace {

std::vector<std::string> Environment(const std::filesystem::path& configHome,
                                     const std::map<std::string, std::string>& extra)
{
    std::map<std::string, std::string> variables;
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

DorvexRun RunDorvex(const std::vector<std::string>& arguments, const std::filesystem::path& configHome,
                    const std::map<std::string, std::string>& extra, int limitSeconds)
{
    TempDir scratch("dorvex-batch-run");
    const auto errorsFile = scratch / "stderr.txt";

    std::vector<std::string> argv{DORVEX_EXECUTABLE};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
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
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, errorsFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = -1;
    const int spawned =
        posix_spawn(&pid, argv.front().c_str(), &actions, nullptr, argvPointers.data(), envPointers.data());
    posix_spawn_file_actions_destroy(&actions);
    DorvexRun run;
    if (spawned != 0) {
        run.errors = std::string("cannot start dorvex: ") + std::strerror(spawned);
        return run;
    }

    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(limitSeconds);
    int status = 0;
    for (;;) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid)
            break;
        if (std::chrono::steady_clock::now() > end) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            run.errors = ReadBytes(errorsFile) + "\n(killed: still running after the limit)";
            return run;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.errors = ReadBytes(errorsFile);
    return run;
}

} // namespace Dorvex::Test
