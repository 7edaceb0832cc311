#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace Dorvex::Test {

// A fresh directory under $TMPDIR (or /tmp), removed with everything in it on destruction.
class TempDir
{
public:
    explicit TempDir(const std::string& prefix = "dorvex");
    // A fresh directory under the base directory.
    TempDir(const std::string& prefix, const std::filesystem::path& base);
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const noexcept { return m_path; }
    std::filesystem::path operator/(const std::filesystem::path& name) const { return m_path / name; }

private:
    std::filesystem::path m_path;
};

// Writes bytes to a file, replacing it.
void WriteBytes(const std::filesystem::path& path, const std::string& bytes);
// Reads a whole file's bytes.
std::string ReadBytes(const std::filesystem::path& path);
// The text as little-endian UTF-16 code units, as the program's UTF-16 files hold it.
std::string Utf16LeBytes(std::u16string_view text);

} // namespace Dorvex::Test
