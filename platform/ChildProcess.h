#pragma once

#include "platform/FileDescriptor.h"

#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>

namespace Zentrova::Platform {

// The descriptor on which a started child finds the read end of its lifeline: it reads
// end-of-file (a hang-up) when the process that started it has ended.
inline constexpr int kLifelineDescriptor = 3;

// A descriptor that becomes readable when the process has ended (pidfd_open); -1 with errno.
int OpenProcessFd(pid_t pid);

// Kills every child process of this process at once (SIGKILL); they are not reaped. Any
// thread.
void KillChildProcesses() noexcept;

// A pipe whose write end the parent keeps (close-on-exec) for as long as the child may live.
class Lifeline
{
public:
    // Throws std::system_error.
    Lifeline();
    int ReadEnd() const { return m_read.Get(); }
    // The read end goes to the child only; the parent closes its copy after the start.
    void CloseReadEnd() { m_read.Reset(); }

private:
    FileDescriptor m_read;
    FileDescriptor m_write;
};

// A started program. It gets descriptors 0 to 2 of the caller and the lifeline's read end as
// kLifelineDescriptor, nothing else, and an empty signal mask. Destroying it kills the program
// and reaps it.
class ChildProcess
{
public:
    // Throws std::system_error with the errno of the start (ENOENT for a missing program).
    ChildProcess(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                 const Lifeline& lifeline);
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess();

    pid_t Pid() const { return m_pid; }
    // Readable once the program has ended.
    int ProcessFd() const { return m_processFd.Get(); }
    // Reaps the program if it has ended, without waiting; true once it is reaped. Not to be
    // called on two threads at once.
    bool ReapIfEnded();

private:
    pid_t m_pid = -1;
    FileDescriptor m_processFd;
    bool m_reaped = false;
};

} // namespace Zentrova::Platform
