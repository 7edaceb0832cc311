#pragma once

#include "app/workspace/IMessageSink.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace Zentrova {

// Turns the text a run takes into the text its statements are cut from: line and block
// comments removed, include directives ("$pmskiv" followed by a file path up to the line
// end) replaced by the file's text, white space trimmed. Comment markers inside single-quoted
// literals are text. A missing include file or an include that reaches itself again is
// reported through the message sink, left out and listed in FailedIncludes; the rest of the
// text is still prepared.
class SqlPreprocessor
{
public:
    static constexpr std::u16string_view kIncludeKeyword = u"$pmskiv";

    explicit SqlPreprocessor(IMessageSink& sink) noexcept : m_sink(sink) {}

    // The run's script buffer for the text a run takes: trailing white space removed, a ";"
    // appended when the text does not end with one (not in construct mode), then
    // PreprocessSql. The ";" goes on a new line when the last line holds an include
    // directive. The caller searches it with FindStatementTerminator.
    std::u16string PrepareScript(std::u16string text, bool constructMode);

    // The text with comments removed and includes expanded, trimmed at both ends; an empty
    // text is returned as it is. Steps, in order: "--" comments up to the line end ("\r" or
    // "\n", which stays), includes (whose files' own directives are expanded in turn), "--"
    // comments again, "/*" to "*/" comments (the words around one join; an unterminated "/*"
    // removes the rest). Markers inside single-quoted literals are text; a "--" inside a block
    // comment goes with the block comment.
    std::u16string PreprocessSql(std::u16string text);

    // The file the next text was read from: the first link of that text's include chain, so
    // the file cannot include itself. Applies to the next PreprocessSql only.
    void SetScriptFile(const std::filesystem::path& path);

    // The paths of the includes the last PreprocessSql left out (missing, unreadable or
    // including themselves), in the order they were met.
    const std::vector<std::u16string>& FailedIncludes() const noexcept { return m_failedIncludes; }

private:
    using FileId = std::pair<dev_t, ino_t>;

    std::u16string ExpandIncludes(std::u16string text, std::vector<FileId>& open);
    std::u16string ReadIncludeFile(const std::u16string& path, std::vector<FileId>& open);

    IMessageSink& m_sink;
    std::optional<FileId> m_scriptFile;
    std::vector<std::u16string> m_failedIncludes;
};

} // namespace Zentrova
