#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace Zentrova {

// A history file ("vyr.hst" or any "*.hst"): no header, no byte-order mark; the entries from
// the oldest to the newest, each followed by "\n". In UTF-16 mode little-endian code units as
// they are; in narrow mode UTF-8 text with every "\n" written as "\r\n", so an entry's own
// "\r\n" becomes "\r\r\n".

// The text of a history file for entries given top (newest) first. Each line break inside an
// entry, whether "\r\n", "\n" or "\r", is written as "\r\n", the one form that reads back as
// the same entry, so an entry comes back with its lines ended by "\r\n".
std::u16string HistoryFileText(const std::vector<std::u16string>& entriesTopFirst);

// Writes the entries (top first) through a new file of mode 0600 that replaces the old one;
// false when the file cannot be written, the old one then left as it was.
bool WriteHistoryFile(const std::filesystem::path& path, const std::vector<std::u16string>& entriesTopFirst,
                      bool unicode);

// The largest history file read: it holds some 300,000 entries of a few lines in either mode.
inline constexpr std::size_t kHistoryFileLimit = std::size_t{64} << 20;

// What reading a history file gave.
struct HistoryFileRead
{
    enum class Result
    {
        Read,
        NotOpened,
        NotRegular, // a FIFO, a device, a socket: not read
        TooLarge,   // more than kHistoryFileLimit bytes: not read
    };
    Result result = Result::NotOpened;
    // Oldest first; empty unless read.
    std::vector<std::u16string> entries;
};

// Reads a regular history file of at most kHistoryFileLimit bytes, UTF-16 or narrow by the
// test of its first 128 bytes: lines end at "\n" (at "\r\n" in a narrow file, and in a UTF-16
// file whose every line ends so); a line holding a "\r" is an inner line of an entry, kept
// with "\n" appended and joined with the lines after it up to the first line without "\r".
// Lines of an entry left incomplete at the end are dropped; a byte-order mark at the head is
// not part of an entry. Anything but a regular file is refused without waiting for it.
HistoryFileRead ReadHistoryFile(const std::filesystem::path& path);

} // namespace Zentrova
