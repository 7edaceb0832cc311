/*
 * Finds a user account that is not root and runs code as that user in a forked child.
 * UnprivilegedAccount tries "nobody" first and adds a system user only when that lookup fails.
 * RunAs carries the body's string back to the parent through a pipe and adds a note when the child
 * did not exit with status 0.
 */
#include "tests/support/OtherUser.h"

#include "tests/support/Process.h"

#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

namespace Dorvex::Test {
namespace {

std::optional<Account> FindAccount(const char* name)
{
    const passwd* entry = ::getpwnam(name);
    // A missing entry and an entry with uid 0 both count as no account, so a "nobody" mapped to
    // root is never returned.
    if (!entry || entry->pw_uid == 0)
        return std::nullopt;
    return Account{entry->pw_uid, entry->pw_gid};
}

} // namespace

std::optional<Account> UnprivilegedAccount(const std::filesystem::path& log)
{
    if (auto nobody = FindAccount("nobody"))
        return nobody;
    RunCommand({"useradd", "--system", "--no-create-home", "--shell", "/usr/sbin/nologin", "dorvex-test"},
               log);
    return FindAccount("dorvex-test");
}

std::string RunAs(const Account& account, const std::function<std::string()>& body)
{
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        return "(no pipe)";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeEnds[0]);
        std::string report = "(could not become the user)";
        // Groups are dropped first and the gid is set before the uid, because once setuid gives up
        // root, setgroups and setgid are no longer permitted.
        if (::setgroups(0, nullptr) == 0 && ::setgid(account.second) == 0 && ::setuid(account.first) == 0)
            report = body();
        const auto written = ::write(pipeEnds[1], report.data(), report.size());
        ::_exit(written == static_cast<ssize_t>(report.size()) ? 0 : 1);
    }
    ::close(pipeEnds[1]);
    std::string report;
    char buffer[256];
    for (ssize_t got; (got = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        report.append(buffer, static_cast<std::size_t>(got));
    ::close(pipeEnds[0]);
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        report += " (the child failed)";
    return report;
}

} // namespace Dorvex::Test
