#include "app/workspace/BatchRunPolicy.h"

#include "CommonNonMfcLib/StringUtil.h"
#include "platform/NarrowEncoding.h"
#include "platform/TextFile.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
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

// What exit code 5 means when the run refused its files.
constexpr std::u16string_view kOutputNotOpened = u"the output file could not be opened or written";
constexpr std::u16string_view kNotOpened = u"the log file could not be opened";
constexpr std::u16string_view kNotWritten = u"the log file could not be written";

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
            m_outputRefusal = u"The output file is the command file: " + files.output;
        if (IsFile(log, command)) {
            const std::u16string logText = u"The log file is the command file: " + files.log;
            if (!m_outputRefusal.empty())
                return Refuse(m_outputRefusal + u"\n" + logText, kOutputNotOpened);
            return Refuse(logText, kNotOpened);
        }
    }
    if (!log.empty() && !output.empty() && SameFile(log, output))
        return Refuse(u"The output file and the log file are one file: " + files.log, kOutputNotOpened);
    m_outputPath = output;
    m_outputName = files.output;
    if (files.log.empty())
        return m_outputRefusal.empty() ? Take::Taken : Refuse(m_outputRefusal, kOutputNotOpened);
    // A refused output file waits for TakeScript: the log, once known to be none of the
    // script's files, tells why.
    const Take taken = TakeLog(log, files.log, false);
    if (taken == Take::Refused && !m_outputRefusal.empty())
        return Refuse(m_outputRefusal + u"\n" + m_refusal, kOutputNotOpened);
    return taken;
}

BatchRunPolicy::Take BatchRunPolicy::TakeScript(const std::vector<std::u16string>& includes)
{
    // The script's include files are the user's too: the run reads them once its files are
    // open, and must not have written over them.
    bool outputIncluded = false;
    bool logIncluded = false;
    for (const auto& include : includes) {
        const auto includePath = PathOf(include);
        if (includePath.empty())
            continue;
        outputIncluded = outputIncluded || (!m_outputPath.empty() && SameFile(includePath, m_outputPath));
        logIncluded = logIncluded || (!m_takenLogPath.empty() && SameFile(includePath, m_takenLogPath));
    }
    std::u16string outputText = m_outputRefusal;
    if (outputText.empty() && outputIncluded)
        outputText = u"The output file is an include file: " + m_outputName;
    if (logIncluded) {
        // The log is left as it is; the reason goes to standard error only.
        if (m_bLogCreated)
            ::unlink(m_takenLogPath.c_str());
        const std::u16string logText = u"The log file is an include file: " + m_logName;
        return Refuse(outputText.empty() ? logText : outputText + u"\n" + logText,
                      outputText.empty() ? kNotOpened : kOutputNotOpened);
    }
    // From here on the log is known to be none of the script's files.
    if (m_log && !EmptyLog())
        return Refuse(u"The log file cannot be written: " + m_logName, kNotWritten);
    ReleaseLog();
    if (!outputText.empty()) {
        // Like any other refusal of a run that has its log: the log tells why, not an earlier run.
        m_refusal = outputText;
        m_refusalMeaning = kOutputNotOpened;
        return Take::Refused;
    }
    return Take::Taken;
}

void BatchRunPolicy::ReleaseLog() noexcept
{
    m_bLogReleased.store(true, std::memory_order_release);
    if (m_log)
        m_logFd.store(m_log.Get(), std::memory_order_release);
}

bool BatchRunPolicy::EmptyLog()
{
    if (m_bLogEmptied)
        return true;
    m_bLogEmptied = true;
    return !m_bLogRegular || ::ftruncate(m_log.Get(), 0) == 0;
}

BatchRunPolicy::Take BatchRunPolicy::TakeLog(const std::filesystem::path& path, const std::u16string& name,
                                             bool empty)
{
    m_logName = name;
    m_takenLogPath = path;
    struct stat before = {};
    const bool existed = ::lstat(path.c_str(), &before) == 0;
    const std::u16string cannotOpen = u"The log file cannot be opened: " + name;
    const std::u16string cannotWrite = u"The log file cannot be written: " + name;
    if (path.empty())
        return Refuse(cannotOpen, kNotOpened);
    // Opened without truncation: another run's log stays as it is when the lock is refused.
    constexpr int kFlags = O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC;
    Platform::FileDescriptor fd(::open(path.c_str(), kFlags | O_NONBLOCK, 0666));
    if (!fd && errno == ENXIO) {
        // A FIFO without a reader: the run waits for one before anything runs; a termination
        // signal breaks the wait off (EINTR).
        fd.Reset(::open(path.c_str(), kFlags, 0666));
        if (!fd && errno == EINTR)
            return Take::Interrupted;
    }
    // Nothing runs that the log could not tell of.
    if (!fd)
        return Refuse(cannotOpen, kNotOpened);
    struct stat status = {};
    const int flags = ::fcntl(fd.Get(), F_GETFL);
    if (::fstat(fd.Get(), &status) != 0 || flags < 0 || ::fcntl(fd.Get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
        return Refuse(cannotOpen, kNotOpened);
    const bool regular = S_ISREG(status.st_mode);
    if (regular && ::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK)
            return Refuse(u"The log file is in use by another run: " + name, kNotOpened);
        return Refuse(cannotOpen, kNotOpened);
    }
    // The log tells of this run only, from its start: an earlier run's end is gone.
    if (regular && empty && ::ftruncate(fd.Get(), 0) != 0)
        return Refuse(cannotWrite, kNotWritten);
    // A write of nothing fails on a full device and on many read-only files of /proc.
    if (::write(fd.Get(), "", 0) != 0)
        return Refuse(cannotWrite, kNotWritten);
    // A pipe whose reader is gone.
    pollfd ready = {fd.Get(), POLLOUT, 0};
    if (::poll(&ready, 1, 0) > 0 && (ready.revents & POLLERR) != 0)
        return Refuse(cannotWrite, kNotWritten);
    // An empty log needs a block for its first line.
    struct statvfs room = {};
    if (regular && ::fstatvfs(fd.Get(), &room) == 0 && room.f_blocks > 0 &&
        (::geteuid() == 0 ? room.f_bfree : room.f_bavail) == 0)
        return Refuse(cannotWrite, kNotWritten);
    m_bLogRegular = regular;
    m_bLogEmptied = empty || !regular;
    m_bLogCreated = !existed;
    m_log = std::move(fd);
    // A log taken whole is the run's at once; one whose content stays waits for TakeScript.
    if (empty)
        ReleaseLog();
    return Take::Taken;
}

BatchRunPolicy::Take BatchRunPolicy::Refuse(std::u16string text, std::u16string_view meaning)
{
    m_refusal = std::move(text);
    m_refusalMeaning = meaning;
    m_logFd.store(-1, std::memory_order_release);
    m_log.Reset();
    return Take::Refused;
}

bool BatchRunPolicy::WriteBytes(const std::string& bytes, bool replace)
{
    bool ok = replace ? !m_bLogRegular || ::ftruncate(m_log.Get(), 0) == 0 : EmptyLog();
    m_bLogEmptied = true;
    // Written with O_APPEND: after the truncation, from the start. A write that a signal
    // breaks off is not tried again: a log whose reader stopped must not hold the run.
    for (std::size_t done = 0; ok && done < bytes.size();) {
        const ssize_t written = ::write(m_log.Get(), bytes.data() + done, bytes.size() - done);
        ok = written > 0;
        if (ok)
            done += static_cast<std::size_t>(written);
    }
    if (!ok)
        m_bLogFailed = true;
    return ok;
}

bool BatchRunPolicy::WriteLog(std::initializer_list<std::u16string_view> lines)
{
    if ((!m_log && m_logPath.empty()) || (m_log && !LogWritable()))
        return true;
    if (m_log) {
        std::string bytes;
        for (auto line : lines) {
            const std::size_t at = bytes.size();
            bytes.resize(at + Platform::MaxNarrowBytes(line.size() + 1));
            const std::size_t size = Platform::EncodeNarrow(line, bytes.data() + at);
            bytes.resize(at + size + Platform::EncodeNarrow(u"\n", bytes.data() + at + size));
        }
        return WriteBytes(bytes, true);
    }
    using Platform::TextFile;
    TextFile log;
    if (!log.Open(m_logPath, TextFile::Access::Write, TextFile::Encoding::Narrow))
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
    if (!m_log || !LogWritable())
        return true;
    std::string bytes(Platform::MaxNarrowBytes(line.size() + 1), '\0');
    const std::size_t size = Platform::EncodeNarrow(line, bytes.data());
    bytes.resize(size + Platform::EncodeNarrow(u"\n", bytes.data() + size));
    return WriteBytes(bytes, false);
}

bool BatchRunPolicy::LogRowsOutputted(int rows)
{
    NoteRowsInFile(rows);
    if (!m_columnsDropped.empty())
        return WriteLog({m_columnsDropped, RowsOutputted(rows)});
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
    const int fd = m_logFd.load(std::memory_order_acquire);
    if (fd < 0)
        return true;
    char text[64];
    char* end = PutText(text, "cancelled\r\n");
    end = PutNumber(end, RowsInFile());
    end = PutText(end, " rows outputted\r\n");
    if (m_bLogRegular && ::ftruncate(fd, 0) != 0)
        return false;
    const auto size = static_cast<std::size_t>(end - text);
    return ::write(fd, text, size) == static_cast<ssize_t>(size);
}

int BatchRunPolicy::NothingToRun(std::initializer_list<std::u16string_view> lines)
{
    WriteLog(lines);
    return kExitNothingToRun;
}

int BatchRunPolicy::StatementFailed(std::u16string_view failure, std::u16string_view statement)
{
    // The statement's failure decides the exit code, whether or not the log is written.
    LogStatementFailed(failure, statement);
    return kExitStatementFailed;
}

int BatchRunPolicy::OutputWriteFailed(std::u16string_view statement)
{
    LogOutputWriteFailed(statement);
    return kExitOutputFile;
}

int BatchRunPolicy::RowLimitReached(bool written, int rows, std::u16string_view statement)
{
    if (!written)
        return OutputWriteFailed(statement);
    return LogRowsOutputted(rows) ? kExitRowLimit : kExitOutputFile;
}

int BatchRunPolicy::StatementEnded(bool written, int rows, std::u16string_view statement)
{
    // Rows that did not reach the file are not counted as written.
    if (!written)
        return OutputWriteFailed(statement);
    return LogRowsOutputted(rows) ? 0 : kExitOutputFile;
}

int BatchRunPolicy::Cancelled(bool written, int rows, int signalCode)
{
    if (written)
        NoteRowsInFile(rows);
    LogCancelled();
    return signalCode;
}

int BatchRunPolicy::Finished(int code, bool outputClosed)
{
    // A write that fails as the file closes fails the run, which would else end with 0.
    if (outputClosed || code != 0)
        return code;
    LogOutputWriteFailed();
    return kExitOutputFile;
}

std::u16string BatchRunPolicy::ExitLine(int code) const
{
    std::u16string meaning;
    switch (code) {
    case kExitRowLimit:
        meaning = u"the row limit was reached";
        break;
    case kExitColumnsDropped:
        meaning = u"a result had more than 999 columns; only the first 999 were written";
        break;
    case kExitOutputFile:
        if (m_bLogFailed)
            meaning = u"the log file could not be written: " + m_logName;
        else if (!m_refusalMeaning.empty())
            meaning = m_refusalMeaning;
        else
            meaning = kOutputNotOpened;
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
            meaning = m_logName.empty() || LogWritable()
                          ? u"the run was stopped by a signal"
                          : u"the run was stopped by a signal before its log was written";
        break;
    }
    return u"Dorvex batch run: exit code " + Utf8ToWide(std::to_string(code)) + u", " + meaning;
}

} // namespace Zentrova
