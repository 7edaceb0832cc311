/*
 * Starts helper programs with posix_spawn and ends them. Each child gets only the standard
 * descriptors and the read end of a lifeline pipe as descriptor 3, where end-of-file tells it that
 * its parent is gone. Lifeline makes the pipe with both ends close-on-exec. ChildProcess copies
 * the read end onto descriptor 3 in the child and opens a process descriptor for the new program.
 * When destroyed, it kills and reaps the program unless ReapIfEnded already reaped it.
 * KillChildProcesses kills every child listed for any thread of this process, without reaping.
 */
#include "platform/ChildProcess.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>

extern char** environ;

namespace Zentrova::Platform {
namespace {

// posix_spawn and its helpers return an error number instead of setting errno, so the number is
// passed in.
[[noreturn]] void ThrowErrno(int error, const char* what)
{
    throw std::system_error(error, std::generic_category(), what);
}

// posix_spawn's file actions, released on every path.
class SpawnFileActions
{
public:
    SpawnFileActions() { ::posix_spawn_file_actions_init(&m_actions); }
    ~SpawnFileActions() { ::posix_spawn_file_actions_destroy(&m_actions); }
    SpawnFileActions(const SpawnFileActions&) = delete;
    SpawnFileActions& operator=(const SpawnFileActions&) = delete;
    posix_spawn_file_actions_t* Get() { return &m_actions; }

private:
    posix_spawn_file_actions_t m_actions;
};

class SpawnAttributes
{
public:
    SpawnAttributes() { ::posix_spawnattr_init(&m_attributes); }
    ~SpawnAttributes() { ::posix_spawnattr_destroy(&m_attributes); }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;
    posix_spawnattr_t* Get() { return &m_attributes; }

private:
    posix_spawnattr_t m_attributes;
};

// Blocks until the killed process is reaped; waitpid is retried only when a signal interrupted it,
// so no zombie is left.
void KillAndReap(pid_t pid, int processFd)
{
    // Through the process descriptor the signal cannot reach a process that reused the id.
    if (processFd >= 0)
        ::syscall(SYS_pidfd_send_signal, processFd, SIGKILL, nullptr, 0);
    else
        ::kill(pid, SIGKILL);
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
}

} // namespace

void KillChildProcesses() noexcept
{
    try {
        std::error_code error;
        // Iterates with an error code, so a missing or unreadable /proc ends the loop instead of
        // throwing; each task's children file lists the children started by that thread.
        for (auto task = std::filesystem::directory_iterator("/proc/self/task", error);
             !error && task != std::filesystem::directory_iterator(); task.increment(error)) {
            std::ifstream children(task->path() / "children");
            pid_t child = 0;
            // Reads ids until one does not parse; an id of 0 or less would signal a process group,
            // so only positive ids are killed.
            while (children >> child) {
                if (child > 0)
                    ::kill(child, SIGKILL);
            }
        }
    } catch (const std::exception&) {
        // Out of memory: the children end with their lifelines.
    }
}

int OpenProcessFd(pid_t pid)
{
    // syscall returns long; the descriptor fits in int, and on failure -1 keeps the call's errno.
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
}

Lifeline::Lifeline()
{
    int ends[2];
    // Both ends are close-on-exec so no other started program inherits them; the child gets the
    // read end only through the dup2 file action.
    if (::pipe2(ends, O_CLOEXEC) != 0)
        ThrowErrno(errno, "pipe2");
    m_read.Reset(ends[0]);
    m_write.Reset(ends[1]);
    // The child's copy is made by dup2 onto the lifeline number, which must not be the source.
    if (m_read.Get() == kLifelineDescriptor) {
        // Moves the read end to the lowest free number above kLifelineDescriptor, still
        // close-on-exec; Reset then closes the old number.
        const int moved = ::fcntl(m_read.Get(), F_DUPFD_CLOEXEC, kLifelineDescriptor + 1);
        if (moved < 0)
            ThrowErrno(errno, "fcntl");
        m_read.Reset(moved);
    }
}

ChildProcess::ChildProcess(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                           const Lifeline& lifeline)
{
    SpawnFileActions actions;
    SpawnAttributes attributes;
    // File actions run in order in the child: first the read end is copied onto
    // kLifelineDescriptor, then every descriptor above it is closed, including the read end's own
    // number, which Lifeline keeps off 3.
    if (int error =
            ::posix_spawn_file_actions_adddup2(actions.Get(), lifeline.ReadEnd(), kLifelineDescriptor))
        ThrowErrno(error, "posix_spawn_file_actions_adddup2");
    if (int error = ::posix_spawn_file_actions_addclosefrom_np(actions.Get(), kLifelineDescriptor + 1))
        ThrowErrno(error, "posix_spawn_file_actions_addclosefrom_np");
    // An empty mask replaces the one the child would inherit from the calling thread, whose
    // blocked signals would otherwise stay blocked in the program.
    sigset_t none;
    sigemptyset(&none);
    ::posix_spawnattr_setsigmask(attributes.Get(), &none);
    ::posix_spawnattr_setflags(attributes.Get(), POSIX_SPAWN_SETSIGMASK);

    // argv is exactly the arguments, so the first argument becomes the program's argv[0]; the
    // pointers stay valid because arguments outlives the call.
    std::vector<char*> argv;
    for (const auto& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (int error =
            ::posix_spawn(&pid, program.c_str(), actions.Get(), attributes.Get(), argv.data(), environ))
        ThrowErrno(error, "posix_spawn");
    // Set before the process descriptor is opened, so a failure below can still kill the started
    // program.
    m_pid = pid;
    m_processFd.Reset(OpenProcessFd(pid));
    if (!m_processFd) {
        // errno is saved first because KillAndReap may change it; a throwing constructor runs no
        // destructor, so the child is killed and reaped here.
        const int error = errno;
        KillAndReap(m_pid, -1);
        ThrowErrno(error, "pidfd_open");
    }
}

bool ChildProcess::ReapIfEnded()
{
    // This child only: an id of 0 or less would wait for a group or for any child.
    if (m_reaped || m_pid <= 0)
        return m_reaped;
    pid_t reaped = -1;
    // With WNOHANG, waitpid returns 0 while the program still runs, which leaves m_reaped false;
    // EINTR is retried.
    while ((reaped = ::waitpid(m_pid, nullptr, WNOHANG)) < 0 && errno == EINTR) {
    }
    m_reaped = reaped == m_pid;
    return m_reaped;
}

ChildProcess::~ChildProcess()
{
    // The id of a reaped program may be another process's by now.
    if (!m_reaped)
        KillAndReap(m_pid, m_processFd.Get());
}

} // namespace Zentrova::Platform
