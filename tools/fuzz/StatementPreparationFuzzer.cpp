// Statement preparation on any text: comments, include directives, the terminator search and
// the cut, through the cursor the run road uses. The first byte chooses the product, the
// construct mode and two quotes, the second how the text is read beyond them; the rest is
// the text as UTF-16 code units.
#include "app/workspace/IMessageSink.h"
#include "app/workspace/StatementCursor.h"
#include "app/workspace/StatementSplitter.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

class QuietSink : public Zentrova::IMessageSink
{
public:
    int ShowMessage(const std::u16string&, unsigned style) override { return DefaultAnswer(style); }
};

void WriteFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// Include files the inputs can name by a short relative path: nested, self-including, UTF-16
// with a byte-order mark, one full of comment markers and quotes, and one that ends inside a
// dollar quote.
void MakeIncludeDirectory()
{
    const auto dir = std::filesystem::temp_directory_path() / ("dorvex-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    WriteFile(dir / "a.sql", "select 'a';\n$pmskiv b.sql\n");
    WriteFile(dir / "b.sql", "select 'b'; -- b\n/* $pmskiv a.sql */\n");
    WriteFile(dir / "c.sql", "select 1;\n$pmskiv c.sql");
    WriteFile(dir / "u.sql", std::string("\xFF\xFE s\0;\0\n\0", 10));
    WriteFile(dir / "q.sql", "'--';/*'*/\"'\";--'\n'");
    WriteFile(dir / "d.sql", "select $$a;\n");
    std::filesystem::current_path(dir);
}

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    MakeIncludeDirectory();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    Zentrova::DbmsKindFlags flags;
    switch (data[0] % 4) {
    case 0:
        flags.m_bUnknownDbms = true;
        break;
    case 1:
        flags.m_bSqlServer = true;
        break;
    case 2:
        flags.m_bMySql = true;
        break;
    default:
        break;
    }
    const bool constructMode = (data[0] & 0x80) != 0;
    Zentrova::SqlQuoting quoting;
    quoting.backticks = (data[0] & 0x40) != 0;
    quoting.dollarQuotes = (data[0] & 0x20) != 0;
    quoting.backslashEscapes = (data[1] & 0x01) != 0;
    quoting.escapeStrings = (data[1] & 0x02) != 0;
    quoting.nestedComments = (data[1] & 0x04) != 0;
    quoting.hashComments = (data[1] & 0x08) != 0;
    quoting.executableComments = (data[1] & 0x10) != 0;
    quoting.spacedDashComments = (data[1] & 0x20) != 0;
    quoting.bracketNames = (data[1] & 0x40) != 0;
    quoting.doubledBrackets = (data[1] & 0x80) != 0;
    std::u16string text;
    for (std::size_t i = 2; i + 1 < size; i += 2)
        text.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));

    const int terminator = Zentrova::FindStatementTerminator(text, quoting);
    Check(terminator >= -1 && terminator < static_cast<int>(text.size()));
    if (terminator >= 0) {
        const auto cut = Zentrova::CutStatement(text, terminator, flags, true);
        Check(text.compare(0, cut.size(), cut) == 0);
    }

    QuietSink sink;
    Zentrova::StatementCursor cursor(sink);
    cursor.SetQuoting(quoting);
    using Next = Zentrova::StatementCursor::Next;
    Next next = cursor.Start(text, flags, constructMode);
    // Every statement handed out stands in the script and holds more than white space; the
    // run ends after at most one statement per character of the script.
    const std::size_t limit = cursor.Script().size() + 1;
    for (std::size_t count = 0; next == Next::Statement; ++count) {
        Check(count < limit);
        const auto& statement = cursor.m_strStatement;
        Check(statement.find(u'\0') == std::u16string::npos);
        Check(Zentrova::CallParameterCount(statement, quoting) >= 0);
        Check(std::any_of(statement.begin(), statement.end(), [](char16_t c) {
            return c != u' ' && c != u'\t' && c != u'\r' && c != u'\n' && c != u'\v' && c != u'\f' &&
                   c != u';';
        }));
        next = cursor.TakeNextStatement();
    }
    return 0;
}
