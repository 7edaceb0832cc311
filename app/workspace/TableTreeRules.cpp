/*
 * Turns ODBC catalogue rows and product flags into what the table tree shows: which owner and
 * table-type arguments the tables catalogue gets, where each table row goes and with which image,
 * and how each column reads. The loader calls these in catalogue order. OwnerCache remembers the
 * owner items made during one load so rows of the same owner find their parent. ColumnLine and
 * ColumnImage serve both the tree loader and the DDL construction, and the ColumnRule they are
 * given picks between the two.
 */
#include "app/workspace/TableTreeRules.h"

#include "CommonNonMfcLib/StringUtil.h"

#include <algorithm>

namespace Zentrova {
namespace {

constexpr short kNts = -3; // SQL_NTS
constexpr std::size_t kFormattedChars = 255;

const std::u16string kTableView = u"TABLE,VIEW";
const std::u16string kTemporary = u"TABLE,VIEW,GLOBAL TEMPORARY,LOCAL TEMPORARY";
const std::u16string kSynonyms = u"TABLE,VIEW,SYNONYM";
const std::u16string kSystem = u"TABLE,VIEW,SYSTEM TABLE,SYSTEM VIEW,GLOBAL TEMPORARY,LOCAL TEMPORARY";

// Products whose table rows, when no owner item is current, go under the "System$" group rather
// than the root (see ClassifyTable).
bool OwnerlessProduct(const DbmsKindFlags& flags)
{
    return flags.m_bFoxpro || flags.m_bSunbelt || flags.m_bMySql || flags.m_bAccess || flags.m_bRedBrick ||
           flags.m_bText || flags.m_bUnknownDbms;
}

std::u16string Number(long long value)
{
    return Utf8ToWide(std::to_string(value));
}

} // namespace

// Only 'A' to 'Z' change. Every other character, accented letters included, stays as it is.
std::u16string LowerAscii(std::u16string text)
{
    for (auto& c : text) {
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
    }
    return text;
}

std::u16string UpperAscii(std::u16string text)
{
    for (auto& c : text) {
        if (c >= u'a' && c <= u'z')
            c = static_cast<char16_t>(c - u'a' + u'A');
    }
    return text;
}

// Order matters. Sunbelt and unknown products get no owner even when a user is given. "SA" or "Sa"
// on SQL Server becomes "dbo" because the name is lower-cased before it is compared.
std::optional<std::u16string> MyTablesOwner(const DbmsKindFlags& flags, const std::u16string& user)
{
    if (flags.m_bSunbelt || flags.m_bUnknownDbms)
        return std::nullopt;
    if (flags.m_bSqlServer && LowerAscii(user) == u"sa")
        return u"dbo";
    if (user.empty())
        return std::nullopt;
    return user;
}

std::optional<std::u16string> TableTypeList(const DbmsKindFlags& flags, bool myTables, bool hasOwner,
                                            bool synonyms, bool systemTables)
{
    // The Oracle driver, unless DB2 is also flagged, always gets "TABLE,VIEW", whatever the
    // synonym, system or my-tables switches say.
    if (flags.m_bOracleDriver && !flags.m_bDb2)
        return kTableView;
    const bool myOwner = myTables && hasOwner;
    // With both switches, DB2 gets a null type list and the other products get "%", so every type
    // is listed.
    if (synonyms && systemTables) {
        if (flags.m_bDb2)
            return std::nullopt;
        return u"%";
    }
    if (synonyms)
        return kSynonyms;
    if (systemTables)
        return kSystem;
    // Example: a Teradata source listing all owners, with neither switch set, gets the
    // temporary-table list too.
    if (myOwner || (!flags.m_bDb2 && !myTables && flags.m_bTeradata))
        return kTemporary;
    return kTableView;
}

TablesArguments TablesCatalogueArguments(const DbmsKindFlags& flags, bool myTables,
                                         const std::optional<std::u16string>& owner)
{
    const bool myOwner = myTables && owner.has_value();
    // Dereferences owner, so it is only called on the paths where myOwner proved that owner has a
    // value. The length is counted in UTF-16 units.
    auto ownerArgument = [&] {
        return CatalogueArgument{owner, static_cast<short>(owner->size())};
    };
    // DB2 gets null arguments with SQL_NTS as their length. The other null arguments further down
    // get 0.
    if (flags.m_bDb2 && !myOwner)
        return {{std::nullopt, kNts}, {std::nullopt, kNts}};
    if (flags.m_bDb2)
        return {ownerArgument(), {std::nullopt, kNts}};
    if (myOwner)
        return {ownerArgument(), {std::nullopt, 0}};
    // Teradata, when listing every owner, passes the pattern "%" (length 1) for both owner and
    // table name.
    if (flags.m_bTeradata && !myTables && !flags.m_bOracleDriver)
        return {{u"%", 1}, {u"%", 1}};
    return {{std::nullopt, 0}, {std::nullopt, 0}};
}

bool ListsEveryDatabase(std::u16string_view dbmsName)
{
    const std::u16string name = LowerAscii(std::u16string(dbmsName));
    return name.find(u"mysql") != std::u16string::npos || name.find(u"mariadb") != std::u16string::npos;
}

bool OutsideCurrentCatalog(bool listsEveryDatabase, const std::u16string& catalog,
                           const std::u16string& owner, const std::u16string& currentCatalog)
{
    // Example: row catalog "shop", owner empty, current catalog "crm" gives true. When either
    // catalog is empty the result is false.
    return listsEveryDatabase && owner.empty() && !catalog.empty() && !currentCatalog.empty() &&
           catalog != currentCatalog;
}

TableClass ClassifyTable(const std::u16string& tableType, bool hasOwnerItem, const DbmsKindFlags& flags)
{
    // The system types are checked first, so they keep an owner parent even for ownerless
    // products.
    if (tableType == u"SYSTEM TABLE")
        return {kImageSystemTable, TableParent::OwnerOrGroup};
    if (tableType == u"SYSTEM VIEW")
        return {kImageSystemView, TableParent::OwnerOrGroup};
    // Example: an Access "TABLE" row with no owner item gets the other-table image under
    // "System$", not kImageTable.
    if (!hasOwnerItem && OwnerlessProduct(flags))
        return {kImageOtherTable, TableParent::SystemGroup};
    if (tableType == u"VIEW")
        return {kImageView, TableParent::Owner};
    if (tableType == u"TABLE")
        return {kImageTable, TableParent::Owner};
    if (tableType == u"SYNONYM")
        return {kImageSynonym, TableParent::OwnerOrGroup};
    return {kImageOtherTable, TableParent::Owner};
}

// Scans slots 1 to m_used without stopping, so a later duplicate overrides an earlier one. 0 means
// not found, which is the same value as kTreeRoot.
std::uintptr_t OwnerCache::Find(const std::u16string& owner) const
{
    std::uintptr_t found = 0;
    for (int i = 1; i <= m_used; ++i) {
        if (m_slots[static_cast<std::size_t>(i)].owner == owner)
            found = m_slots[static_cast<std::size_t>(i)].item;
    }
    return found;
}

void OwnerCache::Add(const std::u16string& owner, std::uintptr_t item)
{
    // On the 256th owner the cache restarts at slot 1 and m_used drops to 0. After that add, Find
    // sees only slot 1, and the older slots stay hidden until they are overwritten.
    if (m_next > kSlots) {
        m_next = 1;
        m_used = 0;
    }
    m_slots[static_cast<std::size_t>(m_next)] = {owner, item};
    ++m_next;
    m_used = std::max(m_used, m_next - 1);
}

// Example: "id", "int", size 10, digits 0, nullable 0 gives "id  (int(10), not null)". The same
// column with size 10 and digits 2 would show "(10,2)".
std::u16string ColumnLine(const CatalogueColumn& column, ColumnRule rule, const DbmsKindFlags& flags)
{
    const std::u16string lower = LowerAscii(column.typeName);
    std::u16string name = column.name;
    // Names shorter than two characters are padded with spaces to two.
    if (name.size() < 2)
        name.append(2 - name.size(), u' ');
    std::u16string line = name + u"  (" + column.typeName;
    const bool money = lower == u"money" || lower == u"smallmoney";
    bool dateLike = lower.starts_with(u"date");
    if (rule == ColumnRule::Construct)
        dateLike = dateLike || lower.starts_with(u"time");
    // Only the Construct rule on Teradata shows a date or time precision, and only when it is not
    // 6. Dates and money otherwise show no size.
    if (dateLike && rule == ColumnRule::Construct && flags.m_bTeradata && column.decimalDigits != 6)
        line += u"(" + Number(column.decimalDigits) + u")";
    else if (dateLike || money)
        ;
    else if (column.decimalDigits > 0)
        line += u"(" + Number(column.columnSize) + u"," + Number(column.decimalDigits) + u")";
    else
        line += u"(" + Number(column.columnSize) + u")";
    // The cut to 255 characters happens before the null suffix, so the finished line can be longer
    // than that.
    if (line.size() > kFormattedChars)
        line.resize(kFormattedChars);
    // Only 0 reads as not null. Any other nullable value shows "null".
    line += column.nullable == 0 ? u", not null)" : u", null)";
    // For Oracle the whole line is lower-cased, column name and type included.
    return flags.m_bOracle ? LowerAscii(line) : line;
}

// Type names are compared case-sensitively and take precedence over the type code. Lower-case
// "money" counts only under Construct.
int ColumnImage(const CatalogueColumn& column, ColumnRule rule)
{
    const std::u16string& type = column.typeName;
    if (type == u"MONEY" || (rule == ColumnRule::Construct && type == u"money"))
        return 2;
    if (type == u"DATE" || type == u"date")
        return 9;
    if (type == u"NVARCHAR2")
        return 1;
    if (type == u"bit")
        return 8;
    switch (column.dataType) {
    case -3:
        return 3;
    case -1:
        return 1;
    case -4:
        return 20;
    case -10:
    case -9:
    case -8:
        return 1;
    case -11:
    case -6:
    case -5:
    case 3:
    case 5:
    case 6:
    case 7:
        return 3;
    case -2:
        return 9;
    case 20:
        return 20;
    default:
        // Codes 0 to 14 are used as the image index directly. Any other code gets image 0.
        return column.dataType >= 0 && column.dataType <= 14 ? column.dataType : 0;
    }
}

} // namespace Zentrova
