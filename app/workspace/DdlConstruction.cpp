/*
 * Builds DDL output for the construct commands and for the column tree on the main connection.
 * ReadColumns turns the SQLColumnsW catalogue into CatalogueColumn values. ProcessTable makes a
 * create-table statement from them, then appends storage and partition clauses from
 * data-dictionary queries, which add nothing when they fail or return no row. Each line goes both
 * into the returned DDL string, ending in CRLF, and into the list through AddRow, which advances
 * the shared m_rowIndex; each Process method resets that index first. Both Process methods end in
 * Finish, which flushes file output, refreshes the views and, in EditList mode, puts the pending
 * text into the editor.
 */
#include "app/workspace/DdlConstruction.h"

#include "CommonNonMfcLib/StringUtil.h"
#include "app/workspace/ProcedureText.h"
#include "app/workspace/SqlNames.h"
#include "app/workspace/StatementHandle.h"
#include "app/workspace/TableTreeLoader.h"

#include <array>
#include <optional>

namespace Zentrova {
namespace {

// A line feed at index 132 or earlier breaks a row, so breaks fall within the first 133
// characters; otherwise the search for a break starts at index 128.
constexpr std::size_t kRowChars = 132;
constexpr std::size_t kBreakAfter = 128;
const std::u16string kCrLf = u"\r\n";

// Strips trailing blanks, tabs, CR, LF and NUL characters, which fixed bound buffers and padded
// dictionary values can leave behind.
std::u16string TrimRight(std::u16string text)
{
    while (!text.empty() && (text.back() == u' ' || text.back() == u'\t' || text.back() == u'\r' ||
                             text.back() == u'\n' || text.back() == u'\0'))
        text.pop_back();
    return text;
}

std::u16string Number(long long value)
{
    return Utf8ToWide(std::to_string(value));
}

// One diagnostic record: message + separator + SQLSTATE.
std::u16string Diagnostic(SQLHSTMT statement, const std::u16string& separator)
{
    // The zero-filled arrays keep both texts terminated; state holds the five SQLSTATE characters
    // and a terminator. A failed SQLErrorW gives an empty text.
    std::array<char16_t, 6> state{};
    std::array<char16_t, 256> message{};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    if (!SqlSucceeded(SQLErrorW(SQL_NULL_HENV, SQL_NULL_HDBC, statement, AsSqlWChar(state.data()), &native,
                                AsSqlWChar(message.data()), 255, &length)))
        return {};
    return std::u16string(message.data()) + separator + state.data();
}

// A column bound as wide text into N characters, terminator included, with the length passed in
// bytes. Value reads up to the first NUL and gives an empty text for SQL NULL.
template <std::size_t N> struct Text
{
    std::array<char16_t, N> text{};
    SQLLEN indicator = 0;
    void Bind(SQLHSTMT statement, SQLUSMALLINT column)
    {
        SQLBindCol(statement, column, SQL_C_WCHAR, text.data(), static_cast<SQLLEN>(N * sizeof(char16_t)),
                   &indicator);
    }
    bool IsNull() const { return indicator == SQL_NULL_DATA; }
    std::u16string Value() const { return IsNull() ? std::u16string() : std::u16string(text.data()); }
};

// A column bound as a 32-bit integer; SQL NULL reads as 0.
struct Long
{
    SQLINTEGER value = 0;
    SQLLEN indicator = 0;
    void Bind(SQLHSTMT statement, SQLUSMALLINT column)
    {
        SQLBindCol(statement, column, SQL_C_SLONG, &value, sizeof(value), &indicator);
    }
    bool IsNull() const { return indicator == SQL_NULL_DATA; }
    SQLINTEGER Value() const { return IsNull() ? 0 : value; }
};

bool Ran(SQLRETURN rc)
{
    return SqlSucceeded(rc);
}

} // namespace

// Example: a 300-character piece with no line feed and a single blank at index 140 gives a
// 140-character row; the rest, 160 characters starting with that blank, holds no break from index
// 128 on and becomes the second row whole. A blank or tab used as a break starts the next row,
// whereas a line feed is consumed.
std::vector<std::u16string> SplitConstructRows(std::u16string piece)
{
    std::vector<std::u16string> rows;
    for (;;) {
        const std::size_t feed = piece.find(u'\n');
        if (feed != std::u16string::npos && feed <= kRowChars) {
            rows.push_back(piece.substr(0, feed));
            piece.erase(0, feed + 1);
            continue;
        }
        if (piece.size() > kRowChars) {
            const std::size_t cut = piece.find_first_of(u" \t\n", kBreakAfter);
            // With no break character beyond index 128, the rest becomes one row of any length.
            if (cut == std::u16string::npos) {
                rows.push_back(std::move(piece));
                return rows;
            }
            rows.push_back(piece.substr(0, cut));
            piece.erase(0, cut);
            continue;
        }
        // Only 132 characters or fewer remain, with no line feed inside them; they form the last
        // row unless empty, so an empty piece or one ending in "\n" adds no blank last row.
        break;
    }
    if (!piece.empty())
        rows.push_back(std::move(piece));
    return rows;
}

std::vector<CatalogueColumn> DdlConstruction::ReadColumns(const std::u16string& owner,
                                                          const std::u16string& table) const
{
    std::vector<CatalogueColumn> columns;
    StatementHandle statement;
    // Without a connection or a statement handle, the result is simply empty.
    if (m_hDbc == SQL_NULL_HDBC || !statement.Allocate(m_hDbc))
        return columns;
    const SearchPatternEscape escape = ReadSearchPatternEscape(m_hDbc);
    // SQLColumnsW treats the table argument as a search pattern, so pattern characters such as "_"
    // in a real name are escaped to match only themselves.
    std::u16string tableArgument = EscapeSearchPattern(table, escape);
    const bool ownerless = m_flags.m_bAccess || m_flags.m_bMySql || m_flags.m_bRedBrick || m_flags.m_bText ||
                           m_flags.m_bFoxpro || m_flags.m_bUnknownDbms;
    // Each element is one pass's schema argument; a disengaged one passes a null pointer. With an
    // owner, both passes use the escaped owner. Without one, ownerless products try no schema
    // first and then "%", while the others try "%" first and then no schema.
    std::optional<std::u16string> schemas[2];
    if (!owner.empty())
        schemas[0] = schemas[1] = EscapeSearchPattern(owner, escape);
    else if (ownerless)
        schemas[1] = u"%";
    else
        schemas[0] = u"%";

    Text<128> catalog, schema, name, column;
    Text<128> typeName;
    Text<254> remarks;
    SQLSMALLINT dataType = 0, digits = 0, radix = 0, nullable = 0;
    SQLINTEGER size = 0, length = 0;
    SQLLEN indicators[7] = {};
    SQLHSTMT h = statement.Get();
    catalog.Bind(h, 1);
    schema.Bind(h, 2);
    name.Bind(h, 3);
    column.Bind(h, 4);
    SQLBindCol(h, 5, SQL_C_SSHORT, &dataType, sizeof(dataType), &indicators[0]);
    typeName.Bind(h, 6);
    SQLBindCol(h, 7, SQL_C_SLONG, &size, sizeof(size), &indicators[1]);
    SQLBindCol(h, 8, SQL_C_SLONG, &length, sizeof(length), &indicators[2]);
    SQLBindCol(h, 9, SQL_C_SSHORT, &digits, sizeof(digits), &indicators[3]);
    SQLBindCol(h, 10, SQL_C_SSHORT, &radix, sizeof(radix), &indicators[4]);
    SQLBindCol(h, 11, SQL_C_SSHORT, &nullable, sizeof(nullable), &indicators[5]);
    remarks.Bind(h, 12);
    for (auto& pass : schemas) {
        const SQLRETURN rc =
            SQLColumnsW(h, nullptr, 0, pass ? AsSqlWChar(pass->data()) : nullptr, pass ? SQL_NTS : 0,
                        AsSqlWChar(tableArgument.data()), SQL_NTS, nullptr, 0);
        if (Ran(rc)) {
            while (Ran(SQLFetch(h))) {
                CatalogueColumn c;
                c.name = column.Value();
                c.typeName = typeName.Value();
                // A NULL numeric catalogue value is stored as 0.
                c.dataType = indicators[0] == SQL_NULL_DATA ? 0 : dataType;
                c.columnSize = indicators[1] == SQL_NULL_DATA ? 0 : size;
                c.decimalDigits = indicators[3] == SQL_NULL_DATA ? 0 : digits;
                c.nullable = indicators[5] == SQL_NULL_DATA ? 0 : nullable;
                columns.push_back(std::move(c));
            }
            // Closing the cursor lets the same handle run the next pass while keeping the column
            // bindings.
            SQLFreeStmt(h, SQL_CLOSE);
        }
        // Only a plain SQL_SUCCESS with at least one row so far ends the loop. After
        // SQL_SUCCESS_WITH_INFO, a failure or an empty result the next pass runs, and its rows are
        // appended to those already read.
        if (rc == SQL_SUCCESS && !columns.empty())
            break;
    }
    return columns;
}

void DdlConstruction::ShowColumnsInTree(ITableTreeSink& tree, TreeItemId item, const std::u16string& owner,
                                        const std::u16string& table) const
{
    tree.DeleteChildren(item);
    // With no connection the tree shows a single message at the root, without lines, instead of
    // columns.
    if (m_hDbc == SQL_NULL_HDBC) {
        tree.SetLines(false);
        TableTreeItem message;
        message.text = u"An ODBC connection has not been established.";
        tree.Insert(kTreeRoot, TreeInsertAt::First, message);
        return;
    }
    for (const auto& column : ReadColumns(owner, table)) {
        TableTreeItem child;
        child.text = ColumnLine(column, ColumnRule::Construct, m_flags);
        child.image = ColumnImage(column, ColumnRule::Construct);
        child.owner = owner;
        child.table = table;
        child.column = column.name;
        tree.Insert(item, TreeInsertAt::Last, child);
        tree.Expand(item);
    }
}

void DdlConstruction::AddRow(std::u16string text)
{
    // The index is advanced before inserting, so it always names the last row added.
    ++m_rowIndex;
    m_list.InsertRow(m_rowIndex, std::move(text));
}

void DdlConstruction::AddLine(std::u16string& ddl, std::u16string line)
{
    // The DDL text gets CRLF after each line, but the list row holds the line alone.
    ddl += line + kCrLf;
    AddRow(std::move(line));
}

// Callers clear the list first and return at once when this reports true; it fills the list with a
// message and refreshes the views itself.
bool DdlConstruction::NoConnection()
{
    if (m_hDbc != SQL_NULL_HDBC)
        return false;
    m_list.InsertRow(0, u"No ODBC Connection established");
    m_list.InsertColumn(0, u"Statement Not Executed", 800);
    m_list.SizeColumnToHeading(0);
    m_host.RefreshViews();
    return true;
}

std::u16string DdlConstruction::ProcessTable(const std::u16string& owner, const std::u16string& table)
{
    m_list.Clear();
    if (NoConnection())
        return {};
    // The create-table text.
    m_rowIndex = 0;
    m_list.InsertColumn(0, u"Construct", 2400);
    std::u16string ddl = u"Create table " + owner + u"." + table + u"(";
    m_list.InsertRow(0, ddl);
    ddl += kCrLf;
    // Each column line is held back until the next one arrives, so every line but the last gets a
    // comma. Columns A, B and C give "A,", "B," and then "C"; with no columns an empty line
    // precedes ")".
    std::optional<std::u16string> kept;
    for (const auto& column : ReadColumns(owner, table)) {
        if (kept) {
            ddl += *kept + u"," + kCrLf;
            AddRow(*kept + u",");
        }
        kept = ColumnLine(column, ColumnRule::Construct, m_flags);
    }
    AddLine(ddl, kept.value_or(u""));
    AddLine(ddl, u")");
    m_list.SizeColumnToHeading(0);

    AddStorage(ddl, owner, table);
    AddPartitions(ddl, table);

    // In ListOnly mode the DDL stays out of the pending text; the file modes write it at once and
    // Finish flushes it.
    if (m_output.GetMode() != OutputDestination::Mode::ListOnly) {
        m_output.PendingText() = ddl;
        if (m_output.IsFileMode())
            m_output.WritePending();
    }
    Finish();
    return ddl;
}

void DdlConstruction::AddStorage(std::u16string& ddl, const std::u16string& owner,
                                 const std::u16string& table)
{
    StatementHandle statement;
    if (!statement.Allocate(m_hDbc))
        return;
    SQLHSTMT h = statement.Get();
    // The owner and table go into the query as literals made by LiteralText with the connection's
    // quoting.
    std::u16string query = u"Select tablespace_name, initial_extent,next_extent, min_extents, max_extents, "
                           u"pct_increase from all_tables where owner = '" +
                           LiteralText(owner, m_quoting) + u"' and table_name = '" +
                           LiteralText(table, m_quoting) + u"'";
    Text<66> space;
    Long initial, next, minimum, maximum, increase;
    space.Bind(h, 1);
    initial.Bind(h, 2);
    next.Bind(h, 3);
    minimum.Bind(h, 4);
    maximum.Bind(h, 5);
    increase.Bind(h, 6);
    // A failed query or no row adds nothing and leaves the column width as it was.
    if (!Ran(SQLExecDirectW(h, AsSqlWChar(query.data()), SQL_NTS)) || !Ran(SQLFetch(h)))
        return;
    if (!space.IsNull())
        AddLine(ddl, u"tablespace " + space.Value());
    // The storage line appears when any of the five values is present, and missing ones print as
    // 0. Only initial_extent 65536 gives "storage ( minextents 0 maxextents 0 initial 65536 next 0
    // pctincrease 0)".
    if (!(initial.IsNull() && next.IsNull() && minimum.IsNull() && maximum.IsNull() && increase.IsNull()))
        AddLine(ddl, u"storage ( minextents " + Number(minimum.Value()) + u" maxextents " +
                         Number(maximum.Value()) + u" initial " + Number(initial.Value()) + u" next " +
                         Number(next.Value()) + u" pctincrease " + Number(increase.Value()) + u")");
    m_list.SizeColumnToHeading(0);
}

void DdlConstruction::AddPartitions(std::u16string& ddl, const std::u16string& table)
{
    StatementHandle statement;
    if (!statement.Allocate(m_hDbc))
        return;
    SQLHSTMT h = statement.Get();
    const std::u16string name = LiteralText(table, m_quoting);
    std::u16string query =
        u"select partitioning_type  from user_part_tables where table_name = upper('" + name + u"')";
    Text<8> type;
    type.Bind(h, 1);
    bool ok = Ran(SQLExecDirectW(h, AsSqlWChar(query.data()), SQL_NTS));
    std::u16string partitioning;
    if (ok) {
        SQLRETURN rc;
        // When several rows come back, the last one's type is kept. The result counts as good only
        // when fetching ended with SQL_NO_DATA, not with an error.
        while (Ran(rc = SQLFetch(h)))
            partitioning = type.Value();
        ok = rc == SQL_NO_DATA;
    }
    // Closing and unbinding leaves the handle with no open cursor and no binding to this query's
    // buffer before the next query binds column 1 again.
    SQLFreeStmt(h, SQL_CLOSE);
    SQLFreeStmt(h, SQL_UNBIND);
    // An empty or blank partitioning type means the table is not partitioned, so no partition
    // clauses are written.
    if (!ok || TrimRight(partitioning).empty())
        return;

    std::u16string line = u"Partition by " + TrimRight(partitioning) + u"(";
    query = u"select column_name  from user_part_key_columns where name = upper('" + name +
            u"') order by column_position";
    Text<65> key;
    key.Bind(h, 1);
    ok = Ran(SQLExecDirectW(h, AsSqlWChar(query.data()), SQL_NTS));
    bool firstKey = true;
    if (ok) {
        SQLRETURN rc;
        while (Ran(rc = SQLFetch(h))) {
            if (!firstKey)
                line += u",";
            firstKey = false;
            // Each key column is appended after a comma, and the line is trimmed each time so the
            // names' padding does not remain: keys ID and DT give "Partition by RANGE(ID,DT",
            // closed with ")".
            line = TrimRight(line + key.Value());
        }
        ok = rc == SQL_NO_DATA;
    }
    AddLine(ddl, line + u")");
    SQLFreeStmt(h, SQL_CLOSE);
    SQLFreeStmt(h, SQL_UNBIND);
    if (!ok)
        return;

    query =
        u"select tablespace_name, pct_increase,initial_extent/1024, next_extent/1024,min_extent, max_extent, "
        u"partition_name, high_value  from user_tab_partitions where table_name = upper('" +
        name + u"') order by partition_position";
    Text<65> space, partition;
    Text<4001> high;
    Long increase, initial, next, minimum, maximum;
    space.Bind(h, 1);
    increase.Bind(h, 2);
    initial.Bind(h, 3);
    next.Bind(h, 4);
    minimum.Bind(h, 5);
    maximum.Bind(h, 6);
    partition.Bind(h, 7);
    high.Bind(h, 8);
    if (!Ran(SQLExecDirectW(h, AsSqlWChar(query.data()), SQL_NTS)))
        return;
    std::u16string text = u"(";
    bool first = true;
    while (Ran(SQLFetch(h))) {
        // Each partition's text is written one fetch later, so all but the last end in ",". The
        // first carries the opening "(" and the last the closing ")": two partitions give
        // "(Partition P1 ... )," and "Partition P2 ... ))".
        if (!first) {
            AddLine(ddl, text + u",");
            text.clear();
        }
        first = false;
        text += u"Partition " + TrimRight(partition.Value()) + u" Values Less Than (" + high.Value() +
                u") Tablespace " + TrimRight(space.Value()) + u" Storage ( Initial " +
                Number(initial.Value()) + u"K Next " + Number(next.Value()) + u"K Minextents " +
                Number(minimum.Value()) + u" Maxextents " + Number(maximum.Value()) + u" Pctincrease " +
                Number(increase.Value()) + u" )";
    }
    // No partition rows means not even the opening "(" is written.
    if (!first)
        AddLine(ddl, text + u")");
    m_list.SizeColumnToHeading(0);
}

void DdlConstruction::ProcessView(const std::u16string& prefix, SQLHSTMT statement, SQLRETURN result)
{
    m_list.Clear();
    if (NoConnection())
        return;
    // Starting at -1 puts the first AddRow on row 0.
    m_rowIndex = -1;
    const bool fileList = m_output.GetMode() == OutputDestination::Mode::FileList;
    // A missing handle gets a fixed message and a failed run gets its diagnostic; either is shown
    // as rows under the "Statement Failed!" heading, and in FileList mode it is also queued for
    // the file.
    if (statement == SQL_NULL_HSTMT || !Ran(result)) {
        const std::u16string message = statement == SQL_NULL_HSTMT ? u"The view's text could not be read."
                                                                   : Diagnostic(statement, u". SQL State ");
        for (auto& row : SplitMessageRows(message))
            AddRow(std::move(row));
        if (fileList)
            m_output.PendingText() += message + kCrLf;
        m_list.InsertColumn(0, u"Statement Failed!", 800);
        m_list.SizeColumnToHeading(0);
        Finish();
        return;
    }
    // The buffer holds 8192 characters; a longer text is marked as cut.
    std::vector<char16_t> buffer(kViewTextChars + 1, u'\0');
    SQLLEN indicator = static_cast<SQLLEN>(kViewTextChars);
    SQLBindCol(statement, 1, SQL_C_WCHAR, buffer.data(),
               static_cast<SQLLEN>(buffer.size() * sizeof(char16_t)), &indicator);
    m_list.InsertColumn(0, u"Construct", 2400);
    AddRow(prefix);
    // A run with info shows its diagnostic after the prefix and adds a "Statement Message" column
    // at position 0.
    if (result == SQL_SUCCESS_WITH_INFO) {
        const std::u16string message = Diagnostic(statement, u". SQL State ");
        AddRow(message);
        if (fileList)
            m_output.PendingText() += message + kCrLf;
        m_list.InsertColumn(0, u"Statement Message", 800);
    }
    std::u16string allText;
    for (;;) {
        const SQLRETURN rc = SQLFetch(statement);
        if (rc == SQL_NO_DATA)
            break;
        if (!Ran(rc)) {
            const std::u16string message = Diagnostic(statement, u". Fetch State ");
            AddRow(message);
            if (fileList)
                m_output.PendingText() += message + kCrLf;
            break;
        }
        std::u16string piece = indicator == SQL_NULL_DATA ? std::u16string() : std::u16string(buffer.data());
        // The text counts as cut when the driver cannot give its total length or reports more than
        // 16384 bytes: 20000 bytes marks the piece, while exactly 16384 bytes (8192 characters)
        // fits.
        if (indicator == SQL_NO_TOTAL || (indicator != SQL_NULL_DATA &&
                                          indicator > static_cast<SQLLEN>(kViewTextChars * sizeof(char16_t))))
            piece += u"\n-- (cut: the view's text is longer than " + Number(kViewTextChars) + u" characters)";
        if (m_output.m_bOutList || m_output.m_bOutEdit || m_output.m_bOutFileList) {
            for (auto& row : SplitConstructRows(piece))
                AddRow(std::move(row));
            m_list.SizeColumnToHeading(0);
        }
        if (m_output.GetMode() != OutputDestination::Mode::ListOnly) {
            // The editor shows the pieces joined; the file modes write each piece.
            allText += piece;
            // The editor receives every piece so far, joined and trimmed; the file modes queue and
            // write only this fetch's piece.
            m_output.PendingText() = TrimRight(m_output.IsFileMode() ? piece : allText);
            if (m_output.IsFileMode())
                m_output.WritePending();
        }
    }
    // The bound buffer is a local vector that is destroyed on return, so the caller's statement
    // must not keep pointing at it.
    SQLFreeStmt(statement, SQL_UNBIND);
    Finish();
}

// Flushing comes before the refresh, and in EditList mode the editor text is set last, from
// whatever the pending text holds by then.
void DdlConstruction::Finish()
{
    if (m_output.IsFileMode())
        m_output.Flush();
    m_host.RefreshViews();
    if (m_output.GetMode() == OutputDestination::Mode::EditList)
        m_host.SetEditorText(m_output.PendingText());
}

} // namespace Zentrova
