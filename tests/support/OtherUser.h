#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>
#include <utility>

namespace Dorvex::Test {

// A user id and its group id.
using Account = std::pair<uid_t, gid_t>;

// An unprivileged account for a test that runs as root: "nobody", else one made for the tests
// (useradd's output goes to the log); no value when there is none.
std::optional<Account> UnprivilegedAccount(const std::filesystem::path& log);

// Runs the body in a child process that has given up root for the account (no supplementary
// groups), and returns what the body returned, or a note of how the child ended.
std::string RunAs(const Account& account, const std::function<std::string()>& body);

} // namespace Dorvex::Test
