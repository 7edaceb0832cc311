#pragma once

#include "app/workspace/DbmsKindFlags.h"

#include <array>
#include <optional>
#include <string>

namespace Zentrova {

// Images of the table tree's image list.
enum TreeImage : int
{
    kImageOwner = 13,
    kImageTable = 14,
    kImageView = 15,
    kImageSystemTable = 16,
    kImageOtherTable = 17,
    kImageSynonym = 18,
    kImageSystemView = 19,
};

inline constexpr std::u16string_view kSystemGroup = u"System$";
inline constexpr std::u16string_view kFilesGroup = u"Files$";

// The owner "my tables" lists: none for Sunbelt and unrecognised products, "dbo" for the SQL
// Server user sa (any case), else the user (none when empty).
std::optional<std::u16string> MyTablesOwner(const DbmsKindFlags& flags, const std::u16string& user);

// The table-type list of the tables catalogue; none for a null list.
std::optional<std::u16string> TableTypeList(const DbmsKindFlags& flags, bool myTables, bool hasOwner,
                                            bool synonyms, bool systemTables);

// A text argument of a catalogue function: null or a text, with its length argument.
struct CatalogueArgument
{
    std::optional<std::u16string> text;
    short length = 0; // SQL_NTS (-3) or a length
};

struct TablesArguments
{
    CatalogueArgument owner;
    CatalogueArgument table;
};

// The owner and table-name arguments of the tables catalogue. owner is the my-tables owner
// (already escaped as a search pattern), used only with myTables.
TablesArguments TablesCatalogueArguments(const DbmsKindFlags& flags, bool myTables,
                                         const std::optional<std::u16string>& owner);

// The product's tables catalogue lists every database's tables, each with its database as
// catalog and no owner (MariaDB, MySQL), by the DBMS name.
bool ListsEveryDatabase(std::u16string_view dbmsName);

// A tables-catalogue row of another database than the connection's current one, which the
// generated statements, naming tables without their catalog, would not reach: the data source
// lists every database's tables, the row has a catalog and no owner, and a current catalog is
// known that differs from it.
bool OutsideCurrentCatalog(bool listsEveryDatabase, const std::u16string& catalog,
                           const std::u16string& owner, const std::u16string& currentCatalog);

// Where a table row goes and its image.
enum class TableParent
{
    Owner,        // the current owner item (the root when none)
    OwnerOrGroup, // the current owner item, or the "System$" item when none
    SystemGroup,  // the "System$" item
};

struct TableClass
{
    int image = kImageOtherTable;
    TableParent parent = TableParent::Owner;
};

// Classifies a tables-catalogue row by its type (exact comparison).
TableClass ClassifyTable(const std::u16string& tableType, bool hasOwnerItem, const DbmsKindFlags& flags);

// Owners met by one load: 255 slots, reused from the first once all are taken.
class OwnerCache
{
public:
    static constexpr int kSlots = 255;

    // The item of the owner; the last match wins; 0 when none.
    std::uintptr_t Find(const std::u16string& owner) const;
    void Add(const std::u16string& owner, std::uintptr_t item);

private:
    struct Slot
    {
        std::u16string owner;
        std::uintptr_t item = 0;
    };
    std::array<Slot, kSlots + 1> m_slots{}; // slot 0 unused
    int m_used = 0;
    int m_next = 1;
};

// A row of the columns catalogue, as the tree loader and the DDL construction read it.
struct CatalogueColumn
{
    std::u16string name;
    std::u16string typeName;
    short dataType = 0;
    int columnSize = 0;
    short decimalDigits = 0;
    short nullable = 1;
};

// The two rules of a column line: the tree loader's and the DDL construction's. They differ
// in what counts as date-like (no size shown) and in the money image.
enum class ColumnRule
{
    TreeLoader,
    Construct,
};

// "name  (type(size[,digits]), [not ]null)"; lower-cased for Oracle.
std::u16string ColumnLine(const CatalogueColumn& column, ColumnRule rule, const DbmsKindFlags& flags);
int ColumnImage(const CatalogueColumn& column, ColumnRule rule);

// Lower-cases ASCII letters, as the tree shows Oracle names.
std::u16string LowerAscii(std::u16string text);
std::u16string UpperAscii(std::u16string text);

} // namespace Zentrova
