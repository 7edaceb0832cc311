/*
 * Decides how menu and toolbar commands show: which ids carry a check mark, what a command no
 * table owns looks like, and the rules that turn a CommandContext into a CommandUi for the output
 * modes, the history items and the catalogue items SQL Server does not answer.
 */
#include "app/workspace/CommandEnabling.h"

#include "app/workspace/Resource.h"

namespace Zentrova {

bool IsCheckCommand(int id) noexcept
{
    switch (id) {
    case ID_OUT_LIST_ONLY:
    case ID_OUT_EDIT_LIST:
    case ID_OUT_FILE_LIST:
    case ID_OUT_FILE_ONLY:
    case ID_AUTO_QUIT_MAX_ROWS:
    case ID_APPEND_TO_FILE:
    case ID_TOGGLE_UNICODE:
    case ID_TABLE_TOOLBAR_VISIBLE:
    case ID_SHOW_HISTORY_BARS:
    case ID_THEME_2003:
    case ID_THEME_2005:
    case ID_BRIGHT_ICONS:
    case ID_LARGE_ICONS:
        return true;
    default:
        return false;
    }
}

CommandUi UnhandledCommandUi(int id) noexcept
{
    CommandUi ui;
    // Only a check command gets a value here, so an unowned check item shows greyed and unticked
    // while any other unowned item shows greyed with no mark at all.
    if (IsCheckCommand(id))
        ui.checked = false;
    return ui;
}

namespace CommandRules {

CommandUi OutListOnly(const CommandContext& context) noexcept
{
    // Because File + List and Edit + List also fill the list, List Only needs all three flags to
    // agree; for example outList and outEdit both true gives an unchecked item.
    return OutputMode(context, context.outList && !context.outFileList && !context.outEdit);
}

CommandUi HistorySwitch(const CommandContext& context) noexcept
{
    return EnabledIf(context.history);
}

CommandUi HistorySelection(const CommandContext& context) noexcept
{
    // A selection in the combo alone is not enough: with the history switch off both items stay
    // greyed.
    return EnabledIf(context.history && context.historySelected);
}

CommandUi NotForSqlServer(const CommandContext& context) noexcept
{
    return EnabledIf(!context.sqlServer);
}

bool IsOracleFlavoured(int id) noexcept
{
    switch (id) {
    case ID_SHOW_SEQUENCES:
    case ID_SHOW_USER_SYNONYMS:
    case ID_SHOW_PUBLIC_SYNONYMS:
    case ID_SYSTEM_SEQUENCES:
    case ID_SYSTEM_ROLLBACK_STATS:
    case ID_SYSTEM_ROLLBACK_USERS:
    case ID_SYSTEM_LOCKS_USER:
    case ID_SYSTEM_LOCKS_OBJECT:
        return true;
    default:
        return false;
    }
}

} // namespace CommandRules

} // namespace Zentrova
