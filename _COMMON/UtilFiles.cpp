// The file-bound parts of Zentrova::Util: text files, compiler result files, the help
// redirect page and the program's version texts.
#include "_COMMON/Util.h"

#include "CommonNonMfcLib/StringUtil.h"
#include "CommonNonMfcLib/WideStringUtil.h"
#include "_COMMON/VersionInfo.h"
#include "platform/FileReplace.h"
#include "platform/TextFile.h"

#include <cerrno>
#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace Zentrova::Util {
namespace {

using Platform::TextFile;

// Accepts an optional sign followed by one or more digits and nothing else: "+7" and "-0" parse,
// while "", "-" and " 7" fail. value is written only on success.
bool ParseDecimal(std::u16string_view text, int& value)
{
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        negative = text[i++] == u'-';
    if (i == text.size())
        return false;
    long long result = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < u'0' || text[i] > u'9')
            return false;
        result = result * 10 + (text[i] - u'0');
        // Stops as soon as the magnitude passes 2147483648, so a long run of digits cannot
        // overflow result.
        if (result > 0x80000000LL)
            return false;
    }
    if (negative)
        result = -result;
    // "-2147483648" passes because it is negated first, while "2147483648" is rejected here.
    if (result > 0x7FFFFFFF)
        return false;
    value = static_cast<int>(result);
    return true;
}

std::u16string OpenFailedText(const std::filesystem::path& path)
{
    return u"An attempt to open the file\n" + Utf8ToWideLenient(path.string()) + u"\nHas Failed.!!";
}

// Quotes are escaped too, because the text is placed inside a double-quoted HTML attribute.
std::u16string HtmlEscaped(std::u16string_view text)
{
    std::u16string escaped;
    for (char16_t unit : text) {
        switch (unit) {
        case u'&':
            escaped += u"&amp;";
            break;
        case u'<':
            escaped += u"&lt;";
            break;
        case u'>':
            escaped += u"&gt;";
            break;
        case u'"':
            escaped += u"&quot;";
            break;
        case u'\'':
            escaped += u"&#39;";
            break;
        default:
            escaped += unit;
        }
    }
    return escaped;
}

std::string LogonName()
{
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    // Looks up the effective user. If the entry does not fit the buffer or cannot be read, the
    // name is empty.
    if (getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name)
        return found->pw_name;
    return {};
}

// A directory that is the user's own: a real directory (no symbolic link), owned by the user,
// that nobody else may enter.
bool IsPrivateDirectory(const std::filesystem::path& directory)
{
    struct stat info
    {};
    // lstat does not follow links, so a symbolic link to a directory fails S_ISDIR. 0077 requires
    // every group and other permission bit to be clear.
    return ::lstat(directory.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() &&
           (info.st_mode & 0077) == 0;
}

std::filesystem::path PrivateDirectory()
{
    // XDG_RUNTIME_DIR is used only when it is absolute and passes the private check; otherwise the
    // temporary directory is used.
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime == '/') {
        if (IsPrivateDirectory(runtime))
            return runtime;
    }
    std::error_code error;
    std::filesystem::path temporary = std::filesystem::temp_directory_path(error);
    if (error)
        temporary = "/tmp";
    // Named per user, for example "dorvex-1000" for uid 1000.
    const std::filesystem::path directory = temporary / ("dorvex-" + std::to_string(::geteuid()));
    // An existing entry is accepted here but must still pass the private check, so a name held by
    // another user, or by a link, is refused.
    if (::mkdir(directory.c_str(), 0700) != 0 && errno != EEXIST)
        return {};
    return IsPrivateDirectory(directory) ? directory : std::filesystem::path();
}

std::u16string ReplaceCopyright(std::u16string text)
{
    for (std::u16string_view sign : {u"(c)", u"(C)"})
        ReplaceAll(text, sign, u"\u00A9");
    return text;
}

std::u16string DottedVersion(std::u16string text)
{
    ReplaceAll(text, u",", u".");
    ReplaceAll(text, u" ", u"");
    return text;
}

} // namespace

// Lines are appended to whatever the vector already holds.
bool ReadLines(const std::filesystem::path& path, std::vector<std::u16string>& lines)
{
    TextFile file;
    if (!file.Open(path, TextFile::Access::Read, TextFile::Encoding::Narrow))
        return false;
    std::u16string line;
    while (file.ReadLine(line))
        lines.push_back(line);
    return true;
}

bool ReadResultFile(const std::filesystem::path& path, bool& rewrite, int& code, std::u16string& message,
                    std::vector<std::u16string>* details)
{
    std::vector<std::u16string> lines;
    if (!ReadLines(path, lines))
        return false;
    // Stays -2 when the file has no non-empty line.
    code = -2;
    std::vector<std::u16string> detailLines;
    std::size_t index = 0;
    for (std::u16string& line : lines) {
        Trim(line);
        if (line.empty())
            continue;
        // index counts only the non-empty lines.
        if (index == 0) {
            if (ParseDecimal(line, code)) {
                message.clear();
            } else {
                code = -2;
                message = line;
                rewrite = false;
            }
        } else if (index == 1 && message.empty()) {
            message = line;
        } else {
            detailLines.push_back(line);
        }
        ++index;
    }
    // The rewritten file holds only the detail lines, each ended by "\n".
    if (rewrite) {
        std::u16string text;
        for (const auto& line : detailLines)
            text += line + u"\n";
        Platform::ReplaceFileWithText(path, text, TextFile::Encoding::Narrow);
    }
    if (details)
        *details = std::move(detailLines);
    return true;
}

int ReadCompileErrorFile(std::u16string_view directory, std::u16string_view name, int number, bool rewrite,
                         std::u16string& message, std::vector<std::u16string>* details)
{
    // Directory "/w", name "job" and number 3 give "/w/znl_job3.err".
    const std::u16string fileName = EnsureTrailingSeparator(directory) + u"znl_" + std::u16string(name) +
                                    Utf8ToWide(std::to_string(number)) + u".err";
    const std::filesystem::path path(WideToUtf8(fileName));
    int code = -2;
    std::vector<std::u16string> lines;
    // The detail lines are collected only when the caller asks for them.
    if (!ReadResultFile(path, rewrite, code, message, details ? &lines : nullptr)) {
        message = OpenFailedText(path);
        return -3;
    }
    // Any non-zero code fails, including -2 when the first line is not a number; the message is
    // the one read from the file.
    if (code != 0)
        return -3;
    if (details && !lines.empty()) {
        message += u", but warnings were detected";
        *details = std::move(lines);
        return -1;
    }
    // No warnings: the caller's vector is emptied, so no stale lines are left in it.
    if (details)
        details->clear();
    return 1;
}

std::filesystem::path GetHelpRedirectFilePath()
{
    const std::filesystem::path directory = PrivateDirectory();
    if (directory.empty())
        return {};
    std::string name = "redirect_cshid";
    // With a known logon name the file becomes "redirect_cshid_<name>.htm".
    if (const std::string user = LogonName(); !user.empty())
        name += "_" + user;
    name += ".htm";
    return directory / name;
}

std::filesystem::path WriteHelpRedirectFile(std::u16string_view url)
{
    // Worked out once per process; later calls reuse the same path.
    static const std::filesystem::path path = GetHelpRedirectFilePath();
    // The directory is checked again: it may have been removed since.
    if (path.empty() || !IsPrivateDirectory(path.parent_path()))
        return {};
    const std::u16string page = u"<html><head><meta http-equiv=\"refresh\" content=\"0; url=" +
                                HtmlEscaped(url) + u"\"></head><body></body></html>";
    // A page that cannot be written gives an empty path rather than a stale file's path.
    if (!Platform::ReplaceFileWithText(path, page, TextFile::Encoding::Narrow))
        return {};
    return path;
}

std::u16string GetOEMStringsFromVersionResource(std::u16string& programPath, VersionStrings& strings)
{
    std::error_code error;
    // The link names the running executable on Linux.
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return u"Failure getting module path";
    programPath = Utf8ToWideLenient(program.string());
    strings.companyName = VersionInfo::kCompanyName;
    strings.privateBuild = VersionInfo::kPrivateBuild;
    strings.productName = VersionInfo::kProductName;
    strings.internalName = VersionInfo::kInternalName;
    strings.fileDescription = VersionInfo::kFileDescription;
    strings.fileVersion = DottedVersion(VersionInfo::kFileVersion);
    strings.specialBuild = VersionInfo::kSpecialBuild;
    strings.legalCopyright = ReplaceCopyright(VersionInfo::kLegalCopyright);
    return {};
}

} // namespace Zentrova::Util
