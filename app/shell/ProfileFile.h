#pragma once

#include "app/shell/OdbcDsnPickerDsn.h"
#include "app/shell/PasswordCipher.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Zentrova {

class IMessageSink;

// The name of the profile file, beside the program or in the per-user directory.
inline constexpr std::string_view kProfileFileName = "pellam.ini";
// The name of the placeholder profile of an empty profile list.
inline constexpr std::u16string_view kDefaultProfileText = u"Default Connection. Please edit.";
// The profile table holds entries 0 to 63.
inline constexpr std::size_t kMaxProfiles = 64;
// Names, users and passwords typed into the profile dialog hold up to 63 characters.
inline constexpr std::size_t kProfileTextLimit = 63;
// The largest profile file read: far above what a header and 64 profiles take.
inline constexpr std::size_t kProfileFileLimit = std::size_t{1} << 20;

// One connection profile of the profile file.
struct ConnectionProfile
{
    std::u16string name;
    // Name and architecture; the driver description stays empty.
    OdbcDsnPickerDsn dataSource;
    std::u16string user;
    std::u16string password;
};

// The settings and profiles that the profile file holds, as the profile dialog edits them.
struct ProfileFileContent
{
    std::u16string defaultProfileName;
    std::int32_t maxRows = 0;
    std::u16string maxHalt;
    std::u16string history;
    std::u16string synonym;
    std::u16string systemTable;
    // Entries 0 to the last profile index; an entry whose name is empty is left out on saving.
    std::vector<ConnectionProfile> profiles;
    // Copies from the last entry named exactly like the default profile.
    std::u16string defaultUser;
    std::u16string defaultPassword;
    std::optional<OdbcDsnPickerDsn> defaultDataSource;
};

// The profile file "pellam.ini": a header of sections and keys up to the "[odbc]" line, then
// one block of five lines per profile with its password enciphered. A value that would not
// read back from its line as written (another key inside, a line end, trailing blanks) is
// written as "~" and four hex digits per UTF-16 unit. The header is kept so
// that saving rewrites the file changing only the lines of the keys it knows.
class ProfileFile
{
public:
    explicit ProfileFile(PasswordCipher cipher = PasswordCipher()) : m_cipher(std::move(cipher)) {}

    // Reads the file, UTF-16 or narrow text as its first bytes tell. Returns false, with the
    // defaults of a missing file (100 rows, History "Y", Max_Halt "N", Synonym "N",
    // SystemTable "Y"), when it cannot be opened, or when it is not a regular file (a FIFO is
    // not waited for) or holds more than kProfileFileLimit bytes, which is reported. A 65th profile is
    // reported with "Too many Profiles. Max of 63" and ends the reading: the table keeps the first 64.
    bool LoadProfiles(const std::filesystem::path& path, IMessageSink& messages);

    // Writes the content back to the path, as UTF-16 or narrow text: to a new file of mode
    // 0600 beside it that then replaces it. Empty values are filled first (SystemTable and
    // History "Y", Synonym and Max_Halt "N", 0 rows become 100). Returns false after
    // reporting "An attempt to update the file\n" + path + "\nHas Failed.!!".
    bool SaveProfiles(const std::filesystem::path& path, bool unicode, IMessageSink& messages);

    // The path of the file last read.
    const std::filesystem::path& FilePath() const noexcept { return m_filePath; }

    ProfileFileContent& Content() noexcept { return m_content; }
    const ProfileFileContent& Content() const noexcept { return m_content; }

private:
    enum Key : std::size_t
    {
        kProfileKey,
        kHistoryKey,
        kMaxHaltKey,
        kMaxRowsKey,
        kSystemTableKey,
        kSynonymKey,
        kEncryptKey,
        kKeyCount
    };
    using KeyLines = std::array<std::optional<std::size_t>, kKeyCount>;

    void ResetHeader() noexcept;
    void ScanHeaderLine(const std::u16string& line, bool loadValues);
    void FinishHeader();
    // False at a profile the table has no room for: the reading ends there.
    bool ReadProfileLine(const std::u16string& line, IMessageSink& messages);
    void TakeDefaultProfile();
    void SetMissingFileDefaults();
    void FillEmptyValues();
    std::u16string KeyLine(Key key) const;
    std::vector<std::u16string> BuildHeader() const;
    std::u16string BuildFileText(const std::vector<std::u16string>& header, bool unicode) const;
    // The classic form where it reads back from the file, else the line-safe form.
    std::u16string StoredPassword(const std::u16string& password, bool unicode) const;
    void TakeWrittenHeader(std::vector<std::u16string> header);

    PasswordCipher m_cipher;
    std::filesystem::path m_filePath;
    ProfileFileContent m_content;
    // Every line up to and including the "[odbc]" line, as read.
    std::vector<std::u16string> m_headerLines;
    bool m_headerHasOdbcLine = false;
    // The header line of each key; no value when the key was not found.
    KeyLines m_keyLines;
    // SystemTable or Synonym was missing: both are written after the History line.
    bool m_addMissing = false;
    bool m_encrypted = false;
};

} // namespace Zentrova
