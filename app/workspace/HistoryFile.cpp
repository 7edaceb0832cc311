#include "app/workspace/HistoryFile.h"

#include "platform/FileReplace.h"
#include "platform/TextFile.h"
#include "platform/Utf16Detect.h"

#include <algorithm>
#include <string_view>

namespace Zentrova {

using Platform::TextFile;

namespace {

// Appends the entry with each of its line breaks ("\r\n", a lone "\n" or a lone "\r") as
// "\r\n": the reader takes a line holding a "\r" for an inner line of an entry, so every line
// but the last must hold one, and no other may.
void AppendEntry(std::u16string& text, std::u16string_view entry)
{
    constexpr std::u16string_view kLineEnds = u"\r\n";
    std::size_t at = 0;
    for (std::size_t end; (end = entry.find_first_of(kLineEnds, at)) != std::u16string_view::npos;) {
        text.append(entry.substr(at, end - at));
        text.append(kLineEnds);
        at = end + (entry.substr(end, 2) == kLineEnds ? 2 : 1);
    }
    text.append(entry.substr(at));
}

// Whether every line of a UTF-16 text ends with "\r\n": a file that an editor saved so. The
// program's own files end each entry with a lone "\n".
bool HasCrLfLineEnds(std::u16string_view text)
{
    std::size_t lineFeeds = 0;
    for (std::size_t at = 0; (at = text.find(u'\n', at)) != std::u16string_view::npos; ++at, ++lineFeeds) {
        if (at == 0 || text[at - 1] != u'\r')
            return false;
    }
    return lineFeeds > 0;
}

} // namespace

std::u16string HistoryFileText(const std::vector<std::u16string>& entriesTopFirst)
{
    std::u16string text;
    for (auto entry = entriesTopFirst.rbegin(); entry != entriesTopFirst.rend(); ++entry) {
        AppendEntry(text, *entry);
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
    std::u16string text = Platform::DecodeFileText(bytes, utf16);
    Platform::DropByteOrderMark(text);
    // In a UTF-16 file of the program's a "\r" before the "\n" marks an inner line, as
    // "\r\r\n" does in a narrow one; where "\r\n" ends every line it ends lines as in narrow.
    const bool keepCarriageReturns = utf16 && !HasCrLfLineEnds(text);
    Platform::TextLines lines(std::move(text), keepCarriageReturns);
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
