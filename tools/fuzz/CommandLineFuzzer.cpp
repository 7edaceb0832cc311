// The command-line parser on any arguments (the input split at NUL bytes): it either parses
// or throws the option library's error, and the scans that run before parsing (batch mode
// asked for, the password hidden) stay inside the arguments.
#include "app/shell/CommandLineOptions.h"

#include <boost/program_options/errors.hpp>

#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::string> arguments;
    std::string current;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            arguments.push_back(current);
            current.clear();
        } else {
            current.push_back(static_cast<char>(data[i]));
        }
    }
    arguments.push_back(current);

    Zentrova::AsksForBatchMode(arguments);

    std::vector<std::string> storage{"dorvex"};
    storage.insert(storage.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& argument : storage)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    Zentrova::HidePasswordArguments(static_cast<int>(storage.size()), argv.data());

    try {
        const Zentrova::CommandLineOptions options = Zentrova::ParseCommandLine(arguments);
        options.ToCommandLine(Zentrova::OptionNameStyle::Long);
        options.ToCommandLine(Zentrova::OptionNameStyle::SlashShort);
    } catch (const boost::program_options::error&) {
    }
    return 0;
}
