#pragma once

#include <optional>

namespace Zentrova {

// What the enabling and check marks of the menu and toolbar commands depend on.
struct CommandContext
{
    // A connection window is active; its rules apply only then.
    bool windowActive = false;
    bool sqlServer = false;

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

// The state of command id. handled tells whether a handler for it exists along the command
// route: a command without one is greyed; with one, the command's rule decides, and a command
// without a rule is enabled. Without an active window only the look's rules apply and the
// window's check marks are off.
CommandUi UpdateCommandUi(int id, bool handled, const CommandContext& context);

// Whether the command shows a check mark.
bool IsCheckCommand(int id) noexcept;

} // namespace Zentrova
