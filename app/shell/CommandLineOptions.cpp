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

constexpr std::string_view kArchitectureOption = "meta-dsn-arch";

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
    description.add_options()(
        boostName.c_str(), TextValue(field)->default_value("32", "32"),
        "The architecture of the ODBC DSN. Valid values are 32 and 64. Defaults to 32 if not "
        "specified.");
}

bool EqualsAsciiNoCase(std::u16string_view left, std::u16string_view right)
{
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

// An option as it stands in the arguments: its long name and where its value is, if any.
struct OptionToken
{
    std::string_view name;
    std::size_t valueArgument = 0; // index of the argument holding the value
    std::size_t valueOffset = 0;   // where the value starts in that argument
    bool hasValue = false;
};

bool EqualsNoCase(std::string_view left, std::string_view right)
{
    auto fold = [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
    };
    return left.size() == right.size() && std::equal(left.begin(), left.end(), right.begin(),
                                                     [&](char a, char b) { return fold(a) == fold(b); });
}

bool TakesValue(std::string_view name)
{
    for (const auto& option : kOptions) {
        if (option.name == name)
            return !std::holds_alternative<SwitchField>(option.field);
    }
    return name == kArchitectureOption;
}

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

// The options of the arguments, read as the parser reads them: "--name", "--name=value",
// "-x" or "/x" with the value attached or in the next argument, and the aliases.
template <typename Arguments>
std::vector<OptionToken> ScanOptions(const Arguments& arguments, std::size_t count)
{
    std::vector<OptionToken> tokens;
    for (std::size_t i = 0; i < count; ++i) {
        const std::string_view argument = arguments[i];
        OptionToken token;
        std::size_t attached = std::string_view::npos;
        const std::string_view stripped =
            argument.substr(std::min(argument.find_first_not_of("-/"), argument.size()));
        bool alias = false;
        for (const auto& [name, aliasText] : kOptionAliases) {
            if (!stripped.empty() && EqualsNoCase(stripped, aliasText)) {
                token.name = name;
                alias = true;
            }
        }
        if (alias) {
            // A switch; nothing attached.
        } else if (argument.starts_with("--") && argument.size() > 2) {
            const std::size_t equals = argument.find('=');
            const auto name =
                LongNameOf(argument.substr(2, equals == std::string_view::npos ? equals : equals - 2));
            if (!name)
                continue;
            token.name = *name;
            if (equals != std::string_view::npos)
                attached = equals + 1;
        } else if ((argument.starts_with('-') || argument.starts_with('/')) && argument.size() > 1 &&
                   argument[1] != '-') {
            const auto name = LongNameOfLetter(argument[1]);
            if (!name)
                continue;
            token.name = *name;
            if (argument.size() > 2)
                attached = 2;
        } else {
            continue;
        }
        if (attached != std::string_view::npos) {
            token = {token.name, i, attached, true};
        } else if (TakesValue(token.name) && i + 1 < count) {
            token = {token.name, i + 1, 0, true};
            ++i;
        }
        tokens.push_back(token);
    }
    return tokens;
}

} // namespace

bool AsksForBatchMode(const std::vector<std::string>& arguments)
{
    const auto tokens = ScanOptions(arguments, arguments.size());
    return std::any_of(tokens.begin(), tokens.end(),
                       [](const OptionToken& token) { return token.name == "batch-mode"; });
}

void HidePasswordArguments(int argc, char** argv)
{
    if (argc < 2)
        return;
    for (const auto& token : ScanOptions(argv + 1, static_cast<std::size_t>(argc - 1))) {
        if (token.name != "meta-password" || !token.hasValue)
            continue;
        char* value = argv[token.valueArgument + 1] + token.valueOffset;
        std::memset(value, 'x', std::strlen(value));
    }
}

po::options_description BuildOptionsDescription(CommandLineOptions& options)
{
    po::options_description description("General Arguments", 80, 40);
    description.add_options()("help,h", "Display this message");
    for (const auto& option : kOptions) {
        const std::string name = BoostName(option.name);
        if (const auto* text = std::get_if<TextField>(&option.field)) {
            auto* value = TextValue(options.*(*text));
            if (option.name == "meta-dsn")
                value->required();
            description.add_options()(name.c_str(), value, option.help);
            if (option.name == "meta-dsn")
                AddDsnArchitectureOption(description, kArchitectureOption, ShortNameOf(kArchitectureOption),
                                         options.architectureText);
        } else if (const auto* flag = std::get_if<SwitchField>(&option.field)) {
            description.add_options()(name.c_str(), po::bool_switch(&(options.*(*flag))), option.help);
        } else {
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
            if (EqualsAsciiNoCase(stripped, utility::conversions::utf8_to_utf16(std::string(alias)))) {
                argument = u"--" + utility::conversions::utf8_to_utf16(std::string(name));
                break;
            }
        }
    }
    return arguments;
}

CommandLineOptions ParseCommandLine(const std::vector<std::string>& arguments)
{
    CommandLineOptions options;
    const auto description = BuildOptionsDescription(options);
    std::vector<std::string> normalized;
    for (const auto& argument : NormalizeArguments(DecodeArguments(arguments)))
        normalized.push_back(utility::conversions::utf16_to_utf8(argument));
    po::variables_map variables;
    po::store(po::command_line_parser(normalized).options(description).style(kCommandLineStyle).run(),
              variables);
    po::notify(variables);
    // A batch run has nobody to notice a typo that silently picks 32-bit.
    if (options.batchMode && options.architectureText != u"32" && options.architectureText != u"64")
        throw po::invalid_option_value(utility::conversions::utf16_to_utf8(options.architectureText));
    return options;
}

std::vector<std::string> CommandLineArguments(int argc, const char* const* argv)
{
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.emplace_back(argv[i]);
    return arguments;
}

std::u16string CommandLineOptions::ToCommandLine(OptionNameStyle style) const
{
    std::u16string text;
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
    writeText(kArchitectureOption, architectureText);
    return text;
}

} // namespace Zentrova
