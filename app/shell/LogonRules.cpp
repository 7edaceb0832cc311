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
    for (const auto& entry : directory) {
        if (CompareLoweredNoCase(entry.dataSource.name, dataSourceName) == 0)
            return entry;
    }
    return std::nullopt;
}

} // namespace Zentrova
