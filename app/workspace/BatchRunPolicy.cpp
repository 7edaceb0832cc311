#include "app/workspace/BatchRunPolicy.h"

#include "CommonNonMfcLib/StringUtil.h"
#include "platform/TextFile.h"

#include <cerrno>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace Zentrova {
namespace {

std::filesystem::path PathOf(const std::u16string& text)
{
    try {
        return std::filesystem::path(WideToUtf8(text));
    } catch (const std::range_error&) {
        return {};
    }
}

// Whether two paths name one file, also when the files do not exist yet.
bool SameFile(const std::filesystem::path& a, const std::filesystem::path& b)
{
    std::error_code error;
    if (std::filesystem::equivalent(a, b, error))
        return true;
    const auto canonicalA = std::filesystem::weakly_canonical(std::filesystem::absolute(a, error), error);
    const auto canonicalB = std::filesystem::weakly_canonical(std::filesystem::absolute(b, error), error);
    return !error && canonicalA == canonicalB;
}

// Whether the path names the regular file with that device and inode (a link to it too).
bool IsFile(const std::filesystem::path& path, const struct stat& file)
{
    struct stat status = {};
    return !path.empty() && ::stat(path.c_str(), &status) == 0 && status.st_dev == file.st_dev &&
           status.st_ino == file.st_ino;
}

std::u16string RowsOutputted(int rows)
{
    return Utf8ToWide(std::to_string(rows)) + u" rows outputted";
}

// Writes the decimal digits of a non-negative number to out; returns the end.
char* PutNumber(char* out, int number) noexcept
{
    char digits[16];
    int count = 0;
    unsigned value = number < 0 ? 0u : static_cast<unsigned>(number);
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (count > 0)
        *out++ = digits[--count];
    return out;
}

char* PutText(char* out, std::string_view text) noexcept
{
    for (const char c : text)
        *out++ = c;
    return out;
}

} // namespace

BatchRunPolicy::Take BatchRunPolicy::TakeFiles(const Files& files)
{
    const auto log = PathOf(files.log);
    const auto output = PathOf(files.output);
    // The script is the user's: no output file or log of the run overwrites it.
    struct stat command = {};
    const auto commandPath = PathOf(files.command);
    if (!commandPath.empty() && ::stat(commandPath.c_str(), &command) == 0 && S_ISREG(command.st_mode)) {
        if (IsFile(output, command))
            return Refuse(u"The output file is the command file: " + files.output, false);
        if (IsFile(log, command))
            return Refuse(u"The log file is the command file: " + files.log, true);
    }
    if (!log.empty() && !output.empty() && SameFile(log, output))
        return Refuse(u"The output file and the log file are one file: " + files.log, false);
    if (files.log.empty())
        return Take::Taken;
    return TakeLog(log, files.log);
}

BatchRunPolicy::Take BatchRunPolicy::TakeLog(const std::filesystem::path& path, const std::u16string& name)
{
    using LockResult = Platform::FileLock::Result;
    const LockResult locked = path.empty() ? LockResult::Failed : m_lock.Lock(path);
    if (locked == LockResult::InUse)
        return Refuse(u"The log file is in use by another run: " + name, true);
    // Nothing runs that the log could not tell of.
    if (locked == LockResult::Failed)
        return Refuse(u"The log file cannot be opened: " + name, true);
    m_log = path;
    return Take::Taken;
}

BatchRunPolicy::Take BatchRunPolicy::Refuse(std::u16string text, bool log)
{
    m_refusal = std::move(text);
    m_bLogRefused = log;
    m_log.clear();
    m_lock.Unlock();
    return Take::Refused;
}

bool BatchRunPolicy::WriteLog(std::initializer_list<std::u16string_view> lines)
{
    if (m_log.empty())
        return true;
    using Platform::TextFile;
    TextFile log;
    if (!log.Open(m_log, TextFile::Access::Write, TextFile::Encoding::Narrow))
        return false;
    bool ok = true;
    for (auto line : lines) {
        ok = log.Write(line) && ok;
        ok = log.Write(u"\n") && ok;
    }
    return log.Close() && ok;
}

bool BatchRunPolicy::AppendToLog(std::u16string_view line)
{
    if (m_log.empty())
        return true;
    using Platform::TextFile;
    TextFile log;
    if (!log.Open(m_log, TextFile::Access::Append, TextFile::Encoding::Narrow))
        return false;
    const bool written = log.Write(line) && log.Write(u"\n");
    return log.Close() && written;
}

bool BatchRunPolicy::LogRowsOutputted(int rows)
{
    NoteRowsInFile(rows);
    return WriteLog({RowsOutputted(rows)});
}

bool BatchRunPolicy::LogStatementFailed(std::u16string_view failure, std::u16string_view statement)
{
    return WriteLog({u"Statement Failed: " + std::u16string(failure), u"SQL: " + std::u16string(statement)});
}

bool BatchRunPolicy::LogOutputWriteFailed(std::u16string_view statement)
{
    if (statement.empty())
        return WriteLog({u"Output file write failed"});
    return WriteLog({u"Output file write failed", u"SQL: " + std::u16string(statement)});
}

bool BatchRunPolicy::LogCancelled()
{
    return WriteLog({u"cancelled", RowsOutputted(RowsInFile())});
}

bool BatchRunPolicy::WriteCancelledNow() const noexcept
{
    if (m_log.empty())
        return true;
    char text[64];
    char* end = PutText(text, "cancelled\r\n");
    end = PutNumber(end, RowsInFile());
    end = PutText(end, " rows outputted\r\n");
    const int fd = ::open(m_log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK, 0666);
    if (fd < 0)
        return false;
    const auto size = static_cast<std::size_t>(end - text);
    const bool written = ::write(fd, text, size) == static_cast<ssize_t>(size);
    return ::close(fd) == 0 && written;
}

std::u16string BatchRunPolicy::ExitLine(int code) const
{
    std::u16string meaning;
    switch (code) {
    case kExitRowLimit:
        meaning = u"the row limit was reached";
        break;
    case kExitOutputFile:
        meaning = m_bLogRefused ? u"the log file could not be opened"
                                : u"the output file could not be opened or written";
        break;
    case kExitNoStatementHandle:
        meaning = u"no statement could be allocated (is the data source connected?)";
        break;
    case kExitNothingToRun:
        meaning = u"the script holds no statement that can run";
        break;
    case kExitStatementFailed:
        meaning = u"a statement failed";
        break;
    default:
        // 128 + the number of the termination signal that stopped the run.
        if (code > 128)
            meaning = u"the run was stopped by a signal";
        break;
    }
    return u"Dorvex batch run: exit code " + Utf8ToWide(std::to_string(code)) + u", " + meaning;
}

} // namespace Zentrova
