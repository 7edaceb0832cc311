/*
 * Keeps the output mode flags in step with the output file and writes to that file, putting any
 * pending text ahead of each line or narrow room. The write failure flag is reset only by
 * OpenFile; once it is set, every write, Flush and CloseFile report false until the next file is
 * opened.
 */
#include "app/workspace/OutputDestination.h"

namespace Zentrova {

using Platform::TextFile;

void OutputDestination::SetMode(Mode mode)
{
    const bool toFile = mode == Mode::FileList || mode == Mode::FileOnly;
    // Only leaving the file modes closes the file; going from FileList to FileOnly keeps it open.
    if (IsFileMode() && !toFile)
        CloseFile();
    if (toFile && !m_file.IsOpen())
        mode = Mode::ListOnly;
    m_bOutList = mode != Mode::FileOnly;
    m_bOutEdit = mode == Mode::EditList;
    m_bOutFileList = mode == Mode::FileList;
    m_bOutFileOnly = mode == Mode::FileOnly;
}

bool OutputDestination::OpenFile(const std::filesystem::path& path, bool append, bool unicode,
                                 bool byteOrderMark, bool exclusive)
{
    CloseFile();
    m_writeFailed = false;
    m_inUse = false;
    // Locked before the file is truncated; a file that cannot be locked for another reason
    // fails below as it would unlocked.
    if (exclusive && m_lock.Lock(path) == Platform::FileLock::Result::InUse) {
        m_inUse = true;
        return false;
    }
    const auto encoding = unicode ? TextFile::Encoding::Utf16 : TextFile::Encoding::Narrow;
    // A failed append open falls through to opening the path anew for writing.
    if (append && m_file.Open(path, TextFile::Access::Append, encoding))
        return true;
    if (!m_file.Open(path, TextFile::Access::Write, encoding)) {
        // A failed open leaves no lock behind.
        m_lock.Unlock();
        return false;
    }
    // A failed byte-order mark does not fail the open; later writes and CloseFile report it.
    if (!append && unicode && byteOrderMark && !m_file.Write(u"\uFEFF"))
        m_writeFailed = true;
    return true;
}

bool OutputDestination::CloseFile()
{
    if (!m_file.IsOpen())
        return !m_writeFailed;
    if (!m_file.Close())
        m_writeFailed = true;
    m_lock.Unlock();
    return !m_writeFailed;
}

bool OutputDestination::WritePending()
{
    if (!m_file.WriteExact(m_pendingText))
        m_writeFailed = true;
    // Cleared even after a failed write, so the same text is never written twice.
    m_pendingText.clear();
    return !m_writeFailed;
}

bool OutputDestination::WriteLine(std::u16string_view line)
{
    if (!m_pendingText.empty())
        WritePending();
    if (!m_file.WriteExact(line))
        m_writeFailed = true;
    return !m_writeFailed;
}

char* OutputDestination::PendingThenNarrowLineSpace(std::size_t bytes)
{
    if (!m_file.IsOpen() || m_file.GetEncoding() != TextFile::Encoding::Narrow)
        return nullptr;
    if (!m_pendingText.empty())
        WritePending();
    return m_file.WriteSpace(bytes);
}

bool OutputDestination::Flush()
{
    if (m_file.IsOpen() && !m_file.Flush())
        m_writeFailed = true;
    return !m_writeFailed;
}

} // namespace Zentrova
