/*
 * Copies the profile dialog's result into the connection settings, turning the four yes/no texts
 * into switches; no other settings fields are touched.
 */
#include "app/shell/ProfileChoice.h"

#include "app/shell/ShellText.h"

namespace Zentrova {

void TakeProfileChoice(const ProfileDialogResult& result, ConnectionSettings& settings)
{
    settings.profileName = result.profileName;
    settings.dataSource = result.dataSource.value_or(OdbcDsnPickerDsn{});
    settings.user = result.user;
    settings.password = result.password;
    settings.maximumRows = result.maxRows;
    settings.history = IsYesText(result.history);
    settings.haltAtMaximum = IsYesText(result.maxHalt);
    settings.synonyms = IsYesText(result.synonym);
    settings.systemTables = IsYesText(result.systemTable);
}

} // namespace Zentrova
