#include "app/shell/CommandLineProcessing.h"

#include "CommonNonMfcLib/StringUtil.h"
#include "app/shell/ShellText.h"
#include "platform/TextFile.h"
#include "platform/Utf16Detect.h"

#include <boost/program_options/errors.hpp>

namespace Zentrova {
namespace {

std::filesystem::path PathOf(const std::u16string& text)
{
    return std::filesystem::path(WideToUtf8(text));
}

void TakeIfGiven(std::u16string& target, const std::u16string& value)
{
    if (!value.empty())
        target = value;
}

} // namespace

std::u16string ReadCommandFile(const std::filesystem::path& path)
{
    const auto utf16 = Platform::FileLooksLikeUtf16(path);
    Platform::TextFile file;
    if (!utf16 ||
        !file.Open(path, Platform::TextFile::Access::Read,
                   *utf16 ? Platform::TextFile::Encoding::Utf16 : Platform::TextFile::Encoding::Narrow))
        return {};
    std::u16string text;
    std::u16string line;
    while (file.ReadLine(line)) {
        text += line;
        while (!text.empty() && IsProfileSpace(text.back()))
            text.pop_back();
        text += u"\r\n";
    }
    return text;
}

void ApplyCommandLine(const CommandLineOptions& options, ConnectionSettings& settings,
                      MainFrameOutputSettings& output)
{
    settings.dataSource =
        OdbcDsnPickerDsn{options.dataSourceName,
                         {},
                         TryParseArchitectureW(options.architectureText).value_or(Architecture::Bits32)};
    TakeIfGiven(settings.user, options.user);
    TakeIfGiven(settings.password, options.password);
    if (options.autoStart) {
        settings.skipLogon = true;
        settings.tableTreeAtStart = true;
    }
    if (options.batchMode) {
        settings.batchMode = true;
        settings.tableTreeAtStart = false;
        settings.skipLogon = true;
    }
    TakeIfGiven(settings.sqlText, options.sql);
    if (!options.commandFileName.empty()) {
        settings.sqlText = ReadCommandFile(PathOf(options.commandFileName));
        settings.sqlFileName = options.commandFileName;
    }

    if (options.autoAppend)
        output.appendOutput = true;
    if (options.useByteOrderMark)
        output.byteOrderMark = true;
    if (options.unicode)
        output.unicodeFiles = true;
    TakeIfGiven(output.outputFileName, options.outputFileName);
    TakeIfGiven(output.lineEnd, options.terminator);
    TakeIfGiven(output.delimiter, options.delimiter);
    TakeIfGiven(output.replacementCharacters, options.replaceChars);
    TakeIfGiven(output.rowPrefix, options.prefix);
    TakeIfGiven(output.rowPostfix, options.postfix);
    TakeIfGiven(output.logFileName, options.logFileName);
    if (options.maxRows > 0)
        output.maximumRows = options.maxRows;
}

bool ProcessCommandLine(const std::vector<std::string>& arguments, ConnectionSettings& settings,
                        MainFrameOutputSettings& output)
{
    try {
        ApplyCommandLine(ParseCommandLine(arguments), settings, output);
        return true;
    } catch (const boost::program_options::error&) {
        return false;
    }
}

} // namespace Zentrova
