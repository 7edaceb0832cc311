/*
 * Keeps the user's arrangement of the command bars: named toolbars whose items are commands,
 * separators, menu-bar pop-ups by index, or new menus listing commands, plus three display
 * options. BuiltIn gives the Standard and History Bar toolbars from the resource tables. Add and
 * Remove edit a toolbar without letting an invalid item in, a second history combo box be added or
 * the combo box be removed. Serialize and Parse go to and from a line-based text, which Parse
 * rejects as a whole on any bad line; CustomizeCategories and CommandBarItemText feed the
 * customize dialog from the menu bar.
 */
#include "app/frame/CommandBarCustomization.h"

#include "app/workspace/Resource.h"

#include <algorithm>
#include <charconv>
#include <sstream>

namespace Zentrova {

namespace {

// A 17th bar line in parsed text rejects the whole text, as does an item past kMaxItems on one
// bar; Add refuses at the same item count.
constexpr std::size_t kMaxToolbars = 16;
constexpr std::size_t kMaxItems = 512;

// Cuts at the first tab and drops every ampersand: "&Open\tCtrl+O" becomes "Open".
std::string MenuText(std::string_view text)
{
    std::string plain;
    for (char c : text.substr(0, text.find('\t'))) {
        if (c != '&')
            plain += c;
    }
    return plain;
}

// The popups of the menu bar: name and commands.
std::vector<std::pair<std::string, std::vector<int>>> Popups()
{
    std::vector<std::pair<std::string, std::vector<int>>> popups;
    // A kMenuPopup entry starts a pop-up and later positive ids join the latest one; entries
    // before the first pop-up and ids of zero or below are skipped. The list is rebuilt on every
    // call.
    for (const MenuEntry& entry : kMenuBar) {
        if (entry.id == kMenuPopup)
            popups.emplace_back(MenuText(entry.text), std::vector<int>{});
        else if (entry.id > 0 && !popups.empty())
            popups.back().second.push_back(entry.id);
    }
    return popups;
}

bool KnownCommand(int id)
{
    return FindCommandResource(id) != nullptr;
}

// Only a new menu may carry commands. A built-in menu's id indexes Popups: with 8 pop-ups, 0 to 7
// pass.
bool Valid(const CommandBarItem& item)
{
    switch (item.kind) {
    case CommandBarItem::Kind::Command:
        return KnownCommand(item.id) && item.commands.empty();
    case CommandBarItem::Kind::Separator:
        return item.id == 0 && item.commands.empty();
    case CommandBarItem::Kind::BuiltInMenu:
        return item.id >= 0 && static_cast<std::size_t>(item.id) < Popups().size() && item.commands.empty();
    case CommandBarItem::Kind::NewMenu:
        return item.id == 0 && std::all_of(item.commands.begin(), item.commands.end(),
                                           [](int id) { return KnownCommand(id) && id != ID_HISTORY_COMBO; });
    }
    return false;
}

bool IsCombo(const CommandBarItem& item)
{
    return item.kind == CommandBarItem::Kind::Command && item.id == ID_HISTORY_COMBO;
}

// The whole token must be a decimal int: "12" passes, while "12x", "+5", an empty token or a value
// beyond int fail.
std::optional<int> Number(std::string_view text)
{
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

} // namespace

CommandBarCustomization CommandBarCustomization::BuiltIn()
{
    CommandBarCustomization bars;
    ToolbarContents standard{"Standard", {}};
    for (int id : kStandardToolbar)
        standard.items.push_back(id == 0 ? CommandBarItem::Separator() : CommandBarItem::Command(id));
    ToolbarContents history{"History Bar", {}};
    for (int id : kHistoryToolbar)
        history.items.push_back(CommandBarItem::Command(id));
    bars.toolbars = {standard, history};
    return bars;
}

bool CommandBarCustomization::Add(std::size_t bar, std::size_t position, const CommandBarItem& item,
                                  std::optional<std::size_t> intoMenu)
{
    if (bar >= toolbars.size() || !Valid(item))
        return false;
    auto& items = toolbars[bar].items;
    // Inside a new menu only a plain command other than the combo box goes in, and that list is
    // not capped at kMaxItems.
    if (intoMenu) {
        if (*intoMenu >= items.size() || items[*intoMenu].kind != CommandBarItem::Kind::NewMenu ||
            item.kind != CommandBarItem::Kind::Command || IsCombo(item))
            return false;
        auto& commands = items[*intoMenu].commands;
        commands.insert(commands.begin() + static_cast<std::ptrdiff_t>(std::min(position, commands.size())),
                        item.id);
        return true;
    }
    if (items.size() >= kMaxItems)
        return false;
    // The history combo box is refused when any toolbar already holds one.
    if (IsCombo(item)) {
        for (const auto& contents : toolbars) {
            if (std::any_of(contents.items.begin(), contents.items.end(), IsCombo))
                return false;
        }
    }
    // A position past the end appends: with 3 items, position 10 inserts at index 3.
    items.insert(items.begin() + static_cast<std::ptrdiff_t>(std::min(position, items.size())), item);
    return true;
}

bool CommandBarCustomization::Remove(std::size_t bar, std::size_t position,
                                     std::optional<std::size_t> menuItem)
{
    if (bar >= toolbars.size() || position >= toolbars[bar].items.size())
        return false;
    auto& items = toolbars[bar].items;
    // The item at position is taken as the menu; an item without commands makes every menuItem out
    // of range.
    if (menuItem) {
        auto& commands = items[position].commands;
        if (*menuItem >= commands.size())
            return false;
        commands.erase(commands.begin() + static_cast<std::ptrdiff_t>(*menuItem));
        return true;
    }
    // Refusing this keeps the history combo box on some toolbar.
    if (IsCombo(items[position]))
        return false;
    items.erase(items.begin() + static_cast<std::ptrdiff_t>(position));
    return true;
}

// Lines: "options L S K" (0/1 each), "bar NAME", then one item a line: "c ID", "s", "m INDEX",
// "n ID ID ...".
std::string CommandBarCustomization::Serialize() const
{
    std::ostringstream out;
    out << "options " << options.largeIcons << ' ' << options.screenTips << ' ' << options.shortcutsInTips
        << '\n';
    for (const auto& bar : toolbars) {
        // A bar name takes the rest of its line, so spaces in it survive Parse.
        out << "bar " << bar.name << '\n';
        for (const auto& item : bar.items) {
            switch (item.kind) {
            case CommandBarItem::Kind::Command:
                out << "c " << item.id;
                break;
            case CommandBarItem::Kind::Separator:
                out << "s";
                break;
            case CommandBarItem::Kind::BuiltInMenu:
                out << "m " << item.id;
                break;
            case CommandBarItem::Kind::NewMenu:
                out << "n";
                for (int id : item.commands)
                    out << ' ' << id;
                break;
            }
            out << '\n';
        }
    }
    return out.str();
}

std::optional<CommandBarCustomization> CommandBarCustomization::Parse(std::string_view text)
{
    CommandBarCustomization bars;
    bool sawOptions = false;
    std::size_t combos = 0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A last line without a newline is still read; a trailing newline ends the loop, while a
        // blank line inside rejects the text.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        const std::size_t blank = line.find(' ');
        const std::string_view tag = line.substr(0, blank);
        std::string_view rest = blank == std::string_view::npos ? std::string_view() : line.substr(blank + 1);
        std::vector<int> numbers;
        // Tokens are split on single spaces, so a doubled space gives an empty token and rejects
        // the text.
        if (tag != "bar") {
            while (!rest.empty()) {
                const std::size_t next = rest.find(' ');
                const auto number = Number(rest.substr(0, next));
                if (!number)
                    return std::nullopt;
                numbers.push_back(*number);
                rest = next == std::string_view::npos ? std::string_view() : rest.substr(next + 1);
            }
        }
        // The options line may come anywhere, even after bars; a second one, or one without three
        // numbers, falls through to the item tags and rejects the text.
        if (tag == "options" && numbers.size() == 3 && !sawOptions) {
            sawOptions = true;
            bars.options = {numbers[0] != 0, numbers[1] != 0, numbers[2] != 0};
            continue;
        }
        // A bar line without a name or past kMaxToolbars falls through the same way.
        if (tag == "bar" && !rest.empty() && bars.toolbars.size() < kMaxToolbars) {
            bars.toolbars.push_back({std::string(rest), {}});
            continue;
        }
        if (bars.toolbars.empty() || bars.toolbars.back().items.size() >= kMaxItems)
            return std::nullopt;
        CommandBarItem item;
        if (tag == "c" && numbers.size() == 1)
            item = CommandBarItem::Command(numbers[0]);
        else if (tag == "s" && numbers.empty())
            item = CommandBarItem::Separator();
        else if (tag == "m" && numbers.size() == 1)
            item = CommandBarItem::BuiltInMenu(numbers[0]);
        else if (tag == "n" && numbers.size() <= kMaxItems)
            item = {CommandBarItem::Kind::NewMenu, 0, numbers};
        else
            return std::nullopt;
        // combos counts across all bars, so a second combo box on another bar also rejects.
        if (!Valid(item) || (IsCombo(item) && ++combos > 1))
            return std::nullopt;
        bars.toolbars.back().items.push_back(item);
    }
    // The history combo box has a place whatever the text said.
    if (!sawOptions || combos != 1)
        return std::nullopt;
    return bars;
}

// One category per menu-bar pop-up in menu order, then All Commands sorted by label (equal labels
// keep table order), then one built-in menu per pop-up, then the new-menu template.
std::vector<CustomizeCategory> CustomizeCategories()
{
    std::vector<CustomizeCategory> categories;
    const auto popups = Popups();
    for (const auto& [name, commands] : popups) {
        CustomizeCategory category{name, {}};
        for (int id : commands)
            category.items.push_back(CommandBarItem::Command(id));
        categories.push_back(std::move(category));
    }
    CustomizeCategory all{"All Commands", {}};
    for (const CommandResource& command : kCommandResources)
        all.items.push_back(CommandBarItem::Command(command.id));
    std::stable_sort(all.items.begin(), all.items.end(),
                     [](const CommandBarItem& a, const CommandBarItem& b) {
                         return CommandBarItemText(a) < CommandBarItemText(b);
                     });
    categories.push_back(std::move(all));
    CustomizeCategory menus{"Built-in Menus", {}};
    for (std::size_t index = 0; index < popups.size(); ++index)
        menus.items.push_back(CommandBarItem::BuiltInMenu(static_cast<int>(index)));
    categories.push_back(std::move(menus));
    categories.push_back({"New Menu", {CommandBarItem::NewMenu()}});
    return categories;
}

// A command without a resource shows its id as digits. A negative built-in menu index converts to
// a huge unsigned value and so gets empty text.
std::string CommandBarItemText(const CommandBarItem& item)
{
    switch (item.kind) {
    case CommandBarItem::Kind::Command: {
        const CommandResource* resource = FindCommandResource(item.id);
        return resource ? MenuText(resource->text) : std::to_string(item.id);
    }
    case CommandBarItem::Kind::Separator:
        return "Separator";
    case CommandBarItem::Kind::BuiltInMenu: {
        const auto popups = Popups();
        return static_cast<std::size_t>(item.id) < popups.size()
                   ? popups[static_cast<std::size_t>(item.id)].first
                   : std::string();
    }
    case CommandBarItem::Kind::NewMenu:
        return "New Menu";
    }
    return {};
}

} // namespace Zentrova
