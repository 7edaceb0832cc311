#include "app/shell/ProfileFile.h"
#include "platform/ProgramDirectory.h"
#include "tests/shell/RecordingSink.h"
#include "tests/support/OtherUser.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

using namespace Zentrova;
using Dorvex::Test::Account;
using Dorvex::Test::ReadBytes;
using Dorvex::Test::RecordingSink;
using Dorvex::Test::RunAs;
using Dorvex::Test::TempDir;
using Dorvex::Test::UnprivilegedAccount;
using Dorvex::Test::WriteBytes;

namespace {

// Where the program finds the profile file, and whether it reads it, saves a profile to it
// and reads that profile back.
std::string UseProfileFile(const std::filesystem::path& program, const std::filesystem::path& config)
{
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    const auto path = Platform::LocateProgramFileIn(program, kProfileFileName);
    ::unsetenv("XDG_CONFIG_HOME");
    std::string report = path == program / kProfileFileName               ? "beside"
                         : path == config / "Zentrova" / kProfileFileName ? "per-user"
                                                                          : "elsewhere: " + path.string();
    RecordingSink sink;
    ProfileFile file;
    report += file.LoadProfiles(path, sink) ? " read" : " unread";
    file.Content().profiles.push_back({u"Mine", {u"Dsn", {}, Architecture::Bits64}, u"me", u"secret"});
    report += file.SaveProfiles(path, false, sink) ? " saved" : " not saved";
    ProfileFile reread;
    const bool readBack = reread.LoadProfiles(path, sink) && !reread.Content().profiles.empty() &&
                          reread.Content().profiles.back().password == u"secret";
    return report + (readBack ? " read back" : " not read back");
}

// The profile file beside the program as this user meets it. As root the file belongs to
// root, or to the user where it is the user's own, and the test runs as an unprivileged user;
// otherwise the user's own file is made unreadable or unwritable.
TEST(ProfileLocation, AFileBesideTheProgramThatIsNotThisUsersOwnToReadAndWriteGivesWayToThePerUserFile)
{
    TempDir logs;
    const bool root = ::geteuid() == 0;
    const std::optional<Account> user = root ? UnprivilegedAccount(logs / "useradd.log")
                                             : std::optional<Account>(Account{::getuid(), ::getgid()});
    if (!user)
        GTEST_SKIP() << "no unprivileged user can be made";
    const auto [uid, gid] = *user;

    struct Case
    {
        const char* name;
        bool file;
        bool readable;
        bool writable;
        bool directoryWritable;
        // As root the file is root's unless it is the user's own; otherwise it is always the
        // user's, and a case of another user's file that only its mode would tell is skipped.
        bool own;
        const char* expected;
    };
    const Case cases[] = {
        {"another user's private file", true, false, false, true, false, "per-user unread saved read back"},
        {"a file this user may only read", true, true, false, true, false, "per-user unread saved read back"},
        {"a directory this user cannot write to", true, true, true, false, true,
         "per-user unread saved read back"},
        {"another user's file this user may read and write", true, true, true, true, false,
         "per-user unread saved read back"},
        {"this user's own file", true, true, true, true, true, "beside read saved read back"},
        {"no file in a writable directory", false, false, false, true, true, "beside unread saved read back"},
    };
    const std::string before = "[defaults]\r\nProfile=Theirs\r\n[odbc]\r\nProfile=Theirs\r\nPassword=x\r\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!root && !c.own && c.readable && c.writable)
            continue;
        TempDir program;
        TempDir config;
        const auto beside = program / kProfileFileName;
        if (c.file)
            WriteBytes(beside, before);
        if (root) {
            // Root owns the file; the user's rights are those of any other account.
            ASSERT_EQ(::chown(config.Path().c_str(), uid, gid), 0);
            ASSERT_EQ(::chown(program.Path().c_str(), c.directoryWritable ? uid : 0, gid), 0);
            ::chmod(program.Path().c_str(), c.directoryWritable ? 0700 : 0755);
            if (c.file && c.own) {
                ASSERT_EQ(::chown(beside.c_str(), uid, gid), 0);
            }
            if (c.file)
                ::chmod(beside.c_str(), 0600 | (c.readable ? 0004 : 0) | (c.writable ? 0002 : 0));
        } else {
            ::chmod(program.Path().c_str(), c.directoryWritable ? 0700 : 0500);
            if (c.file)
                ::chmod(beside.c_str(), (c.readable ? 0400 : 0) | (c.writable ? 0200 : 0));
        }
        const auto use = [&] {
            return UseProfileFile(program.Path(), config.Path());
        };
        EXPECT_EQ(root ? RunAs(*user, use) : use(), c.expected);
        ::chmod(program.Path().c_str(), 0700);
        if (c.file && std::string(c.expected).starts_with("per-user")) {
            ::chmod(beside.c_str(), 0600);
            EXPECT_EQ(ReadBytes(beside), before) << "the file beside the program was changed";
        }
    }
}

} // namespace
