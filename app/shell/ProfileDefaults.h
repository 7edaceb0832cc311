#pragma once

#include "app/shell/ConnectionSettings.h"
#include "app/shell/PasswordCipher.h"

#include <filesystem>

namespace Zentrova {

class IMessageSink;

// Where the profile file lives: beside the program when this user can write to the program's
// directory and a file already there is this user's own, readable and writable, else in the
// per-user directory.
std::filesystem::path DefaultProfilePath();

// Reads the profile file into the settings of new connection windows: the default profile's
// name, data source, user and password, the maximum rows and the four switches (yes only for
// "Y" or "y"; append always on), and fills the profile directory with every profile's data
// source, user and password. A default profile named exactly "ODBC~" forces history and
// system tables on, synonyms and halt off and 100 rows. Without a file: no profiles, 100 rows,
// history and system tables on. Returns whether the file was read.
bool LoadProfileDefaults(const std::filesystem::path& profilePath, const PasswordCipher& cipher,
                         IMessageSink& messages, ConnectionSettings& settings, ProfileDirectory& directory);

} // namespace Zentrova
