/*
 * Tests the command bar customization model. CustomizeCategories lists the menus, then every
 * command, the built-in menus and a new-menu entry. BuiltIn gives two toolbars, the second holding
 * the single history combo. Add and Remove edit a toolbar or a menu on it and return false,
 * leaving the bars unchanged, for any edit that breaks a rule. Serialize and Parse round-trip the
 * whole set, and Parse returns nullopt for damaged text.
 */
#include "app/frame/CommandBarCustomization.h"
#include "app/workspace/Resource.h"

#include <gtest/gtest.h>

using namespace Zentrova;

namespace {

// Collects the category names in order so the whole list can be compared at once.
std::vector<std::string> Names(const std::vector<CustomizeCategory>& categories)
{
    std::vector<std::string> names;
    for (const auto& category : categories)
        names.push_back(category.name);
    return names;
}

} // namespace

TEST(CommandBarCustomization, CategoriesAreTheMenusThenAllCommandsBuiltInMenusAndNewMenu)
{
    const auto categories = CustomizeCategories();
    EXPECT_EQ(Names(categories),
              (std::vector<std::string>{"File", "Edit", "View", "Sql", "Output", "Show", "System", "Schema",
                                        "History", "Tools", "Window", "Help", "All Commands",
                                        "Built-in Menus", "New Menu"}));
    EXPECT_EQ(categories[0].items.front(), CommandBarItem::Command(ID_FILE_NEW));
    EXPECT_EQ(CommandBarItemText(categories[0].items.front()), "New Connection");
    // The All Commands category holds one item per entry of kCommandResources.
    EXPECT_EQ(categories[12].items.size(), std::size(kCommandResources));
    // Twelve built-in menus, the same count as the menu categories before All Commands, with
    // Window at index 10 in both.
    EXPECT_EQ(categories[13].items.size(), 12u);
    EXPECT_EQ(CommandBarItemText(categories[13].items[10]), "Window");
    EXPECT_EQ(categories[14].items, std::vector<CommandBarItem>{CommandBarItem::NewMenu()});
}

TEST(CommandBarCustomization, AddsAndRemovesItemsButKeepsTheOneHistoryCombo)
{
    auto bars = CommandBarCustomization::BuiltIn();
    ASSERT_EQ(bars.toolbars.size(), 2u);
    EXPECT_EQ(bars.toolbars[1].items[1], CommandBarItem::Command(ID_HISTORY_COMBO));
    const std::size_t standard = bars.toolbars[0].items.size();

    EXPECT_TRUE(bars.Add(0, 0, CommandBarItem::Command(ID_TOOLS_OPTIONS)));
    // 999 lies past the end, so the new menu is appended at index standard + 1, after the one item
    // already inserted at 0.
    EXPECT_TRUE(bars.Add(0, 999, CommandBarItem::NewMenu()));
    // The last argument targets the new menu by its index, so the command goes into that menu
    // rather than onto the toolbar.
    EXPECT_TRUE(bars.Add(0, 0, CommandBarItem::Command(ID_APP_ABOUT), standard + 1));
    // Inserting at 5 shifts the new menu to index standard + 2, the index the refused
    // menu-into-a-menu case uses below.
    EXPECT_TRUE(bars.Add(0, 5, CommandBarItem::BuiltInMenu(2)));
    EXPECT_EQ(bars.toolbars[0].items.front(), CommandBarItem::Command(ID_TOOLS_OPTIONS));
    EXPECT_EQ(bars.toolbars[0].items.back().commands, std::vector<int>{ID_APP_ABOUT});

    struct Refused
    {
        const char* name;
        std::size_t bar;
        CommandBarItem item;
        std::optional<std::size_t> menu;
    };
    const Refused refused[] = {
        {"second combo", 0, CommandBarItem::Command(ID_HISTORY_COMBO), std::nullopt},
        {"unknown command", 0, CommandBarItem::Command(4), std::nullopt},
        {"unknown menu", 0, CommandBarItem::BuiltInMenu(12), std::nullopt},
        {"no such toolbar", 2, CommandBarItem::Command(ID_FILE_NEW), std::nullopt},
        {"into a command", 0, CommandBarItem::Command(ID_FILE_NEW), 0},
        {"menu into a menu", 0, CommandBarItem::BuiltInMenu(0), standard + 2},
    };
    // The copy lets each refused Add be checked for leaving no change at all, not just for
    // returning false.
    const auto before = bars;
    for (const auto& r : refused) {
        EXPECT_FALSE(bars.Add(r.bar, 0, r.item, r.menu)) << r.name;
        EXPECT_EQ(bars, before) << r.name;
    }

    // Item 1 of toolbar 1 is the history combo, which Remove refuses so exactly one stays.
    EXPECT_FALSE(bars.Remove(1, 1)); // the history combo stays
    EXPECT_FALSE(bars.Remove(0, 99));
    // The third argument removes an entry from the menu at the end rather than the menu itself,
    // leaving that menu empty.
    EXPECT_TRUE(bars.Remove(0, bars.toolbars[0].items.size() - 1, 0));
    EXPECT_TRUE(bars.toolbars[0].items.back().commands.empty());
    // Removing the first inserted item brings back the built-in first command.
    EXPECT_TRUE(bars.Remove(0, 0));
    EXPECT_EQ(bars.toolbars[0].items.front(), CommandBarItem::Command(ID_FILE_NEW));
}

TEST(CommandBarCustomization, TextFormKeepsEverythingAndRefusesDamage)
{
    auto bars = CommandBarCustomization::BuiltIn();
    bars.options = {true, false, true};
    bars.Add(0, 3, CommandBarItem::BuiltInMenu(4));
    bars.Add(1, 99, CommandBarItem::NewMenu());
    bars.Add(1, 0, CommandBarItem::Command(ID_FILE_SAVE), bars.toolbars[1].items.size() - 1);
    // The options, a built-in menu, a new menu and a command put into a menu must all survive a
    // round trip unchanged.
    EXPECT_EQ(CommandBarCustomization::Parse(bars.Serialize()), bars);

    const std::string good = CommandBarCustomization::BuiltIn().Serialize();
    // Each text breaks one rule of the format, and Parse must reject the whole text rather than
    // keep the valid lines before the fault.
    const std::string damaged[] = {
        "",
        "options 0 1 1\n",                       // no history combo
        "bar Standard\nc 57600\n",               // no options
        good + "c 32870\n",                      // two history combos
        good + "c 57600x\n",                     // not a number
        good + "c 1\n",                          // no such command
        good + "m 40\n",                         // no such menu
        good + "q 1\n",                          // no such item
        std::string("options 1 1 1\nc 57600\n"), // an item before any bar
        good + std::string("c 576\0"
                           "00\n",
                           10),            // a NUL inside
        good + "n 57600 32870\n",          // the combo in a menu
        good + "c 99999999999999999999\n", // out of range
    };
    for (const std::string& text : damaged)
        EXPECT_EQ(CommandBarCustomization::Parse(text), std::nullopt) << text;
}
