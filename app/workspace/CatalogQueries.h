#pragma once

#include "app/workspace/DbmsKindFlags.h"

#include <array>
#include <initializer_list>
#include <span>
#include <string_view>

namespace Zentrova {

// The product test of a catalogue branch. kOracle holds for the Oracle flag or the
// Oracle-supplied-driver flag; every other test is the one flag it names.
enum class ProductTest : unsigned char
{
    kOracle,
    kSqlServer,
    kDb2,
    kIngres,
    kProgress,
};

bool ProductTestHolds(ProductTest test, const DbmsKindFlags& flags) noexcept;

// A branch that does not run a fixed text: the SQL Server routines that build their text from
// the object names, and the lock listing, which fills the output list itself.
enum class CatalogRoutine : unsigned char
{
    kNone,
    kHelpIndex,     // one "exec sp_helpindex" per user table with an index
    kSpaceUsed,     // one "exec sp_spaceused" per user table
    kHelpTables,    // one "exec sp_help" per user table
    kHelpAllTables, // the same for user and system tables
    kHelpViews,     // one "exec sp_help" per view
    kHelpAllViews,  // the same for views and system objects
    kLocks,         // the lock listing
};

// Widths in pixels of the first result columns; an empty list arms no presets.
struct ColumnPresets
{
    static constexpr std::size_t kMaxPresets = 16;

    constexpr ColumnPresets() = default;
    constexpr ColumnPresets(std::initializer_list<int> list)
    {
        for (const int width : list)
            widths[count++] = width;
    }

    std::span<const int> Widths() const noexcept { return {widths.data(), count}; }
    bool Empty() const noexcept { return count == 0; }

    std::array<int, kMaxPresets> widths{};
    std::size_t count = 0;
};

struct CatalogBranch
{
    ProductTest test;
    std::u16string_view text; // empty for a routine
    ColumnPresets presets = {};
    CatalogRoutine routine = CatalogRoutine::kNone;
};

// A catalogue command: its branches in the order they are tested. The sessions query
// (toolbar and System > User Sessions) turns the output list into a session list.
struct CatalogCommand
{
    int id;
    std::span<const CatalogBranch> branches;
    bool sessionQuery = false;
};

// Every command of the Show and System menus and the sessions command.
std::span<const CatalogCommand> CatalogCommands() noexcept;
const CatalogCommand* FindCatalogCommand(int id) noexcept;

// The branch the command takes on a connection with the flags: the first whose test holds;
// null when the command is none of the catalogue's or the product has no branch for it.
const CatalogBranch* ChooseCatalogBranch(int id, const DbmsKindFlags& flags) noexcept;

} // namespace Zentrova
