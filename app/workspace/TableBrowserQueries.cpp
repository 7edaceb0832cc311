/*
 * Builds the SQL texts that the table browser runs: the query for a double-clicked or "Query
 * Table" item, and the text and column widths of each context-menu command, each chosen from the
 * product flags in BrowserProduct. Names used as identifiers go through the local Names helper,
 * which quotes them by the product's identifier rules or with fixed quotes or brackets. Names
 * placed inside string literals go through Lit, which follows the product's literal quoting.
 * MenuCommand returns nothing when the product has no text for a command, and MenuCommandEnabled
 * separately decides which menu entries are active.
 */
#include "app/workspace/TableBrowserQueries.h"

#include "app/workspace/Resource.h"
#include "app/workspace/SqlNames.h"
#include "app/workspace/TableTreeRules.h"

namespace Zentrova {
namespace {

using Kind = BrowserItem::Kind;

// Column widths preset for a command's result grid, one per expected result column. A command
// built without a vector keeps the widths already in place.
const std::vector<int> kConstraintWidths{120, 120, 140, 40, 220, 110, 80, 80, 80, 80};
const std::vector<int> kGrantWidths{80, 80, 140, 80, 80, 80, 80, 80, 80, 80};
const std::vector<int> kTableIndexWidths{140, 120, 140, 40, 80, 80, 80, 120, 90, 80, 90};
const std::vector<int> kOwnerIndexWidths{140, 120, 140, 40, 80, 80, 80, 120, 120, 80};
const std::vector<int> kSqlServerIndexWidths{140, 120, 140, 140};
const std::vector<int> kTeradataIndexWidths{140, 140, 80, 80, 80, 80, 140};
const std::vector<int> kTableWidths{200, 120};
const std::vector<int> kRowCountWidths{200, 100};

// Shared head of the constraint queries. Callers append the where and order by clauses.
const std::u16string kConstraintsSelect = u"select a.constraint_name, a.table_name, b.column_name,"
                                          u"b.position, a.search_condition, a.r_constraint_name,"
                                          u"a.status,a.owner,a.constraint_type"
                                          u" from all_constraints a, all_cons_columns b";
// Ends with a comma: each caller appends its remaining select columns and its own from clause.
const std::u16string kIndexesSelect = u"select a.index_name, a.table_name, b.column_name,"
                                      u"b.column_position, a.table_owner, a.uniqueness,a.status,";
// Ends inside an open string literal, so the caller must append the table's literal text and the
// closing quote.
const std::u16string kSqlServerIndexes = u"select d.name table_name,"
                                         u"          a.name index_name, "
                                         u"          b.keyno key_order,"
                                         u"          c.name key_name"
                                         u" from sysobjects d, "
                                         u"        sysindexes a,"
                                         u"        sysindexkeys b,"
                                         u"        syscolumns c"
                                         u" where d.name = '";
// Has no where clause; callers filter it by table and database, or by database alone.
const std::u16string kTeradataIndexes = u"select TableName, IndexName,"
                                        u"IndexNumber, ColumnPosition,"
                                        u"IndexType,UniqueFlag,ColumnName"
                                        u" from dbc.indices";

// Names as the product's texts put them.
class Names
{
public:
    // Holds a reference to the product, so a Names must not outlive the BrowserProduct it was
    // built from. Both uses here are locals inside one call.
    explicit Names(const BrowserProduct& product) : m_product(product) {}

    std::u16string Id(const std::u16string& name) const
    {
        // Quotes by the product's identifier rules, whereas Quoted always quotes and Bracketed
        // always brackets, whatever those rules say.
        return QuoteIdentifier(name, m_product.identifiers);
    }
    std::u16string Quoted(const std::u16string& name) const
    {
        return QuoteIdentifier(name, IdentifierQuoting::Always);
    }
    std::u16string Bracketed(const std::u16string& name) const
    {
        return QuoteIdentifier(name, IdentifierQuoting::Brackets);
    }
    // The text inside a literal's quotes.
    std::u16string Lit(const std::u16string& text) const { return LiteralText(text, m_product.quoting); }
    // owner.table, or the table alone without an owner.
    std::u16string Qualified(const std::u16string& owner, const std::u16string& table) const
    {
        return owner.empty() ? Id(table) : Id(owner) + u"." + Id(table);
    }

private:
    const BrowserProduct& m_product;
};

bool OracleFamily(const DbmsKindFlags& flags)
{
    // Either the native flag or the driver flag selects the branches that MenuCommand guards with
    // oracle.
    return flags.m_bOracle || flags.m_bOracleDriver;
}

} // namespace

std::optional<std::u16string> ItemQueryText(const BrowserItem& item, const BrowserProduct& product,
                                            bool queryTable)
{
    // Column items return early with an "order by" on the column. Table items fall out of the
    // switch to the checks below, which test m_bText first, then m_bAccess, then whether the item
    // has an owner.
    const DbmsKindFlags& f = product.flags;
    const Names n(product);
    const std::u16string& o = item.data.owner;
    const std::u16string& t = item.data.table;
    switch (item.kind) {
    case Kind::Root:
        return std::nullopt;
    case Kind::Column: {
        const std::u16string& c = item.data.column;
        // m_bProgress always quotes the table and column but quotes the owner by the identifier
        // rules. m_bSqlServer brackets all three names.
        if (f.m_bProgress) {
            const std::u16string from = o.empty() ? n.Quoted(t) : n.Id(o) + u"." + n.Quoted(t);
            return u"select * from " + from + u" order by " + n.Quoted(c) + u";";
        }
        if (f.m_bSqlServer) {
            const std::u16string from = o.empty() ? n.Bracketed(t) : n.Bracketed(o) + u"." + n.Bracketed(t);
            return u"select * from " + from + u" order by " + n.Bracketed(c) + u";";
        }
        // For m_bTeradata, the locking prefix and row limit apply only to Query Table. A double
        // click falls through to the generic text.
        if (f.m_bTeradata && queryTable)
            return u"LOCKING ROW FOR ACCESS SELECT TOP 110 *  from " + n.Qualified(o, t) + u" order by " +
                   n.Id(c) + u";";
        return u"select * from " + n.Qualified(o, t) + u" order by " + n.Id(c) + u";";
    }
    case Kind::Table:
        break;
    }
    // With m_bText, the owner is ignored and the table name alone is used.
    if (f.m_bText) {
        if (f.m_bProgress)
            return u"select * from " + n.Quoted(t) + u";";
        if (f.m_bSqlServer)
            return u"select * from " + n.Bracketed(t) + u";";
        if (f.m_bTeradata && queryTable)
            return u"LOCKING ROW FOR ACCESS SELECT TOP 110 * FROM " + n.Id(t) + u";";
        return u"select * from " + n.Id(t) + u";";
    }
    // With m_bAccess, the two texts differ only in the case of "select"; the table is always
    // quoted.
    if (f.m_bAccess)
        return (queryTable ? u"Select * from " : u"select * from ") + n.Quoted(t) + u";";
    // Without an owner, no product uses the qualifier, and m_bTeradata gets no locking prefix.
    if (o.empty()) {
        // Under "System$" or "Files$".
        if (f.m_bProgress)
            return u"select * from " + n.Quoted(t) + u";";
        if (f.m_bSqlServer)
            return u"select * from " + n.Bracketed(t) + u";";
        return u"select * from " + n.Id(t) + u";";
    }
    if (f.m_bProgress)
        return u"select * from " + n.Id(o) + u"." + n.Quoted(t) + u";";
    if (f.m_bSqlServer)
        return u"select * from " + n.Bracketed(o) + u"." + n.Bracketed(t) + u";";
    // With an owner, m_bTeradata gets the locking prefix for both kinds of call, and the row limit
    // only for Query Table.
    if (f.m_bTeradata)
        return (queryTable ? u"LOCKING ROW FOR ACCESS SELECT TOP 111 * FROM "
                           : u"LOCKING ROW FOR ACCESS SELECT *  FROM ") +
               n.Qualified(o, t) + u";";
    return u"select * from " + n.Qualified(o, t) + u";";
}

std::optional<BrowserCommand> MenuCommand(int id, const MenuTarget& target, const BrowserProduct& product)
{
    const DbmsKindFlags& f = product.flags;
    const Names n(product);
    const bool oracle = OracleFamily(f);
    // For an owner item the owner's name is the item's name.
    const std::u16string o = n.Lit(target.owner);
    // o and t are already literal text, meant to sit between single quotes. Texts that need
    // identifiers use target.owner and target.name again through Names.
    const std::u16string t = n.Lit(target.name);
    // presets defaults to none, so commands built without widths leave the grid's widths as the
    // previous command set them.
    auto command = [](std::u16string text, std::optional<std::vector<int>> presets = std::nullopt) {
        BrowserCommand result;
        result.text = std::move(text);
        result.presets = std::move(presets);
        return result;
    };

    switch (id) {
    case ID_OWNER_SHOW_TABLES:
        // Neither text uses the target's names.
        if (oracle)
            return command(u"select * from user_tables order by table_name;", kTableWidths);
        if (f.m_bIngres)
            return command(u"select * from iitables "
                           u"where table_owner <> 'ingres' "
                           u"and table_owner <> '$ingres' "
                           u"and table_type <> 'I' "
                           u"order by table_owner, table_name;");
        return std::nullopt;
    case ID_TABLE_SHOW_CONSTRAINTS:
    case ID_OWNER_SHOW_CONSTRAINTS:
        // Table and owner menu ids share their cases, and isTable picks the text. For an owner
        // item, t holds the owner's name, which is why the owner texts compare owner columns with
        // t.
        if (target.isTable) {
            if (oracle)
                return command(kConstraintsSelect + u" where a.owner = '" + o + u"' and a.table_name = '" +
                                   t + u"' and b.owner = '" + o + u"' and b.table_name = '" + t +
                                   u"' and a.constraint_name = b.constraint_name" +
                                   u" order by a.constraint_name, b.position;",
                               kConstraintWidths);
            if (f.m_bIngres)
                return command(u"select * from iiconstraints where schema_name = '" + o +
                               u"' and table_name = '" + t + u"';");
            return std::nullopt;
        }
        if (oracle)
            return command(kConstraintsSelect + u" where a.owner = '" + t +
                               u"' and a.constraint_name = b.constraint_name" +
                               u" order by a.constraint_name, b.position;",
                           kConstraintWidths);
        if (f.m_bIngres)
            return command(u"select * from iiconstraints where schema_name = '" + t + u"';");
        return std::nullopt;
    case ID_TABLE_SHOW_GRANTS:
    case ID_OWNER_SHOW_GRANTS:
        if (target.isTable) {
            if (oracle)
                return command(u"select * from user_tab_privs where owner = '" + o + u"' and table_name = '" +
                                   t + u"';",
                               kGrantWidths);
            if (f.m_bIngres)
                return command(u"select * from iipermits where object_owner = '" + o +
                               u"' and object_name = '" + t + u"';");
            return std::nullopt;
        }
        if (oracle)
            return command(u"select * from user_tab_privs where owner = '" + t + u"';", kGrantWidths);
        if (f.m_bIngres)
            return command(u"select * from iipermits where object_owner = '" + t + u"';");
        return std::nullopt;
    case ID_TABLE_SHOW_INDEXES:
    case ID_OWNER_SHOW_INDEXES:
        if (target.isTable) {
            // The "(+)" outer join on user_part_indexes keeps indexes that have no row there, so
            // their partition column comes back null.
            if (oracle)
                return command(
                    kIndexesSelect + u"a.tablespace_name, a.index_type, a.partitioned, c.locality" +
                        u" from all_indexes a, all_ind_columns b, user_part_indexes c" +
                        u" where a.table_owner = '" + o + u"' and a.table_name = '" + t +
                        u"' and b.table_owner = '" + o + u"' and b.table_name = '" + t +
                        u"' and a.index_name = b.index_name" + u" and a.index_name = c.index_name (+)" +
                        u" order by a.index_name, b.column_position;",
                    kTableIndexWidths);
            // This text filters on the table name alone, not on the owner.
            if (f.m_bSqlServer)
                return command(kSqlServerIndexes + t + u"'" + u" and d.id = a.id" + u" and a.id = b.id" +
                                   u" and a.indid = b.indid" + u" and b.id = c.id" +
                                   u" and b.colid = c.colid" + u" order by a.name, b.keyno;",
                               kSqlServerIndexWidths);
            if (f.m_bTeradata)
                return command(kTeradataIndexes + u" where TableName = '" + t + u"' and DatabaseName = '" +
                                   o + u"' order by IndexNumber, ColumnPosition;",
                               kTeradataIndexWidths);
            if (f.m_bIngres)
                return command(u"select * from iiindexes where index_owner = '" + o + u"' and base_name = '" +
                               t + u"';");
            // "show index" takes an identifier, not a literal, so the raw names go through Names
            // instead of through o and t.
            if (f.m_bMySql)
                return command(u"show index from " + n.Qualified(target.owner, target.name) + u";");
            return std::nullopt;
        }
        if (oracle)
            return command(kIndexesSelect + u"a.tablespace_name" + u" from all_indexes a, all_ind_columns b" +
                               u" where a.table_owner = '" + t + u"' and a.index_name = b.index_name" +
                               u" order by a.index_name, b.column_position;",
                           kOwnerIndexWidths);
        if (f.m_bTeradata)
            return command(kTeradataIndexes + u" where DatabaseName = '" + t +
                               u"' order by TableName,IndexNumber, ColumnPosition;",
                           kTeradataIndexWidths);
        if (f.m_bIngres)
            return command(u"select * from iiindexes where index_owner = '" + t + u"';");
        if (f.m_bMySql)
            return command(u"show index from " + n.Id(target.name) + u";");
        return std::nullopt;
    case ID_TABLE_ROW_COUNT: {
        if (!target.isTable)
            return std::nullopt;
        // Without an owner the table alone, in the owner form.
        const std::u16string label = target.owner.empty() ? t : o + u"." + t;
        std::u16string from;
        if (f.m_bProgress)
            from = (target.owner.empty() ? u"" : n.Id(target.owner) + u".") + n.Quoted(target.name);
        else if (f.m_bSqlServer)
            from = (target.owner.empty() ? u"" : n.Bracketed(target.owner) + u".") + n.Bracketed(target.name);
        else
            from = n.Qualified(target.owner, target.name);
        // from names the table per product, in the same way ItemQueryText does for a table with an
        // owner.
        return command(u"select '" + label + u"' table_name,count(1) row_count from " + from + u";",
                       kRowCountWidths);
    }
    case ID_TABLE_SHOW_CONSTRUCT: {
        // Only table targets of products that pass the oracle or m_bIngres test get this command.
        if (!target.isTable || !(oracle || f.m_bIngres))
            return std::nullopt;
        BrowserCommand construct;
        construct.construct = true;
        construct.constructKind = target.image;
        // A table's command carries only its name, with empty text and no presets.
        if (target.image == kImageTable) {
            construct.constructName = target.name;
            return construct;
        }
        // Any image other than kImageTable and kImageView gets no command.
        if (target.image != kImageView)
            return std::nullopt;
        // constructName holds the head of a create statement built from the raw view name, and
        // text reads the view's stored definition. The m_bIngres text returns the definition in
        // segments ordered by text_sequence.
        if (f.m_bIngres) {
            construct.constructName = u"Create view " + target.name + u" as ";
            construct.text = u"select text_segment, text_sequence from iiviews where table_owner = '" + o +
                             u"' and table_name = '" + t + u"' order by text_sequence;";
        } else {
            construct.constructName = u"Create or replace view " + target.name + u" as ";
            construct.text =
                u"select text from all_views where owner = '" + o + u"' and view_name = '" + t + u"';";
        }
        // A single preset width, for the one definition column.
        construct.presets = std::vector<int>{800};
        return construct;
    }
    default:
        return std::nullopt;
    }
}

bool MenuCommandEnabled(int id, const DbmsKindFlags& flags)
{
    // These six commands are enabled for every product, before any flag is looked at.
    switch (id) {
    case ID_TABLE_ROW_COUNT:
    case ID_TABLE_QUERY:
    case ID_TABLE_DISPLAY_COLUMNS:
    case ID_EXPAND_TREE:
    case ID_COLLAPSE_TREE:
    case ID_REFRESH_TREE:
        return true;
    default:
        break;
    }
    // The flags are tried in order, so m_bOracle wins over m_bTeradata, and m_bTeradata wins over
    // m_bIngres, when several are set.
    if (flags.m_bOracle)
        return true;
    // m_bTeradata enables only the two index commands.
    if (flags.m_bTeradata)
        return id == ID_TABLE_SHOW_INDEXES || id == ID_OWNER_SHOW_INDEXES;
    if (flags.m_bIngres)
        return true;
    // m_bSqlServer and m_bMySql get only the table's index command. Every other product gets none
    // of the remaining commands.
    return id == ID_TABLE_SHOW_INDEXES && (flags.m_bSqlServer || flags.m_bMySql);
}

} // namespace Zentrova
