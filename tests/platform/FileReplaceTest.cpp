#include "platform/FileReplace.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <functional>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using namespace Zentrova::Platform;
using Dorvex::Test::FileSizeLimit;
using Dorvex::Test::ReadBytes;
using Dorvex::Test::TempDir;
using Dorvex::Test::WriteBytes;

namespace {

// Runs once mkostemp has made a file, with its name.
std::function<void(const char*)> g_afterCreate;

mode_t ModeOf(const std::filesystem::path& path)
{
    struct stat info = {};
    ::stat(path.c_str(), &info);
    return info.st_mode & 07777;
}

} // namespace

// The C library's mkostemp, followed by the test's step.
extern "C" int mkostemp(char* pattern, int flags)
{
    using Real = int (*)(char*, int);
    static const auto real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "mkostemp"));
    const int fd = real(pattern, flags);
    if (fd >= 0 && g_afterCreate)
        g_afterCreate(pattern);
    return fd;
}

// The C library's sendfile, or a file system's refusal of it while the test asks for one.
bool g_refuseSendfile = false;
extern "C" ssize_t sendfile(int out, int in, off_t* offset, size_t count)
{
    using Real = ssize_t (*)(int, int, off_t*, size_t);
    static const auto real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "sendfile"));
    if (g_refuseSendfile) {
        errno = EINVAL;
        return -1;
    }
    return real(out, in, offset, count);
}

namespace {

// Another user who may write to the directory puts a symbolic link at the new file's name as
// soon as it is made: the text, the mode and the owner still go to the file that was made,
// never to the file the link names.
TEST(FileReplace, WritesTheNewFileThroughItsDescriptorOnly)
{
    for (const ReplaceKind kind : {ReplaceKind::Private, ReplaceKind::KeepFile}) {
        SCOPED_TRACE(kind == ReplaceKind::Private ? "private" : "kept");
        TempDir dir;
        const auto victim = dir / "victim";
        const auto target = dir / "target";
        const auto moved = dir / "made";
        WriteBytes(victim, "the victim's text\n");
        ASSERT_EQ(::chmod(victim.c_str(), 0600), 0);
        WriteBytes(target, "old\n");
        ASSERT_EQ(::chmod(target.c_str(), 0644), 0);
        g_afterCreate = [&](const char* made) {
            std::filesystem::rename(made, moved);
            std::filesystem::create_symlink(victim, made);
        };
        const auto result = ReplaceFile(
            target, TextFile::Encoding::Narrow, [](TextFile& file) { return file.Write(u"new\n"); }, kind);
        g_afterCreate = nullptr;
        EXPECT_EQ(result, ReplaceResult::Replaced);
        EXPECT_EQ(ReadBytes(victim), "the victim's text\n");
        EXPECT_EQ(ModeOf(victim), 0600u);
        EXPECT_EQ(ReadBytes(moved), "new\r\n");
    }
}

// A file written in place keeps its old text when the new one does not fit (here the file size
// limit, met only once the new text is made): the room is reserved before the file changes.
TEST(FileReplace, AnInPlaceWriteThatCannotFitLeavesTheOldTextWhole)
{
    TempDir dir;
    const auto path = dir / "linked.sql";
    WriteBytes(path, "select 'old';\n");
    ASSERT_EQ(::link(path.c_str(), (dir / "other-name.sql").c_str()), 0);
    std::optional<FileSizeLimit> limit;
    std::error_code error;
    const auto result = ReplaceFile(
        path, TextFile::Encoding::Narrow,
        [&limit](TextFile& file) {
            const bool written = file.WriteExact(std::u16string(64 * 1024, u'x')) && file.Flush();
            limit.emplace(4096);
            return written;
        },
        ReplaceKind::KeepFile, &error);
    limit.reset();
    EXPECT_EQ(result, ReplaceResult::NotWritten);
    EXPECT_EQ(error, std::errc::file_too_large);
    EXPECT_EQ(ReadBytes(path), "select 'old';\n");
}

// A file system that takes no sendfile still gets a file written in place whole.
TEST(FileReplace, AnInPlaceWriteWithoutSendfileCopiesTheText)
{
    TempDir dir;
    const auto path = dir / "linked.sql";
    WriteBytes(path, std::string(100 * 1024, 'o'));
    ASSERT_EQ(::link(path.c_str(), (dir / "other-name.sql").c_str()), 0);
    const std::u16string text = std::u16string(70 * 1024, u'n') + u"\n";
    g_refuseSendfile = true;
    const auto result = ReplaceFile(
        path, TextFile::Encoding::Narrow, [&text](TextFile& file) { return file.Write(text); },
        ReplaceKind::KeepFile);
    g_refuseSendfile = false;
    EXPECT_EQ(result, ReplaceResult::Replaced);
    const std::string expected = std::string(70 * 1024, 'n') + "\r\n";
    EXPECT_EQ(ReadBytes(path), expected);
    EXPECT_EQ(ReadBytes(dir / "other-name.sql"), expected);
}

} // namespace
