#include "platform/TextFile.h"

#include "CommonNonMfcLib/StringUtil.h"

#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

namespace Zentrova::Platform {
namespace {

constexpr std::size_t kReadChunk = 8192;

// UTF-8 in text mode: "\n" becomes "\r\n". Unpaired surrogates cannot be written as UTF-8;
// they become U+FFFD rather than losing the whole write. The buffer only grows; returns the
// number of bytes written into it.
std::size_t EncodeNarrow(std::u16string_view text, std::string& buffer)
{
    // At most three bytes per code unit: "\r\n" for "\n", three for the BMP, four per pair.
    if (buffer.size() < text.size() * 3)
        buffer.resize(text.size() * 3);
    char* out = buffer.data();
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t cp = text[i];
        if (cp < 0x80) {
            if (cp == u'\n')
                *out++ = '\r';
            *out++ = static_cast<char>(cp);
            continue;
        }
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF)
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[++i] - 0xDC00);
        else if (cp >= 0xD800 && cp <= 0xDFFF)
            cp = 0xFFFD;
        if (cp < 0x800) {
            *out++ = static_cast<char>(0xC0 | (cp >> 6));
        } else if (cp < 0x10000) {
            *out++ = static_cast<char>(0xE0 | (cp >> 12));
            *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        } else {
            *out++ = static_cast<char>(0xF0 | (cp >> 18));
            *out++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        }
        *out++ = static_cast<char>(0x80 | (cp & 0x3F));
    }
    return static_cast<std::size_t>(out - buffer.data());
}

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

TextFile::~TextFile() = default;

bool TextFile::Open(const std::filesystem::path& path, Access access, Encoding encoding, mode_t createMode)
{
    m_file.reset();
    m_failed = false;
    m_encoding = encoding;
    if (access == Access::Read) {
        m_file.reset(std::fopen(path.c_str(), "rb"));
        return IsOpen();
    }
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (access == Access::Write ? O_TRUNC : O_APPEND);
    const int fd = ::open(path.c_str(), flags, createMode);
    if (fd < 0)
        return false;
    m_file.reset(::fdopen(fd, access == Access::Write ? "wb" : "ab"));
    if (!m_file) {
        ::close(fd);
        return false;
    }
    return true;
}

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
    return m_encoding == Encoding::Utf16 ? DecodeUtf16(bytes) : DecodeNarrowText(std::move(bytes));
}

bool TextFile::Write(std::u16string_view text)
{
    if (!IsOpen())
        return false;
    std::size_t length = 0;
    if (m_encoding == Encoding::Utf16) {
        if (m_encoded.size() < text.size() * 2)
            m_encoded.resize(text.size() * 2);
        for (char16_t unit : text) {
            m_encoded[length++] = static_cast<char>(unit & 0xFF);
            m_encoded[length++] = static_cast<char>(unit >> 8);
        }
    } else {
        length = EncodeNarrow(text, m_encoded);
    }
    if (std::fwrite(m_encoded.data(), 1, length, m_file.get()) != length)
        m_failed = true;
    return !m_failed;
}

bool TextFile::Flush()
{
    if (!IsOpen())
        return false;
    if (std::fflush(m_file.get()) != 0)
        m_failed = true;
    return !m_failed;
}

bool TextFile::Close()
{
    if (!IsOpen())
        return false;
    const bool flushed = std::fflush(m_file.get()) == 0;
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

std::optional<FileBytes> ReadFileBytes(const std::filesystem::path& path, std::size_t limit)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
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
            if (errno == EINTR)
                continue;
            return std::nullopt;
        }
        if (result.bytes.size() + static_cast<std::size_t>(got) > limit) {
            result.bytes.clear();
            result.tooLarge = true;
            return result;
        }
        result.bytes.append(buffer, static_cast<std::size_t>(got));
    }
}

} // namespace Zentrova::Platform
