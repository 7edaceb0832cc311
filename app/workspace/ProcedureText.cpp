/*
 * Reads and reshapes the text of a compile: TrimCompileText cuts trailing run markers,
 * FindProcedureName locates the created name, and UpperOutsideQuotes and SplitMessageRows prepare
 * text for display. Name finding searches a lower-cased copy whose indices match the original,
 * because Lower maps each character to exactly one; SqlTextScanner spans keep keywords inside
 * quotes and comments from matching. Plain name parts are then taken from the copy and quoted
 * parts from the original, and WordsBefore checks for a preceding "create" or "create or replace".
 */
#include "app/workspace/ProcedureText.h"

#include "app/workspace/SqlWhiteSpace.h"

#include <array>

namespace Zentrova {
namespace {

// Row length of SplitMessageRows before a row is extended to the next blank.
constexpr std::size_t kRowPiece = 128;
constexpr std::u16string_view kProcedure = u"procedure";
constexpr std::u16string_view kFunction = u"function";

// ASCII only; other characters are left alone, so lengths and positions never change.
char16_t Lower(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

char16_t Upper(char16_t c)
{
    return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c;
}

std::u16string LowerCopy(std::u16string_view text)
{
    std::u16string lower(text);
    for (char16_t& c : lower)
        c = Lower(c);
    return lower;
}

// Characters from 0x80 up count as word characters, so a name with non-ASCII letters is read
// whole.
bool IsWordChar(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_' ||
           c == u'$' || c == u'#' || c >= 0x80;
}

// The first occurrence of the word outside quotes and comments that is not part of a longer
// word.
std::size_t FindWord(std::u16string_view lower, std::u16string_view word, SqlQuoting quoting)
{
    SqlTextScanner scanner(lower, quoting);
    SqlTextScanner::Span span;
    while (scanner.Next(span)) {
        // Only plain text is searched, so a keyword inside a quoted name or a comment never
        // matches.
        if (span.kind != SqlTextScanner::Kind::Plain)
            continue;
        // Only the span is searched, so the whole search reads each character a bounded
        // number of times.
        const std::u16string_view plain = lower.substr(span.begin, span.end - span.begin);
        for (auto found = plain.find(word); found != std::u16string_view::npos;
             found = plain.find(word, found + 1)) {
            const auto pos = span.begin + found;
            const auto end = pos + word.size();
            // The neighbours are checked in the whole text, not the span: "xprocedure" and
            // "procedure_x" are skipped, while "create procedure p" matches at 7.
            if ((pos == 0 || !IsWordChar(lower[pos - 1])) && (end == lower.size() || !IsWordChar(lower[end])))
                return pos;
        }
    }
    return std::u16string_view::npos;
}

// The words before the position, last first (at most `count`).
std::vector<std::u16string_view> WordsBefore(std::u16string_view lower, std::size_t pos, std::size_t count)
{
    std::vector<std::u16string_view> words;
    std::size_t end = pos;
    // E.g. "create or replace procedure" with pos at "procedure" gives "replace", "or", "create";
    // a character that is neither blank nor word, such as "(", stops the scan.
    while (words.size() < count) {
        while (end > 0 && IsSqlSpace(lower[end - 1]))
            --end;
        std::size_t start = end;
        while (start > 0 && IsWordChar(lower[start - 1]))
            --start;
        if (start == end)
            break;
        words.push_back(lower.substr(start, end - start));
        end = start;
    }
    return words;
}

bool FollowsCreate(std::u16string_view lower, std::size_t pos)
{
    const auto words = WordsBefore(lower, pos, 3);
    // "create procedure" matches on the first word alone; the three-word form needs exactly
    // "create or replace" right before.
    if (!words.empty() && words[0] == u"create")
        return true;
    return words.size() == 3 && words[0] == u"replace" && words[1] == u"or" && words[2] == u"create";
}

// The closing quote of a quoted name part that opens with c; none for a plain part.
char16_t CloseQuote(char16_t c)
{
    return c == u'"' ? u'"' : c == u'`' ? u'`' : c == u'[' ? u']' : u'\0';
}

// One past the name part at start (a doubled closing quote stays inside a quoted one), or
// start when none is there.
std::size_t NamePartEnd(std::u16string_view text, std::size_t start)
{
    if (start >= text.size())
        return start;
    const char16_t close = CloseQuote(text[start]);
    if (close == u'\0') {
        std::size_t end = start;
        while (end < text.size() && IsWordChar(text[end]))
            ++end;
        return end;
    }
    for (std::size_t i = start + 1; i < text.size(); ++i) {
        if (text[i] != close)
            continue;
        // A doubled closing quote is part of the name: "a""b" runs to the last quote.
        if (i + 1 < text.size() && text[i + 1] == close) {
            ++i;
            continue;
        }
        return i + 1;
    }
    // An unclosed quote gives no part, so FindProcedureName returns none.
    return start; // never closed
}

bool EndsName(char16_t c)
{
    // Besides these characters only the end of the text may follow a name.
    return c == u'(' || c == u';' || IsSqlSpace(c);
}

// The last part of a possibly schema-qualified name, as the dictionary holds it.
std::u16string ObjectName(std::u16string_view name)
{
    // Dots inside double quotes do not split: hr."a.b" gives the part "a.b".
    bool quoted = false;
    std::size_t start = 0;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (name[i] == u'"')
            quoted = !quoted;
        else if (name[i] == u'.' && !quoted)
            start = i + 1;
    }
    const std::u16string_view part = name.substr(start);
    // A double-quoted last part loses its quotes and each doubled quote becomes one: "Ca""lc"
    // gives Ca"lc.
    if (part.size() >= 2 && part.front() == u'"' && part.back() == u'"') {
        std::u16string inner;
        const auto body = part.substr(1, part.size() - 2);
        for (std::size_t i = 0; i < body.size(); ++i) {
            inner += body[i];
            if (body[i] == u'"' && i + 1 < body.size() && body[i + 1] == u'"')
                ++i;
        }
        return inner;
    }
    // A plain last part is upper-cased, f1 giving F1; a part quoted with ` or [ ] keeps its quotes
    // and is upper-cased too, [f1] giving [F1].
    return UpperOutsideQuotes(part);
}

} // namespace

std::u16string TrimCompileText(std::u16string text)
{
    // Trailing blanks go first, so "exit;  " still loses its "exit;".
    TrimSqlSpaceRight(text);
    // Only these three spellings are cut; "ExIt;" stays.
    for (const std::u16string_view exit : {u"Exit;", u"exit;", u"EXIT;"}) {
        if (text.ends_with(exit))
            text.erase(text.size() - exit.size());
    }
    // At most one "/" is removed, and only when it is the last character after the exit cut.
    if (text.ends_with(u'/'))
        text.pop_back();
    return text;
}

std::optional<ProcedureName> FindProcedureName(std::u16string_view text, SqlQuoting quoting)
{
    const std::u16string lower = LowerCopy(text);
    // "procedure" anywhere wins over an earlier "function": in "function f ... procedure p" the
    // name is p.
    std::size_t pos = FindWord(lower, kProcedure, quoting);
    std::size_t keyword = kProcedure.size();
    const bool procedure = pos != std::u16string::npos;
    if (!procedure) {
        pos = FindWord(lower, kFunction, quoting);
        keyword = kFunction.size();
        if (pos == std::u16string::npos)
            return std::nullopt;
    }
    std::size_t start = pos + keyword;
    // Blanks are skipped in the original; the same indices hold in the lower-cased copy.
    while (start < text.size() && IsSqlSpace(text[start]))
        ++start;

    std::u16string name;
    std::size_t i = start;
    for (;;) {
        const std::size_t end = NamePartEnd(text, i);
        if (end == i)
            return std::nullopt;
        // Quoted parts keep their case from the original, plain parts come from the copy:
        // Hr."Calc" gives hr."Calc".
        const bool quoted = CloseQuote(text[i]) != u'\0';
        name.append(quoted ? text.substr(i, end - i) : std::u16string_view(lower).substr(i, end - i));
        i = end;
        // A dot right after a part continues the name; "hr.calc" gives two parts joined by the
        // dot.
        if (i == text.size() || text[i] != u'.')
            break;
        name += u'.';
        ++i;
    }
    // A name that runs into anything else, such as "p-x" or "p,", makes the whole result none.
    if (i < text.size() && !EndsName(text[i]))
        return std::nullopt;
    ProcedureName result;
    result.objectName = ObjectName(name);
    result.name = std::move(name);
    // Always false for a function, whatever words come before it.
    result.createsProcedure = procedure && FollowsCreate(lower, pos);
    return result;
}

std::u16string UpperOutsideQuotes(std::u16string_view name)
{
    std::u16string upper;
    upper.reserve(name.size());
    bool quoted = false;
    for (const char16_t c : name) {
        // The flag flips before the character is added, and Upper leaves quotes unchanged, so
        // quote characters pass through as they are.
        if (c == u'"')
            quoted = !quoted;
        upper += quoted ? c : Upper(c);
    }
    return upper;
}

std::vector<std::u16string> SplitMessageRows(std::u16string_view text)
{
    std::vector<std::u16string> rows;
    // E.g. 300 characters with a blank at 140: the first row holds 0 to 139 and the next starts
    // with that blank; with no blank after 128 the whole rest becomes one row.
    while (text.size() > kRowPiece) {
        std::size_t cut = kRowPiece;
        while (cut < text.size() && text[cut] != u' ')
            ++cut;
        rows.emplace_back(text.substr(0, cut));
        text.remove_prefix(cut);
    }
    // An empty text gives one empty row, so every message adds at least one row.
    if (!text.empty() || rows.empty())
        rows.emplace_back(text);
    return rows;
}

} // namespace Zentrova
