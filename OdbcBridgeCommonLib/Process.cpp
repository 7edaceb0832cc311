/*
 * Finds the bridge server's executable beside the running program and starts it as a child bound
 * to a lifeline. The child is handed to the channel manager as an IShmServer through
 * ProcessFactory.
 */
#include "OdbcBridgeCommonLib/Process.h"

#include "CommonNonMfcLib/StringUtil.h"

#include <stdexcept>
#include <system_error>

namespace Zentrova {

std::filesystem::path ServerExecutablePathBeside(const std::filesystem::path& program,
                                                 Architecture architecture)
{
    const char* name =
        architecture == Architecture::Bits64 ? "ZnOdbcShmServer64.exe" : "ZnOdbcShmServer32.exe";
    // For example, /opt/app/bin/client with a 32-bit architecture gives
    // /opt/app/bin/ZnOdbcShmServer32.exe.
    return program.parent_path() / name;
}

std::filesystem::path ServerExecutablePath(Architecture architecture)
{
    std::error_code error;
    // The link /proc/self/exe names the running executable; a failure puts its error code into the
    // thrown text.
    const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        throw std::runtime_error("GetModuleFileNameW failed: " + std::to_string(error.value()));
    return ServerExecutablePathBeside(program, architecture);
}

Process::Process(Architecture architecture, const std::u16string& managementChannelName)
    : Process(ServerExecutablePath(architecture), managementChannelName)
{}

Process::Process(const std::filesystem::path& executable, const std::u16string& managementChannelName)
{
    try {
        // The lifeline is made first because the child is started with it. Its read end is closed
        // only after the child exists.
        m_job.emplace();
    } catch (const std::system_error& e) {
        throw std::runtime_error("CreateJobObjectW failed: " + std::to_string(e.code().value()));
    }
    try {
        m_process = std::make_unique<Platform::ChildProcess>(
            executable, std::vector<std::string>{"ZnOdbcShmServer.exe", WideToUtf8(managementChannelName)},
            *m_job);
    } catch (const std::system_error& e) {
        throw std::runtime_error("CreateProcess failed: " + std::to_string(e.code().value()));
    }
    m_job->CloseReadEnd();
}

std::vector<Platform::WaitHandle> Process::GetWaitHandles() const
{
    // The only handle is the child's process descriptor.
    return {m_process->ProcessFd()};
}

void Process::ReapIfEnded()
{
    m_process->ReapIfEnded();
}

bool ProcessFactory::IsAvailable(Architecture architecture) const
{
    std::error_code error;
    // The status check reports failure rather than throwing, but ServerExecutablePath can still
    // throw when the running executable cannot be read.
    const auto status = std::filesystem::status(ServerExecutablePath(architecture), error);
    return !error && std::filesystem::exists(status) && !std::filesystem::is_directory(status);
}

std::unique_ptr<IShmServer> ProcessFactory::Create(Architecture architecture,
                                                   const std::u16string& managementChannelName)
{
    return std::make_unique<Process>(architecture, managementChannelName);
}

} // namespace Zentrova
