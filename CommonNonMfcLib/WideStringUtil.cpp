/*
 * Provides UTF-16 text helpers on ICU character properties: case mapping, white space,
 * normalisation, natural ordering, identifier splitting, search, replace, trimming and file
 * reading. Case-insensitive operations upper-case each code unit separately, which keeps lengths
 * and offsets unchanged, so ReplaceFound can match on an upper-cased copy and edit the original at
 * the same positions.
 */
#include "CommonNonMfcLib/WideStringUtil.h"

#include "CommonNonMfcLib/StringUtil.h"

#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>

namespace Zentrova {
namespace {

// Maps code unit by code unit, so surrogates pass through unchanged and the result has the input's
// length.
std::u16string Upper(std::u16string_view text)
{
    std::u16string result(text);
    for (char16_t& unit : result)
        unit = ToUpper(unit);
    return result;
}

bool IsDigit(char16_t unit) noexcept
{
    return unit >= u'0' && unit <= u'9';
}

bool IsUpper(char16_t unit) noexcept
{
    return u_isupper(unit);
}

bool IsLower(char16_t unit) noexcept
{
    return u_islower(unit);
}

// A path of UTF-16 text; empty (never readable) for text that is not valid UTF-16.
std::filesystem::path PathOf(const std::u16string& path)
{
    // A lone surrogate makes WideToUtf8 throw, and the empty path returned then fails to open.
    try {
        return std::filesystem::path(WideToUtf8(path));
    } catch (const std::range_error&) {
        return {};
    }
}

void ReplaceFound(std::u16string& text, std::u16string_view haystack, std::u16string_view search,
                  std::u16string_view replacement, bool noCase)
{
    if (search.empty())
        return;
    std::u16string upperText = noCase ? Upper(haystack) : std::u16string(haystack);
    const std::u16string upperSearch = noCase ? Upper(search) : std::u16string(search);
    const std::u16string upperReplacement = noCase ? Upper(replacement) : std::u16string(replacement);
    std::size_t position = 0;
    // With noCase, text "aXa", search "x" and replacement "yy": X is found at 1, text becomes
    // "ayya" and the copy "AYYA". The search resumes at 3, after the inserted text, so a
    // replacement containing the search cannot loop.
    while ((position = upperText.find(upperSearch, position)) != std::u16string::npos) {
        text.replace(position, search.size(), replacement);
        upperText.replace(position, search.size(), upperReplacement);
        position += replacement.size();
    }
}

} // namespace

bool IsWhiteSpace(char16_t unit) noexcept
{
    return u_isWhitespace(unit);
}

char16_t ToUpper(char16_t unit) noexcept
{
    return static_cast<char16_t>(u_toupper(unit));
}

char16_t ToLower(char16_t unit) noexcept
{
    return static_cast<char16_t>(u_tolower(unit));
}

int NaturalCompare(std::u16string_view a, std::u16string_view b, bool ignoreCase)
{
    // Past the end a text reads as 0, so the shorter text meets a terminator where the other goes
    // on.
    const auto at = [](std::u16string_view text, std::size_t i) -> char16_t {
        return i < text.size() ? text[i] : 0;
    };
    const auto map = [](char16_t unit) {
        return ToUpper(unit == u'_' ? u' ' : unit);
    };
    std::size_t i = 0;
    int firstDifference = 0;
    bool previousDigit = false;
    char16_t ca = 0;
    char16_t cb = 0;
    for (;; ++i) {
        ca = at(a, i);
        cb = at(b, i);
        if (map(ca) != map(cb))
            break;
        // Remembers the first exact difference among units that differ only by case or by "_"
        // against space; it is the result when the mapped texts are equal.
        if (firstDifference == 0 && ca != cb)
            firstDifference = static_cast<int>(ca) - static_cast<int>(cb);
        previousDigit = IsDigit(ca);
        // The mapped texts are equal here, so the result is 0 or the first case difference.
        if (i >= a.size() || i >= b.size())
            return ignoreCase ? 0 : firstDifference;
    }
    // When both are at a digit, the longer remaining digit run is the larger number, and for runs
    // of equal length the first differing digit decides. "a2" against "a10" compares runs of 1 and
    // 2, so -1; "7" against "007" also gives -1.
    if (IsDigit(ca) && IsDigit(cb)) {
        std::size_t endA = i;
        std::size_t endB = i;
        while (IsDigit(at(a, endA)))
            ++endA;
        while (IsDigit(at(b, endB)))
            ++endB;
        if (endA != endB)
            return endA > endB ? 1 : -1;
        return static_cast<int>(ca) - static_cast<int>(cb);
    }
    // Only one text's number goes on here, so it is the larger: "a12" against "a1b" gives 1.
    if (previousDigit && IsDigit(ca))
        return 1;
    if (previousDigit && IsDigit(cb))
        return -1;
    return static_cast<int>(map(ca)) - static_cast<int>(map(cb));
}

std::u16string SeparateWords(std::u16string_view identifier)
{
    std::u16string result;
    result.reserve(identifier.size() * 2);
    for (std::size_t i = 0; i < identifier.size(); ++i) {
        const char16_t c = identifier[i];
        if (i > 0) {
            const char16_t before = identifier[i - 1];
            const char16_t after = i + 1 < identifier.size() ? identifier[i + 1] : 0;
            // A boundary falls before a capital after a non-capital other than "_" (the D of
            // getData), before a capital that follows a capital and precedes a lower-case letter
            // (the P of XMLParser), before a caseless character after a capital (A1), and before a
            // non-lower-case, non-"_" character after a lower-case letter (Table1).
            const bool boundary = (IsUpper(c) && before != u'_' && !IsUpper(before)) ||
                                  (IsUpper(c) && IsUpper(before) && IsLower(after)) ||
                                  (IsUpper(before) && !IsUpper(c) && !IsLower(c)) ||
                                  (IsLower(before) && c != u'_' && !IsLower(c));
            if (boundary)
                result += u'_';
        }
        result += c;
    }
    return result;
}

int CompareNoCase(std::u16string_view a, std::u16string_view b)
{
    return Upper(a).compare(Upper(b));
}

bool Contains(std::u16string_view text, std::u16string_view part)
{
    return text.find(part) != std::u16string_view::npos;
}

bool ContainsNoCase(std::u16string_view text, std::u16string_view part)
{
    return Upper(text).find(Upper(part)) != std::u16string::npos;
}

std::size_t FindNoCase(std::u16string_view text, std::u16string_view part, std::size_t start)
{
    return Upper(text).find(Upper(part), start);
}

std::vector<std::u16string> Split(std::u16string_view text)
{
    std::vector<std::u16string> pieces;
    std::size_t begin = 0;
    // The loop stops once begin reaches the end, so a final "," adds no empty piece: "a,,b," gives
    // "a", "", "b", and empty text gives none.
    while (begin < text.size()) {
        const std::size_t comma = text.find(u',', begin);
        if (comma == std::u16string_view::npos) {
            pieces.emplace_back(text.substr(begin));
            break;
        }
        pieces.emplace_back(text.substr(begin, comma - begin));
        begin = comma + 1;
    }
    return pieces;
}

bool EndsWith(std::u16string_view text, std::u16string_view suffix)
{
    // The size check comes first, since otherwise the subtraction wraps and substr throws.
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

bool IsFileReadable(const std::u16string& path)
{
    std::ifstream file(PathOf(path), std::ios::binary);
    return file.is_open();
}

bool IsFileInDirectoryReadable(const std::u16string& directory, const std::u16string& fileName)
{
    std::u16string path = directory;
    // An empty directory also gets the "/", so the file name is then looked up at the root.
    if (path.empty() || (path.back() != u'/' && path.back() != u'\\'))
        path += u'/';
    return IsFileReadable(path + fileName);
}

std::u16string ReadTextFile(const std::u16string& path)
{
    // Binary mode keeps "\r" so it can be stripped here the same way on every platform. Each line
    // is decoded alone, which never splits a UTF-8 sequence, since no continuation byte equals
    // "\n".
    std::ifstream file(PathOf(path), std::ios::binary);
    if (!file)
        return {};
    std::u16string text;
    std::string line;
    while (std::getline(file, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        text += Utf8ToWideLenient(line);
        text += u'\n';
    }
    return text;
}

void ReplaceAll(std::u16string& text, std::u16string_view search, std::u16string_view replacement)
{
    const std::u16string copy = text;
    ReplaceFound(text, copy, search, replacement, false);
}

void ReplaceAllNoCase(std::u16string& text, std::u16string_view search, std::u16string_view replacement)
{
    const std::u16string copy = text;
    ReplaceFound(text, copy, search, replacement, true);
}

void TrimLeft(std::u16string& text)
{
    std::size_t begin = 0;
    while (begin < text.size() && IsWhiteSpace(text[begin]))
        ++begin;
    text.erase(0, begin);
}

void TrimRight(std::u16string& text)
{
    std::size_t end = text.size();
    while (end > 0 && IsWhiteSpace(text[end - 1]))
        --end;
    text.erase(end);
}

void Trim(std::u16string& text)
{
    TrimRight(text);
    TrimLeft(text);
}

std::u16string NormalizeText(int mode, std::u16string_view text)
{
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2* normalizer = nullptr;
    switch (mode) {
    case 0:
        normalizer = unorm2_getNFCInstance(&status);
        break;
    case 1:
        normalizer = unorm2_getNFDInstance(&status);
        break;
    case 2:
        normalizer = unorm2_getNFKCInstance(&status);
        break;
    case 3:
        normalizer = unorm2_getNFKDInstance(&status);
        break;
    default:
        return std::u16string(text);
    }
    // ICU takes lengths as int32_t, so longer text is returned as it is.
    if (U_FAILURE(status) || text.size() > static_cast<std::size_t>(INT32_MAX))
        return std::u16string(text);
    // An unpaired surrogate cannot be normalised; the text then stays as it is.
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (U16_IS_LEAD(text[i]) && i + 1 < text.size() && U16_IS_TRAIL(text[i + 1]))
            ++i;
        else if (U16_IS_SURROGATE(text[i]))
            return std::u16string(text);
    }
    // Up to five attempts, each sized by the length the previous one asked for.
    std::int32_t estimate = static_cast<std::int32_t>(text.size());
    // The first attempt assumes the length stays the same. On overflow ICU reports the length it
    // needs, so NFD of "é" (one unit) asks for 2, and the second attempt fits.
    for (int attempt = 0; attempt < 5; ++attempt) {
        std::u16string result(static_cast<std::size_t>(estimate), u'\0');
        status = U_ZERO_ERROR;
        const std::int32_t length =
            unorm2_normalize(normalizer, text.data(), static_cast<std::int32_t>(text.size()), result.data(),
                             estimate, &status);
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            estimate = length;
            continue;
        }
        if (U_FAILURE(status))
            break;
        result.resize(static_cast<std::size_t>(length));
        return result;
    }
    // Reached after five overflows or any other ICU failure.
    return std::u16string(text);
}

} // namespace Zentrova
