/*
 * Reads and writes the editor's script files and turns a failed read into one message.
 * ReadScriptFileText gets the bytes through the platform's bounded regular-file read, sorts out
 * refused files, sniffs the head of the bytes for UTF-16 and decodes, keeping the offset of the
 * first invalid UTF-8 byte. NotReadText maps each read result to its message, and ReadScriptFile
 * joins the two for Load and Open. WriteScriptFile hands the text to Platform::ReplaceFile in the
 * encoding the unicode flag picks.
 */
#include "app/workspace/SqlScriptFile.h"

#include "CommonNonMfcLib/StringUtil.h"
#include "platform/FileReplace.h"
#include "platform/TextFile.h"
#include "platform/Utf16Detect.h"

#include <algorithm>

namespace Zentrova {

using Platform::TextFile;

std::u16string PathText(const std::filesystem::path& path)
{
    return Utf8ToWideLenient(path.string());
}

std::u16string NotUtf8Text(std::u16string_view path, std::size_t invalidByte)
{
    return u"The file\n" + std::u16string(path) + u"\nis not UTF-8 text: invalid byte at offset " +
           Utf8ToWide(std::to_string(invalidByte)) + u".";
}

ScriptFileRead ReadScriptFileText(const std::filesystem::path& path, std::size_t limit)
{
    using Result = ScriptFileRead::Result;
    ScriptFileRead read;
    const auto file = Platform::ReadRegularFileBytes(path, limit);
    // No value from the platform read leaves the result at its default, NotOpened, with empty
    // text.
    if (!file)
        return read;
    // Both refusals end the read before any decoding; when both flags are set, NotRegular is the
    // result given.
    if (file->notRegular || file->tooLarge) {
        read.result = file->notRegular ? Result::NotRegular : Result::TooLarge;
        return read;
    }
    const std::string& bytes = file->bytes;
    // Only the head of the bytes is sniffed, or the whole file when it is shorter: a 10-byte file
    // is judged on all 10 bytes.
    const bool utf16 =
        Platform::LooksLikeUtf16(bytes.data(), std::min(bytes.size(), Platform::kUtf16SniffBytes));
    auto script = Platform::DecodeScriptText(bytes, utf16);
    // An invalid byte drops the decoded text; only its offset is kept, for NotUtf8Text.
    if (script.invalidUtf8At) {
        read.result = Result::NotUtf8;
        read.invalidByte = *script.invalidUtf8At;
        return read;
    }
    read.result = Result::Read;
    read.text = std::move(script.text);
    return read;
}

std::u16string NotReadText(const ScriptFileRead& read, std::u16string_view what, std::u16string_view path)
{
    const std::u16string named = std::u16string(what) + u"\n" + std::u16string(path) + u"\n";
    // Read and NotOpened fall through to the general open-failure text below.
    switch (read.result) {
    case ScriptFileRead::Result::NotRegular:
        return u"The " + named + u"is not a regular file and was not read.";
    case ScriptFileRead::Result::TooLarge:
        // The number shown comes from kScriptFileLimit, which gives 67108864.
        return u"The " + named + u"is larger than " + Utf8ToWide(std::to_string(kScriptFileLimit)) +
               u" bytes and was not read.";
    case ScriptFileRead::Result::NotUtf8:
        return NotUtf8Text(path, read.invalidByte);
    case ScriptFileRead::Result::Read:
    case ScriptFileRead::Result::NotOpened:
        break;
    }
    return u"An attempt to open the " + named + u"Has Failed.!!";
}

std::optional<std::u16string> ReadScriptFile(const std::filesystem::path& path, IMessageSink& messages)
{
    auto read = ReadScriptFileText(path);
    if (read.result == ScriptFileRead::Result::Read)
        return std::move(read.text);
    // Only the not-UTF-8 message carries the exclamation icon; other failures show a plain box.
    const unsigned style = read.result == ScriptFileRead::Result::NotUtf8
                               ? IMessageSink::MB_OK | IMessageSink::MB_ICONEXCLAMATION
                               : IMessageSink::MB_OK;
    messages.ShowMessage(NotReadText(read, u"file", PathText(path)), style);
    return std::nullopt;
}

std::error_code WriteScriptFile(const std::filesystem::path& path, std::u16string_view text, bool unicode)
{
    std::error_code error;
    // error starts clear and is returned as ReplaceFile leaves it; WriteTo treats any set error as
    // a failed save.
    Platform::ReplaceFile(
        path, unicode ? TextFile::Encoding::Utf16 : TextFile::Encoding::Narrow,
        [text](TextFile& file) { return file.WriteExact(text); }, Platform::ReplaceKind::KeepFile, &error);
    return error;
}

} // namespace Zentrova
