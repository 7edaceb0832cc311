#pragma once

#include <cstddef>
#include <string_view>

namespace Zentrova {

// How a data source reads quotes and comments beyond '...' and "..." (each with its quote
// doubled inside), "--" to the line end and "/*" to the first "*/".
struct SqlQuoting
{
    bool backticks = false;          // `...` names, a doubled ` inside: MySQL, MariaDB, SQLite
    bool dollarQuotes = false;       // $$...$$ and $tag$...$tag$ strings: PostgreSQL
    bool backslashEscapes = false;   // "\" escapes the next character in '...' and "...": MySQL, MariaDB
    bool escapeStrings = false;      // E'...' strings, in which "\" escapes the next character: PostgreSQL
    bool nestedComments = false;     // "/*" inside a block comment opens a nested one: PostgreSQL, SQL Server
    bool hashComments = false;       // "#" to the line end is a comment: MySQL, MariaDB
    bool executableComments = false; // "/*!...*/" and "/*M!...*/" are statement text: MySQL, MariaDB
    bool spacedDashComments = false; // "--" opens a comment only before a blank, a control character or
                                     // the end of the text: MySQL, MariaDB
    bool bracketNames = false;       // [...] names up to the first "]": SQLite, SQL Server, Sybase, Access
    bool doubledBrackets = false;    // "]]" stands for "]" inside [...] names: SQL Server, Sybase

    bool operator==(const SqlQuoting&) const = default;
};

// The reading of the product the data source names as its DBMS (SQL_DBMS_NAME): MySQL and
// MariaDB, SQLite, PostgreSQL, SQL Server, Sybase and Access each have their own; any other
// reads the plain quotes and comments.
SqlQuoting QuotingForDbms(std::u16string_view dbmsName);

// Reads SQL text as the data source does, as a sequence of spans: plain text, quoted text
// and comments. Inside a quote or a comment nothing else opens, apart from a nested block
// comment; a quote or comment that is never closed runs to the end of the text. An
// executable comment is plain text.
class SqlTextScanner
{
public:
    enum class Kind
    {
        Plain,
        Quoted,       // from the opening quote to the closing one, both included
        LineComment,  // from "--" or "#" up to the line end ("\r" or "\n"), which is not included
        BlockComment, // from "/*" to its "*/", both included
    };

    struct Span
    {
        Kind kind = Kind::Plain;
        std::size_t begin = 0;
        std::size_t end = 0;
        bool closed = true; // false for a quote or block comment the text ends in
    };

    SqlTextScanner(std::u16string_view text, SqlQuoting quoting, std::size_t from = 0) noexcept
        : m_text(text), m_quoting(quoting), m_position(from)
    {}

    // The span at the current position, then moves past it; false at the end of the text. A
    // plain span also ends after the first stop character in it that opens no quote or
    // comment, when one is given.
    bool Next(Span& span, char16_t stop = u'\0') noexcept;

    // Goes on at a position outside any quote or comment.
    void MoveTo(std::size_t position) noexcept { m_position = position; }

    // One past the "*/" that closes a block comment whose inside starts at from, or the
    // text's size (closed false) when none does.
    std::size_t BlockCommentEnd(std::size_t from, bool& closed) const noexcept;

    // Whether the "/*" whose "*" stands at star opens an executable comment, which the data
    // source runs.
    bool OpensExecutableComment(std::size_t star) const noexcept;

private:
    // What opens at position: the span kind, or Plain when nothing does; for a dollar quote
    // its tag's length ("$$" is 2).
    Kind OpensAt(std::size_t position, std::size_t& tagLength) const noexcept;
    std::size_t DollarTagLength(std::size_t position) const noexcept;
    bool EscapesBackslash(std::size_t position) const noexcept;
    std::size_t QuoteEnd(std::size_t position, bool& closed) const noexcept;

    std::u16string_view m_text;
    SqlQuoting m_quoting;
    std::size_t m_position;
};

} // namespace Zentrova
