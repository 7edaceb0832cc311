#pragma once

#include <cstdint>
#include <string>

namespace Zentrova {

// One item of the table tree: the text it shows and its image, and the catalogue's own names
// of what it stands for, which generated SQL uses whatever case the text shows.
struct TableTreeItem
{
    // Message items have no image.
    static constexpr int kNoImage = -1;

    std::u16string text;
    int image = kNoImage;
    std::u16string owner;  // owners, tables and columns: the catalogue's owner (schema)
    std::u16string table;  // tables and columns: the catalogue's table name
    std::u16string column; // columns: the catalogue's column name
};

// Where an item goes among its siblings.
enum class TreeInsertAt
{
    First,
    Sorted,
    Last,
};

// A handle of an inserted item; kTreeRoot stands for the root (and for no item).
using TreeItemId = std::uintptr_t;
inline constexpr TreeItemId kTreeRoot = 0;

// The tree operations the table loader and the table browser need of the tree control.
class ITableTreeSink
{
public:
    virtual ~ITableTreeSink() = default;

    // Gives the tree its image list and deletes every item.
    virtual void Reset() = 0;
    // Shows or hides the buttons and lines (at the root too).
    virtual void SetLines(bool shown) = 0;
    virtual TreeItemId Insert(TreeItemId parent, TreeInsertAt at, const TableTreeItem& item) = 0;
    virtual void Expand(TreeItemId item) = 0;
    virtual void DeleteChildren(TreeItemId item) = 0;
};

} // namespace Zentrova
