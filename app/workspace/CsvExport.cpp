#include "app/workspace/CsvExport.h"

#include "CommonNonMfcLib/StringUtil.h"
#include "platform/ProgramDirectory.h"
#include "platform/TextFile.h"

namespace Zentrova {

std::filesystem::path CsvExportPath()
{
    return Platform::LocateProgramFile(kCsvExportFileName);
}

CsvWriteResult WriteCsvFile(const std::filesystem::path& path, std::u16string_view text, bool unicode)
{
    Platform::TextFile file;
    const auto encoding =
        unicode ? Platform::TextFile::Encoding::Utf16 : Platform::TextFile::Encoding::Narrow;
    if (!file.Open(path, Platform::TextFile::Access::Write, encoding))
        return CsvWriteResult::CreateFailed;
    const bool written = file.Write(text);
    const bool closed = file.Close();
    return written && closed ? CsvWriteResult::Written : CsvWriteResult::WriteFailed;
}

std::u16string CsvWriteFailureText(CsvWriteResult result, const std::filesystem::path& path)
{
    const std::u16string name = Utf8ToWideLenient(path.string());
    switch (result) {
    case CsvWriteResult::CreateFailed:
        return u"An attempt to create the file\n" + name + u"\nHas Failed.!!";
    case CsvWriteResult::WriteFailed:
        return u"An attempt to update the file\n" + name + u"\nHas Failed.!!";
    case CsvWriteResult::Written:
        break;
    }
    return {};
}

} // namespace Zentrova
