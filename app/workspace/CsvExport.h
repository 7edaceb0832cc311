#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace Zentrova {

// The export file "dorvex.csv": beside the program when its directory is writable (or the
// file is already there), else in the per-user directory.
inline constexpr const char* kCsvExportFileName = "dorvex.csv";
std::filesystem::path CsvExportPath();

enum class CsvWriteResult
{
    Written,
    CreateFailed, // the file could not be created
    WriteFailed,  // a write or the close failed: the file is not whole
};

// How the lines of the file end: "\r\n" in narrow text, "\n" in UTF-16.
constexpr std::u16string_view CsvLineEnd(bool unicode) noexcept
{
    return unicode ? u"\n" : u"\r\n";
}

// Writes the text byte for byte as UTF-8 or UTF-16 little-endian (its line ends as they
// stand) to a new private file that then replaces the path: a symbolic link there is
// replaced, never followed, and a failed write leaves the old file whole.
CsvWriteResult WriteCsvFile(const std::filesystem::path& path, std::u16string_view text, bool unicode);

// The message box text for a failed write of the file.
std::u16string CsvWriteFailureText(CsvWriteResult result, const std::filesystem::path& path);

} // namespace Zentrova
