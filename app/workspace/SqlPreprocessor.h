#pragma once

#include "app/workspace/IMessageSink.h"

#include <string>
#include <string_view>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace Zentrova {

// Turns the text a run takes into the text its statements are cut from: line and block
// comments removed, include directives ("$pmskiv" followed by a file path up to the line
// end) replaced by the file's text, white space trimmed. A missing include file or an include
// that reaches itself again is reported through the message sink and left out; the rest of
// the text is still prepared.
class SqlPreprocessor
{
public:
    static constexpr std::u16string_view kIncludeKeyword = u"$pmskiv";

    explicit SqlPreprocessor(IMessageSink& sink) noexcept : m_sink(sink) {}

    // The run's script buffer for the text a run takes: trailing white space removed, a ";"
    // appended when the text does not end with one (not in construct mode), then
    // PreprocessSql. The caller searches it with FindStatementTerminator.
    std::u16string PrepareScript(std::u16string text, bool constructMode);

    // The text with comments removed and includes expanded, trimmed at both ends; an empty
    // text is returned as it is. Steps, in order: "--" comments up to the line end ("\r" or
    // "\n", which stays; quotes are not looked at), includes (whose files' own directives are
    // expanded in turn), "--" comments again, "/*" to "*/" comments (the words around one
    // join; an unterminated "/*" removes the rest).
    std::u16string PreprocessSql(std::u16string text);

private:
    using FileId = std::pair<dev_t, ino_t>;

    std::u16string ExpandIncludes(std::u16string text, std::vector<FileId>& open);
    std::u16string ReadIncludeFile(const std::u16string& path, std::vector<FileId>& open);

    IMessageSink& m_sink;
};

} // namespace Zentrova
