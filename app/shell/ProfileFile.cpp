#include "app/shell/ProfileFile.h"

#include "CommonNonMfcLib/StringUtil.h"
#include "app/shell/LineSafeText.h"
#include "app/shell/ShellText.h"
#include "app/workspace/IMessageSink.h"
#include "platform/FileReplace.h"
#include "platform/TextFile.h"
#include "platform/Utf16Detect.h"

#include <algorithm>
#include <system_error>

namespace Zentrova {
namespace {

using Platform::TextFile;
using Platform::TextLines;

constexpr std::u16string_view kOdbcSection = u"[odbc]";
constexpr std::u16string_view kEncryptYes = u"Encrypt=Yes";
constexpr std::u16string_view kEncryptNo = u"Encrypt=No";
constexpr std::u16string_view kTooManyProfiles = u"Too many Profiles. Max of 63";

// The header keys in the order of the writer's new-file layout; Encrypt stands apart.
constexpr std::u16string_view kHeaderKeys[] = {u"Profile=",  u"History=",     u"Max_Halt=",
                                               u"Max_Rows=", u"SystemTable=", u"Synonym="};

constexpr std::u16string_view kProfileText = u"Profile=";
constexpr std::u16string_view kOdbcText = u"ODBC=";
constexpr std::u16string_view kArchitectureText = u"DSN Architecture=";
constexpr std::u16string_view kUserText = u"User=";
constexpr std::u16string_view kPasswordText = u"Password=";

// The rest of the line after the key, when the line holds the key.
std::optional<std::u16string> ValueAfter(std::u16string_view line, std::u16string_view key)
{
    const auto at = line.find(key);
    if (at == std::u16string_view::npos)
        return std::nullopt;
    return std::u16string(line.substr(at + key.size()));
}

bool HasLoneSurrogate(std::u16string_view text)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            ++i;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            return true;
        }
    }
    return false;
}

// Whether a stored password reads back as written from its "Password=" line: no line feed
// inside (a carriage return ends a line only before one), no white space at its end (the
// reader trims it), no unit a narrow file cannot carry, and no other profile key inside that
// the reader would act on.
bool SurvivesPasswordLine(std::u16string_view stored, bool unicode)
{
    if (!stored.empty() && IsProfileSpace(stored.back()))
        return false;
    if (stored.find(u'\n') != std::u16string_view::npos || (!unicode && HasLoneSurrogate(stored)))
        return false;
    for (const auto key : {kProfileText, kOdbcText, kArchitectureText, kUserText}) {
        if (stored.find(key) != std::u16string_view::npos)
            return false;
    }
    return true;
}

std::u16string NotReadText(const std::filesystem::path& path, const Platform::FileBytes& file)
{
    const std::u16string why =
        file.notRegular ? u"is not a regular file"
                        : u"is larger than " + Utf8ToWide(std::to_string(kProfileFileLimit)) + u" bytes";
    return u"The profile file\n" + Utf8ToWideLenient(path.string()) + u"\n" + why + u" and was not read.";
}

// Values other than the password go into the file as they are where they read back so, else
// in the line-safe form, which the reader turns back.
// Whether a value reads back as written from its line: no unit below a blank (line ends, and a
// NUL would upset the file's UTF-16 test), no "=" (every key ends with one, so no key can
// start inside), no "[odbc]", no lone surrogate, no trailing white space where the reader
// trims it, and not the encoded form itself.
bool ValueReadsBack(std::u16string_view value, bool trimmed)
{
    if (trimmed && !value.empty() && IsProfileSpace(value.back()))
        return false;
    if (std::any_of(value.begin(), value.end(), [](char16_t unit) { return unit < u' ' || unit == u'='; }))
        return false;
    return value.find(kOdbcSection) == std::u16string_view::npos && !HasLoneSurrogate(value) &&
           !IsLineSafeForm(value);
}

std::u16string StoredValue(std::u16string_view value, bool trimmed)
{
    if (ValueReadsBack(value, trimmed))
        return std::u16string(value);
    return ToLineSafeForm(value);
}

// A value as read; files of earlier versions hold every value as it is.
std::u16string ReadValue(std::u16string stored)
{
    return IsLineSafeForm(stored) ? FromLineSafeForm(stored) : stored;
}

std::u16string UpdateFailedText(const std::filesystem::path& path)
{
    return u"An attempt to update the file\n" + Utf8ToWideLenient(path.string()) + u"\nHas Failed.!!";
}

} // namespace

void ProfileFile::ResetHeader() noexcept
{
    m_headerLines.clear();
    m_headerHasOdbcLine = false;
    m_keyLines = {};
    m_addMissing = false;
    m_encrypted = false;
}

void ProfileFile::ScanHeaderLine(const std::u16string& line, bool loadValues)
{
    const std::size_t index = m_headerLines.size();
    m_headerLines.push_back(line);
    std::u16string* const texts[] = {
        &m_content.defaultProfileName, &m_content.history, &m_content.maxHalt, nullptr,
        &m_content.systemTable,        &m_content.synonym};
    for (std::size_t key = 0; key < std::size(kHeaderKeys); ++key) {
        auto value = ValueAfter(line, kHeaderKeys[key]);
        if (!value)
            continue;
        m_keyLines[key] = index;
        if (!loadValues)
            continue;
        if (key == kMaxRowsKey)
            m_content.maxRows = LeadingInt32(*value);
        else
            *texts[key] = ReadValue(std::move(*value));
    }
    if (line.find(kEncryptYes) != std::u16string::npos) {
        m_encrypted = true;
        m_keyLines[kEncryptKey] = index;
    }
    if (line.find(kEncryptNo) != std::u16string::npos) {
        m_encrypted = false;
        m_keyLines[kEncryptKey] = index;
    }
    if (line.find(kOdbcSection) != std::u16string::npos)
        m_headerHasOdbcLine = true;
}

void ProfileFile::FinishHeader()
{
    for (const Key key : {kSynonymKey, kSystemTableKey}) {
        if (!m_keyLines[key]) {
            (key == kSynonymKey ? m_content.synonym : m_content.systemTable) = u"Y";
            m_addMissing = true;
        }
    }
}

bool ProfileFile::ReadProfileLine(const std::u16string& line, IMessageSink& messages)
{
    auto& profiles = m_content.profiles;
    if (auto name = ValueAfter(line, kProfileText)) {
        if (profiles.size() == kMaxProfiles) {
            messages.ShowMessage(std::u16string(kTooManyProfiles), IMessageSink::MB_OK);
            return false;
        }
        profiles.push_back({ReadValue(TrimRightSpace(*name)), {}, {}, {}});
    }
    // Keys before the first profile belong to no entry and are ignored.
    if (profiles.empty())
        return true;
    ConnectionProfile& profile = profiles.back();
    if (auto dsn = ValueAfter(line, kOdbcText))
        profile.dataSource.name = ReadValue(std::move(*dsn));
    if (auto architecture = ValueAfter(line, kArchitectureText))
        profile.dataSource.architecture = TryParseArchitectureW(*architecture).value_or(Architecture::Bits32);
    if (auto user = ValueAfter(line, kUserText))
        profile.user = ReadValue(TrimRightSpace(*user));
    if (auto stored = ValueAfter(line, kPasswordText)) {
        const std::u16string trimmed = TrimRightSpace(*stored);
        profile.password = m_encrypted ? m_cipher.DecryptPassword(trimmed) : trimmed;
    }
    return true;
}

void ProfileFile::TakeDefaultProfile()
{
    for (auto it = m_content.profiles.rbegin(); it != m_content.profiles.rend(); ++it) {
        if (it->name == m_content.defaultProfileName) {
            m_content.defaultUser = it->user;
            m_content.defaultPassword = it->password;
            m_content.defaultDataSource = it->dataSource;
            return;
        }
    }
}

void ProfileFile::SetMissingFileDefaults()
{
    m_content.maxRows = 100;
    m_content.history = u"Y";
    m_content.maxHalt = u"N";
    m_content.synonym = u"N";
    m_content.systemTable = u"Y";
}

bool ProfileFile::LoadProfiles(const std::filesystem::path& path, IMessageSink& messages)
{
    m_content = {};
    ResetHeader();
    const auto file = Platform::ReadRegularFileBytes(path, kProfileFileLimit);
    if (!file || file->tooLarge || file->notRegular) {
        if (file)
            messages.ShowMessage(NotReadText(path, *file), IMessageSink::MB_OK);
        SetMissingFileDefaults();
        return false;
    }
    m_filePath = path;
    const std::string& bytes = file->bytes;
    const bool utf16 =
        Platform::LooksLikeUtf16(bytes.data(), std::min(bytes.size(), Platform::kUtf16SniffBytes));
    // "\r\n" ends a line in either kind of file; no value the writer puts on a line ends with "\r".
    TextLines lines(Platform::DecodeFileText(bytes, utf16), false);
    std::u16string line;
    while (!m_headerHasOdbcLine && lines.Next(line))
        ScanHeaderLine(line, true);
    FinishHeader();
    while (lines.Next(line) && ReadProfileLine(line, messages)) {
    }
    TakeDefaultProfile();
    return true;
}

void ProfileFile::FillEmptyValues()
{
    auto fill = [](std::u16string& text, std::u16string_view value) {
        if (text.empty())
            text = value;
    };
    fill(m_content.systemTable, u"Y");
    fill(m_content.history, u"Y");
    fill(m_content.synonym, u"N");
    fill(m_content.maxHalt, u"N");
    if (m_content.maxRows == 0)
        m_content.maxRows = 100;
}

std::u16string ProfileFile::KeyLine(Key key) const
{
    switch (key) {
    case kProfileKey:
        return u"Profile=" + StoredValue(m_content.defaultProfileName, false);
    case kHistoryKey:
        return u"History=" + StoredValue(m_content.history, false);
    case kMaxHaltKey:
        return u"Max_Halt=" + StoredValue(m_content.maxHalt, false);
    case kMaxRowsKey:
        return u"Max_Rows=" + Utf8ToWide(std::to_string(m_content.maxRows));
    case kSystemTableKey:
        return u"SystemTable=" + StoredValue(m_content.systemTable, false);
    case kSynonymKey:
        return u"Synonym=" + StoredValue(m_content.synonym, false);
    default:
        return std::u16string(kEncryptYes);
    }
}

// The header as the writer puts it: each known key rewritten on its own line, keys that had
// no line of their own added before the "[odbc]" line, every other line unchanged.
std::vector<std::u16string> ProfileFile::BuildHeader() const
{
    if (m_headerLines.empty()) {
        return {u"[schema]",
                u"",
                u"[defaults]",
                KeyLine(kProfileKey),
                KeyLine(kHistoryKey),
                KeyLine(kMaxHaltKey),
                KeyLine(kMaxRowsKey),
                KeyLine(kSystemTableKey),
                KeyLine(kSynonymKey),
                KeyLine(kEncryptKey),
                u"",
                std::u16string(kOdbcSection)};
    }
    std::vector<std::u16string> header;
    std::array<bool, kKeyCount> written{};
    auto write = [&](Key key) {
        header.push_back(KeyLine(key));
        written[key] = true;
    };
    const std::size_t keptLines = m_headerLines.size() - (m_headerHasOdbcLine ? 1 : 0);
    for (std::size_t i = 0; i < keptLines; ++i) {
        const auto at = [&](Key key) {
            return m_keyLines[key] == i;
        };
        if (at(kProfileKey)) {
            write(kProfileKey);
        } else if (at(kHistoryKey)) {
            write(kHistoryKey);
            if (m_addMissing) {
                write(kSystemTableKey);
                write(kSynonymKey);
            }
        } else if (at(kMaxHaltKey)) {
            write(kMaxHaltKey);
        } else if (at(kMaxRowsKey)) {
            write(kMaxRowsKey);
        } else if (at(kSystemTableKey)) {
            write(kSystemTableKey);
        } else if (at(kSynonymKey)) {
            write(kSynonymKey);
        } else if (at(kEncryptKey)) {
            write(kEncryptKey);
        } else {
            header.push_back(m_headerLines[i]);
        }
    }
    for (const Key key :
         {kProfileKey, kHistoryKey, kMaxHaltKey, kMaxRowsKey, kSystemTableKey, kSynonymKey, kEncryptKey}) {
        if (!written[key])
            write(key);
    }
    header.push_back(m_headerHasOdbcLine ? m_headerLines.back() : std::u16string(kOdbcSection));
    return header;
}

std::u16string ProfileFile::StoredPassword(const std::u16string& password, bool unicode) const
{
    // The classic form unless it would not read back or would hold the password in the clear.
    const std::u16string classic = m_cipher.EncryptPassword(password);
    if (classic != password && SurvivesPasswordLine(classic, unicode) &&
        m_cipher.DecryptPassword(classic) == password)
        return classic;
    return m_cipher.EncryptLineSafe(password);
}

std::u16string ProfileFile::BuildFileText(const std::vector<std::u16string>& header, bool unicode) const
{
    std::u16string text;
    for (const auto& line : header)
        text += line + u"\n";
    for (const auto& profile : m_content.profiles) {
        if (profile.name.empty())
            continue;
        text += u"Profile=" + StoredValue(profile.name, true) + u"\n";
        text += u"ODBC=" + StoredValue(profile.dataSource.name, false) + u"\n";
        text += u"DSN Architecture=" + ArchitectureToWString(profile.dataSource.architecture) + u"\n";
        text += u"User=" + StoredValue(profile.user, true) + u"\n";
        text += u"Password=" + StoredPassword(profile.password, unicode) + u"\n";
    }
    return text;
}

void ProfileFile::TakeWrittenHeader(std::vector<std::u16string> header)
{
    ResetHeader();
    for (const auto& line : header)
        ScanHeaderLine(line, false);
}

bool ProfileFile::SaveProfiles(const std::filesystem::path& path, bool unicode, IMessageSink& messages)
{
    ProfileFileContent loaded = m_content;
    FillEmptyValues();
    std::vector<std::u16string> header;
    if (!m_headerLines.empty() || !m_content.profiles.empty())
        header = BuildHeader();
    if (!Platform::ReplaceFileWithText(path, BuildFileText(header, unicode),
                                       unicode ? TextFile::Encoding::Utf16 : TextFile::Encoding::Narrow)) {
        m_content = std::move(loaded);
        messages.ShowMessage(UpdateFailedText(path), IMessageSink::MB_OK);
        return false;
    }
    TakeWrittenHeader(std::move(header));
    return true;
}

} // namespace Zentrova
