#pragma once

#include <boost/program_options/options_description.hpp>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Zentrova {

// How ToCommandLine writes option names: "--long-name", "-s" or "/s".
enum class OptionNameStyle
{
    Long,
    DashShort,
    SlashShort,
};

// The parsed command line. A switch is true when its option was given.
struct CommandLineOptions
{
    std::u16string dataSourceName;   // meta-dsn (required)
    std::u16string architectureText; // meta-dsn-arch, "32" when not given
    std::u16string user;             // meta-user-name
    std::u16string password;         // meta-password
    bool autoStart = false;          // auto-start
    bool batchMode = false;          // batch-mode
    bool autoAppend = false;         // auto-append
    bool useByteOrderMark = false;   // use-bom
    bool unicode = false;            // unicode
    std::u16string sql;              // sql
    std::u16string commandFileName;  // command-file-name
    std::u16string outputFileName;   // output-file-name
    std::u16string terminator;       // terminator
    std::u16string delimiter;        // delimiter
    std::u16string replaceChars;     // replace-chars
    std::u16string prefix;           // prefix
    std::u16string postfix;          // postfix
    std::int32_t maxRows = 0;        // max-rows
    std::u16string logFileName;      // log-file-name

    // The record as command-line text: each non-empty text option as its name, a blank, the
    // value in double quotes and a blank; each true switch as its name and a blank; max-rows
    // above 0 as its name, a blank, the number and a blank; the architecture last. Short
    // styles use the one-letter name, or the alias where an option has none.
    std::u16string ToCommandLine(OptionNameStyle style) const;
};

// Aliases replaced by "--" + long name before parsing: "ZB" for "use-bom".
inline constexpr std::array<std::pair<std::string_view, std::string_view>, 1> kOptionAliases{
    {{"use-bom", "ZB"}}};

// The one-letter names of the options that have one.
inline constexpr std::array<std::pair<std::string_view, char>, 18> kShortOptionNames{{
    {"meta-dsn", 'o'},
    {"meta-dsn-arch", 'i'},
    {"meta-user-name", 'u'},
    {"meta-password", 'p'},
    {"auto-start", 'a'},
    {"batch-mode", 'b'},
    {"auto-append", 'x'},
    {"unicode", 'z'},
    {"sql", 's'},
    {"command-file-name", 'c'},
    {"output-file-name", 'f'},
    {"terminator", 't'},
    {"delimiter", 'd'},
    {"replace-chars", 'r'},
    {"prefix", 'v'},
    {"postfix", 'w'},
    {"max-rows", 'm'},
    {"log-file-name", 'l'},
}};

// The option table ("General Arguments"), whose values are written into the record when the
// parsed variables are notified.
boost::program_options::options_description BuildOptionsDescription(CommandLineOptions& options);

// The argument without its leading run of "-" and "/"; an argument made only of those, or an
// empty one, is returned whole.
std::u16string StripSwitchPrefix(const std::u16string& argument);

// Each argument whose stripped form equals an alias, ignoring case, becomes "--" + its long
// name; the others stay as they are.
std::vector<std::u16string> NormalizeArguments(std::vector<std::u16string> arguments);

// Parses the arguments (UTF-8, without the program name): long options after "--", one-letter
// options after "-" or "/", names compared without regard to case, values attached or in the
// next argument. Arguments that are not options are ignored. Throws
// boost::program_options::error for any parse error (an unknown option, a value given to a
// switch, a missing value, an option given twice, a max-rows value that is not a 32-bit
// integer, a missing meta-dsn, an argument that is not UTF-8, and in batch mode a
// meta-dsn-arch other than exactly "32" or "64"); no partial record escapes. An error's
// message shows an argument that may hold a password as HidePasswordArguments leaves it.
CommandLineOptions ParseCommandLine(const std::vector<std::string>& arguments);

// Whether the arguments ask for batch mode: one of them is the batch-mode switch (-b, /b or
// --batch-mode, in any case, also with a value), whether or not the command line parses.
// The arguments are read as ParseCommandLine reads them: an option's value (the argument after
// an option that takes one) is not looked at, but an argument the parser refuses as a value
// (one that names a known option, such as "-b" after "-p") counts as that option.
bool AsksForBatchMode(const std::vector<std::string>& arguments);

// Overwrites with "x" characters, in the program's own argument memory, every text that may
// be a password, whether or not the command line parses: the argument after -p, /p,
// --meta-password or --password (in any case, also where the parser would take that
// argument as another option's value), and the value attached to them ("-pSECRET",
// "--meta-password=SECRET"). So the password does not show in the process list. argv[0] is
// the program.
void HidePasswordArguments(int argc, char** argv);

// The arguments of main without the program name.
std::vector<std::string> CommandLineArguments(int argc, const char* const* argv);

} // namespace Zentrova
