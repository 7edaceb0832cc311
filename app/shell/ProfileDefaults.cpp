/*
 * Finds the profile file and turns its content into the defaults for new connection windows and
 * the profile directory. ProfileLocation::Path resolves the file at each call, and
 * LoadProfileDefaults reads it through ProfileFile with the given cipher, then copies the default
 * profile, the switches and every profile's credentials out.
 */
#include "app/shell/ProfileDefaults.h"

#include "app/shell/ProfileFile.h"
#include "app/shell/ShellText.h"
#include "platform/ProgramDirectory.h"

namespace Zentrova {

ProfileLocation ProfileLocation::BesideProgramIn(std::filesystem::path programDirectory)
{
    ProfileLocation location;
    location.m_programDirectory = std::move(programDirectory);
    return location;
}

std::filesystem::path ProfileLocation::Path() const
{
    // A file given explicitly wins; otherwise an empty program directory means the running
    // program's own directory.
    if (!m_file.empty())
        return m_file;
    return Platform::LocateProgramFileIn(
        m_programDirectory.empty() ? Platform::ProgramDirectory() : m_programDirectory, kProfileFileName);
}

bool LoadProfileDefaults(const std::filesystem::path& profilePath, const PasswordCipher& cipher,
                         IMessageSink& messages, ConnectionSettings& settings, ProfileDirectory& directory)
{
    ProfileFile file(cipher);
    const bool read = file.LoadProfiles(profilePath, messages);
    const ProfileFileContent& content = file.Content();

    settings.profileName = content.defaultProfileName;
    settings.password = content.defaultPassword;
    settings.user = content.defaultUser;
    settings.dataSource = content.defaultDataSource.value_or(OdbcDsnPickerDsn{});
    settings.maximumRows = content.maxRows;

    // The directory is rebuilt rather than merged, so profiles gone from the file vanish from it.
    directory.clear();
    for (const auto& profile : content.profiles)
        directory.push_back({profile.dataSource, profile.user, profile.password});

    settings.history = IsYesText(content.history);
    settings.haltAtMaximum = IsYesText(content.maxHalt);
    settings.synonyms = IsYesText(content.synonym);
    settings.systemTables = IsYesText(content.systemTable);
    // Append is not read from the file; it is switched on at every load.
    settings.append = true;

    // The exact, case-sensitive name "ODBC~" overrides the switches and row limit the file gave.
    if (settings.profileName == u"ODBC~") {
        settings.history = true;
        settings.synonyms = false;
        settings.haltAtMaximum = false;
        settings.systemTables = true;
        settings.maximumRows = 100;
    }
    return read;
}

} // namespace Zentrova
