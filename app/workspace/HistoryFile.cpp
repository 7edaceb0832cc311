#include "app/workspace/HistoryFile.h"

#include "platform/FileReplace.h"
#include "platform/TextFile.h"
#include "platform/Utf16Detect.h"

#include <algorithm>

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

HistoryFileRead ReadHistoryFile(const std::filesystem::path& path)
{
    HistoryFileRead read;
    const auto file = Platform::ReadRegularFileBytes(path, kHistoryFileLimit);
    if (!file)
        return read;
    if (file->notRegular || file->tooLarge) {
        read.result =
            file->notRegular ? HistoryFileRead::Result::NotRegular : HistoryFileRead::Result::TooLarge;
        return read;
    }
    read.result = HistoryFileRead::Result::Read;
    const std::string& bytes = file->bytes;
    const bool utf16 =
        Platform::LooksLikeUtf16(bytes.data(), std::min(bytes.size(), Platform::kUtf16SniffBytes));
    Platform::TextLines lines(Platform::DecodeFileText(bytes, utf16), utf16);
    std::u16string entry;
    std::u16string line;
    while (lines.Next(line)) {
        entry += line;
        if (line.find(u'\r') != std::u16string::npos) {
            entry += u'\n';
            continue;
        }
        read.entries.push_back(std::move(entry));
        entry.clear();
    }
    return read;
}

} // namespace Zentrova
