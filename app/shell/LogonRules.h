#pragma once

#include "app/shell/ConnectionSettings.h"
#include "app/shell/OdbcDsnPickerDsn.h"

#include <optional>
#include <string>
#include <string_view>

namespace Zentrova {

// The logon dialog's caption: "Dorvex", followed by " (Profile: " + name + ")" unless the
// profile name is empty or the placeholder "Default Connection. Please edit.".
std::u16string LogonCaption(std::u16string_view profileName);

// The first profile of the directory whose data-source name equals the name without regard
// to case; the architecture is not compared.
std::optional<ProfileDirectoryEntry> FindProfileByDataSource(const ProfileDirectory& directory,
                                                             std::u16string_view dataSourceName);

// Whether the picker's edit text names the selected data source: the text begins its display
// text, as typing completes it, without regard to case; an empty text names only a data source
// without a name.
bool EditTextNamesDsn(std::u16string_view text, const OdbcDsnPickerDsn& dsn);

// What OK says when the picker's edit text names no data source.
std::u16string UnmatchedDsnText(std::u16string_view text);

} // namespace Zentrova
