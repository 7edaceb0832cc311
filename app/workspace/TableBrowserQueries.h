#pragma once

#include "app/workspace/DbmsKindFlags.h"
#include "app/workspace/IdentifierRules.h"
#include "app/workspace/SqlTextScanner.h"
#include "app/workspace/TableTreeSink.h"

#include <optional>
#include <string>
#include <vector>

namespace Zentrova {

// The products the table browser's texts depend on, with how the data source reads names
// and literals.
struct BrowserProduct
{
    DbmsKindFlags flags;
    IdentifierRules identifiers{};
    SqlQuoting quoting{};
};

// The item a query is built for: its depth in the tree and the catalogue's names it carries.
struct BrowserItem
{
    enum class Kind
    {
        Root,   // owner, group or message item
        Table,  // a table, view or synonym item
        Column, // a column item
    };
    Kind kind = Kind::Root;
    TableTreeItem data;
};

// The query of a double click (queryTable false) or of "Query Table" (true); none for a root item.
std::optional<std::u16string> ItemQueryText(const BrowserItem& item, const BrowserProduct& product,
                                            bool queryTable);

// The item a context menu was opened for.
struct MenuTarget
{
    bool isTable = false;
    std::u16string owner; // the catalogue's owner of a table; empty under "System$" or "Files$"
    std::u16string name;  // a table's name, or an owner's name
    int image = 0;
};

// What a menu command runs.
struct BrowserCommand
{
    std::u16string text;
    // The column widths it sets; none: the widths the previous command left.
    std::optional<std::vector<int>> presets;
    // Show Construct: a construct run of a table (kind 14) or a view (kind 15).
    bool construct = false;
    int constructKind = 0;
    std::u16string constructName;
};

// The text of a table-browser menu command for the target; none when the product has none.
std::optional<BrowserCommand> MenuCommand(int id, const MenuTarget& target, const BrowserProduct& product);

// Whether a context-menu command is enabled after a right click on the product.
bool MenuCommandEnabled(int id, const DbmsKindFlags& flags);

} // namespace Zentrova
