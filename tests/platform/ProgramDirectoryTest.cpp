#include "platform/ProgramDirectory.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

using namespace Zentrova::Platform;
using Dorvex::Test::TempDir;
using Dorvex::Test::WriteBytes;

namespace {

TEST(ProgramDirectory, IsTheExecutablesDirectory)
{
    const auto directory = ProgramDirectory();
    EXPECT_TRUE(std::filesystem::exists(directory / "platform_tests"));
}

TEST(ProgramDirectory, FallsBackToUserDirectoryWhenNotWritable)
{
    TempDir program;
    TempDir config;
    ::setenv("XDG_CONFIG_HOME", config.Path().c_str(), 1);

    EXPECT_EQ(LocateProgramFileIn(program.Path(), "pellam.ini"), program / "pellam.ini");

    // A directory nobody can write to, root included: one that is not there.
    const auto gone = program / "gone";
    EXPECT_EQ(LocateProgramFileIn(gone, "pellam.ini"), config / "Zentrova" / "pellam.ini");
    EXPECT_TRUE(std::filesystem::is_directory(config / "Zentrova"));

    if (::geteuid() != 0) {
        // A file there cannot be replaced in a directory this user cannot write to.
        WriteBytes(program / "pellam.ini", "");
        ::chmod(program.Path().c_str(), 0555);
        EXPECT_EQ(LocateProgramFileIn(program.Path(), "pellam.ini"), config / "Zentrova" / "pellam.ini");
        EXPECT_EQ(LocateProgramFileIn(program.Path(), "vyr.hst"), config / "Zentrova" / "vyr.hst");
        ::chmod(program.Path().c_str(), 0755);
    }
    ::unsetenv("XDG_CONFIG_HOME");
}

// In a directory that every user may write to, without the sticky bit, a file of another
// user's is never taken over, whatever its mode: the per-user directory serves instead.
TEST(ProgramDirectory, AFileOfAnotherUsersGivesWayToTheUserDirectory)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "making a file of another user's needs root";
    TempDir program;
    TempDir config;
    ::setenv("XDG_CONFIG_HOME", config.Path().c_str(), 1);
    ASSERT_EQ(::chmod(program.Path().c_str(), 0777), 0);
    constexpr uid_t kOtherUser = 65534;
    for (const char* name : {"pellam.ini", "vyr.hst"}) {
        SCOPED_TRACE(name);
        const auto beside = program / name;
        WriteBytes(beside, "theirs");
        ASSERT_EQ(::chmod(beside.c_str(), 0666), 0);
        EXPECT_EQ(LocateProgramFileIn(program.Path(), name), beside) << "this user's own file";
        ASSERT_EQ(::chown(beside.c_str(), kOtherUser, kOtherUser), 0);
        EXPECT_EQ(LocateProgramFileIn(program.Path(), name), config / "Zentrova" / name);
        // A link of another user's is theirs too, wherever it points.
        std::filesystem::remove(beside);
        std::filesystem::create_symlink(config / "target", beside);
        ASSERT_EQ(::lchown(beside.c_str(), kOtherUser, kOtherUser), 0);
        EXPECT_EQ(LocateProgramFileIn(program.Path(), name), config / "Zentrova" / name);
    }
    ::unsetenv("XDG_CONFIG_HOME");
}

} // namespace
