#pragma once

#include "OdbcClientLib/OdbcApi.h"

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
    std::u16string lineEnd;     // empty: "\n"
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

// "\\r", "\\n" and "\\t" (backslash and letter) stand for carriage return, line feed and tab;
// any other text is itself (the view then refers to the argument).
std::u16string_view TranslateEscape(std::u16string_view text) noexcept;

// Result lines in one format, with its escapes translated once for all the rows of a result.
class ResultLine
{
public:
    ResultLine() : ResultLine(OutputFormat{}, false) {}
    ResultLine(const OutputFormat& format, bool batch);

    // One result line: prefix, the values (trailing white space removed, NULL or empty values
    // as nothing) joined by the delimiter, the postfix and the line end. In batch mode a
    // delimiter inside a value is replaced by the replacement characters when there are any.
    // The view holds until the next line is made.
    std::u16string_view Line(const std::vector<FetchedValue>& values);
    void Append(std::u16string& out, const std::vector<FetchedValue>& values) { out.append(Line(values)); }

    // The line can be encoded straight into a narrow file's bytes (EncodeNarrow): no
    // replacement inside values and no fixed part a surrogate of a value could pair with.
    bool CanEncodeNarrow() const noexcept { return m_narrowUsable; }
    // The most bytes EncodeNarrow writes for the values.
    std::size_t MaxNarrowBytes(const std::vector<FetchedValue>& values) const noexcept;
    // Writes the line as a narrow file holds it (the bytes of Line's text written to it) and
    // returns the end; nullptr when a value ends with a high surrogate, which the line as one
    // text might pair with what follows (write Line's text then).
    char* EncodeNarrow(const std::vector<FetchedValue>& values, char* out) const noexcept;

private:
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
    bool m_narrowUsable = false;
};

// One result line in the format (ResultLine::Append).
void AppendResultLine(std::u16string& out, const std::vector<FetchedValue>& values,
                      const OutputFormat& format, bool batch);

} // namespace Zentrova
