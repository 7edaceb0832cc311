#pragma once

#include "app/shell/ConnectionSettings.h"

#include <cstdint>
#include <optional>
#include <string>

namespace Zentrova {

// What the profile dialog hands back when it ends with OK.
struct ProfileDialogResult
{
    std::u16string profileName;
    std::u16string user;
    std::u16string password;
    std::optional<OdbcDsnPickerDsn> dataSource;
    std::int32_t maxRows = 0;
    std::u16string maxHalt;
    std::u16string history;
    std::u16string synonym;
    std::u16string systemTable;
};

// The Options command's choice taken into the application's settings: profile name, data
// source (an empty record when none was chosen), user, password, maximum rows and the four
// switches by the yes/no rule. The profile directory and the append switch stay.
void TakeProfileChoice(const ProfileDialogResult& result, ConnectionSettings& settings);

} // namespace Zentrova
