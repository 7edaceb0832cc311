/*
 * Parses the program's command line into a CommandLineOptions record and writes such a record back
 * out as command-line text. One table of options, each naming the record field it fills, drives
 * the Boost description, the value-taking checks and ToCommandLine. ParseCommandLine decodes the
 * arguments, replaces aliases, runs Boost with a fixed style and notifies the values into the
 * record. A failure's message is rebuilt so that '%' in arguments cannot spoil it, and password
 * values in it are masked. AsksForBatchMode and HidePasswordArguments read the raw arguments
 * without a full parse, so they also work on a command line that fails.
 */
#include "app/shell/CommandLineOptions.h"

#include "CommonNonMfcLib/StringUtil.h"

#include <boost/program_options/parsers.hpp>
#include <boost/program_options/variables_map.hpp>
#include <cpprest/asyncrt_utils.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <variant>

namespace po = boost::program_options;

namespace Zentrova {
namespace {

// Long options after "--", one-letter options after "-" or "/", values adjacent or next,
// names without regard to case; no grouped switches, no abbreviations.
constexpr int kCommandLineStyle = 3327;
// Keeps the number in step with the named style bits, so changing either one without the other
// stops the build.
static_assert(kCommandLineStyle ==
              (po::command_line_style::allow_long | po::command_line_style::allow_short |
               po::command_line_style::allow_dash_for_short | po::command_line_style::allow_slash_for_short |
               po::command_line_style::long_allow_adjacent | po::command_line_style::long_allow_next |
               po::command_line_style::short_allow_adjacent | po::command_line_style::short_allow_next |
               po::command_line_style::long_case_insensitive |
               po::command_line_style::short_case_insensitive));

using TextField = std::u16string CommandLineOptions::*;
using SwitchField = bool CommandLineOptions::*;
using NumberField = std::int32_t CommandLineOptions::*;

// One option: its long name, the record member that receives its value (the alternative held picks
// text, switch or 32-bit number) and its help text.
struct OptionSpec
{
    std::string_view name;
    std::variant<TextField, SwitchField, NumberField> field;
    const char* help;
};

// The options after "help", in the order of the table; meta-dsn-arch comes from its own routine.
const OptionSpec kOptions[] = {
    {"meta-dsn", &CommandLineOptions::dataSourceName, "ODBC DSN of the metadata repository"},
    {"meta-user-name", &CommandLineOptions::user, "Username for the ODBC DSN"},
    {"meta-password", &CommandLineOptions::password, "Password for the ODBC DSN"},
    {"auto-start", &CommandLineOptions::autoStart,
     "If true then the logon dialog box will be shown as soon as the process starts, and the tree will be "
     "populated with databases/schema/tables"},
    {"batch-mode", &CommandLineOptions::batchMode,
     "If true then the application will exit as soon as its SQL statement is completed"},
    {"auto-append", &CommandLineOptions::autoAppend,
     "If true then the file identified with --output-file-name will be appended to, not overwritten. "
     "Requires "
     "--unicode to be specified too."},
    {"use-bom", &CommandLineOptions::useByteOrderMark,
     "If true then a BOM will be prepended to the file identified with --output-file-name. -ZB and /ZB can "
     "be "
     "used as well."},
    {"unicode", &CommandLineOptions::unicode,
     "If true then the file identified with --output-file-name will be opened in binary mode, not text mode"},
    {"sql", &CommandLineOptions::sql, "Text that will be executed. Expected to be valid SQL."},
    {"command-file-name", &CommandLineOptions::commandFileName,
     "Path name of a file containing text that will be executed. Expected to be valid SQL within the file."},
    {"output-file-name", &CommandLineOptions::outputFileName, "Path name of a file to receive output"},
    {"terminator", &CommandLineOptions::terminator,
     "Terminator character(s) that separates one SQL statement from another"},
    {"delimiter", &CommandLineOptions::delimiter,
     "Column delimiter for the file identified with --output-file-name"},
    {"replace-chars", &CommandLineOptions::replaceChars,
     "Character(s) to replace the column delimiter identified with --delimiter by"},
    {"prefix", &CommandLineOptions::prefix,
     "Prefix to include for each row written to the file identified with --output-file-name"},
    {"postfix", &CommandLineOptions::postfix,
     "Postfix to include for each row written to the file identified with --output-file-name"},
    {"max-rows", &CommandLineOptions::maxRows, "Maximum number of rows to retrieve and show in the GUI"},
    {"log-file-name", &CommandLineOptions::logFileName,
     "Path name of a file to write logging information into"},
};

// This option is not in kOptions, so TakesValue and LongNameOf each check for it by this name on
// their own.
constexpr std::string_view kArchitectureOption = "meta-dsn-arch";

// Exact-case lookup in kShortOptionNames; "help" and "use-bom" have no entry there and give
// nullopt.
std::optional<char> ShortNameOf(std::string_view name)
{
    for (const auto& [longName, letter] : kShortOptionNames) {
        if (longName == name)
            return letter;
    }
    return std::nullopt;
}

// "meta-dsn,o" for Boost.
std::string BoostName(std::string_view name)
{
    std::string text(name);
    if (const auto letter = ShortNameOf(name))
        text += std::string(",") + *letter;
    return text;
}

// The notifier captures the record field by reference, so the record must outlive po::notify; the
// UTF-8 value is converted only at notification.
po::typed_value<std::string>* TextValue(std::u16string& field)
{
    return po::value<std::string>()->notifier(
        [&field](const std::string& value) { field = Utf8ToWide(value); });
}

void AddDsnArchitectureOption(po::options_description& description, std::string_view name,
                              std::optional<char> shortName, std::u16string& field)
{
    std::string boostName(name);
    if (shortName)
        boostName += std::string(",") + *shortName;
    // Because Boost notifies defaulted values too, the record holds "32" when the option is
    // absent; the second "32" is the text shown in the help.
    description.add_options()(
        boostName.c_str(), TextValue(field)->default_value("32", "32"),
        "The architecture of the ODBC DSN. Valid values are 32 and 64. Defaults to 32 if not "
        "specified.");
}

bool EqualsAsciiNoCase(std::u16string_view left, std::u16string_view right)
{
    // Only ASCII A–Z are folded; every other code unit, non-ASCII letters included, must match
    // exactly.
    auto fold = [](char16_t c) {
        return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
    };
    if (left.size() != right.size())
        return false;
    for (std::size_t i = 0; i < left.size(); ++i) {
        if (fold(left[i]) != fold(right[i]))
            return false;
    }
    return true;
}

// For use-bom: Long gives "--use-bom", DashShort "-ZB" and SlashShort "/ZB", since it has no
// letter but has an alias; meta-dsn in SlashShort gives "/o". A name with neither a letter nor an
// alias falls back to the long form.
std::u16string OptionName(std::string_view name, OptionNameStyle style)
{
    if (style == OptionNameStyle::Long)
        return u"--" + Utf8ToWide(name);
    const std::u16string dash = style == OptionNameStyle::DashShort ? u"-" : u"/";
    if (const auto letter = ShortNameOf(name))
        return dash + static_cast<char16_t>(*letter);
    for (const auto& [longName, alias] : kOptionAliases) {
        if (longName == name)
            return dash + Utf8ToWide(alias);
    }
    return u"--" + Utf8ToWide(name);
}

// A std::range_error from the UTF-8 conversion becomes po::error, so ParseCommandLine's handlers
// treat a bad byte sequence like any other parse failure.
std::vector<std::u16string> DecodeArguments(const std::vector<std::string>& arguments)
{
    std::vector<std::u16string> decoded;
    decoded.reserve(arguments.size());
    for (const auto& argument : arguments) {
        try {
            decoded.push_back(Utf8ToWide(argument));
        } catch (const std::range_error&) {
            throw po::error("the argument '" + argument + "' is not UTF-8 text");
        }
    }
    return decoded;
}

bool EqualsNoCase(std::string_view left, std::string_view right)
{
    auto fold = [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
    };
    return left.size() == right.size() && std::equal(left.begin(), left.end(), right.begin(),
                                                     [&](char a, char b) { return fold(a) == fold(b); });
}

// Switches take no value; a name outside the table, "help" included, takes none, except
// meta-dsn-arch.
bool TakesValue(std::string_view name)
{
    for (const auto& option : kOptions) {
        if (option.name == name)
            return !std::holds_alternative<SwitchField>(option.field);
    }
    return name == kArchitectureOption;
}

// Returns the table's own spelling, so "Batch-Mode" yields "batch-mode" as a view of static
// storage that outlives the arguments.
std::optional<std::string_view> LongNameOf(std::string_view text)
{
    if (EqualsNoCase(text, "help"))
        return "help";
    if (EqualsNoCase(text, kArchitectureOption))
        return kArchitectureOption;
    for (const auto& option : kOptions) {
        if (EqualsNoCase(text, option.name))
            return option.name;
    }
    return std::nullopt;
}

// One-character views let EqualsNoCase compare the letter without regard to case.
std::optional<std::string_view> LongNameOfLetter(char letter)
{
    if (letter == 'h' || letter == 'H')
        return "help";
    for (const auto& [longName, shortName] : kShortOptionNames) {
        if (EqualsNoCase(std::string_view(&letter, 1), std::string_view(&shortName, 1)))
            return longName;
    }
    return std::nullopt;
}

// Whether the option library refuses the argument as an option's value in the next argument:
// it looks like an option ("-x", "--x" or "/x") and, whole, names a known option ("-b", "-P";
// "--batch-mode" or "-bx" name none and are taken as values).
bool RefusedAsValue(const po::options_description& description, const std::string& argument)
{
    const bool looksLikeOption = (argument.size() >= 2 && (argument[0] == '-' || argument[0] == '/'));
    return looksLikeOption && description.find_nothrow(argument, false, true, true) != nullptr;
}

// The long names of the options in the arguments, read as the parser reads them: "--name",
// "--name=value", "-x" or "/x" with the value attached or in the next argument, and the
// aliases; an option's value in the next argument is skipped, unless the parser refuses it
// as a value (then the command line does not parse, and the argument still counts as the
// option it names).
std::vector<std::string_view> ScanOptions(const std::vector<std::string>& arguments)
{
    // The record is discarded; the description is built only so that RefusedAsValue can ask which
    // arguments Boost would take as options.
    CommandLineOptions unused;
    const auto description = BuildOptionsDescription(unused);
    std::vector<std::string_view> names;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        std::string_view name;
        bool attached = false;
        // The min keeps npos away from substr, so an argument made only of "-" and "/" gives an
        // empty view and never matches an alias.
        const std::string_view stripped =
            argument.substr(std::min(argument.find_first_not_of("-/"), argument.size()));
        bool alias = false;
        // An alias counts with any prefix or none ("ZB", "-zb" and "//ZB" all name use-bom), as in
        // NormalizeArguments.
        for (const auto& [longName, aliasText] : kOptionAliases) {
            if (!stripped.empty() && EqualsNoCase(stripped, aliasText)) {
                name = longName;
                alias = true;
            }
        }
        if (alias) {
            // A switch; nothing attached.
        } else if (argument.starts_with("--") && argument.size() > 2) {
            const std::size_t equals = argument.find('=');
            const auto longName =
                LongNameOf(argument.substr(2, equals == std::string_view::npos ? equals : equals - 2));
            if (!longName)
                continue;
            name = *longName;
            attached = equals != std::string_view::npos;
        } else if ((argument.starts_with('-') || argument.starts_with('/')) && argument.size() > 1 &&
                   argument[1] != '-') {
            const auto longName = LongNameOfLetter(argument[1]);
            if (!longName)
                continue;
            name = *longName;
            // "-sSELECT" carries its value; a bare "-s" takes the next argument.
            attached = argument.size() > 2;
        } else {
            continue;
        }
        // For "-p" "secret" "-b", "secret" is skipped and no batch-mode is found; for "-p" "-b",
        // "-b" is refused as a value, is scanned next and counts.
        if (!attached && TakesValue(name) && i + 1 < arguments.size() &&
            !RefusedAsValue(description, arguments[i + 1]))
            ++i;
        names.push_back(name);
    }
    return names;
}

bool IsPasswordName(std::string_view name)
{
    return EqualsNoCase(name, "p") || EqualsNoCase(name, "meta-password") || EqualsNoCase(name, "password");
}

// For each argument, where the part that may hold a password starts (npos: none). Each
// argument is read on its own, whatever the arguments before it are, so that a command line
// that does not parse hides the password the user meant too: the argument after "-p", "/p",
// "--meta-password" or "--password" (any prefix of "-" and "/", any case), the text after
// "-p" or "/p" in the same argument, and the text after "=" of a long form.
template <typename Arguments>
std::vector<std::size_t> PasswordValueOffsets(const Arguments& arguments, std::size_t count)
{
    // npos means nothing to hide; hideFrom keeps the smaller offset when an argument qualifies
    // twice, so "-p" followed by "-pX" hides the second argument from 0.
    std::vector<std::size_t> hidden(count, std::string_view::npos);
    const auto hideFrom = [&](std::size_t index, std::size_t offset) {
        hidden[index] = std::min(hidden[index], offset);
    };
    for (std::size_t i = 0; i < count; ++i) {
        const std::string_view argument = arguments[i];
        const std::size_t nameStart = argument.find_first_not_of("-/");
        // A start of 0 means a plain word, which is hidden only as the value after a password
        // option; npos means the argument is made only of prefix characters.
        if (nameStart == 0 || nameStart == std::string_view::npos)
            continue;
        const std::string_view name = argument.substr(nameStart);
        const std::size_t equals = name.find('=');
        // The whole name must be a password name, and then the next argument is hidden whatever it
        // is, even if it looks like an option.
        if (IsPasswordName(name)) {
            if (i + 1 < count)
                hideFrom(i + 1, 0);
        } else if (nameStart == 1 && (name[0] == 'p' || name[0] == 'P')) {
            hideFrom(i, 2); // the parser reads "-pSECRET" and "-p=SECRET" as -p with a value
        } else if (equals != std::string_view::npos && IsPasswordName(name.substr(0, equals))) {
            // For "--meta-password=abc", nameStart is 2 and equals is 13, so hiding starts at 16,
            // the "a".
            hideFrom(i, nameStart + equals + 1);
        }
    }
    return hidden;
}

// The message with each quoted argument that holds a password shown as the process list
// shows it.
std::string HidePasswordsIn(std::string message, const std::vector<std::string>& arguments)
{
    // The offsets come from the same rule HidePasswordArguments uses, so the message shows each
    // argument as the process list does.
    const auto hidden = PasswordValueOffsets(arguments, arguments.size());
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (hidden[i] >= arguments[i].size())
            continue;
        std::string masked = arguments[i];
        // Masking runs from the offset to the end, keeping the length: "-pabc" becomes "-pxxx".
        std::fill(masked.begin() + static_cast<std::ptrdiff_t>(hidden[i]), masked.end(), 'x');
        const std::string quoted = "'" + arguments[i] + "'";
        masked = "'" + masked + "'";
        // The search resumes after the replacement, so masked text is not searched again, and
        // every quoted occurrence in the message is masked.
        for (auto at = message.find(quoted); at != std::string::npos;
             at = message.find(quoted, at + masked.size()))
            message.replace(at, quoted.size(), masked);
    }
    return message;
}

} // namespace

bool AsksForBatchMode(const std::vector<std::string>& arguments)
{
    const auto names = ScanOptions(arguments);
    // The names are the table's spellings, so comparing against "batch-mode" catches each accepted
    // form of the switch.
    return std::find(names.begin(), names.end(), "batch-mode") != names.end();
}

void HidePasswordArguments(int argc, char** argv)
{
    if (argc < 2)
        return;
    // Starting at argv + 1 passes over the program name, so offset i belongs to argv[i + 1].
    const auto hidden = PasswordValueOffsets(argv + 1, static_cast<std::size_t>(argc - 1));
    for (std::size_t i = 0; i < hidden.size(); ++i) {
        if (hidden[i] == std::string_view::npos)
            continue;
        char* value = argv[i + 1] + hidden[i];
        // The remaining characters are overwritten in place, so each argument keeps its length.
        std::memset(value, 'x', std::strlen(value));
    }
}

po::options_description BuildOptionsDescription(CommandLineOptions& options)
{
    // The help lines are 80 columns wide, and descriptions get at least 40 of them.
    po::options_description description("General Arguments", 80, 40);
    description.add_options()("help,h", "Display this message");
    for (const auto& option : kOptions) {
        const std::string name = BoostName(option.name);
        if (const auto* text = std::get_if<TextField>(&option.field)) {
            auto* value = TextValue(options.*(*text));
            // required() makes po::notify throw when meta-dsn is absent.
            if (option.name == "meta-dsn")
                value->required();
            description.add_options()(name.c_str(), value, option.help);
            // Adding meta-dsn-arch right after meta-dsn puts it there in the help listing.
            if (option.name == "meta-dsn")
                AddDsnArchitectureOption(description, kArchitectureOption, ShortNameOf(kArchitectureOption),
                                         options.architectureText);
        } else if (const auto* flag = std::get_if<SwitchField>(&option.field)) {
            description.add_options()(name.c_str(), po::bool_switch(&(options.*(*flag))), option.help);
        } else {
            // po::value writes straight into the field; a text that is not a 32-bit integer fails
            // when it is stored.
            description.add_options()(
                name.c_str(), po::value<std::int32_t>(&(options.*std::get<NumberField>(option.field))),
                option.help);
        }
    }
    return description;
}

std::u16string StripSwitchPrefix(const std::u16string& argument)
{
    const auto start = argument.find_first_not_of(u"-/");
    if (start == std::u16string::npos)
        return argument;
    return argument.substr(start);
}

std::vector<std::u16string> NormalizeArguments(std::vector<std::u16string> arguments)
{
    for (auto& argument : arguments) {
        const std::u16string stripped = StripSwitchPrefix(argument);
        for (const auto& [name, alias] : kOptionAliases) {
            // The first alias that matches wins, and the argument becomes its long form.
            if (EqualsAsciiNoCase(stripped, utility::conversions::utf8_to_utf16(std::string(alias)))) {
                argument = u"--" + utility::conversions::utf8_to_utf16(std::string(name));
                break;
            }
        }
    }
    return arguments;
}

namespace {

CommandLineOptions ParseArguments(const std::vector<std::string>& arguments)
{
    CommandLineOptions options;
    // The description writes into this record through its notifiers, so it must be built from the
    // record that is returned.
    const auto description = BuildOptionsDescription(options);
    std::vector<std::string> normalized;
    // Aliases are replaced on the decoded UTF-16 text, which is then encoded back to UTF-8 for
    // Boost.
    for (const auto& argument : NormalizeArguments(DecodeArguments(arguments)))
        normalized.push_back(utility::conversions::utf16_to_utf8(argument));
    po::variables_map variables;
    po::store(po::command_line_parser(normalized).options(description).style(kCommandLineStyle).run(),
              variables);
    // Notification fills the fields and checks the required meta-dsn, so the record is complete
    // only after this call.
    po::notify(variables);
    // A batch run has nobody to notice a typo that silently picks 32-bit.
    if (options.batchMode && options.architectureText != u"32" && options.architectureText != u"64")
        throw po::invalid_option_value(utility::conversions::utf16_to_utf8(options.architectureText));
    return options;
}

} // namespace

namespace {

// The option library fills a placeholder ("%value%") in its message until none is left, so an
// argument that holds one would never let the message end. The message is made again from
// arguments whose '%' signs are set aside (with the escape character doubled, so that the
// original bytes come back): the same parse fails the same way, and its message is free of
// placeholders from the arguments.
constexpr char kEscape = '\x1b';
constexpr char kPercentMark = '\x1a';

std::string SetAsidePercents(const std::string& text)
{
    // "5%" becomes "5", escape, percent mark; a literal escape becomes two escapes, so
    // RestorePercents can tell the cases apart.
    std::string escaped;
    for (const char c : text) {
        if (c == '%' || c == kEscape)
            escaped += {kEscape, c == '%' ? kPercentMark : kEscape};
        else
            escaped += c;
    }
    return escaped;
}

std::string RestorePercents(const std::string& text)
{
    std::string restored;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A trailing escape with nothing after it has no pair and is kept as it is.
        if (text[i] == kEscape && i + 1 < text.size()) {
            restored += text[++i] == kPercentMark ? '%' : text[i];
            continue;
        }
        restored += text[i];
    }
    return restored;
}

std::string MessageOf(const po::error_with_option_name& error, const std::vector<std::string>& arguments)
{
    std::vector<std::string> escaped;
    for (const auto& argument : arguments)
        escaped.push_back(SetAsidePercents(argument));
    try {
        // Only '%' and the escape character change, and neither occurs in an option name, so the
        // escaped arguments fail at the same point.
        ParseArguments(escaped);
    } catch (const po::error& again) {
        return RestorePercents(again.what());
    }
    // Not expected: the option's name alone, which the library hands out without filling in.
    return "the command line cannot be parsed at the option '" + error.get_option_name() + "'";
}

} // namespace

CommandLineOptions ParseCommandLine(const std::vector<std::string>& arguments)
{
    // error_with_option_name derives from po::error, so its handler must come first.
    try {
        return ParseArguments(arguments);
    } catch (const po::error_with_option_name& error) {
        // Errors of this kind go through MessageOf, because their placeholders may be filled from
        // the arguments.
        throw po::error(HidePasswordsIn(MessageOf(error, arguments), arguments));
    } catch (const po::error& error) {
        std::string message = HidePasswordsIn(error.what(), arguments);
        // Only a changed message is thrown anew; otherwise "throw;" rethrows the original
        // exception with its dynamic type.
        if (message != error.what())
            throw po::error(message);
        throw;
    }
}

std::vector<std::string> CommandLineArguments(int argc, const char* const* argv)
{
    std::vector<std::string> arguments;
    // Starting at 1 drops the program name; an argc of 0 or 1 gives an empty list.
    for (int i = 1; i < argc; ++i)
        arguments.emplace_back(argv[i]);
    return arguments;
}

std::u16string CommandLineOptions::ToCommandLine(OptionNameStyle style) const
{
    std::u16string text;
    // Empty text options are left out, so a default record writes only what was set.
    auto writeText = [&](std::string_view name, const std::u16string& value) {
        if (!value.empty())
            text += OptionName(name, style) + u" \"" + value + u"\" ";
    };
    for (const auto& option : kOptions) {
        if (const auto* field = std::get_if<TextField>(&option.field)) {
            writeText(option.name, this->*(*field));
        } else if (const auto* flag = std::get_if<SwitchField>(&option.field)) {
            if (this->*(*flag))
                text += OptionName(option.name, style) + u" ";
        } else if (const std::int32_t rows = this->*std::get<NumberField>(option.field); rows > 0) {
            text += OptionName(option.name, style) + u" " + Utf8ToWide(std::to_string(rows)) + u" ";
        }
    }
    // The architecture comes after every table option and is left out when empty.
    writeText(kArchitectureOption, architectureText);
    return text;
}

} // namespace Zentrova
