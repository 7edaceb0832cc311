#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace Zentrova {

// Text functions on UTF-16 strings. Case and white space follow the Unicode character
// database (simple case mapping per code unit), whatever the process locale.

// Natural-order comparison: "_" counts as a space, case is folded, runs of digits compare by
// length and then digit by digit (so a2 < a10, 7 < 007). Texts equal but for case give 0 with
// ignoreCase, else the difference of the first code units that differ in case.
int NaturalCompare(std::u16string_view a, std::u16string_view b, bool ignoreCase);

// The identifier with "_" at its word boundaries: GetDataSource gives Get_Data_Source,
// XMLParser gives XML_Parser, Table1 gives Table_1.
std::u16string SeparateWords(std::u16string_view identifier);

// Both texts upper-cased, then compared code unit by code unit: negative, 0 or positive.
int CompareNoCase(std::u16string_view a, std::u16string_view b);

bool Contains(std::u16string_view text, std::u16string_view part);
bool ContainsNoCase(std::u16string_view text, std::u16string_view part);

// Position of part in text from start, both upper-cased; npos when absent.
std::size_t FindNoCase(std::u16string_view text, std::u16string_view part, std::size_t start = 0);

// The pieces between "," characters, untrimmed; empty pieces are kept except after a final ",".
std::vector<std::u16string> Split(std::u16string_view text);

bool EndsWith(std::u16string_view text, std::u16string_view suffix);

// Whether the file opens for reading.
bool IsFileReadable(const std::u16string& path);
// The directory, a "/" unless it already ends with "/" or "\", and the file name, then
// IsFileReadable.
bool IsFileInDirectoryReadable(const std::u16string& directory, const std::u16string& fileName);

// The whole text file (UTF-8, decoded leniently), each line followed by "\n" ("\r\n" line ends
// read as "\n"); empty when it cannot be opened.
std::u16string ReadTextFile(const std::u16string& path);

// In place: every occurrence of search (exactly, or upper-cased) is replaced; the search goes
// on after the inserted replacement. An empty search text changes nothing.
void ReplaceAll(std::u16string& text, std::u16string_view search, std::u16string_view replacement);
void ReplaceAllNoCase(std::u16string& text, std::u16string_view search, std::u16string_view replacement);

// In place: remove leading, trailing, or trailing then leading white space.
void TrimLeft(std::u16string& text);
void TrimRight(std::u16string& text);
void Trim(std::u16string& text);

// Whether the code unit is white space.
bool IsWhiteSpace(char16_t unit) noexcept;
// The code unit upper-cased or lower-cased by the simple case mapping.
char16_t ToUpper(char16_t unit) noexcept;
char16_t ToLower(char16_t unit) noexcept;

// Unicode normalisation: mode 0 form C, 1 form D, 2 form KC, 3 form KD. The text comes back
// unchanged for another mode or text that cannot be normalised (an unpaired surrogate).
std::u16string NormalizeText(int mode, std::u16string_view text);

} // namespace Zentrova
