#include "app/workspace/CommandEnabling.h"

#include "app/workspace/Resource.h"

namespace Zentrova {
namespace {

CommandUi Enabled(bool enabled, std::optional<bool> checked = std::nullopt)
{
    return {enabled, checked};
}

// The look belongs to the whole program, so its check marks hold with or without a window.
std::optional<CommandUi> LookRule(int id, bool handled, const CommandContext& context)
{
    switch (id) {
    case ID_THEME_2003:
        return Enabled(handled, context.theme2003);
    case ID_THEME_2005:
        return Enabled(handled, context.theme2005);
    case ID_BRIGHT_ICONS:
        return Enabled(handled, context.brightIcons);
    case ID_LARGE_ICONS:
        return Enabled(handled, context.largeIcons);
    default:
        return std::nullopt;
    }
}

std::optional<CommandUi> OutputRule(int id, bool handled, const CommandContext& context)
{
    switch (id) {
    case ID_OUT_LIST_ONLY:
        return Enabled(true, context.outList && !context.outFileList && !context.outEdit);
    case ID_OUT_EDIT_LIST:
        return Enabled(true, context.outEdit);
    case ID_OUT_FILE_LIST:
        return Enabled(true, context.outFileList);
    case ID_OUT_FILE_ONLY:
        return Enabled(true, context.outFileOnly);
    case ID_AUTO_QUIT_MAX_ROWS:
        return Enabled(true, context.autoQuitMaxRows);
    case ID_APPEND_TO_FILE:
        return Enabled(true, context.appendToFile);
    case ID_TOGGLE_UNICODE:
        return Enabled(handled, context.unicodeFiles);
    case ID_TABLE_TOOLBAR_VISIBLE:
        return Enabled(handled, context.tableToolbarVisible);
    default:
        return std::nullopt;
    }
}

std::optional<CommandUi> HistoryRule(int id, bool handled, const CommandContext& context)
{
    switch (id) {
    case ID_SHOW_HISTORY_BARS:
        return Enabled(handled, context.history);
    case ID_HISTORY_COMBO:
        return Enabled(true);
    case ID_PASTE_TO_HISTORY:
        return Enabled(context.history);
    case ID_COPY_FROM_HISTORY:
    case ID_RUN_HISTORY_COMMAND:
        return Enabled(context.history && context.historySelected);
    default:
        return std::nullopt;
    }
}

// The catalogue items that only Oracle-flavoured data sources answer.
bool IsGreyedForSqlServer(int id) noexcept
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

} // namespace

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

CommandUi UpdateCommandUi(int id, bool handled, const CommandContext& context)
{
    CommandUi ui = Enabled(handled);
    if (auto look = LookRule(id, handled, context)) {
        ui = *look;
    } else if (!context.windowActive) {
        if (IsCheckCommand(id))
            ui.checked = false;
    } else if (auto output = OutputRule(id, handled, context)) {
        ui = *output;
    } else if (auto history = HistoryRule(id, handled, context)) {
        ui = *history;
    } else if (IsGreyedForSqlServer(id)) {
        ui = Enabled(!context.sqlServer);
    }
    // A rule never enables a command that nothing would carry out.
    ui.enabled = ui.enabled && handled;
    return ui;
}

} // namespace Zentrova
