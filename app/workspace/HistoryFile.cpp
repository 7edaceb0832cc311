#include "app/workspace/HistoryFile.h"

#include "platform/FileReplace.h"
#include "platform/TextFile.h"
#include "platform/Utf16Detect.h"

namespace Zentrova {

using Platform::TextFile;

std::u16string HistoryFileText(const std::vector<std::u16string>& entriesTopFirst)
{
    std::u16string text;
    for (auto entry = entriesTopFirst.rbegin(); entry != entriesTopFirst.rend(); ++entry) {
        text += *entry;
        text += u'\n';
    }
    return text;
}

bool WriteHistoryFile(const std::filesystem::path& path, const std::vector<std::u16string>& entriesTopFirst,
                      bool unicode)
{
    return Platform::ReplaceFileWithText(path, HistoryFileText(entriesTopFirst),
                                         unicode ? TextFile::Encoding::Utf16 : TextFile::Encoding::Narrow);
}

std::optional<std::vector<std::u16string>> ReadHistoryFile(const std::filesystem::path& path)
{
    const std::optional<bool> utf16 = Platform::FileLooksLikeUtf16(path);
    if (!utf16)
        return std::nullopt;
    TextFile file;
    if (!file.Open(path, TextFile::Access::Read,
                   *utf16 ? TextFile::Encoding::Utf16 : TextFile::Encoding::Narrow))
        return std::nullopt;
    std::vector<std::u16string> entries;
    std::u16string entry;
    std::u16string line;
    while (file.ReadLine(line)) {
        entry += line;
        if (line.find(u'\r') != std::u16string::npos) {
            entry += u'\n';
            continue;
        }
        entries.push_back(std::move(entry));
        entry.clear();
    }
    return entries;
}

} // namespace Zentrova
