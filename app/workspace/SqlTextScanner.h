#pragma once

#include <cstddef>
#include <string_view>

namespace Zentrova {

// The quotes a data source reads besides '...' and "..." (each with its quote doubled inside).
struct SqlQuoting
{
    bool backticks = false;    // `...` names, a doubled ` inside: MySQL, MariaDB, SQLite
    bool dollarQuotes = false; // $$...$$ and $tag$...$tag$ strings: PostgreSQL

    bool operator==(const SqlQuoting&) const = default;
};

// The quotes of the product the data source names as its DBMS (SQL_DBMS_NAME): backticks for
// MySQL, MariaDB and SQLite, dollar quotes for PostgreSQL, neither for any other.
SqlQuoting QuotingForDbms(std::u16string_view dbmsName);

// Reads SQL text as the data source does, as a sequence of spans: plain text, quoted text
// and comments ("--" to the line end, "/*" to "*/"). Inside a quote or a comment nothing else
// opens; a quote or comment that is never closed runs to the end of the text.
class SqlTextScanner
{
public:
    enum class Kind
    {
        Plain,
        Quoted,       // from the opening quote to the closing one, both included
        LineComment,  // from "--" up to the line end ("\r" or "\n"), which is not included
        BlockComment, // from "/*" to "*/", both included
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
    // plain span also ends after the first stop character in it, when one is given.
    bool Next(Span& span, char16_t stop = u'\0') noexcept;

    // Goes on at a position outside any quote or comment.
    void MoveTo(std::size_t position) noexcept { m_position = position; }

private:
    // What opens at position: the span kind, or Plain when nothing does; for a dollar quote
    // its tag's length ("$$" is 2).
    Kind OpensAt(std::size_t position, std::size_t& tagLength) const noexcept;
    std::size_t DollarTagLength(std::size_t position) const noexcept;
    std::size_t QuoteEnd(std::size_t position, bool& closed) const noexcept;

    std::u16string_view m_text;
    SqlQuoting m_quoting;
    std::size_t m_position;
};

} // namespace Zentrova
