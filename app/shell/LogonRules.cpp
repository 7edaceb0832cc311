/*
 * Holds small rules behind the logon dialog: its caption, a profile lookup by data-source name,
 * and whether the picker's edit text still names the selected data source.
 */
#include "app/shell/LogonRules.h"

#include "app/shell/ProfileFile.h"
#include "app/shell/ShellText.h"

namespace Zentrova {

std::u16string LogonCaption(std::u16string_view profileName)
{
    std::u16string caption = u"Dorvex";
    if (!profileName.empty() && profileName != kDefaultProfileText)
        caption += u" (Profile: " + std::u16string(profileName) + u")";
    return caption;
}

std::optional<ProfileDirectoryEntry> FindProfileByDataSource(const ProfileDirectory& directory,
                                                             std::u16string_view dataSourceName)
{
    // Directory order decides, so when two profiles share a name the lower index wins.
    for (const auto& entry : directory) {
        if (CompareLoweredNoCase(entry.dataSource.name, dataSourceName) == 0)
            return entry;
    }
    return std::nullopt;
}

bool EditTextNamesDsn(std::u16string_view text, const OdbcDsnPickerDsn& dsn)
{
    if (text.empty())
        return dsn.name.empty();
    const std::u16string display = dsn.GetDisplayText();
    // Text longer than the display text is refused outright. Otherwise only the same number of
    // leading characters is compared, so "sal" names "Sales (64-bit)".
    return text.size() <= display.size() &&
           CompareLoweredNoCase(std::u16string_view(display).substr(0, text.size()), text) == 0;
}

std::u16string UnmatchedDsnText(std::u16string_view text)
{
    return u"No data source matches \"" + std::u16string(text) + u"\". Please select a connection";
}

} // namespace Zentrova
