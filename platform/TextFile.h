#pragma once

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace Zentrova::Platform {

// A file read or written in one of the two modes the program uses:
// - Narrow: text mode in the system code page (UTF-8). Writing turns "\n" into "\r\n";
//   reading turns "\r\n" into "\n" and decodes leniently (malformed bytes become U+FFFD).
// - Utf16: binary mode of little-endian UTF-16 code units, written and read unchanged.
// Written text is encoded into a buffer of its own, which goes to the file in one write when
// the next text does not fit, and on Flush and Close.
class TextFile
{
public:
    enum class Encoding
    {
        Narrow,
        Utf16,
    };
    enum class Access
    {
        Read,
        Write,  // create or truncate
        Append, // create or append
    };

    TextFile() = default;
    TextFile(TextFile&& other) noexcept;
    TextFile& operator=(TextFile&& other) noexcept;
    // Writes what is buffered; a failure then is not reported (Close reports it).
    ~TextFile();

    // Opens the file; a file that is created gets the given permission bits (before umask).
    bool Open(const std::filesystem::path& path, Access access, Encoding encoding, mode_t createMode = 0666);
    // Writes to an open descriptor from its offset as it stands, and owns it from now on (a
    // failure closes it too).
    bool OpenDescriptor(int fd, Encoding encoding);
    bool IsOpen() const noexcept { return m_file != nullptr; }
    Encoding GetEncoding() const noexcept { return m_encoding; }

    // Reads the next line into line: everything up to and without its "\n". In Utf16 mode a
    // "\r" before the "\n" stays, as the platform's binary mode leaves it. Returns false at
    // the end of the file when nothing was read.
    bool ReadLine(std::u16string& line);

    // Reads the rest of the file; line ends as the mode leaves them.
    std::u16string ReadRest();

    // Writes the text; false on a write failure (of this or an earlier text).
    bool Write(std::u16string_view text);
    // Writes the text without turning "\n" into "\r\n" in narrow mode; as Write otherwise.
    bool WriteExact(std::u16string_view text);

    // Room for that many bytes that the caller writes into the buffer as the file's mode
    // encodes them; nullptr when the file is not open. The room holds until the next call on
    // the file; Written then takes the bytes actually written.
    char* WriteSpace(std::size_t bytes)
    {
        if (IsOpen() && m_buffered + bytes <= m_capacity)
            return m_buffer.get() + m_buffered;
        return GrowSpace(bytes);
    }
    // Takes that many bytes written to WriteSpace's room; false on a write failure.
    bool Written(std::size_t bytes) noexcept
    {
        m_buffered += bytes;
        return !m_failed;
    }

    // Writes buffered text to the file; false on a write failure.
    bool Flush();

    // Flushes and closes; false when a buffered write or the close failed.
    bool Close();

private:
    struct Closer
    {
        void operator()(std::FILE* file) const noexcept { std::fclose(file); }
    };

    // Writes what is buffered and closes the file; the next file has that encoding.
    void Reset(Encoding encoding);
    // Writes through the descriptor from now on; closes it when it cannot.
    bool Adopt(int fd, const char* mode);
    int GetUnit();
    // Makes room for that many more bytes in the buffer, writing it first when it is full.
    void Reserve(std::size_t bytes);
    // WriteSpace when the buffer lacks the room.
    char* GrowSpace(std::size_t bytes);
    // Hands the buffered bytes to the file.
    void WriteBuffered() noexcept;

    std::unique_ptr<std::FILE, Closer> m_file;
    std::unique_ptr<char[]> m_buffer; // encoded text not yet written
    std::size_t m_capacity = 0;
    std::size_t m_buffered = 0;
    Encoding m_encoding = Encoding::Narrow;
    bool m_failed = false;
};

// The bytes of a file, read once from its start to its end, so a pipe works as well as a
// file. No value when it cannot be opened or read or is a directory; tooLarge (and no bytes)
// when it holds more than limit bytes.
struct FileBytes
{
    std::string bytes;
    bool tooLarge = false;
    bool notRegular = false;
};
std::optional<FileBytes> ReadFileBytes(const std::filesystem::path& path, std::size_t limit);

// The bytes of a regular file (a link to one counts), as ReadFileBytes reads them. The open
// never waits for a FIFO's writer, and anything but a regular file (a FIFO, a device, a
// socket) is refused unread: notRegular and no bytes.
std::optional<FileBytes> ReadRegularFileBytes(const std::filesystem::path& path, std::size_t limit);

// The lines of a file's text: each up to and without its "\n", and a "\r" before the "\n"
// goes too unless kept (as TextFile::ReadLine keeps it in a UTF-16 file). A last line without
// "\n" counts.
class TextLines
{
public:
    TextLines(std::u16string text, bool keepCarriageReturns)
        : m_text(std::move(text)), m_keepCarriageReturns(keepCarriageReturns)
    {}

    // The next line; false at the end of the text.
    bool Next(std::u16string& line);

private:
    std::u16string m_text;
    bool m_keepCarriageReturns;
    std::size_t m_at = 0;
};

// Bytes of a text file as text: UTF-16 little-endian code units (an odd last byte is
// dropped), or narrow text decoded leniently from UTF-8 with line ends left as they stand.
std::u16string DecodeFileText(const std::string& bytes, bool utf16);

// The text of a script file's bytes, as the file holds it: UTF-16 little-endian code units
// when utf16, else UTF-8, line ends and blanks left as they stand and a byte-order mark at the
// head dropped. Narrow bytes that are not valid UTF-8 give no text but the offset of the first
// byte that is not, so a script is never changed by a lenient decoding.
struct ScriptText
{
    std::u16string text;
    std::optional<std::size_t> invalidUtf8At;
};
ScriptText DecodeScriptText(const std::string& bytes, bool utf16);

// Removes a byte-order mark (U+FEFF) from the head of a text read from a file.
void DropByteOrderMark(std::u16string& text);

// Reads a whole file as text: UTF-16 little-endian when asked, else narrow text decoded
// leniently from UTF-8 with line ends left as they stand. No value when it cannot be opened.
std::optional<std::u16string> ReadWholeFile(const std::filesystem::path& path, bool utf16);

} // namespace Zentrova::Platform
