// The profile-file reader on any file content (narrow or UTF-16, as the content's first
// bytes tell), then the writer and the reader again on what it wrote.
#include "app/shell/ProfileFile.h"
#include "app/workspace/IMessageSink.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace {

class QuietSink : public Zentrova::IMessageSink
{
public:
    int ShowMessage(const std::u16string&, unsigned style) override { return DefaultAnswer(style); }
};

// A file in memory, named by its /proc path.
struct MemoryFile
{
    MemoryFile() : fd(::memfd_create("pellam.ini", 0)) {}
    ~MemoryFile() { ::close(fd); }
    std::string Path() const { return "/proc/self/fd/" + std::to_string(fd); }
    int fd;
};

// A directory under $TMPDIR (or /tmp), removed when the fuzzer ends.
struct SavingDirectory
{
    SavingDirectory()
    {
        const char* base = std::getenv("TMPDIR");
        std::string name = std::string(base && *base ? base : "/tmp") + "/dorvex-fuzz-profile-XXXXXX";
        if (!::mkdtemp(name.data()))
            std::abort();
        path = name;
    }
    ~SavingDirectory()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    std::string path;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static MemoryFile input;
    if (::ftruncate(input.fd, 0) != 0 || ::pwrite(input.fd, data, size, 0) != static_cast<ssize_t>(size))
        std::abort();

    QuietSink sink;
    Zentrova::ProfileFile file;
    if (!file.LoadProfiles(input.Path(), sink))
        std::abort();

    // Saving replaces the file through a new one beside it: a temp dir serves.
    static const SavingDirectory dir;
    const std::string saved = dir.path + "/pellam.ini";
    for (const bool unicode : {false, true}) {
        if (!file.SaveProfiles(saved, unicode, sink))
            std::abort();
        Zentrova::ProfileFile again;
        if (!again.LoadProfiles(saved, sink))
            std::abort();
    }
    return 0;
}
