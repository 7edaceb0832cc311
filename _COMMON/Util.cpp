/*
 * Text, path and formatting helpers used across the program, most of them working on UTF-16
 * strings. The private helpers at the top convert between std::u16string and ICU strings, build
 * literal regex pieces, pad numbers and check dates, and the exported functions are built on them.
 * ReplaceTokens drives ExpandNameTemplate: one ICU pattern finds each delimited token, and every
 * key is then applied to that token in turn. GetHelpUrl resolves the installation directory with
 * std::filesystem::canonical. The clipboard functions check their window with Precondition before
 * they hand the text to Clipboard.
 */
#include "_COMMON/Util.h"

#include "CommonNonMfcLib/Clipboard.h"
#include "CommonNonMfcLib/Contract.h"
#include "CommonNonMfcLib/StringUtil.h"
#include "CommonNonMfcLib/WideStringUtil.h"

#include <QApplication>
#include <QFontMetrics>
#include <QListWidget>

#include <unicode/regex.h>
#include <unicode/unistr.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

namespace Zentrova::Util {
namespace {

// Indexed by the helpType of GetHelpUrl; each entry is a folder name under HTMLHelp.
constexpr std::array<std::u16string_view, 3> kHelpBooks{
    u"VYR_Install_Manual_HTML5",
    u"VYR_KIV_HTML5",
    u"Vyr_User_Guide_HTMLHelp",
};

constexpr ContractSite kCopyNarrowSite{"_COMMON\\Util", 821};
constexpr ContractSite kCopyWideSite{"_COMMON\\Util", 829};

std::u16string Trimmed(std::u16string_view text)
{
    std::u16string result(text);
    Trim(result);
    return result;
}

std::u16string Lower(std::u16string_view text)
{
    std::u16string result(text);
    // One unit in and one unit out, so the copy keeps the text's length and a position found in it
    // is also a position in the original.
    for (char16_t& unit : result)
        unit = ToLower(unit);
    return result;
}

icu::UnicodeString ToIcu(std::u16string_view text)
{
    return icu::UnicodeString(text.data(), static_cast<int32_t>(text.size()));
}

std::u16string FromIcu(const icu::UnicodeString& text)
{
    return std::u16string(text.getBuffer(), static_cast<std::size_t>(text.length()));
}

// A pattern that matches the code unit literally.
std::u16string EscapedUnit(char16_t unit)
{
    char buffer[16];
    // For example '$' (U+0024) gives "\x{0024}", so a delimiter that is a regex metacharacter
    // still matches only itself.
    std::snprintf(buffer, sizeof buffer, "\\x{%04X}", static_cast<unsigned>(unit));
    return Utf8ToWide(buffer);
}

// A replacement text with ICU's "$" and "\" taken literally.
icu::UnicodeString LiteralReplacement(std::u16string_view value)
{
    std::u16string escaped;
    for (char16_t unit : value) {
        // In an ICU replacement text "$n" inserts a capture group and "\" escapes the next unit,
        // so a backslash goes before each; a value "$5" is then inserted as the two units "$5".
        if (unit == u'$' || unit == u'\\')
            escaped += u'\\';
        escaped += unit;
    }
    return ToIcu(escaped);
}

std::u16string Padded(int value, int width, char fill)
{
    char buffer[32];
    // The fill only chooses between zero and blank padding, and any fill other than '0' pads with
    // blanks. The width is a minimum: 2024 at width 2 stays "2024".
    if (fill == '0')
        std::snprintf(buffer, sizeof buffer, "%0*d", width, value);
    else
        std::snprintf(buffer, sizeof buffer, "%*d", width, value);
    return Utf8ToWide(buffer);
}

bool IsValidDate(const DateTime& d)
{
    // February is listed as 29 and is lowered to 28 below in a common year.
    static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (d.month < 1 || d.month > 12 || d.day < 1 || d.hour < 0 || d.hour > 23 || d.minute < 0 ||
        d.minute > 59 || d.second < 0 || d.second > 59 || d.year < 100 || d.year > 9999)
        return false;
    // Gregorian rule: a year divisible by 100 is leap only when it is also divisible by 400, so
    // 1900 is not leap and 2000 is.
    const bool leap = (d.year % 4 == 0 && d.year % 100 != 0) || d.year % 400 == 0;
    const int days = d.month == 2 && !leap ? 28 : kDays[d.month - 1];
    return d.day <= days;
}

std::tm LocalNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // localtime_r fills the caller's struct rather than a shared static one.
    localtime_r(&now, &local);
    return local;
}

} // namespace

std::u16string EnsureTrailingSeparator(std::u16string_view path)
{
    std::u16string result = Trimmed(path);
    if (result.empty() || result.back() == u'\\' || result.back() == u'/')
        return result;
    // A path holding ':' or '\' is taken as Windows-style: "C:\data" gets "\", while "/opt/app"
    // and a bare "data" both get "/".
    result += result.find_first_of(u":\\") != std::u16string::npos ? u'\\' : u'/';
    return result;
}

std::u16string GetHelpUrl(std::u16string_view installationDirectory, int helpType, unsigned topic)
{
    // The help type is checked before the filesystem is touched.
    if (helpType < 0 || helpType >= static_cast<int>(kHelpBooks.size()))
        throw std::logic_error("Unknown help type: " + std::to_string(helpType));
    std::u16string directory = EnsureTrailingSeparator(installationDirectory);
    // The separator chosen here is also used after "HTMLHelp" and before "Default.htm". An empty
    // installation directory stays empty and falls back to '/', which gives the relative
    // "HTMLHelp/<book>", later made absolute by canonical().
    const char16_t separator = directory.empty() ? u'/' : directory.back();
    directory += u"HTMLHelp";
    directory += separator;
    directory += kHelpBooks[static_cast<std::size_t>(helpType)];

    // canonical() throws for a folder that does not exist: help that is not installed.
    const std::filesystem::path book =
        std::filesystem::canonical(std::filesystem::path(WideToUtf8(directory)));
    std::u16string url = u"file://";
    const std::u16string bookText = Utf8ToWideLenient(book.string());
    if (bookText.empty() || bookText.front() != u'/')
        url += u'/';
    url += bookText;
    url += separator;
    url += u"Default.htm#cshid=";
    // Topic 1234 ends the URL with "Default.htm#cshid=1234".
    url += Utf8ToWide(std::to_string(topic));
    return url;
}

std::u16string AppendIfMissing(std::u16string_view text, char16_t character, bool trim)
{
    std::u16string result(text);
    AppendIfMissingInPlace(result, character, trim);
    return result;
}

void AppendIfMissingInPlace(std::u16string& text, char16_t character, bool trim)
{
    if (trim)
        Trim(text);
    // Empty text stays empty, also after trimming away only white space, so "" never becomes a
    // lone separator.
    if (!text.empty() && text.back() != character)
        text += character;
}

void GetDirectoryPart(std::u16string& path)
{
    const auto isSeparator = [](char16_t unit) { return unit == u'\\' || unit == u'/'; };
    const std::size_t last = path.find_last_of(u"\\/");
    // With no separator at all '\' is picked, but the path is erased to empty below anyway.
    const char16_t separator = last == std::u16string::npos ? u'\\' : path[last];
    const bool rooted = !path.empty() && isSeparator(path.front());
    // Keeps everything up to and including the last separator: "C:\a\b.txt" becomes "C:\a\". With
    // no separator the whole path is erased.
    path.erase(last == std::u16string::npos ? 0 : last + 1);
    // Removes a run of separators, so "a//b" becomes "a" and then gets one "/" back; "C:\a\"
    // becomes "C:\a" and then "C:\a\" again.
    while (!path.empty() && isSeparator(path.back()))
        path.pop_back();
    // The root keeps its separator.
    if (path.empty() && rooted)
        path = separator;
    // A root "/" already ends with its separator and is left as it is.
    AppendIfMissingInPlace(path, separator, true);
}

int GetWidestItemWidth(const QListWidget& list)
{
    if (list.count() == 0)
        return 0;
    const QFontMetrics itemMetrics(list.font());
    const QFontMetrics deviceMetrics(QApplication::font());
    int widest = 0;
    for (int i = 0; i < list.count(); ++i)
        widest = std::max(widest, itemMetrics.horizontalAdvance(list.item(i)->text()));
    // The application font's average character width is added once to the widest item.
    return widest + deviceMetrics.averageCharWidth();
}

std::vector<std::u16string> SplitAtComma(std::u16string_view text, bool trim, bool skipEmpty)
{
    std::vector<std::u16string> pieces;
    for (std::u16string& piece : Split(text)) {
        // Trimming comes before the empty test, so with both flags a piece of only white space is
        // dropped.
        if (trim)
            Trim(piece);
        if (skipEmpty && piece.empty())
            continue;
        pieces.push_back(std::move(piece));
    }
    return pieces;
}

int FindNoCase(std::u16string_view text, std::u16string_view part, int start)
{
    // A start equal to the length is allowed: ("abc", "", 3) gives 3, and any start beyond the
    // length gives -1.
    if (start < 0 || static_cast<std::size_t>(start) > text.size())
        return -1;
    const std::size_t found = Lower(text).find(Lower(part), static_cast<std::size_t>(start));
    return found == std::u16string::npos ? -1 : static_cast<int>(found);
}

std::u16string ValueOrDefault(std::u16string_view text, std::u16string_view defaultValue)
{
    return std::u16string(text.empty() ? defaultValue : text);
}

std::u16string ReplaceAllNoCase(std::u16string_view text, std::u16string_view search,
                                std::u16string_view replacement)
{
    std::u16string result(text);
    // The qualified name calls the in-place overload of the enclosing namespace; an unqualified
    // call would find this namespace's function instead.
    Zentrova::ReplaceAllNoCase(result, search, replacement);
    return result;
}

std::u16string FindLongLine(std::u16string_view text, char16_t separator, std::size_t length, int& number)
{
    std::size_t begin = 0;
    // index counts pieces from 0. A text without the separator is one piece, and an empty text is
    // one empty piece that is found only when length is 0.
    for (int index = 0;; ++index) {
        std::size_t end = text.find(separator, begin);
        const bool last = end == std::u16string_view::npos;
        if (last)
            end = text.size();
        // With separator '\n' and length 4, "ab\ncdef" gives "cdef" and number 1.
        if (end - begin >= length) {
            number = index;
            return std::u16string(text.substr(begin, end - begin));
        }
        if (last)
            break;
        // A trailing separator leaves one more empty piece to examine.
        begin = end + 1;
    }
    number = -1;
    return {};
}

bool CheckLineLength(std::u16string_view text, int limit, char16_t separator, std::u16string& report)
{
    int number = -1;
    const std::u16string line =
        FindLongLine(text, separator, static_cast<std::size_t>(std::max(limit, 0)) + 1, number);
    if (number < 0)
        return false;
    report = u"The Line length limit of " + Utf8ToWide(std::to_string(limit)) + u" has been exceeded.\r\n";
    // The reported number counts lines from 0, as FindLongLine does.
    report += u"Line " + Utf8ToWide(std::to_string(number)) + u" is too long.  The line contains:\r\n\r\n";
    report += u"\"" + line + u"\"\r\n";
    report += u"\r\nThe procedure has not been saved.";
    return true;
}

std::u16string ReplaceTokens(std::u16string_view text, const std::map<std::u16string, std::u16string>& values,
                             char16_t delimiter, std::set<std::u16string>* used)
{
    // The keys are copied out of the map so they can be ordered longest first. stable_sort keeps
    // the map's ascending key order among keys of equal length.
    std::vector<std::pair<std::u16string, std::u16string>> keys(values.begin(), values.end());
    std::stable_sort(keys.begin(), keys.end(),
                     [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });

    const std::u16string escaped = EscapedUnit(delimiter);
    // With '$' this reads "\x{0024}[^\x{0024}]+\x{0024}": a delimiter, one or more other units,
    // then a delimiter, so "$$" is not a token.
    const std::u16string tokenPattern = escaped + u"[^" + escaped + u"]+" + escaped;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexPattern> tokens(icu::RegexPattern::compile(ToIcu(tokenPattern), 0, status));
    // If the token pattern does not compile, the text is returned unchanged.
    if (U_FAILURE(status))
        return std::u16string(text);
    const icu::UnicodeString input = ToIcu(text);
    std::unique_ptr<icu::RegexMatcher> matcher(tokens->matcher(input, status));
    std::u16string result;
    int32_t copied = 0;
    // status is tested again after find(), because find() reports its errors through it.
    while (U_SUCCESS(status) && matcher->find(status) && U_SUCCESS(status)) {
        const int32_t start = matcher->start(status);
        const int32_t end = matcher->end(status);
        // copied marks how far the input has already gone into result. This copies the plain text
        // between the previous token and this one.
        result += FromIcu(input.tempSubString(copied, start - copied));
        // Drops both delimiters: "$YYYY$" gives the token "YYYY". The pattern's "+" makes the
        // length at least 1.
        icu::UnicodeString token = input.tempSubString(start + 1, end - start - 2);
        for (const auto& [key, value] : keys) {
            UErrorCode keyStatus = U_ZERO_ERROR;
            std::unique_ptr<icu::RegexPattern> keyPattern(
                icu::RegexPattern::compile(ToIcu(key), UREGEX_CASE_INSENSITIVE, keyStatus));
            if (U_FAILURE(keyStatus))
                continue;
            std::unique_ptr<icu::RegexMatcher> keyMatcher(keyPattern->matcher(token, keyStatus));
            if (U_FAILURE(keyStatus) || !keyMatcher->find())
                continue;
            // A key counts as used as soon as it matches, even if its replacement then fails.
            if (used)
                used->insert(key);
            // The keys act one after another on the token as already replaced, so once "YYYY" has
            // become digits, "YY" finds nothing there.
            icu::UnicodeString replaced = keyMatcher->replaceAll(LiteralReplacement(value), keyStatus);
            // The matcher refers to token, so it is destroyed before token is overwritten.
            keyMatcher.reset();
            if (U_SUCCESS(keyStatus))
                token = replaced;
        }
        result += FromIcu(token);
        copied = end;
    }
    // Appends the text after the last token, or the whole input when there were none.
    result += FromIcu(input.tempSubString(copied));
    return result;
}

std::u16string ExpandNameTemplate(std::u16string_view nameTemplate, long long sequence, const std::tm& time)
{
    // tm_year counts years from 1900.
    const int year = time.tm_year + 1900;
    const std::map<std::u16string, std::u16string> values{
        {u"YYYY", Padded(year, 4, ' ')},          {u"YY", Padded(year % 1000, 2, ' ')},
        {u"MM", Padded(time.tm_mon + 1, 2, '0')}, {u"DD", Padded(time.tm_mday, 2, '0')},
        {u"HH", Padded(time.tm_hour, 2, '0')},    {u"MI", Padded(time.tm_min, 2, '0')},
        {u"SS", Padded(time.tm_sec, 2, '0')},     {u"SEQUENCE", Utf8ToWide(std::to_string(sequence))},
    };
    // Tokens are written between '$': with sequence 42, "$SEQUENCE$.txt" gives "42.txt".
    return ReplaceTokens(nameTemplate, values, u'$');
}

std::u16string ExpandNameTemplate(std::u16string_view nameTemplate, long long sequence)
{
    return ExpandNameTemplate(nameTemplate, sequence, LocalNow());
}

std::u16string QuotePathComponents(std::u16string_view path)
{
    // Compiled once, on the first call. If compiling throws, that call fails, and the static is
    // initialised again on the next call.
    static const std::unique_ptr<icu::RegexPattern> plain = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::RegexPattern> pattern(icu::RegexPattern::compile(u"^[\\w._-]*$", 0, status));
        if (U_FAILURE(status))
            throw std::runtime_error(u_errorName(status));
        return pattern;
    }();
    std::u16string result;
    if (!path.empty() && path.front() == u'/')
        result += u'/';
    std::size_t begin = 0;
    // The "<=" lets the piece after the last '/' be visited; begin then passes the size, and the
    // loop ends.
    while (begin <= path.size()) {
        std::size_t end = path.find(u'/', begin);
        if (end == std::u16string_view::npos)
            end = path.size();
        const std::u16string_view component = path.substr(begin, end - begin);
        begin = end + 1;
        // Empty components from "//" or from a leading or trailing '/' are skipped: "/a//b/" gives
        // "/a/b/".
        if (component.empty())
            continue;
        UErrorCode status = U_ZERO_ERROR;
        const icu::UnicodeString text = ToIcu(component);
        std::unique_ptr<icu::RegexMatcher> matcher(plain->matcher(text, status));
        const bool matches = U_SUCCESS(status) && matcher->matches(status) && U_SUCCESS(status);
        // Every kept component is followed by '/': "my dir" gives "\"my dir\"/", and a component
        // holding a backslash stays unquoted.
        if (matches || component.find(u'\\') != std::u16string_view::npos)
            result += std::u16string(component) + u"/";
        else
            result += u"\"" + std::u16string(component) + u"\"/";
    }
    return result;
}

std::u16string FormatDateTime(const DateTime& dateTime, int style)
{
    std::tm time{};
    // A year of 0 means the local time now, and the other fields are ignored.
    if (dateTime.year == 0) {
        time = LocalNow();
    } else {
        if (!IsValidDate(dateTime))
            return u"Invalid DateTime";
        time.tm_year = dateTime.year - 1900;
        time.tm_mon = dateTime.month - 1;
        time.tm_mday = dateTime.day;
        time.tm_hour = dateTime.hour;
        time.tm_min = dateTime.minute;
        time.tm_sec = dateTime.second;
        // -1 lets mktime work out daylight saving itself. mktime runs on a copy only to get the
        // weekday for %A, so the fields shown stay as given. If mktime fails, tm_wday keeps the 0
        // from value-initialisation.
        time.tm_isdst = -1;
        std::tm normalised = time;
        if (std::mktime(&normalised) != static_cast<std::time_t>(-1))
            time.tm_wday = normalised.tm_wday;
    }
    // Any style other than 1 uses the second format; "%-d" prints the day without padding.
    const char* format = style == 1 ? "%A, %B %-d, %Y at %X" : "%A %B %d, %Y  %H:%M:%S";
    char buffer[256];
    // strftime returns 0 when the text does not fit, which gives an empty result.
    const std::size_t length = std::strftime(buffer, sizeof buffer, format, &time);
    return Utf8ToWideLenient(std::string_view(buffer, length));
}

std::uint32_t StringCrc32(std::u16string_view text)
{
    // crc32 with a null buffer returns zlib's starting value.
    uLong crc = crc32(0L, Z_NULL, 0);
    unsigned char bytes[2];
    for (char16_t unit : text) {
        // The low byte goes first, so 'A' (0x0041) feeds 0x41 and then 0x00, whatever the host's
        // byte order.
        bytes[0] = static_cast<unsigned char>(unit & 0xFF);
        bytes[1] = static_cast<unsigned char>(unit >> 8);
        crc = crc32(crc, bytes, 2);
    }
    return static_cast<std::uint32_t>(crc);
}

void CopyTextToClipboard(IClipboardWindow* window, std::string_view text)
{
    // Both the window and its clipboard handle must be non-null before the handle is dereferenced
    // below.
    Precondition(window != nullptr && window->ClipboardHandle() != nullptr, kCopyNarrowSite);
    const std::u16string wide = Utf8ToWideLenient(text);
    Clipboard clipboard(*window->ClipboardHandle());
    // The length is counted in UTF-16 code units, not bytes.
    clipboard.SetText(wide.data(), wide.size());
}

void CopyTextToClipboard(IClipboardWindow* window, std::u16string_view text)
{
    Precondition(window != nullptr && window->ClipboardHandle() != nullptr, kCopyWideSite);
    Clipboard clipboard(*window->ClipboardHandle());
    clipboard.SetText(text.data(), text.size());
}

} // namespace Zentrova::Util
