#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Zentrova {

// One item of a toolbar: a command, a separator, one of the menu bar's menus as a drop-down
// button, or a "New Menu" drop-down holding commands of the user's choice.
struct CommandBarItem
{
    enum class Kind
    {
        Command,
        Separator,
        BuiltInMenu,
        NewMenu,
    };

    Kind kind = Kind::Command;
    // The command's identifier; for a built-in menu, the index of its popup in the menu bar.
    int id = 0;
    // A new menu's commands.
    std::vector<int> commands;

    static CommandBarItem Command(int id) { return {Kind::Command, id, {}}; }
    static CommandBarItem Separator() { return {Kind::Separator, 0, {}}; }
    static CommandBarItem BuiltInMenu(int popup) { return {Kind::BuiltInMenu, popup, {}}; }
    static CommandBarItem NewMenu() { return {Kind::NewMenu, 0, {}}; }

    bool operator==(const CommandBarItem&) const = default;
};

struct ToolbarContents
{
    std::string name;
    std::vector<CommandBarItem> items;

    bool operator==(const ToolbarContents&) const = default;
};

// The options page of the customize dialog.
struct CommandBarOptions
{
    bool largeIcons = false;
    bool screenTips = true;
    bool shortcutsInTips = true;

    bool operator==(const CommandBarOptions&) const = default;
};

// What the user made of the command bars: the toolbars' contents and the options. Starts as
// the built-in bars "Standard" and "History Bar".
class CommandBarCustomization
{
public:
    static CommandBarCustomization BuiltIn();

    std::vector<ToolbarContents> toolbars;
    CommandBarOptions options;

    // Puts the item before the position on the toolbar (at the end past it); with menuItem, a
    // command into the new menu at that position instead. False when nothing changed: no such
    // toolbar or menu, or a second history combo box.
    bool Add(std::size_t bar, std::size_t position, const CommandBarItem& item,
             std::optional<std::size_t> intoMenu = std::nullopt);
    // Takes the item off (or the command at menuItem out of the new menu there). The history
    // combo box stays: the history lives on it. False when nothing changed.
    bool Remove(std::size_t bar, std::size_t position, std::optional<std::size_t> menuItem = std::nullopt);

    // A line-based text form for the stored layout; Parse gives nothing for a text it cannot
    // read, so a damaged layout falls back to the built-in bars.
    std::string Serialize() const;
    static std::optional<CommandBarCustomization> Parse(std::string_view text);

    bool operator==(const CommandBarCustomization&) const = default;
};

// A category of the commands page: its name and what it offers.
struct CustomizeCategory
{
    std::string name;
    std::vector<CommandBarItem> items;
};

// The menu bar's menus (their commands), then "All Commands", "Built-in Menus" and "New Menu".
std::vector<CustomizeCategory> CustomizeCategories();

// The text an item shows: the command's menu text without "&" and the key, the menu's name,
// "New Menu", or "Separator".
std::string CommandBarItemText(const CommandBarItem& item);

} // namespace Zentrova
