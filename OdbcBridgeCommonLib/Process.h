#pragma once

#include "OdbcBridgeCommonLib/IShmServer.h"
#include "platform/ChildProcess.h"

#include <filesystem>
#include <memory>
#include <optional>

namespace Zentrova {

// The bridge server's executable for an architecture beside the given program:
// "ZnOdbcShmServer64.exe" for 64-bit, "ZnOdbcShmServer32.exe" for any other value.
std::filesystem::path ServerExecutablePathBeside(const std::filesystem::path& program,
                                                 Architecture architecture);
// The same beside the running executable. Throws std::runtime_error "GetModuleFileNameW failed: " + errno.
std::filesystem::path ServerExecutablePath(Architecture architecture);

// The started bridge server. Its command line is "ZnOdbcShmServer.exe" and the management channel
// name; it also gets a lifeline, which hangs up when this process ends in any way. Destroying
// the object kills the server and reaps it.
class Process : public IShmServer
{
public:
    // Throws std::runtime_error "CreateJobObjectW failed: " or "CreateProcess failed: " + errno.
    Process(Architecture architecture, const std::u16string& managementChannelName);
    Process(const std::filesystem::path& executable, const std::u16string& managementChannelName);

    std::vector<Platform::WaitHandle> GetWaitHandles() const override;
    void ReapIfEnded() override;
    pid_t ProcessId() const { return m_process->Pid(); }

private:
    std::optional<Platform::Lifeline> m_job;
    std::unique_ptr<Platform::ChildProcess> m_process;
};

// Starts the bridge server beside the running executable.
class ProcessFactory : public IShmServerFactory
{
public:
    // Whether the server's executable exists and is not a directory.
    bool IsAvailable(Architecture architecture) const override;
    std::unique_ptr<IShmServer> Create(Architecture architecture,
                                       const std::u16string& managementChannelName) override;
};

} // namespace Zentrova
