/*
 * Turns a parsed command line into the application's connection and output settings, and reads a
 * named command file as the SQL text. ProcessCommandLine parses first and passes the options to
 * ApplyCommandLine only when parsing succeeds. ApplyCommandLine writes both settings records in
 * place. It calls ReadCommandFile unless the caller passes text it already read. Read problems
 * come back as a CommandFileStatus beside empty text.
 */
#include "app/shell/CommandLineProcessing.h"

#include "CommonNonMfcLib/StringUtil.h"
#include "platform/TextFile.h"
#include "platform/Utf16Detect.h"

#include <algorithm>

#include <boost/program_options/errors.hpp>

namespace Zentrova {
namespace {

// Builds the path from the option's UTF-16 text by way of a UTF-8 narrow string.
std::filesystem::path PathOf(const std::u16string& text)
{
    return std::filesystem::path(WideToUtf8(text));
}

// An empty option counts as not given, so the command line can set a value but can never clear
// one.
void TakeIfGiven(std::u16string& target, const std::u16string& value)
{
    if (!value.empty())
        target = value;
}

} // namespace

CommandFileText ReadCommandFile(const std::filesystem::path& path)
{
    const auto file = Platform::ReadFileBytes(path, kCommandFileLimit);
    if (!file)
        return {{}, {CommandFileRead::Unreadable}};
    if (file->tooLarge)
        return {{}, {CommandFileRead::TooLarge}};
    // Only the first bytes, up to the sniff size, decide between UTF-16 and narrow text; a shorter
    // file is sniffed whole.
    const std::size_t sniffed = std::min(file->bytes.size(), Platform::kUtf16SniffBytes);
    auto decoded =
        Platform::DecodeScriptText(file->bytes, Platform::LooksLikeUtf16(file->bytes.data(), sniffed));
    // The offset of the first invalid byte is kept in the status beside the NotUtf8 result.
    if (decoded.invalidUtf8At)
        return {{}, {CommandFileRead::NotUtf8, *decoded.invalidUtf8At}};
    return {std::move(decoded.text), {}};
}

CommandFileStatus ApplyCommandLine(const CommandLineOptions& options, ConnectionSettings& settings,
                                   MainFrameOutputSettings& output,
                                   std::optional<CommandFileText> commandFile)
{
    CommandFileStatus read;
    // The data source is assigned on every call, even from an empty name; an architecture text
    // that does not parse gives 32-bit.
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
    // Batch mode is applied after auto-start, so it wins: with both switches the table tree is not
    // loaded at start, and the logon is still skipped.
    if (options.batchMode) {
        settings.batchMode = true;
        settings.tableTreeAtStart = false;
        settings.skipLogon = true;
    }
    TakeIfGiven(settings.sqlText, options.sql);
    // The command file's text replaces the sql option's text even when reading failed; sqlText
    // then ends up empty and the returned status says why. Text that the caller already read is
    // used instead of a second read, which matters for a pipe that can be read only once.
    if (!options.commandFileName.empty()) {
        auto file = commandFile ? std::move(*commandFile) : ReadCommandFile(PathOf(options.commandFileName));
        settings.sqlText = std::move(file.text);
        settings.sqlFileName = options.commandFileName;
        read = file.status;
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
    // Zero or a negative count keeps the default maximum.
    if (options.maxRows > 0)
        output.maximumRows = options.maxRows;
    return read;
}

std::optional<CommandFileStatus> ProcessCommandLine(const std::vector<std::string>& arguments,
                                                    ConnectionSettings& settings,
                                                    MainFrameOutputSettings& output,
                                                    std::optional<CommandFileText> commandFile)
{
    CommandLineOptions options;
    // Parsing finishes before anything is written, so a refused command line leaves both settings
    // records untouched; only program_options errors are caught here.
    try {
        options = ParseCommandLine(arguments);
    } catch (const boost::program_options::error&) {
        return std::nullopt;
    }
    return ApplyCommandLine(options, settings, output, std::move(commandFile));
}

} // namespace Zentrova
