#include "platform/TextFile.h"

#include "CommonNonMfcLib/StringUtil.h"

#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace Zentrova::Platform {
namespace {

constexpr std::size_t kReadChunk = 8192;

std::string EncodeNarrow(std::u16string_view text)
{
    // Unpaired surrogates cannot be written as UTF-8; they become U+FFFD rather than
    // losing the whole write.
    std::u16string clean;
    clean.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            clean.push_back(unit);
            clean.push_back(text[++i]);
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            clean.push_back(u'\uFFFD');
        } else {
            clean.push_back(unit);
        }
    }
    std::string bytes = WideToUtf8(clean);
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 16);
    for (char c : bytes) {
        if (c == '\n')
            out.push_back('\r');
        out.push_back(c);
    }
    return out;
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
    std::string bytes;
    if (m_encoding == Encoding::Utf16) {
        bytes.reserve(text.size() * 2);
        for (char16_t unit : text) {
            bytes.push_back(static_cast<char>(unit & 0xFF));
            bytes.push_back(static_cast<char>(unit >> 8));
        }
    } else {
        bytes = EncodeNarrow(text);
    }
    if (std::fwrite(bytes.data(), 1, bytes.size(), m_file.get()) != bytes.size())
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
    if (utf16)
        return DecodeUtf16(bytes);
    return Utf8ToWideLenient(bytes);
}

} // namespace Zentrova::Platform
