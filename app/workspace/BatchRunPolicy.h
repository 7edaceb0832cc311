#pragma once

#include "platform/FileDescriptor.h"

#include <atomic>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace Zentrova {

// What a batch run does at its ends, in one place:
// - its files: TakeFiles, before anything runs, refuses an output file or log that is the
//   command file or one another, and takes the log: opens it and locks it for the run,
//   refusing one that cannot be written; TakeScript then, once the script is read, refuses
//   an output file or log that the script includes and empties the log (also for an output
//   file that is the command file: the log tells why);
// - the log: rewritten after each statement and at each end (the Log... calls), a message
//   added (AppendToLog);
// - the exit code: its constants, and the line that tells it on standard error (ExitLine);
// - a termination signal: LogCancelled on the window's thread, or WriteCancelledNow from a
//   path that must not wait (another thread, a signal handler).
// The application makes one for a batch run and hands it to the run road; without a log
// every log call writes nothing and succeeds. A taken log stays open until the object goes,
// so that a write needs no open: a full device, a closed pipe or a FIFO without a reader
// shows before the run, and a signal's log can be written from anywhere.
class BatchRunPolicy
{
public:
    // Batch exit codes.
    static constexpr int kExitRowLimit = 2;
    static constexpr int kExitColumnsDropped = 4;
    static constexpr int kExitOutputFile = 5; // the output file or the log
    static constexpr int kExitNoStatementHandle = 7;
    static constexpr int kExitNothingToRun = 8;
    static constexpr int kExitStatementFailed = 9;

    // The command line's file names (empty when not given).
    struct Files
    {
        std::u16string command; // -c
        std::u16string output;  // -f
        std::u16string log;     // -l
    };

    enum class Take
    {
        Taken,       // the run may go on; the log (when named) is open, locked and empty
        Refused,     // nothing runs: RefusalText and ExitLine(kExitOutputFile) tell why
        Interrupted, // a termination signal came before the log could be written
    };

    BatchRunPolicy() = default;
    BatchRunPolicy(const BatchRunPolicy&) = delete;
    BatchRunPolicy& operator=(const BatchRunPolicy&) = delete;

    // Before anything of the run: refuses (exit code 5) an output file or a log that is the
    // command file (the same regular file however named: a link, another path), and a log
    // that is the output file; takes
    // the log, refusing one another run holds, one that cannot be opened and one that cannot
    // be written (a full device or file system, a read-only file, a pipe without a reader).
    // Opening a FIFO waits for its reader; a termination signal breaks the wait off. The log
    // keeps its content until TakeScript (or the first write) empties it. An output file that
    // is the command file, with a log that is not, is refused by TakeScript, so that the log
    // tells why once it is known to be none of the script's files.
    Take TakeFiles(const Files& files);
    // Once the script is read and before anything else is written: refuses (exit code 5) an
    // output file that TakeFiles refused, and an output file or a log that is one of the
    // files its include directives may name (IncludePaths; the same file however named, also
    // one that does not exist yet). A log that is one is left as it is (one that TakeFiles
    // created goes again); any other log is emptied and from then on written, also with the
    // reason of a refusal. Until then (or until TakeLog empties a log) nothing is written to
    // the log, not even at a signal's end.
    Take TakeScript(const std::vector<std::u16string>& includes);
    // Takes the log alone (the files' other checks are TakeFiles'): opens it (a FIFO: waits
    // for its reader), locks a regular file against other runs, empties it unless asked to
    // keep its content, and tries that it can be written (a write of nothing; a pipe's
    // reader; room on the file system).
    Take TakeLog(const std::filesystem::path& path, const std::u16string& name, bool empty = true);
    // Batch mode, before anything else of the run (also before its signals are caught): the
    // log the command line names, for ExitLine.
    void NameRunLog(std::u16string name) { m_logName = std::move(name); }
    // Outside batch mode: the log is written by its name after each statement, neither
    // locked nor emptied first.
    void NameLog(std::filesystem::path path) { m_logPath = std::move(path); }
    // Why TakeFiles refused: the message for standard error and the log.
    const std::u16string& RefusalText() const noexcept { return m_refusal; }

    bool HasLog() const noexcept { return m_log || !m_logPath.empty(); }
    // Replaces the log's content with the lines, each followed by a line end (a log that
    // cannot be emptied, such as a pipe, gets them added); false when it cannot be written.
    bool WriteLog(std::initializer_list<std::u16string_view> lines);
    // Adds the line to the log.
    bool AppendToLog(std::u16string_view line);
    // A write to the log failed during the run: the run ends with kExitOutputFile.
    bool LogFailed() const noexcept { return m_bLogFailed; }

    // The ends of a statement and of the run, as the log tells them; after NoteColumnsDropped
    // the rows written follow its message.
    bool LogRowsOutputted(int rows);
    bool LogStatementFailed(std::u16string_view failure, std::u16string_view statement);
    // The output file could not be written; with the statement under way, when there is one.
    bool LogOutputWriteFailed(std::u16string_view statement = {});

    // The whole rows the output file holds now; the run road notes them as they reach it.
    void NoteRowsInFile(int rows) noexcept { m_nRowsInFile.store(rows, std::memory_order_relaxed); }
    int RowsInFile() const noexcept { return m_nRowsInFile.load(std::memory_order_relaxed); }
    // A termination signal ended the run: "cancelled" and the whole rows in the file.
    bool LogCancelled();
    // The same from any thread, also a signal handler or a watchdog while the window's
    // thread is stuck: only system calls on the log kept open (no allocation, no lock), so it
    // may be called while other log writes are under way; the rows are the ones noted last.
    bool WriteCancelledNow() const noexcept;

    // A result had more columns than were written: the log says so (the message) from now on,
    // and a run that reaches its end ends with kExitColumnsDropped.
    void NoteColumnsDropped(std::u16string_view message) { m_columnsDropped = message; }
    // The exit code of a run that reaches its end: 0, or kExitColumnsDropped.
    int EndCode() const noexcept { return m_columnsDropped.empty() ? 0 : kExitColumnsDropped; }

    // Where the run road ends a batch run: each writes the log of that end and returns the
    // exit code the run ends with (0: none of the codes).
    // - The script cannot run (a failed include, no terminator): the log says why; 8.
    int NothingToRun(std::initializer_list<std::u16string_view> lines);
    // - A statement failed or was refused: its diagnostics and the statement; 9.
    int StatementFailed(std::u16string_view failure, std::u16string_view statement);
    // - The output file could not be written: "Output file write failed" and the statement; 5.
    int OutputWriteFailed(std::u16string_view statement);
    // - The row limit was reached: the rows written; 2, or 5 when the output file (flushed
    //   as written) or the log failed.
    int RowLimitReached(bool written, int rows, std::u16string_view statement);
    // - A statement ended, in a window too: the rows written so far, or the output's write
    //   failure; 0 while the run may go on, 5 when the output file or the log failed.
    int StatementEnded(bool written, int rows, std::u16string_view statement);
    // - A termination signal stopped the run: "cancelled" and the whole rows in the file
    //   (rows only when the output's last flush succeeded); 128 + the signal (the code given).
    int Cancelled(bool written, int rows, int signalCode);
    // - The run is over and the output file closed: a close that failed turns 0 into 5.
    int Finished(int code, bool outputClosed);

    // The line a batch run leaves on standard error for its exit code: "Dorvex batch run:
    // exit code n, " and what the code means (for 5, the log and its name when it was the
    // log that failed; for a signal's code, whether it came before the log could be written).
    // Any thread.
    std::u16string ExitLine(int code) const;

private:
    // Refuses the run; the meaning is exit code 5's on standard error.
    Take Refuse(std::u16string text, std::u16string_view meaning);
    // Writes the encoded lines to the taken log, replacing its content when asked and it can
    // be emptied.
    bool WriteBytes(const std::string& bytes, bool replace);

    // Empties a taken regular log the first time; false when that fails.
    bool EmptyLog();
    // The log is known to be none of the script's files: the run may write it from now on.
    void ReleaseLog() noexcept;
    bool LogWritable() const noexcept { return m_bLogReleased.load(std::memory_order_acquire); }

    Platform::FileDescriptor m_log;
    // The taken log's descriptor for WriteCancelledNow once the run may write it; -1 before.
    std::atomic<int> m_logFd{-1};
    std::atomic<bool> m_bLogReleased{false};
    bool m_bLogRegular = false;         // the taken log is a regular file: emptied for each write
    bool m_bLogEmptied = false;         // the taken log no longer holds an earlier run's content
    bool m_bLogCreated = false;         // taking the log made the file
    std::filesystem::path m_outputPath; // TakeFiles' output file, for TakeScript
    std::u16string m_outputName;
    std::u16string m_outputRefusal;       // TakeFiles' output file is the command file: why
    std::filesystem::path m_takenLogPath; // the log TakeLog took
    std::filesystem::path m_logPath;      // a named log outside batch mode
    std::u16string m_logName;             // the log as the command line names it
    std::atomic<int> m_nRowsInFile{0};
    bool m_bLogFailed = false;
    std::u16string m_refusal;
    std::u16string m_refusalMeaning;
    std::u16string m_columnsDropped; // NoteColumnsDropped's message
};

} // namespace Zentrova
