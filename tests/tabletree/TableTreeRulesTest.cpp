/*
 * Tests the pure rules behind the table tree and the table browser. They cover which table types
 * and catalogue arguments each DBMS kind and switch gets, how owners are chosen and cached, and
 * how rows and columns are classified and rendered. They also cover how names, patterns and
 * literals are quoted, and which query texts, menu commands and enabled states each item and
 * product gets. Each test builds DbmsKindFlags through Flags, calls one free function or an
 * OwnerCache, and compares the returned strings, optionals and numbers. Most tests run tables of
 * cases, labelled on failure with SCOPED_TRACE or a streamed name.
 */
#include "app/workspace/TableTreeRules.h"
#include "CommonNonMfcLib/StringUtil.h"
#include "OdbcClientLib/OdbcApi.h"
#include "app/workspace/Resource.h"
#include "app/workspace/SqlNames.h"
#include "app/workspace/TableBrowserQueries.h"

#include <gtest/gtest.h>

using namespace Zentrova;

namespace {

// Sets the one member named by the pointer-to-member on a default-constructed DbmsKindFlags, so a
// case names its product kind in a single expression; more flags can be set on the result by hand.
DbmsKindFlags Flags(bool DbmsKindFlags::*flag)
{
    DbmsKindFlags flags;
    flags.*flag = true;
    return flags;
}

TEST(TableTreeRules, TableTypeListByProductAndSwitches)
{
    // The four expected lists are named by TableTypeList's last two arguments: s is the fourth and
    // y the fifth, so s1y0 is the result with the fourth true and the fifth false. A nullopt means
    // the function must return no list at all.
    struct Case
    {
        const char* name;
        DbmsKindFlags flags;
        bool myTables;
        bool hasOwner;
        std::optional<std::u16string> s0y0, s1y0, s0y1, s1y1;
    };
    // Shared expected lists: sys adds the system types to the temporary ones, and temp adds only
    // the temporary types to TABLE,VIEW.
    const std::u16string sys = u"TABLE,VIEW,SYSTEM TABLE,SYSTEM VIEW,GLOBAL TEMPORARY,LOCAL TEMPORARY";
    const std::u16string temp = u"TABLE,VIEW,GLOBAL TEMPORARY,LOCAL TEMPORARY";
    // With both flags set, the expectations equal those of "db2 all", so the m_bDb2 rules decide
    // over the m_bOracleDriver rule that otherwise answers TABLE,VIEW to every switch.
    DbmsKindFlags oracleDriverDb2 = Flags(&DbmsKindFlags::m_bOracleDriver);
    oracleDriverDb2.m_bDb2 = true;
    // Traced from the rows: with both switches true, db2 gets nullopt and the other kinds get "%".
    // With both false, temp is returned only for db2 and SQL Server with myTables and an owner,
    // and for Teradata even without them. myTables without an owner falls back to TABLE,VIEW.
    const Case cases[] = {
        {"oracle driver", Flags(&DbmsKindFlags::m_bOracleDriver), true, true, u"TABLE,VIEW", u"TABLE,VIEW",
         u"TABLE,VIEW", u"TABLE,VIEW"},
        {"db2 all", Flags(&DbmsKindFlags::m_bDb2), false, false, u"TABLE,VIEW", u"TABLE,VIEW,SYNONYM", sys,
         std::nullopt},
        {"db2 driver too", oracleDriverDb2, false, false, u"TABLE,VIEW", u"TABLE,VIEW,SYNONYM", sys,
         std::nullopt},
        {"db2 mine", Flags(&DbmsKindFlags::m_bDb2), true, true, temp, u"TABLE,VIEW,SYNONYM", sys,
         std::nullopt},
        {"other mine", Flags(&DbmsKindFlags::m_bSqlServer), true, true, temp, u"TABLE,VIEW,SYNONYM", sys,
         u"%"},
        {"teradata all", Flags(&DbmsKindFlags::m_bTeradata), false, false, temp, u"TABLE,VIEW,SYNONYM", sys,
         u"%"},
        {"other all", Flags(&DbmsKindFlags::m_bUnknownDbms), false, false, u"TABLE,VIEW",
         u"TABLE,VIEW,SYNONYM", sys, u"%"},
        {"mine without owner", Flags(&DbmsKindFlags::m_bUnknownDbms), true, false, u"TABLE,VIEW",
         u"TABLE,VIEW,SYNONYM", sys, u"%"},
    };
    // Every case is checked under all four switch combinations, so one row pins down the whole
    // behaviour of a product kind.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TableTypeList(c.flags, c.myTables, c.hasOwner, false, false), c.s0y0);
        EXPECT_EQ(TableTypeList(c.flags, c.myTables, c.hasOwner, true, false), c.s1y0);
        EXPECT_EQ(TableTypeList(c.flags, c.myTables, c.hasOwner, false, true), c.s0y1);
        EXPECT_EQ(TableTypeList(c.flags, c.myTables, c.hasOwner, true, true), c.s1y1);
    }
}

// The owner and table arguments carry both the text and the length passed on to the catalogue
// call, where SQL_NTS marks a null-terminated text and 0 goes with an absent text.
TEST(TableTreeRules, OwnerAndTableArguments)
{
    const std::optional<std::u16string> owner = u"scott";
    // Without myTables, db2 sends no owner text but still the SQL_NTS length.
    auto args = TablesCatalogueArguments(Flags(&DbmsKindFlags::m_bDb2), false, std::nullopt);
    EXPECT_EQ(args.owner.text, std::nullopt);
    EXPECT_EQ(args.owner.length, SQL_NTS);
    EXPECT_EQ(args.table.length, SQL_NTS);
    // With myTables the given owner is sent with its own character count, 5 for the five-letter
    // name, instead of SQL_NTS.
    args = TablesCatalogueArguments(Flags(&DbmsKindFlags::m_bDb2), true, owner);
    EXPECT_EQ(args.owner.text, owner);
    EXPECT_EQ(args.owner.length, 5);
    EXPECT_EQ(args.table.length, SQL_NTS);
    // Under m_bOracleDriver the table text is absent and its length is 0, not SQL_NTS.
    args = TablesCatalogueArguments(Flags(&DbmsKindFlags::m_bOracleDriver), true, owner);
    EXPECT_EQ(args.owner.text, owner);
    EXPECT_EQ(args.table.text, std::nullopt);
    EXPECT_EQ(args.table.length, 0);
    // Teradata sends "%" for both owner and table, each with length 1.
    args = TablesCatalogueArguments(Flags(&DbmsKindFlags::m_bTeradata), false, std::nullopt);
    EXPECT_EQ(args.owner.text, u"%");
    EXPECT_EQ(args.table.text, u"%");
    EXPECT_EQ(args.table.length, 1);
    // An unknown DBMS sends no owner text, and the length is 0.
    args = TablesCatalogueArguments(Flags(&DbmsKindFlags::m_bUnknownDbms), false, std::nullopt);
    EXPECT_EQ(args.owner.text, std::nullopt);
    EXPECT_EQ(args.owner.length, 0);
}

// Under m_bSqlServer the user "Sa" maps to "dbo" and any other user is its own owner. Other kinds
// tried here yield no owner, even for the empty user under m_bOracle.
TEST(TableTreeRules, MyTablesOwner)
{
    EXPECT_EQ(MyTablesOwner(Flags(&DbmsKindFlags::m_bSqlServer), u"Sa"), u"dbo");
    EXPECT_EQ(MyTablesOwner(Flags(&DbmsKindFlags::m_bSqlServer), u"ann"), u"ann");
    EXPECT_EQ(MyTablesOwner(Flags(&DbmsKindFlags::m_bUnknownDbms), u"ann"), std::nullopt);
    EXPECT_EQ(MyTablesOwner(Flags(&DbmsKindFlags::m_bOracle), u""), std::nullopt);
}

// Only a data source whose catalogue lists every database's tables leaves rows of another
// catalog out: a file-based driver may spell its catalog otherwise than its current database.
TEST(TableTreeRules, OtherDatabasesRowsLeftOutWhereTheCatalogueListsThem)
{
    // Of the four data source names tried, only the first two report a catalogue that lists every
    // database.
    EXPECT_TRUE(ListsEveryDatabase(u"MariaDB"));
    EXPECT_TRUE(ListsEveryDatabase(u"MySQL"));
    EXPECT_FALSE(ListsEveryDatabase(u"SQLite"));
    EXPECT_FALSE(ListsEveryDatabase(u"PostgreSQL"));
    // Each case passes the ListsEveryDatabase answer, the row's catalog and owner, and the current
    // database, and states whether the row is left out.
    struct Case
    {
        bool everyDatabase;
        std::u16string catalog, owner, current;
        bool outside;
    };
    // A row is left out only when every database is listed, the owner is empty, the current
    // database is non-empty and the catalog differs. The last case keeps a path that differs only
    // in letter case because the flag is false.
    const Case cases[] = {
        {true, u"other", u"", u"shop", true},
        {true, u"shop", u"", u"shop", false},
        {true, u"other", u"dbo", u"shop", false},
        {true, u"other", u"", u"", false},
        {false, u"/data/Shop.db", u"", u"/data/shop.db", false},
    };
    // The catalog is streamed so a failing case can be told apart.
    for (const Case& c : cases)
        EXPECT_EQ(OutsideCurrentCatalog(c.everyDatabase, c.catalog, c.owner, c.current), c.outside)
            << WideToUtf8(c.catalog);
}

// ClassifyTable returns an image number and a parent. The type name, the boolean and the flags all
// change them: TABLE gives image 17 with false and 14 with true.
TEST(TableTreeRules, ClassificationByType)
{
    const auto unknown = Flags(&DbmsKindFlags::m_bUnknownDbms);
    const auto oracle = Flags(&DbmsKindFlags::m_bOracle);
    EXPECT_EQ(ClassifyTable(u"SYSTEM TABLE", false, unknown).image, 16);
    // The parent depends on the kind: under m_bOracle a SYSTEM VIEW or SYNONYM goes under
    // OwnerOrGroup and a TABLE under Owner, while an unknown DBMS puts a TABLE under SystemGroup.
    EXPECT_EQ(ClassifyTable(u"SYSTEM VIEW", true, oracle).parent, TableParent::OwnerOrGroup);
    EXPECT_EQ(ClassifyTable(u"TABLE", false, unknown).parent, TableParent::SystemGroup);
    EXPECT_EQ(ClassifyTable(u"TABLE", false, unknown).image, 17);
    EXPECT_EQ(ClassifyTable(u"TABLE", true, unknown).image, 14);
    EXPECT_EQ(ClassifyTable(u"VIEW", true, unknown).image, 15);
    EXPECT_EQ(ClassifyTable(u"view", true, oracle).image, 17); // exact comparison
    EXPECT_EQ(ClassifyTable(u"SYNONYM", false, oracle).parent, TableParent::OwnerOrGroup);
    EXPECT_EQ(ClassifyTable(u"TABLE", false, oracle).parent, TableParent::Owner);
}

// Fills the cache with 255 owners, then shows that the next Add starts it over and that Find
// answers 0 for an owner it does not hold.
TEST(TableTreeRules, OwnerCacheRestartsAfter255)
{
    OwnerCache cache;
    // The keys "o" plus one character from 1 to 255 are all distinct, and each maps to its own
    // index.
    for (int i = 1; i <= 255; ++i)
        cache.Add(u"o" + std::u16string(1, static_cast<char16_t>(i)), static_cast<std::uintptr_t>(i));
    EXPECT_EQ(cache.Find(u"o" + std::u16string(1, char16_t{1})), 1u);
    // The 256th Add is the one that empties the earlier entries.
    cache.Add(u"new", 256);
    EXPECT_EQ(cache.Find(u"new"), 256u);
    // Only owners since the restart are found.
    EXPECT_EQ(cache.Find(u"o" + std::u16string(1, char16_t{2})), 0u);
    // Adding a key again does not replace the earlier entry in place; Find still returns the later
    // value.
    cache.Add(u"new", 257);
    EXPECT_EQ(cache.Find(u"new"), 257u); // the last match wins
}

// The tree's and the construct's column rules agree except for date-like types and the money image.
TEST(TableTreeRules, ColumnLinesOfTheLoaderAndTheConstruction)
{
    // Each case gives one catalogue column and the expected line and image under both ColumnRule
    // values.
    struct Case
    {
        CatalogueColumn column;
        const char16_t* tree;
        const char16_t* construct;
        int treeImage;
        int constructImage;
    };
    // The name is padded to four characters before the parenthesis: "id" gets two spaces and "x"
    // three. Size and a non-zero scale are shown in parentheses, but money, datetime and, under
    // Construct, timestamp omit them. Nullability prints as "null" or "not null".
    const Case cases[] = {
        {{u"id", u"int", 4, 10, 0, 0}, u"id  (int(10), not null)", u"id  (int(10), not null)", 4, 4},
        {{u"x", u"decimal", 3, 12, 2, 1}, u"x   (decimal(12,2), null)", u"x   (decimal(12,2), null)", 3, 3},
        {{u"m", u"money", 6, 19, 4, 1}, u"m   (money, null)", u"m   (money, null)", 3, 2},
        {{u"m", u"MONEY", 3, 19, 4, 1}, u"m   (MONEY, null)", u"m   (MONEY, null)", 2, 2},
        {{u"d", u"datetime", 11, 23, 3, 1}, u"d   (datetime, null)", u"d   (datetime, null)", 11, 11},
        {{u"s", u"smalldatetime", 11, 16, 0, 1},
         u"s   (smalldatetime(16), null)",
         u"s   (smalldatetime(16), null)",
         11,
         11},
        {{u"t", u"timestamp", 93, 26, 6, 1}, u"t   (timestamp(26,6), null)", u"t   (timestamp, null)", 0, 0},
        {{u"b", u"bit", -7, 1, 0, 1}, u"b   (bit(1), null)", u"b   (bit(1), null)", 8, 8},
        {{u"v", u"varchar", -9, 20, 0, 1}, u"v   (varchar(20), null)", u"v   (varchar(20), null)", 1, 1},
        {{u"g", u"bytea", -4, 0, 0, 1}, u"g   (bytea(0), null)", u"g   (bytea(0), null)", 20, 20},
    };
    // Default flags make this table test the rules themselves, apart from any product kind.
    const DbmsKindFlags none;
    for (const auto& c : cases) {
        // The type names are ASCII, so copying the char16_t units into a narrow string keeps them
        // readable in the trace.
        SCOPED_TRACE(std::string(c.column.typeName.begin(), c.column.typeName.end()));
        EXPECT_EQ(ColumnLine(c.column, ColumnRule::TreeLoader, none), c.tree);
        EXPECT_EQ(ColumnLine(c.column, ColumnRule::Construct, none), c.construct);
        EXPECT_EQ(ColumnImage(c.column, ColumnRule::TreeLoader), c.treeImage);
        EXPECT_EQ(ColumnImage(c.column, ColumnRule::Construct), c.constructImage);
    }
    // Teradata's Construct rule writes a timestamp's scale of 0 as "(0)" but drops a scale of 6
    // entirely.
    const auto teradata = Flags(&DbmsKindFlags::m_bTeradata);
    EXPECT_EQ(ColumnLine({u"t", u"TIMESTAMP", 93, 19, 0, 1}, ColumnRule::Construct, teradata),
              u"t   (TIMESTAMP(0), null)");
    EXPECT_EQ(ColumnLine({u"t", u"TIMESTAMP", 93, 26, 6, 1}, ColumnRule::Construct, teradata),
              u"t   (TIMESTAMP, null)");
    // Under m_bOracle the tree loader lowers both the column name and the type name.
    EXPECT_EQ(
        ColumnLine({u"ID", u"NUMBER", 3, 10, 0, 0}, ColumnRule::TreeLoader, Flags(&DbmsKindFlags::m_bOracle)),
        u"id  (number(10), not null)");
}

// The escape character escapes "_", "%" and, when doubling is on, itself. The psql setting passes
// false, so backslashes stay single while each wildcard still gets its own escape. A
// default-constructed escape leaves the text unchanged.
TEST(SqlNames, PatternsIdentifiersAndLiterals)
{
    const SearchPatternEscape standard{u"\\"};
    const SearchPatternEscape psql{u"\\", false};
    EXPECT_EQ(EscapeSearchPattern(u"a_b%c\\d", standard), u"a\\_b\\%c\\\\d");
    EXPECT_EQ(EscapeSearchPattern(u"a_b%c\\d", psql), u"a\\_b\\%c\\d");
    EXPECT_EQ(EscapeSearchPattern(u"a\\_b", psql), u"a\\\\_b");
    EXPECT_EQ(EscapeSearchPattern(u"a_b", SearchPatternEscape{}), u"a_b");
    // AsNeeded quotes a name only when needed and then quotes it whole. Embedded quote characters
    // are doubled for the double quote, a given backtick or, with Brackets, a closing bracket.
    EXPECT_EQ(QuoteIdentifier(u"orders", IdentifierQuoting::AsNeeded), u"orders");
    EXPECT_EQ(QuoteIdentifier(u"x; drop table victim", IdentifierQuoting::AsNeeded),
              u"\"x; drop table victim\"");
    EXPECT_EQ(QuoteIdentifier(u"a\"b", IdentifierQuoting::AsNeeded), u"\"a\"\"b\"");
    EXPECT_EQ(QuoteIdentifier(u"a`b", IdentifierQuoting::AsNeeded, u'`'), u"`a``b`");
    EXPECT_EQ(QuoteIdentifier(u"a]b", IdentifierQuoting::Brackets), u"[a]]b]");
    EXPECT_EQ(QuoteIdentifier(u"T", IdentifierQuoting::Always), u"\"T\"");
}

// LiteralText doubles single quotes for every quoting, and doubles backslashes only with the
// quoting QuotingForDbms returns for the name tried here.
TEST(SqlNames, LiteralsAsTheDataSourceReadsThem)
{
    const SqlQuoting plain;
    const SqlQuoting mariaDb = QuotingForDbms(u"MariaDB");
    struct Case
    {
        const SqlQuoting& quoting;
        std::u16string text;
        std::u16string literal;
    };
    const Case cases[] = {
        {plain, u"it's", u"it''s"},
        {plain, u"tail\\", u"tail\\"},
        {mariaDb, u"it's", u"it''s"},
        {mariaDb, u"tail\\", u"tail\\\\"},
        {mariaDb, u"\\' t -- x", u"\\\\'' t -- x"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LiteralText(c.text, c.quoting), c.literal) << WideToUtf8(c.text);
}

// A name stays bare only when the data source would read it back unchanged. With Lower or Upper
// folding, any letter of the other case forces quotes, as do reserved words and a hyphen.
// "selected" stays bare, so whole words are compared.
TEST(SqlNames, QuotedWhereTheDataSourceWouldNotReadTheName)
{
    using F = IdentifierRules::Folding;
    IdentifierRules lower{F::Lower};
    IdentifierRules upper{F::Upper};
    // With no folding and a backtick, mixed case stays bare, the listed words are matched
    // regardless of case, and an embedded backtick is doubled.
    IdentifierRules asWritten{F::None, u'`', {u"LIMIT", u"SHOW"}};
    struct Case
    {
        const IdentifierRules& rules;
        std::u16string name;
        std::u16string quoted;
    };
    const Case cases[] = {
        {lower, u"orders", u"orders"},
        {lower, u"Mixed", u"\"Mixed\""},
        {lower, u"UPPER", u"\"UPPER\""},
        {lower, u"select", u"\"select\""},
        {lower, u"order", u"\"order\""},
        {lower, u"character", u"\"character\""},
        {lower, u"char_length", u"\"char_length\""},
        {lower, u"end-exec", u"\"end-exec\""},
        {lower, u"selected", u"selected"},
        {upper, u"EMP", u"EMP"},
        {upper, u"Emp", u"\"Emp\""},
        {upper, u"ZONE", u"\"ZONE\""},
        {asWritten, u"Mixed", u"Mixed"},
        {asWritten, u"limit", u"`limit`"},
        {asWritten, u"Show", u"`Show`"},
        {asWritten, u"a`b", u"`a``b`"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QuoteIdentifier(c.name, c.rules), c.quoted) << WideToUtf8(c.name);
}

// Query texts are compared character for character, spacing and letter case included, for tables,
// columns, an ownerless table and the root item.
TEST(TableBrowserQueries, DoubleClickAndQueryTableTexts)
{
    BrowserProduct other{Flags(&DbmsKindFlags::m_bUnknownDbms)};
    BrowserProduct sqlServer{Flags(&DbmsKindFlags::m_bSqlServer)};
    BrowserProduct teradata{Flags(&DbmsKindFlags::m_bTeradata)};
    BrowserProduct progress{Flags(&DbmsKindFlags::m_bProgress)};
    BrowserProduct access{Flags(&DbmsKindFlags::m_bAccess)};
    using K = BrowserItem::Kind;
    // Each item carries the display text, image number, owner, table and column, in that order.
    const BrowserItem table{K::Table, {u"orders", 14, u"public", u"orders", u""}};
    const BrowserItem column{K::Column, {u"id  (int(10), null)", 4, u"public", u"orders", u"id"}};
    const BrowserItem ownerless{K::Table, {u"it's", 17, u"", u"it's", u""}};
    // The owner is quoted while the plain lower-case table and column names stay bare; a column
    // item adds an order by on that column.
    EXPECT_EQ(ItemQueryText(table, other, false), u"select * from \"public\".orders;");
    EXPECT_EQ(ItemQueryText(column, other, false), u"select * from \"public\".orders order by id;");
    EXPECT_EQ(ItemQueryText(column, sqlServer, true), u"select * from [public].[orders] order by [id];");
    // Teradata prefixes LOCKING ROW FOR ACCESS, and the third argument adds a TOP clause whose
    // count differs between column and table items.
    EXPECT_EQ(ItemQueryText(column, teradata, true),
              u"LOCKING ROW FOR ACCESS SELECT TOP 110 *  from \"public\".orders order by id;");
    EXPECT_EQ(ItemQueryText(table, teradata, false),
              u"LOCKING ROW FOR ACCESS SELECT *  FROM \"public\".orders;");
    EXPECT_EQ(ItemQueryText(table, teradata, true),
              u"LOCKING ROW FOR ACCESS SELECT TOP 111 * FROM \"public\".orders;");
    EXPECT_EQ(ItemQueryText(table, progress, false), u"select * from \"public\".\"orders\";");
    // Without an owner only the table name is used, and the quote inside it forces double quotes.
    EXPECT_EQ(ItemQueryText(ownerless, access, true), u"Select * from \"it's\";");
    EXPECT_EQ(ItemQueryText(ownerless, other, false), u"select * from \"it's\";");
    // A Root item has no query text.
    EXPECT_EQ(ItemQueryText({K::Root, {u"public", 13, u"public", u"", u""}}, other, false), std::nullopt);
}

// Menu commands embed owner and table names in literals, with quotes doubled, or in identifiers,
// and commands a product lacks yield no result.
TEST(TableBrowserQueries, MenuCommandTextsQuoteNames)
{
    BrowserProduct oracle{Flags(&DbmsKindFlags::m_bOracle)};
    BrowserProduct other{Flags(&DbmsKindFlags::m_bUnknownDbms)};
    const MenuTarget table{true, u"SCOTT", u"IT'S", 14};
    auto grants = MenuCommand(ID_TABLE_SHOW_GRANTS, table, oracle);
    ASSERT_TRUE(grants);
    EXPECT_EQ(grants->text, u"select * from user_tab_privs where owner = 'SCOTT' and table_name = 'IT''S';");
    // The grants command also carries ten presets.
    EXPECT_EQ(grants->presets->size(), 10u);
    EXPECT_FALSE(MenuCommand(ID_TABLE_SHOW_GRANTS, table, other));
    // Row count of a table without owner counts that table, in the owner form.
    auto count = MenuCommand(ID_TABLE_ROW_COUNT, {true, u"", u"a--b", 17}, other);
    ASSERT_TRUE(count);
    EXPECT_EQ(count->text, u"select 'a--b' table_name,count(1) row_count from \"a--b\";");
    count = MenuCommand(ID_TABLE_ROW_COUNT, {true, u"public", u"orders", 14}, other);
    EXPECT_EQ(count->text, u"select 'public.orders' table_name,count(1) row_count from \"public\".orders;");
    // Where "\\" escapes in literals, it is doubled there; not inside the name's backticks.
    const BrowserProduct mariaDb{Flags(&DbmsKindFlags::m_bUnknownDbms),
                                 IdentifierRules{IdentifierRules::Folding::None, u'`'},
                                 QuotingForDbms(u"MariaDB")};
    // The literal doubles the backslash because the quoting comes from QuotingForDbms; the
    // backtick identifier keeps it single.
    count = MenuCommand(ID_TABLE_ROW_COUNT, {true, u"", u"tail\\", 17}, mariaDb);
    EXPECT_EQ(count->text, u"select 'tail\\\\' table_name,count(1) row_count from `tail\\`;");
    // For the table image 14 the construct command only sets the construct flag and name, with no
    // query text. For image 15 the name becomes a create-view prefix and the text reads the view's
    // source.
    auto construct = MenuCommand(ID_TABLE_SHOW_CONSTRUCT, table, oracle);
    ASSERT_TRUE(construct);
    EXPECT_TRUE(construct->construct);
    EXPECT_EQ(construct->constructName, u"IT'S");
    EXPECT_EQ(construct->text, u"");
    construct = MenuCommand(ID_TABLE_SHOW_CONSTRUCT, {true, u"SCOTT", u"V", 15}, oracle);
    EXPECT_EQ(construct->constructName, u"Create or replace view V as ");
    EXPECT_EQ(construct->text, u"select text from all_views where owner = 'SCOTT' and view_name = 'V';");
    EXPECT_FALSE(MenuCommand(ID_TABLE_SHOW_CONSTRUCT, table, other));
}

TEST(TableBrowserQueries, EnablingMatrix)
{
    const int table[] = {ID_TABLE_SHOW_INDEXES, ID_TABLE_SHOW_CONSTRAINTS, ID_TABLE_SHOW_GRANTS,
                         ID_TABLE_SHOW_CONSTRUCT};
    const int owner[] = {ID_OWNER_SHOW_TABLES, ID_OWNER_SHOW_INDEXES, ID_OWNER_SHOW_CONSTRAINTS,
                         ID_OWNER_SHOW_GRANTS};
    // Turns four command ids into a string of '1' and '0', so the table row followed by the owner
    // row reads as one eight-character pattern.
    auto row = [](const int(&ids)[4], const DbmsKindFlags& flags) {
        std::string states;
        for (int id : ids)
            states += MenuCommandEnabled(id, flags) ? '1' : '0';
        return states;
    };
    EXPECT_EQ(row(table, Flags(&DbmsKindFlags::m_bOracle)) + row(owner, Flags(&DbmsKindFlags::m_bOracle)),
              "11111111");
    // Teradata enables only the table indexes command and the owner indexes command.
    EXPECT_EQ(row(table, Flags(&DbmsKindFlags::m_bTeradata)) + row(owner, Flags(&DbmsKindFlags::m_bTeradata)),
              "10000100");
    EXPECT_EQ(row(table, Flags(&DbmsKindFlags::m_bIngres)) + row(owner, Flags(&DbmsKindFlags::m_bIngres)),
              "11111111");
    EXPECT_EQ(row(table, Flags(&DbmsKindFlags::m_bSqlServer)) +
                  row(owner, Flags(&DbmsKindFlags::m_bSqlServer)),
              "10000000");
    EXPECT_EQ(row(table, Flags(&DbmsKindFlags::m_bUnknownDbms)) +
                  row(owner, Flags(&DbmsKindFlags::m_bUnknownDbms)),
              "00000000");
    // These three commands stay enabled even for an unknown DBMS, which has every kind-specific
    // command off.
    for (int id : {ID_TABLE_ROW_COUNT, ID_TABLE_QUERY, ID_TABLE_DISPLAY_COLUMNS})
        EXPECT_TRUE(MenuCommandEnabled(id, Flags(&DbmsKindFlags::m_bUnknownDbms)));
}

} // namespace
