#pragma once

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

class QListWidget;

namespace Zentrova {
class IClipboardWindow;
}

namespace Zentrova::Util {

// The path trimmed of white space at both ends, with a separator at its end: unchanged when
// empty or already ending with "\" or "/"; otherwise "\" is appended when the path holds ":"
// or "\" anywhere, else "/".
std::u16string EnsureTrailingSeparator(std::u16string_view path);

// The URL of a help book's entry page at a context-help topic: "file://" + the canonical
// path of <installation directory>/HTMLHelp/<book of the help type> + "/Default.htm#cshid="
// + the topic. Help types: 0 "VYR_Install_Manual_HTML5", 1 "VYR_KIV_HTML5",
// 2 "Vyr_User_Guide_HTMLHelp". A relative installation directory is resolved against the
// current directory.
//
// Throws std::logic_error("Unknown help type: " + type) for any other type, and
// std::filesystem::filesystem_error when the book's folder does not exist (help not
// installed) or the current directory cannot be read.
std::u16string GetHelpUrl(std::u16string_view installationDirectory, int helpType, unsigned topic);

// A copy of the text, trimmed at both ends when asked, with the character appended unless the
// copy is empty or already ends with it.
std::u16string AppendIfMissing(std::u16string_view text, char16_t character, bool trim);
void AppendIfMissingInPlace(std::u16string& text, char16_t character, bool trim);

// In place: the directory part of a path with one separator at its end ("C:\a\b.txt" gives
// "C:\a\", "/a/b.txt" gives "/a/"); a path without a separator becomes empty. "\" and "/"
// both separate; the one appended is the kind the path used last ("\" for a bare "\...").
void GetDirectoryPart(std::u16string& path);

// The widest item text of a list in the list's font plus the average character width of the
// application's font; 0 for an empty list.
int GetWidestItemWidth(const QListWidget& list);

// The pieces between "," characters, each trimmed when asked and left out when empty if asked;
// a text ending in "," yields no empty last piece.
std::vector<std::u16string> SplitAtComma(std::u16string_view text, bool trim, bool skipEmpty);

// Position of part inside text from start, both lower-cased; -1 when absent.
int FindNoCase(std::u16string_view text, std::u16string_view part, int start);

std::u16string ValueOrDefault(std::u16string_view text, std::u16string_view defaultValue);

// A copy with every occurrence of search, found without regard to case, replaced; the search
// continues after each replacement.
std::u16string ReplaceAllNoCase(std::u16string_view text, std::u16string_view search,
                                std::u16string_view replacement);

// All lines of a text file (UTF-8, "\r\n" or "\n" line ends); false when it cannot be opened.
bool ReadLines(const std::filesystem::path& path, std::vector<std::u16string>& lines);

// The first piece between separators at least length characters long, with its number counted
// from 0; an empty text and -1 when there is none.
std::u16string FindLongLine(std::u16string_view text, char16_t separator, std::size_t length, int& number);

// When a line is longer than the limit: the report "The Line length limit of <limit> has been
// exceeded.\r\nLine <n> is too long.  The line contains:\r\n\r\n"<line>"\r\n\r\nThe procedure
// has not been saved." and true; false and no report otherwise.
bool CheckLineLength(std::u16string_view text, int limit, char16_t separator, std::u16string& report);

// Reads a compiler result file: trimmed, non-empty lines; the first is the result code when it
// is a decimal integer (the message is then emptied), else the code is -2, the line is the
// message and rewrite is cleared; the second is the message when that is still empty, else the
// first detail line; the rest are detail lines. With rewrite still set the file is rewritten
// with the detail lines alone. False when the file cannot be opened.
bool ReadResultFile(const std::filesystem::path& path, bool& rewrite, int& code, std::u16string& message,
                    std::vector<std::u16string>* details);

// Reads "<directory>/znl_<name><number>.err": -3 when its code is not 0 (or it cannot be
// opened, the message then saying so), else 1, or -1 with ", but warnings were detected"
// appended to the message when details are asked for and there are some.
int ReadCompileErrorFile(std::u16string_view directory, std::u16string_view name, int number, bool rewrite,
                         std::u16string& message, std::vector<std::u16string>* details);

// Replaces each token written between delimiters ("$YYYY$") by its text in which every key,
// read as a case-insensitive regular expression, is replaced by its value. Longer keys go
// first, then alphabetical order, so "YYYY" is not taken for two "YY". The keys used are added
// to used.
std::u16string ReplaceTokens(std::u16string_view text, const std::map<std::u16string, std::u16string>& values,
                             char16_t delimiter, std::set<std::u16string>* used = nullptr);

// The tokens of a name template by the given time: YYYY (width 4), YY (year modulo 1000,
// width 2, blank-padded), MM, DD, HH, MI, SS (width 2, zero-padded) and SEQUENCE.
std::u16string ExpandNameTemplate(std::u16string_view nameTemplate, long long sequence, const std::tm& time);
// The same by the local time now.
std::u16string ExpandNameTemplate(std::u16string_view nameTemplate, long long sequence);

// A "/"-separated path rebuilt from its non-empty components, a leading "/" kept: a component
// that matches "^[\w._-]*$" or holds a "\" is followed by "/", any other is put in double
// quotation marks and followed by "/".
std::u16string QuotePathComponents(std::u16string_view path);

struct DateTime
{
    int year = 0; // 0: the local time now
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
};
// "%A %B %d, %Y  %H:%M:%S", or the long date and the time joined by " at " for style 1;
// "Invalid DateTime" for a date that does not exist.
std::u16string FormatDateTime(const DateTime& dateTime, int style);

// Where the help redirect page lives: "redirect_cshid" + "_" + the user's logon name (when it
// can be read) + ".htm" in a directory only the user can reach ($XDG_RUNTIME_DIR, else
// "dorvex-<uid>" in the temporary directory, made with mode 0700 and refused unless it is the
// user's own real directory). Empty when there is no such directory.
std::filesystem::path GetHelpRedirectFilePath();

// Writes a one-line page that redirects at once to the URL (written HTML-escaped) into the
// redirect file, replacing an older one, and returns its path; empty when it cannot be written.
std::filesystem::path WriteHelpRedirectFile(std::u16string_view url);

// The program's own version texts, compiled into it.
struct VersionStrings
{
    std::u16string companyName;
    std::u16string privateBuild;
    std::u16string productName;
    std::u16string internalName;
    std::u16string fileDescription;
    std::u16string fileVersion;
    std::u16string specialBuild;
    std::u16string legalCopyright;
};
// The running program's path and version texts: "(c)" and "(C)" in the copyright become
// U+00A9, the file version has "," turned into "." and no spaces. Returns an empty text, or
// "Failure getting module path" when the path cannot be read.
std::u16string GetOEMStringsFromVersionResource(std::u16string& programPath, VersionStrings& strings);

// CRC-32 (IEEE 802.3) of the text's UTF-16 code units as little-endian bytes.
std::uint32_t StringCrc32(std::u16string_view text);

// Puts the text on the clipboard of the window as Unicode text (the narrow form is UTF-8). A
// null window or clipboard handle is a precondition failure; see Zentrova::Clipboard for the
// rest.
void CopyTextToClipboard(IClipboardWindow* window, std::string_view text);
void CopyTextToClipboard(IClipboardWindow* window, std::u16string_view text);

} // namespace Zentrova::Util
