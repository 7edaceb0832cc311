#pragma once

#include "OdbcClientLib/OdbcApi.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace Zentrova {

// How result lines are written to the editor or an output file.
struct OutputFormat
{
    std::u16string delimiter = u",";
    std::u16string prefix;
    std::u16string postfix;
    std::u16string lineEnd;     // empty: the destination's own (LineEnd)
    std::u16string replacement; // batch only: replaces the delimiter inside a value
};

// One fetched value: the bound text and its length/indicator.
struct FetchedValue
{
    // Units that may be read (not used) after a padded value's text.
    static constexpr std::size_t kPadding = 8;

    std::u16string_view text;
    SQLLEN indicator = 0;
    bool padded = false; // kPadding units after text can be read
};

// A result column bound as wide text: its buffer (one more UTF-16 unit than it may hold, and
// FetchedValue::kPadding readable units after that) and its length/indicator; for a value
// longer than the buffer, the whole value when it was read.
struct BoundColumn
{
    // How the column's value reaches the buffer.
    enum class Read
    {
        Bound,     // by the fetch
        TextApart, // not bound: read with SQLGetData after the fetch
        Utf8,      // bound as UTF-8 text (in bytes), decoded into the buffer after the fetch
        Binary,    // not bound: read as bytes after the fetch and held as hexadecimal digits
    };

    std::vector<char16_t> text;
    std::size_t capacity = 0; // the units the buffer holds, without the terminator
    SQLLEN indicator = 0;
    std::u16string whole;
    bool isWhole = false;    // whole holds the value of the current row
    SQLLEN fittingBytes = 0; // the longest indicator of a value the buffer holds whole
    Read read = Read::Bound;
    // Read::Utf8: the bound bytes (one more than they may hold) and their length/indicator.
    std::vector<char> bytes;
    SQLLEN byteIndicator = 0;

    // A buffer for that many units and the terminator.
    void Allocate(std::size_t units)
    {
        text.assign(units + 1 + FetchedValue::kPadding, u'\0');
        capacity = units;
        fittingBytes = static_cast<SQLLEN>(units * 2 + 1);
    }
    // The buffer's length to bind, in bytes.
    SQLLEN BufferBytes() const noexcept { return static_cast<SQLLEN>((capacity + 1) * 2); }

    // The value of the current row as fetched: whole, or what the buffer holds of it.
    std::u16string_view Value() const noexcept
    {
        if (isWhole)
            return whole;
        // The indicator tells the length in bytes; a value longer than the buffer was cut.
        const std::size_t length = indicator > 0 ? std::min(static_cast<std::size_t>(indicator) / 2, capacity)
                                                 : std::char_traits<char16_t>::length(text.data());
        return {text.data(), length};
    }
    // The fetch cut the value to the buffer (only in the buffer, not in whole).
    bool IsCut() const noexcept
    {
        return indicator == SQL_NO_TOTAL ||
               (indicator > 0 && static_cast<std::size_t>(indicator) / 2 > capacity);
    }
};

// "\\r", "\\n" and "\\t" (backslash and letter) stand for carriage return, line feed and tab;
// any other text is itself (the view then refers to the argument).
std::u16string_view TranslateEscape(std::u16string_view text) noexcept;

// The line end of the format: the one it asks for (escapes translated), or the default of the
// destination when it asks for none.
std::u16string_view LineEnd(const OutputFormat& format, std::u16string_view defaultLineEnd) noexcept;

// Result lines in one format, with its escapes translated once for all the rows of a result.
// Values and the line end are written as they are: a narrow file takes them as UTF-8 without
// changing a line end, so the line end of a narrow output file is "\r\n" only by default.
class ResultLine
{
public:
    ResultLine() : ResultLine(OutputFormat{}, false) {}
    // defaultLineEnd: the line end when the format asks for none.
    ResultLine(const OutputFormat& format, bool batch, std::u16string_view defaultLineEnd = u"\n");

    // One result line: prefix, the values (trailing white space removed, NULL or empty values
    // as nothing) joined by the delimiter, the postfix and the line end. In batch mode a
    // delimiter inside a value is replaced by the replacement characters when there are any.
    // The view holds until the next line is made.
    std::u16string_view Line(const std::vector<FetchedValue>& values);
    void Append(std::u16string& out, const std::vector<FetchedValue>& values) { out.append(Line(values)); }

    // The line can be encoded straight into a narrow file's bytes (EncodeNarrow, as UTF-8): no
    // replacement inside values and no fixed part a surrogate of a value could pair with.
    bool CanEncodeNarrow() const noexcept { return m_narrowUsable; }
    // The most bytes EncodeNarrow writes for the values; for that many values of that many
    // UTF-16 units in all.
    std::size_t MaxNarrowBytes(const std::vector<FetchedValue>& values) const noexcept;
    std::size_t MaxNarrowBytes(std::size_t values, std::size_t units) const noexcept;
    // Writes the line as a narrow file holds it (the bytes of Line's text, as UTF-8) and
    // returns the end; nullptr when a value ends with a high surrogate, which the line as one
    // text might pair with what follows (write Line's text then).
    char* EncodeNarrow(const std::vector<FetchedValue>& values, char* out) const noexcept;
    // The same for a row of bound columns whose indicators are each SQL_NULL_DATA or from 0 to
    // the column's limit (at most its fittingBytes); nullptr too when one is not.
    char* EncodeNarrow(const std::vector<BoundColumn>& columns, const std::vector<SQLLEN>& limits,
                       char* out) const noexcept;

private:
    // EncodeNarrow of count values: valueAt(i) gives the i-th value, valueAt.Whole(i) whether
    // it can be written from what valueAt gives.
    template <class ValueAt>
    char* EncodeNarrowLine(std::size_t count, ValueAt valueAt, char* out) const noexcept;
    std::u16string_view LineReplacing(const std::vector<FetchedValue>& values);

    std::u16string m_prefix;
    std::u16string m_delimiter = u",";
    std::u16string m_end = u"\n"; // the postfix and the line end
    std::u16string m_postfix;
    std::u16string m_lineEnd = u"\n";
    std::u16string m_replacement; // empty: the delimiter stays inside values
    std::u16string m_line;        // reused for every line; only its head holds the line
    // The prefix, the delimiter and the postfix with the line end as a narrow file holds them.
    std::string m_narrowPrefix;
    std::string m_narrowDelimiter;
    std::string m_narrowEnd;
    // The narrow end padded to a block stored whole (when it fits one), cheaper than a copy
    // of its length; the line's room allows for the block.
    static constexpr std::size_t kEndBlock = 16;
    std::array<char, kEndBlock> m_narrowEndBlock{};
    bool m_narrowUsable = false;
};

// One result line in the format (ResultLine::Append).
void AppendResultLine(std::u16string& out, const std::vector<FetchedValue>& values,
                      const OutputFormat& format, bool batch);

} // namespace Zentrova
