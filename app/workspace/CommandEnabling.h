#pragma once

#include <functional>
#include <optional>

namespace Zentrova {

// What the enabling and check marks of the menu and toolbar commands depend on: the active
// connection window's part (filled by the window) and the program's look (by the main frame).
struct CommandContext
{
    // A connection window is active.
    bool windowActive = false;
    // The frame holds at least one connection window, active or not.
    bool windowsOpen = false;
    bool sqlServer = false;
    // The window's run is under way.
    bool running = false;

    // Output mode flags of the window.
    bool outList = true;
    bool outEdit = false;
    bool outFileList = false;
    bool outFileOnly = false;
    bool autoQuitMaxRows = true;
    bool appendToFile = true;
    bool unicodeFiles = false;
    bool tableToolbarVisible = true;

    // The window's history switch and whether the history combo has a current selection.
    bool history = true;
    bool historySelected = false;

    // The editor's state, for its context menu: an edit to undo, a selection, text to paste.
    bool editorCanUndo = false;
    bool editorSelection = false;
    bool editorCanPaste = false;

    // The program's look.
    bool theme2003 = true;
    bool theme2005 = false;
    bool brightIcons = true;
    bool largeIcons = false;
};

// How a command shows: enabled or greyed, and its check mark when it has one.
struct CommandUi
{
    bool enabled = false;
    std::optional<bool> checked;

    bool operator==(const CommandUi&) const = default;
};

// The rule of a command in a command table (CommandTable.h): its state from the context.
using CommandRule = std::function<CommandUi(const CommandContext&)>;

// Whether the command shows a check mark.
bool IsCheckCommand(int id) noexcept;

// A command that no owner handles: greyed, and without its check mark.
CommandUi UnhandledCommandUi(int id) noexcept;

// The rules of the commands, for the rows of the command tables.
namespace CommandRules {

// Enabled, with the check mark set to the flag.
inline CommandUi CheckedIf(bool checked) noexcept
{
    return {true, checked};
}

// Enabled or greyed, without a check mark.
inline CommandUi EnabledIf(bool enabled) noexcept
{
    return {enabled, std::nullopt};
}

// "Out -> List Only": marked only while neither File + List nor Edit + List is on, although
// the list receives rows in both; greyed while a run is under way.
CommandUi OutListOnly(const CommandContext& context) noexcept;
// An output mode item: greyed while a run is under way, so that the run keeps the mode it
// started with; checked by the flag.
inline CommandUi OutputMode(const CommandContext& context, bool checked) noexcept
{
    return {!context.running, checked};
}
// "&Paste to History": enabled by the window's history switch.
CommandUi HistorySwitch(const CommandContext& context) noexcept;
// "&Copy from History", "&Run selected History command": the switch and a current selection.
CommandUi HistorySelection(const CommandContext& context) noexcept;
// The catalogue items that only Oracle-flavoured data sources answer: greyed for SQL Server.
CommandUi NotForSqlServer(const CommandContext& context) noexcept;
// Whether the command is one of those catalogue items.
bool IsOracleFlavoured(int id) noexcept;

} // namespace CommandRules

} // namespace Zentrova
