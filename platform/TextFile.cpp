/*
 * Reads and writes the program's text files through a C stdio stream, as narrow UTF-8 or
 * little-endian UTF-16, and reads whole files as bytes or text. Written text goes into a heap
 * buffer that Reserve grows and WriteBuffered hands to the stream in one fwrite, so the stream
 * itself is unbuffered. A failed write sets m_failed, which Write, Flush and Close then report
 * until the next Open or OpenDescriptor clears it. ReadLine and ReadRest read through getc or
 * fread, and in narrow mode they drop each "\r" that stands before a "\n".
 */
#include "platform/TextFile.h"

#include "CommonNonMfcLib/StringUtil.h"
#include "platform/NarrowEncoding.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace Zentrova::Platform {
namespace {

// Size of the stack buffer used by ReadRest, ReadWholeFile and ReadOpenFile for each read call.
constexpr std::size_t kReadChunk = 8192;

// The write buffer starts small and doubles up to its full size (more for a longer text).
constexpr std::size_t kFirstWriteBuffer = 4096;
constexpr std::size_t kWriteBuffer = std::size_t{256} << 10;

// Drops only a "\r" that is followed by "\n"; a lone "\r" stays. For example, the bytes a \r \r \n
// b become "a\r\nb".
std::u16string DecodeNarrowText(std::string bytes)
{
    std::string text;
    text.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
            continue;
        text.push_back(bytes[i]);
    }
    return Utf8ToWideLenient(text);
}

std::u16string DecodeUtf16(const std::string& bytes)
{
    std::u16string text;
    text.reserve(bytes.size() / 2);
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const auto low = static_cast<unsigned char>(bytes[i]);
        const auto high = static_cast<unsigned char>(bytes[i + 1]);
        text.push_back(static_cast<char16_t>(low | (high << 8)));
    }
    return text;
}

} // namespace

// WriteBuffered only records a failure in m_failed, so a destructor never throws.
TextFile::~TextFile()
{
    WriteBuffered();
}

// The moved-from object keeps no capacity and nothing buffered, so its destructor writes nothing.
TextFile::TextFile(TextFile&& other) noexcept
    : m_file(std::move(other.m_file)), m_buffer(std::move(other.m_buffer)),
      m_capacity(std::exchange(other.m_capacity, 0)), m_buffered(std::exchange(other.m_buffered, 0)),
      m_encoding(other.m_encoding), m_failed(other.m_failed)
{}

TextFile& TextFile::operator=(TextFile&& other) noexcept
{
    if (this != &other) {
        // This object's own pending bytes go to its current file before it takes over the other's
        // file and buffer.
        WriteBuffered();
        m_file = std::move(other.m_file);
        m_buffer = std::move(other.m_buffer);
        m_capacity = std::exchange(other.m_capacity, 0);
        m_buffered = std::exchange(other.m_buffered, 0);
        m_encoding = other.m_encoding;
        m_failed = other.m_failed;
    }
    return *this;
}

bool TextFile::Open(const std::filesystem::path& path, Access access, Encoding encoding, mode_t createMode)
{
    // The previous file is written out and closed first, and the failure flag is cleared, so a
    // reopened object carries nothing over.
    Reset(encoding);
    if (access == Access::Read) {
        m_file.reset(std::fopen(path.c_str(), "rb"));
        return IsOpen();
    }
    // The permission bits in createMode apply only when open creates the file.
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (access == Access::Write ? O_TRUNC : O_APPEND);
    const int fd = ::open(path.c_str(), flags, createMode);
    // Adopt closes fd itself when fdopen fails.
    return fd >= 0 && Adopt(fd, access == Access::Write ? "wb" : "ab");
}

bool TextFile::OpenDescriptor(int fd, Encoding encoding)
{
    Reset(encoding);
    return Adopt(fd, "wb");
}

void TextFile::Reset(Encoding encoding)
{
    WriteBuffered();
    m_file.reset();
    m_buffered = 0;
    m_failed = false;
    m_encoding = encoding;
}

bool TextFile::Adopt(int fd, const char* mode)
{
    m_file.reset(::fdopen(fd, mode));
    if (!m_file) {
        // errno is saved and restored around close, so the caller sees the error from fdopen.
        const int code = errno;
        ::close(fd);
        errno = code;
        return false;
    }
    // The file is written from the buffer of its own only.
    std::setvbuf(m_file.get(), nullptr, _IONBF, 0);
    return true;
}

// Returns one little-endian code unit in UTF-16 mode; a dangling odd byte at the end reads as EOF
// and is lost.
int TextFile::GetUnit()
{
    std::FILE* file = m_file.get();
    if (m_encoding == Encoding::Utf16) {
        const int low = std::getc(file);
        if (low == EOF)
            return EOF;
        const int high = std::getc(file);
        if (high == EOF)
            return EOF;
        return low | (high << 8);
    }
    return std::getc(file);
}

bool TextFile::ReadLine(std::u16string& line)
{
    line.clear();
    if (!IsOpen())
        return false;
    if (m_encoding == Encoding::Utf16) {
        int unit;
        bool any = false;
        while ((unit = GetUnit()) != EOF) {
            any = true;
            if (unit == '\n')
                break;
            line.push_back(static_cast<char16_t>(unit));
        }
        // An empty line that ends in "\n" still returns true, because a unit was read.
        return any;
    }
    std::string bytes;
    int c;
    bool any = false;
    while ((c = std::getc(m_file.get())) != EOF) {
        any = true;
        if (c == '\n')
            break;
        bytes.push_back(static_cast<char>(c));
    }
    // A "\r" is removed only when a "\n" ended the line, so a last line "x\r" with no "\n" keeps
    // its "\r".
    if (!bytes.empty() && bytes.back() == '\r' && c == '\n')
        bytes.pop_back();
    line = DecodeNarrowText(std::move(bytes));
    return any;
}

std::u16string TextFile::ReadRest()
{
    if (!IsOpen())
        return {};
    std::string bytes;
    char buffer[kReadChunk];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, m_file.get())) > 0)
        bytes.append(buffer, got);
    // In UTF-16 mode the line ends and any byte-order mark are returned unchanged.
    return m_encoding == Encoding::Utf16 ? DecodeUtf16(bytes) : DecodeNarrowText(std::move(bytes));
}

void TextFile::Reserve(std::size_t bytes)
{
    // Callers reach Reserve only on an open file, so WriteBuffered here has a stream to write to.
    if (m_buffered + bytes <= m_capacity)
        return;
    // Below the full size, the buffer grows rather than being written out. At full size it is
    // written out, and it grows only for a single text longer than the buffer.
    if (m_capacity >= kWriteBuffer)
        WriteBuffered();
    if (m_buffered + bytes <= m_capacity)
        return;
    // Starting empty, 100 bytes give max(100, min(4096, 262144)) = 4096. Later steps double the
    // buffer up to 262144. After a flush at full size, a 300000-byte text gives max(300000,
    // 262144) = 300000.
    const std::size_t capacity =
        std::max(m_buffered + bytes, std::min(std::max(m_capacity * 2, kFirstWriteBuffer), kWriteBuffer));
    // The new array is left uninitialised, and only the m_buffered bytes already encoded are
    // copied into it.
    auto grown = std::make_unique_for_overwrite<char[]>(capacity);
    if (m_buffered > 0)
        std::memcpy(grown.get(), m_buffer.get(), m_buffered);
    m_buffer = std::move(grown);
    m_capacity = capacity;
}

bool TextFile::Write(std::u16string_view text)
{
    if (!IsOpen())
        return false;
    if (text.empty())
        return !m_failed;
    if (m_encoding == Encoding::Narrow) {
        // MaxNarrowBytes reserves a bound on the encoded size, and the count EncodeNarrow returns
        // is what advances m_buffered.
        Reserve(MaxNarrowBytes(text.size()));
        m_buffered += EncodeNarrow(text, m_buffer.get() + m_buffered);
        return !m_failed;
    }
    Reserve(text.size() * 2);
    char* out = m_buffer.get() + m_buffered;
    // On a little-endian host the code units already have the file's byte order. Otherwise each
    // unit is written low byte first.
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(out, text.data(), text.size() * 2);
    } else {
        for (const char16_t unit : text) {
            *out++ = static_cast<char>(unit & 0xFF);
            *out++ = static_cast<char>(unit >> 8);
        }
    }
    m_buffered += text.size() * 2;
    return !m_failed;
}

bool TextFile::WriteExact(std::u16string_view text)
{
    // UTF-16 mode has no line-end conversion, so Write already writes the text exactly.
    if (m_encoding != Encoding::Narrow)
        return Write(text);
    if (!IsOpen())
        return false;
    Reserve(MaxNarrowBytes(text.size()));
    m_buffered += EncodeUtf8(text, m_buffer.get() + m_buffered);
    return !m_failed;
}

char* TextFile::GrowSpace(std::size_t bytes)
{
    if (!IsOpen())
        return nullptr;
    Reserve(bytes);
    return m_buffer.get() + m_buffered;
}

void TextFile::WriteBuffered() noexcept
{
    // A closed file leaves the buffered bytes in place.
    if (m_buffered == 0 || !IsOpen())
        return;
    // The whole buffer goes out in one fwrite, and a short count makes m_failed stick. m_buffered
    // is reset either way, so the bytes are not written again.
    if (std::fwrite(m_buffer.get(), 1, m_buffered, m_file.get()) != m_buffered)
        m_failed = true;
    m_buffered = 0;
}

bool TextFile::Flush()
{
    if (!IsOpen())
        return false;
    WriteBuffered();
    if (std::fflush(m_file.get()) != 0)
        m_failed = true;
    return !m_failed;
}

bool TextFile::Close()
{
    if (!IsOpen())
        return false;
    WriteBuffered();
    const bool flushed = std::fflush(m_file.get()) == 0;
    // release() hands the stream to fclose, so the unique_ptr's Closer does not close it a second
    // time.
    const bool closed = std::fclose(m_file.release()) == 0;
    return flushed && closed && !m_failed;
}

std::optional<std::u16string> ReadWholeFile(const std::filesystem::path& path, bool utf16)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::string bytes;
    char buffer[kReadChunk];
    // The last, short chunk fails the read but leaves gcount() above zero, so it is still
    // appended. For example, a 10000-byte file reads as 8192 + 1808 bytes, and the third pass
    // stops with gcount() of 0.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0)
        bytes.append(buffer, static_cast<std::size_t>(in.gcount()));
    return DecodeFileText(bytes, utf16);
}

void DropByteOrderMark(std::u16string& text)
{
    if (text.starts_with(u'\uFEFF'))
        text.erase(0, 1);
}

std::u16string DecodeFileText(const std::string& bytes, bool utf16)
{
    return utf16 ? DecodeUtf16(bytes) : Utf8ToWideLenient(bytes);
}

ScriptText DecodeScriptText(const std::string& bytes, bool utf16)
{
    ScriptText result;
    if (!utf16) {
        // Invalid UTF-8 returns an empty text, so the lenient decoder never sees those bytes.
        result.invalidUtf8At = FindInvalidUtf8(bytes);
        if (result.invalidUtf8At)
            return result;
    }
    result.text = DecodeFileText(bytes, utf16);
    DropByteOrderMark(result.text);
    return result;
}

namespace {

// Reads the open file to its end; refuses a directory, and anything but a regular file when
// asked to.
std::optional<FileBytes> ReadOpenFile(int fd, std::size_t limit, bool regularOnly)
{
    // The descriptor is closed on every return path, including the early ones.
    struct Closer
    {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat info
    {};
    if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode))
        return std::nullopt;
    FileBytes result;
    if (regularOnly && !S_ISREG(info.st_mode)) {
        result.notRegular = true;
        return result;
    }
    // A regular file is measured before it is read. Pipes and other streams are measured as they
    // are read, below.
    if (S_ISREG(info.st_mode) && static_cast<std::uintmax_t>(info.st_size) > limit) {
        result.tooLarge = true;
        return result;
    }
    char buffer[kReadChunk];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got == 0)
            return result;
        if (got < 0) {
            // A read interrupted by a signal is retried, not treated as a failure.
            if (errno == EINTR)
                continue;
            return std::nullopt;
        }
        // With a limit of 10000, the second 8192-byte chunk would make 16384 bytes, so what was
        // read is discarded and tooLarge is set. This also catches a file that grew after fstat.
        if (result.bytes.size() + static_cast<std::size_t>(got) > limit) {
            result.bytes.clear();
            result.tooLarge = true;
            return result;
        }
        result.bytes.append(buffer, static_cast<std::size_t>(got));
    }
}

} // namespace

std::optional<FileBytes> ReadFileBytes(const std::filesystem::path& path, std::size_t limit)
{
    // Without O_NONBLOCK, opening a FIFO here waits for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    return ReadOpenFile(fd, limit, false);
}

std::optional<FileBytes> ReadRegularFileBytes(const std::filesystem::path& path, std::size_t limit)
{
    // O_NONBLOCK keeps the open of a FIFO from waiting; a regular file reads as usual.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    // A FIFO opened this way is refused as notRegular by ReadOpenFile before any read.
    return ReadOpenFile(fd, limit, true);
}

// For u"a\r\nb" the first call gives "a" and moves m_at to 3, the second gives "b", and the third
// returns false. A trailing "\n" yields no empty last line.
bool TextLines::Next(std::u16string& line)
{
    if (m_at >= m_text.size())
        return false;
    std::size_t end = m_text.find(u'\n', m_at);
    const bool lineFeed = end != std::u16string::npos;
    if (!lineFeed)
        end = m_text.size();
    std::size_t length = end - m_at;
    if (!m_keepCarriageReturns && lineFeed && length > 0 && m_text[end - 1] == u'\r')
        --length;
    line.assign(m_text, m_at, length);
    m_at = lineFeed ? end + 1 : end;
    return true;
}

} // namespace Zentrova::Platform
