/*
 * Locates the CSV export file and writes it through Platform::ReplaceFile, turning the replace
 * outcome into a CsvWriteResult and a failed result into message box text that names the file.
 */
#include "app/workspace/CsvExport.h"

#include "CommonNonMfcLib/StringUtil.h"
#include "platform/FileReplace.h"
#include "platform/ProgramDirectory.h"
#include "platform/TextFile.h"

namespace Zentrova {

std::filesystem::path CsvExportPath()
{
    return Platform::LocateProgramFile(kCsvExportFileName);
}

CsvWriteResult WriteCsvFile(const std::filesystem::path& path, std::u16string_view text, bool unicode)
{
    using Platform::TextFile;
    const auto encoding = unicode ? TextFile::Encoding::Utf16 : TextFile::Encoding::Narrow;
    // The lambda's WriteExact result tells ReplaceFile whether the text went out whole; NotWritten
    // breaks out of the switch and becomes WriteFailed.
    switch (Platform::ReplaceFile(path, encoding, [text](TextFile& file) { return file.WriteExact(text); })) {
    case Platform::ReplaceResult::Replaced:
        return CsvWriteResult::Written;
    case Platform::ReplaceResult::NotCreated:
        return CsvWriteResult::CreateFailed;
    case Platform::ReplaceResult::NotWritten:
        break;
    }
    return CsvWriteResult::WriteFailed;
}

std::u16string CsvWriteFailureText(CsvWriteResult result, const std::filesystem::path& path)
{
    // The path's narrow form is decoded leniently, so a name that does not convert cleanly still
    // yields text for the message.
    const std::u16string name = Utf8ToWideLenient(path.string());
    switch (result) {
    case CsvWriteResult::CreateFailed:
        return u"An attempt to create the file\n" + name + u"\nHas Failed.!!";
    case CsvWriteResult::WriteFailed:
        return u"An attempt to update the file\n" + name + u"\nHas Failed.!!";
    case CsvWriteResult::Written:
        break;
    }
    // Written has no failure text and gives an empty string.
    return {};
}

} // namespace Zentrova
