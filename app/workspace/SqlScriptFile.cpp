#include "app/workspace/SqlScriptFile.h"

#include "CommonNonMfcLib/StringUtil.h"
#include "app/workspace/SqlWhiteSpace.h"
#include "platform/TextFile.h"
#include "platform/Utf16Detect.h"

namespace Zentrova {

using Platform::TextFile;

namespace {

void ReportOpenFailure(const std::filesystem::path& path, IMessageSink& messages)
{
    messages.ShowMessage(u"An attempt to open the file\n" + PathText(path) + u"\nHas Failed.!!",
                         IMessageSink::MB_OK);
}

// Narrow text mode writes each "\n" as "\r\n", so the editor's "\r\n" goes in as "\n".
std::u16string WithoutCarriageReturns(std::u16string_view text)
{
    std::u16string result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            continue;
        result += text[i];
    }
    return result;
}

} // namespace

std::u16string PathText(const std::filesystem::path& path)
{
    return Utf8ToWideLenient(path.string());
}

std::optional<std::u16string> ReadScriptFile(const std::filesystem::path& path, IMessageSink& messages)
{
    const std::optional<bool> utf16 = Platform::FileLooksLikeUtf16(path);
    if (!utf16)
        ReportOpenFailure(path, messages);
    TextFile file;
    if (!file.Open(path, TextFile::Access::Read,
                   utf16.value_or(false) ? TextFile::Encoding::Utf16 : TextFile::Encoding::Narrow)) {
        ReportOpenFailure(path, messages);
        return std::nullopt;
    }
    std::u16string text;
    std::u16string line;
    while (file.ReadLine(line)) {
        text += line;
        TrimSqlSpaceRight(text);
        text += u"\r\n";
        line.clear();
    }
    Platform::DropByteOrderMark(text);
    return text;
}

bool WriteScriptFile(const std::filesystem::path& path, std::u16string_view text, bool unicode)
{
    TextFile file;
    if (!file.Open(path, TextFile::Access::Write,
                   unicode ? TextFile::Encoding::Utf16 : TextFile::Encoding::Narrow))
        return false;
    const bool written = unicode ? file.Write(text) : file.Write(WithoutCarriageReturns(text));
    return file.Close() && written;
}

} // namespace Zentrova
