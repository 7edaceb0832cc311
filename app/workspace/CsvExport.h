#pragma once

#include <filesystem>
#include <string>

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

// Writes the text to the file, replacing it: narrow text (UTF-8, "\n" written as "\r\n") or
// UTF-16 little-endian.
CsvWriteResult WriteCsvFile(const std::filesystem::path& path, std::u16string_view text, bool unicode);

// The message box text for a failed write of the file.
std::u16string CsvWriteFailureText(CsvWriteResult result, const std::filesystem::path& path);

} // namespace Zentrova
