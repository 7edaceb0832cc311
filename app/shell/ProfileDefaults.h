#pragma once

#include "app/shell/ConnectionSettings.h"
#include "app/shell/PasswordCipher.h"

#include <filesystem>
#include <utility>

namespace Zentrova {

class IMessageSink;

// Where the profile file is: a given file, or "pellam.ini" beside the program when this user
// can write to the program's directory and no file is there yet or it is this user's own,
// readable and writable, else in the per-user directory. The place beside the program is
// looked at anew at each use, so a file another user puts there later is never read or
// replaced.
class ProfileLocation
{
public:
    // The file beside the running program, or in the per-user directory.
    ProfileLocation() = default;
    // The given file; an empty path is the default.
    ProfileLocation(std::filesystem::path file) : m_file(std::move(file)) {}
    // The file beside a program in the directory, or in the per-user directory.
    static ProfileLocation BesideProgramIn(std::filesystem::path programDirectory);

    // The file to read or write now.
    std::filesystem::path Path() const;

private:
    std::filesystem::path m_file;
    std::filesystem::path m_programDirectory;
};

// Reads the profile file into the settings of new connection windows: the default profile's
// name, data source, user and password, the maximum rows and the four switches (yes only for
// "Y" or "y"; append always on), and fills the profile directory with every profile's data
// source, user and password. A default profile named exactly "ODBC~" forces history and
// system tables on, synonyms and halt off and 100 rows. Without a file: no profiles, 100 rows,
// history and system tables on. Returns whether the file was read.
bool LoadProfileDefaults(const std::filesystem::path& profilePath, const PasswordCipher& cipher,
                         IMessageSink& messages, ConnectionSettings& settings, ProfileDirectory& directory);

} // namespace Zentrova
