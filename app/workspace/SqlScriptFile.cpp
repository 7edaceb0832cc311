#include "app/workspace/SqlScriptFile.h"

#include "CommonNonMfcLib/StringUtil.h"
#include "platform/TextFile.h"
#include "platform/Utf16Detect.h"

#include <cerrno>
#include <limits>

namespace Zentrova {

using Platform::TextFile;

namespace {

void ReportOpenFailure(const std::filesystem::path& path, IMessageSink& messages)
{
    messages.ShowMessage(u"An attempt to open the file\n" + PathText(path) + u"\nHas Failed.!!",
                         IMessageSink::MB_OK);
}

} // namespace

std::u16string PathText(const std::filesystem::path& path)
{
    return Utf8ToWideLenient(path.string());
}

std::u16string NotUtf8Text(std::u16string_view path, std::size_t invalidByte)
{
    return u"The file\n" + std::u16string(path) + u"\nis not UTF-8 text: invalid byte at offset " +
           Utf8ToWide(std::to_string(invalidByte)) + u".";
}

std::optional<std::u16string> ReadScriptFile(const std::filesystem::path& path, IMessageSink& messages)
{
    const std::optional<bool> utf16 = Platform::FileLooksLikeUtf16(path);
    if (!utf16)
        ReportOpenFailure(path, messages);
    const auto file = Platform::ReadFileBytes(path, std::numeric_limits<std::size_t>::max());
    if (!file) {
        ReportOpenFailure(path, messages);
        return std::nullopt;
    }
    auto script = Platform::DecodeScriptText(file->bytes, utf16.value_or(false));
    if (script.invalidUtf8At) {
        messages.ShowMessage(NotUtf8Text(PathText(path), *script.invalidUtf8At),
                             IMessageSink::MB_OK | IMessageSink::MB_ICONEXCLAMATION);
        return std::nullopt;
    }
    return std::move(script.text);
}

std::error_code WriteScriptFile(const std::filesystem::path& path, std::u16string_view text, bool unicode)
{
    const auto failure = [] {
        return std::error_code(errno != 0 ? errno : EIO, std::generic_category());
    };
    TextFile file;
    errno = 0;
    if (!file.Open(path, TextFile::Access::Write,
                   unicode ? TextFile::Encoding::Utf16 : TextFile::Encoding::Narrow))
        return failure();
    const bool written = file.WriteExact(text);
    if (!file.Close() || !written)
        return failure();
    return {};
}

} // namespace Zentrova
