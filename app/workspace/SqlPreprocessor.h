#pragma once

#include "app/workspace/IMessageSink.h"
#include "app/workspace/SqlTextScanner.h"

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
// end) replaced by the file's text, white space trimmed. Comment markers and directives
// inside quotes (as the quoting reads them) are text; a directive inside a comment goes with
// the comment. An include file that cannot be read (missing, not a regular file, not UTF-8
// text) or that reaches itself again is reported through the message sink with one message,
// left out and listed in FailedIncludes; the rest of the text is still prepared. A text that
// its includes make larger than kExpandedScriptLimit is reported and prepared to nothing
// (TooLarge).
class SqlPreprocessor
{
public:
    static constexpr std::u16string_view kIncludeKeyword = u"$pmskiv";
    // The most UTF-8 bytes a text with its includes expanded may have: a command file's limit.
    static constexpr std::size_t kExpandedScriptLimit = 64 * 1024 * 1024;
    static constexpr std::u16string_view kTooLargeText =
        u"The script with its include files is larger than 67108864 bytes and was not run.";

    explicit SqlPreprocessor(IMessageSink& sink, SqlQuoting quoting = {}) noexcept
        : m_sink(sink), m_quoting(quoting)
    {}

    // The quotes of the data source the text goes to.
    void SetQuoting(SqlQuoting quoting) noexcept { m_quoting = quoting; }
    SqlQuoting Quoting() const noexcept { return m_quoting; }

    // The run's script buffer for the text a run takes: trailing white space removed, a ";"
    // appended when the text does not end with one (not in construct mode), then
    // PreprocessSql. The ";" goes on a new line when the last line holds an include
    // directive. The caller searches it with FindStatementTerminator.
    std::u16string PrepareScript(std::u16string text, bool constructMode);

    // The text with comments removed and includes expanded, trimmed at both ends; an empty
    // text is returned as it is. Steps, in order: includes outside quotes and comments (each
    // file's text takes the directive's place, its own directives expanded in turn, and the
    // text after it is read on from where the file's text ends), then comments: "--" up to
    // the line end ("\r" or "\n", which stays), "/*" to "*/" (the words around one join; an
    // unterminated "/*" removes the rest). Whichever marker comes first wins: a "--" inside a
    // block comment goes with the block comment.
    std::u16string PreprocessSql(std::u16string text);

    // The file the next text was read from: the first link of that text's include chain, so
    // the file cannot include itself. Applies to the next PreprocessSql only.
    void SetScriptFile(const std::filesystem::path& path);

    // The paths of the includes the last PreprocessSql left out (missing, unreadable or
    // including themselves), in the order they were met.
    const std::vector<std::u16string>& FailedIncludes() const noexcept { return m_failedIncludes; }
    // The last PreprocessSql stopped at kExpandedScriptLimit; the include that passed it is
    // the last of FailedIncludes.
    bool TooLarge() const noexcept { return m_tooLarge; }

private:
    using FileId = std::pair<dev_t, ino_t>;

    struct Expansion
    {
        std::u16string text;
        std::size_t openFrom = 0; // where a quote or block comment the text ends in begins, else its size
        std::size_t size = 0;     // in UTF-8 bytes
    };

    // Characters before an open quote or comment that its scan sees; the first piece of the
    // text after it that is scanned for its close; how far past a close the scanner may look
    // (a doubled quote) and so must see before the close counts.
    static constexpr std::size_t kScanContext = 16;
    static constexpr std::size_t kFirstPiece = 4096;
    static constexpr std::size_t kCloseLookahead = 16;

    Expansion ExpandIncludes(std::u16string text, std::vector<FileId>& open, std::size_t budget);
    // Where the quote or comment that opens at spanStart in out and runs to its end closes,
    // when text from the position on follows out: the position in text one past the close,
    // or npos when it runs to the end of text too.
    std::size_t CloseOfOpenSpan(std::u16string_view out, std::size_t spanStart, std::u16string_view text,
                                std::size_t from) const;
    Expansion ReadIncludeFile(const std::u16string& path, std::vector<FileId>& open, std::size_t budget);
    Expansion TooLarge(const std::u16string& path);

    IMessageSink& m_sink;
    SqlQuoting m_quoting;
    bool m_tooLarge = false;
    std::optional<FileId> m_scriptFile;
    std::vector<std::u16string> m_failedIncludes;
};

// Every path an include directive of the text names, and those of the files they name in
// turn, each once: a directive counts wherever it stands, also inside quotes
// and comments, so the paths hold every file that preparing the text may read. A file that is
// not a regular file, cannot be read or is larger than the expanded script's limit adds no
// paths of its own.
std::vector<std::u16string> IncludePaths(std::u16string_view text);

} // namespace Zentrova
