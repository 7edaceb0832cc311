#pragma once

#include "platform/FileLock.h"
#include "platform/TextFile.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace Zentrova {

// Where the rows of a run go: the output list only, the editor and the list, the output file
// and the list, or the output file only; with the output file and the text not yet written.
class OutputDestination
{
public:
    enum class Mode
    {
        ListOnly,
        EditList,
        FileList,
        FileOnly,
    };

    Mode GetMode() const noexcept
    {
        if (m_bOutFileOnly)
            return Mode::FileOnly;
        if (m_bOutFileList)
            return Mode::FileList;
        if (m_bOutEdit)
            return Mode::EditList;
        return Mode::ListOnly;
    }
    // Closes the file when a file mode was on and switches to the mode. Switching to a file
    // mode needs an open file (OpenFile); without one the mode stays List Only.
    void SetMode(Mode mode);

    bool IsFileMode() const noexcept { return m_bOutFileList || m_bOutFileOnly; }

    // Opens the output file: with append the existing file is written at its end (created when
    // missing), else it is created anew. A byte-order mark is written only when asked and the
    // file was created anew as UTF-16. Closes any file open before. With exclusive, a regular
    // file is locked until it is closed, and one another process holds locked is left as it
    // is (false, and FileInUse()).
    bool OpenFile(const std::filesystem::path& path, bool append, bool unicode, bool byteOrderMark = false,
                  bool exclusive = false);
    bool IsFileOpen() const noexcept { return m_file.IsOpen(); }
    // The line end of a line that asks for none: "\r\n" in a narrow output file, else "\n".
    std::u16string_view DefaultLineEnd() const noexcept
    {
        return m_file.IsOpen() && m_file.GetEncoding() == Platform::TextFile::Encoding::Narrow ? u"\r\n"
                                                                                               : u"\n";
    }
    // The last OpenFile failed because another process holds the file locked.
    bool FileInUse() const noexcept { return m_inUse; }
    // Closes the file (and releases its lock); false when a buffered write failed.
    bool CloseFile();

    // The pending text reaches the file as it is: its line ends are its own.
    std::u16string& PendingText() noexcept { return m_pendingText; }
    // Writes the pending text to the file and empties it; false on a write failure.
    bool WritePending();
    // Writes the pending text, then the line; false on a write failure.
    bool WriteLine(std::u16string_view line);
    // A narrow output file: room for a line of that many bytes at most, encoded by the caller
    // (the pending text written first); nullptr for a UTF-16 file or none.
    char* NarrowLineSpace(std::size_t bytes)
    {
        if (m_pendingText.empty() && m_file.GetEncoding() == Platform::TextFile::Encoding::Narrow)
            return m_file.WriteSpace(bytes);
        return PendingThenNarrowLineSpace(bytes);
    }
    // Takes the bytes of the line written to NarrowLineSpace's room; false on a write failure.
    bool NarrowLineWritten(std::size_t bytes) noexcept
    {
        if (!m_file.Written(bytes))
            m_writeFailed = true;
        return !m_writeFailed;
    }
    bool Flush();
    // Whether any write to the file failed since it was opened.
    bool WriteFailed() const noexcept { return m_writeFailed; }

    // Rows written to the output file; reset when a batch run starts.
    int m_nRowsWritten = 0;

    // The mode flags: exactly one mode at a time.
    bool m_bOutList = true;
    bool m_bOutEdit = false;
    bool m_bOutFileList = false;
    bool m_bOutFileOnly = false;

private:
    // NarrowLineSpace with pending text or no narrow file.
    char* PendingThenNarrowLineSpace(std::size_t bytes);
    Platform::TextFile m_file;
    Platform::FileLock m_lock;
    bool m_inUse = false;
    std::u16string m_pendingText;
    bool m_writeFailed = false;
};

} // namespace Zentrova
