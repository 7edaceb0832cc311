#pragma once

#include "app/shell/OdbcDsnPickerDsn.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Zentrova {

// What the application keeps for the connection windows; each window copies it when it is
// created and again after the Options command. Filled from the profile file at start-up
// (LoadProfileDefaults), then from the command line (ApplyCommandLine).
struct ConnectionSettings
{
    std::u16string profileName;
    OdbcDsnPickerDsn dataSource;
    std::u16string user;
    std::u16string password;
    std::int32_t maximumRows = 0;
    bool haltAtMaximum = false;
    // Append to the output file; on from start-up.
    bool append = true;
    bool history = false;
    bool synonyms = false;
    bool systemTables = false;

    // Set by the command line.
    // The next connection window skips the logon dialog and clears this.
    bool skipLogon = false;
    // The first window's first activation loads the table tree and clears this.
    bool tableTreeAtStart = false;
    bool batchMode = false;
    // Run by each connection window at its first activation.
    std::u16string sqlText;
    // The command file sqlText was read from; empty for the sql option's text.
    std::u16string sqlFileName;

    // Written by a batch run (2, 5, 7, 9); returned at exit in batch mode.
    std::int32_t exitCode = 0;
};

// A profile's data source, user and password as the logon dialog looks them up.
struct ProfileDirectoryEntry
{
    OdbcDsnPickerDsn dataSource;
    std::u16string user;
    std::u16string password;
};

// A copy of every profile's data source, user and password taken at start-up, indexed 0 to
// the last profile index (size - 1); at most 64 entries.
using ProfileDirectory = std::vector<ProfileDirectoryEntry>;

} // namespace Zentrova
