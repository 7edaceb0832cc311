/*
 * Loads the catalogue's tables, and optionally their columns, into a tree through an
 * ITableTreeSink, calling ODBC directly. TableTreeLoader::ListTables opens two connections and
 * lists tables with SQLTablesW on the first. For each table row it lists columns with SQLColumnsW
 * on the second, inserting owner, group, table and column items as rows arrive, then frees
 * whatever handles it obtained. LoaderStatements holds the two statement handles under a mutex so
 * a cancel can reach them. TableTreeLoad runs one loader at a time as a worker job, passes inserts
 * through a BatchedTreeSink, and posts the done callback to the window when the batches finish.
 */
#include "app/workspace/TableTreeLoader.h"

#include "OdbcClientLib/ZnOdbcApi.h"
#include "app/workspace/BatchedTreeSink.h"
#include "app/workspace/SqlNames.h"
#include "app/workspace/TableTreeRules.h"

#include <array>

namespace Zentrova {
namespace {

constexpr SQLSMALLINT kMessageChars = 255;
constexpr std::size_t kNameChars = 128;   // 256 bytes
constexpr std::size_t kTypeChars = 64;    // 128 bytes
constexpr std::size_t kRemarkChars = 254; // 508 bytes

const std::u16string kUnable = u"Unable to List Tables. ";

// A fixed array of N UTF-16 units bound as a SQL_C_WCHAR column. The buffer length is passed in
// bytes, and on each fetch the driver writes the length, or SQL_NULL_DATA, into indicator.
template <std::size_t N> struct WideBuffer
{
    std::array<char16_t, N> text{};
    SQLLEN indicator = 0;

    // The statement keeps the array's address, so the buffer must stay alive and in place until
    // its columns are unbound or the statement is dropped.
    void Bind(SQLHSTMT statement, SQLUSMALLINT column)
    {
        SQLBindCol(statement, column, SQL_C_WCHAR, text.data(), static_cast<SQLLEN>(N * sizeof(char16_t)),
                   &indicator);
    }
    std::u16string Value() const
    {
        // NULL reads as an empty string. Otherwise the value is read up to the terminator the
        // driver wrote.
        if (indicator == SQL_NULL_DATA)
            return {};
        std::u16string value(text.data());
        return value;
    }
};

template <typename T> struct FixedBuffer
{
    T value = 0;
    SQLLEN indicator = 0;

    void Bind(SQLHSTMT statement, SQLUSMALLINT column, SQLSMALLINT type)
    {
        SQLBindCol(statement, column, type, &value, sizeof(T), &indicator);
    }
    // NULL reads as zero.
    T Value() const { return indicator == SQL_NULL_DATA ? T{} : value; }
};

// The first message of a handle chain (SQLErrorW consumes it).
std::u16string FirstMessage(SQLHENV env, SQLHDBC dbc, SQLHSTMT statement)
{
    // state holds the five-character SQLSTATE and its terminator.
    std::array<char16_t, 6> state{};
    std::array<char16_t, kMessageChars + 1> message{};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    if (!SqlSucceeded(SQLErrorW(env, dbc, statement, AsSqlWChar(state.data()), &native,
                                AsSqlWChar(message.data()), kMessageChars, &length)))
        return {};
    // The last unit is forced to zero so the string ends inside the array in any case.
    message.back() = u'\0';
    return message.data();
}

SQLWCHAR* Argument(std::optional<std::u16string>& text)
{
    // An absent argument becomes a null pointer. A present one passes the string's own buffer, so
    // text must outlive the call.
    return text ? AsSqlWChar(text->data()) : nullptr;
}

} // namespace

// The length passed leaves room for a terminator. With no connection, or a failed call, an empty
// SearchPatternEscape is returned. The second member is false only when the driver name,
// lowercased, starts with "psqlodbc".
SearchPatternEscape ReadSearchPatternEscape(SQLHDBC dbc)
{
    std::array<char16_t, 8> escape{};
    SQLSMALLINT length = 0;
    if (dbc == SQL_NULL_HDBC ||
        !SqlSucceeded(SQLGetInfoW(dbc, SQL_SEARCH_PATTERN_ESCAPE, escape.data(),
                                  static_cast<SQLSMALLINT>(sizeof(escape) - sizeof(char16_t)), &length)))
        return {};
    std::array<char16_t, 64> driver{};
    const bool named =
        SqlSucceeded(SQLGetInfoW(dbc, SQL_DRIVER_NAME, driver.data(),
                                 static_cast<SQLSMALLINT>(sizeof(driver) - sizeof(char16_t)), &length));
    return {escape.data(), !(named && LowerAscii(driver.data()).starts_with(u"psqlodbc"))};
}

std::u16string ReadCurrentCatalog(SQLHDBC dbc)
{
    // Returns empty when there is no connection or the call fails, as well as for the name "null".
    std::array<char16_t, 256> name{};
    SQLSMALLINT length = 0;
    if (dbc == SQL_NULL_HDBC ||
        !SqlSucceeded(SQLGetInfoW(dbc, SQL_DATABASE_NAME, name.data(),
                                  static_cast<SQLSMALLINT>(sizeof(name) - sizeof(char16_t)), &length)))
        return {};
    // The MariaDB driver names no database so.
    if (std::u16string_view(name.data()) == u"null")
        return {};
    return name.data();
}

// The mutex orders this against Cancel, so Cancel sees either both old handles or both new ones.
void LoaderStatements::Set(SQLHSTMT tables, SQLHSTMT columns)
{
    std::lock_guard lock(m_mutex);
    m_tables = tables;
    m_columns = columns;
}

void LoaderStatements::Cancel()
{
    std::lock_guard lock(m_mutex);
    // Null handles are skipped. SQLCancel asks the driver to stop whatever runs on that statement.
    for (SQLHSTMT statement : {m_tables, m_columns}) {
        if (statement != SQL_NULL_HSTMT)
            SQLCancel(statement);
    }
}

// Holds everything one ListTables call obtains, so the clean-up after Load frees exactly what was
// allocated, wherever Load stopped. ownEnv says whether env was allocated here rather than taken
// from the settings, and connected1 and connected2 say whether to disconnect before freeing.
struct TableTreeLoader::Handles
{
    SQLHENV env = SQL_NULL_HENV;
    bool ownEnv = false;
    SQLHDBC dbc1 = SQL_NULL_HDBC;
    SQLHDBC dbc2 = SQL_NULL_HDBC;
    bool connected1 = false;
    bool connected2 = false;
    SQLHSTMT tables = SQL_NULL_HSTMT;
    SQLHSTMT columns = SQL_NULL_HSTMT;
    TreeItemId lastOwner = kTreeRoot;
};

TableTreeLoader::TableTreeLoader(TableLoadSettings settings, ITableTreeSink& sink,
                                 std::function<bool()> stopped, std::shared_ptr<LoaderStatements> statements)
    : m_settings(std::move(settings)), m_sink(sink), m_stopped(std::move(stopped)),
      m_statements(std::move(statements))
{
    // A missing stop function is replaced by one that never stops, so Stopped can always be
    // called.
    if (!m_stopped)
        m_stopped = [] {
            return false;
        };
}

TreeItemId TableTreeLoader::Insert(TreeItemId parent, TreeInsertAt at, TableTreeItem item)
{
    return m_sink.Insert(parent, at, item);
}

// Messages go to the root, after any items already there.
void TableTreeLoader::Message(const std::u16string& text)
{
    TableTreeItem item;
    item.text = text;
    Insert(kTreeRoot, TreeInsertAt::Last, std::move(item));
}

void TableTreeLoader::ListTables()
{
    Handles handles;
    // m_columnInserted is reset on each run and set once any column item is inserted.
    m_columnInserted = false;
    m_sink.Reset();
    if (!Stopped())
        Load(handles);

    // Clean-up, on every path.
    m_statements->Set(SQL_NULL_HSTMT, SQL_NULL_HSTMT);
    // The shared handles were cleared first, so a Cancel from now on finds nothing to cancel while
    // the statements are being dropped.
    for (SQLHSTMT statement : {handles.tables, handles.columns}) {
        if (statement != SQL_NULL_HSTMT)
            SQLFreeStmt(statement, SQL_DROP);
    }
    // A connection is disconnected only if it connected, and freed whenever it was allocated. The
    // environment is freed only if this call allocated it.
    for (auto [dbc, connected] :
         {std::pair{handles.dbc1, handles.connected1}, {handles.dbc2, handles.connected2}}) {
        if (dbc == SQL_NULL_HDBC)
            continue;
        if (connected)
            SQLDisconnect(dbc);
        SQLFreeConnect(dbc);
    }
    if (handles.ownEnv)
        SQLFreeEnv(handles.env);
    // With myTablesOnly, the last owner item inserted is expanded, unless the run was stopped.
    if (m_settings.myTablesOnly && handles.lastOwner != kTreeRoot && !Stopped())
        m_sink.Expand(handles.lastOwner);
}

void TableTreeLoader::Load(Handles& h)
{
    const TableLoadSettings& s = m_settings;
    const DbmsKindFlags& flags = s.flags;
    h.env = s.env;
    // An environment from the settings is used as given; otherwise one is allocated here and owned
    // by this call.
    if (h.env == SQL_NULL_HENV && SqlSucceeded(SQLAllocEnv(&h.env)))
        h.ownEnv = true;

    // Two connections: the tables cursor stays open on the first while the second reads columns.
    const char16_t* allocFailed[] = {u"Cannot allocate connection", u"Cannot allocate 2nd connection"};
    const char16_t* logonFailed[] = {u"Logon failed", u"Logon 2 failed"};
    SQLHDBC* dbcs[] = {&h.dbc1, &h.dbc2};
    bool* connected[] = {&h.connected1, &h.connected2};
    // Each failed allocation gives its own message. FirstMessage is called only to consume the
    // environment's pending error.
    for (int i = 0; i < 2 && !Stopped(); ++i) {
        if (h.env == SQL_NULL_HENV || !SqlSucceeded(SQLAllocConnect(h.env, dbcs[i]))) {
            *dbcs[i] = SQL_NULL_HDBC;
            if (h.env != SQL_NULL_HENV)
                FirstMessage(h.env, SQL_NULL_HDBC, SQL_NULL_HSTMT);
            Message(kUnable + allocFailed[i]);
        }
    }
    // Only allocated connections are tried. A failed logon leaves the handle allocated but
    // unconnected, and the clean-up then frees it without disconnecting.
    for (int i = 0; i < 2 && !Stopped(); ++i) {
        if (*dbcs[i] == SQL_NULL_HDBC)
            continue;
        *connected[i] = SqlSucceeded(ZnOdbcConnectW(*dbcs[i], AsSqlWChar(s.dataSource.c_str()),
                                                    AsSqlWChar(s.user.c_str()),
                                                    AsSqlWChar(s.password.c_str()), s.architecture));
        if (!*connected[i])
            Message(kUnable + logonFailed[i]);
    }
    if (Stopped())
        return;
    // Without a first connection handle, the tree shows a single kNoConnection item at the top,
    // with SetLines false.
    if (h.dbc1 == SQL_NULL_HDBC) {
        m_sink.SetLines(false);
        TableTreeItem item;
        item.text = kNoConnection;
        Insert(kTreeRoot, TreeInsertAt::First, std::move(item));
        return;
    }
    m_sink.SetLines(true);
    // A failed allocation leaves the handle null. With a null tables statement, the listing below
    // counts as SQL_ERROR and the pending error message is shown.
    if (!SqlSucceeded(SQLAllocStmt(h.dbc1, &h.tables)))
        h.tables = SQL_NULL_HSTMT;
    if (h.dbc2 == SQL_NULL_HDBC || !SqlSucceeded(SQLAllocStmt(h.dbc2, &h.columns)))
        h.columns = SQL_NULL_HSTMT;
    // From here on, Cancel can reach both statements.
    m_statements->Set(h.tables, h.columns);

    // Names go to the catalogue as search patterns: "_" and "%" in them are escaped.
    if (h.connected1) {
        // Without a logon, m_escape and m_currentCatalog keep whatever they already held.
        m_escape = ReadSearchPatternEscape(h.dbc1);
        m_currentCatalog = ReadCurrentCatalog(h.dbc1);
    }

    // The four table columns stay bound for the whole fetch loop, and each SQLFetch overwrites
    // them with the next row.
    WideBuffer<kNameChars> catalog, owner, table, type;
    catalog.Bind(h.tables, 1);
    owner.Bind(h.tables, 2);
    table.Bind(h.tables, 3);
    type.Bind(h.tables, 4);

    std::optional<std::u16string> myOwner;
    // Where tables have no owners but databases, my tables are the current database's: the
    // full list, filtered below (the driver refuses an owner argument).
    if (s.myTablesOnly && !s.listsEveryDatabase) {
        // The owner is escaped because SQLTablesW reads it as a search pattern.
        myOwner = MyTablesOwner(flags, s.user);
        if (myOwner)
            myOwner = EscapeSearchPattern(*myOwner, m_escape);
    }
    // The type list depends on whether an owner was found, and the arguments carry the escaped
    // owner.
    auto types = TableTypeList(flags, s.myTablesOnly, myOwner.has_value(), s.synonyms, s.systemTables);
    TablesArguments arguments = TablesCatalogueArguments(flags, s.myTablesOnly, myOwner);
    // The catalog argument is always null with length 0.
    const SQLRETURN listed =
        h.tables == SQL_NULL_HSTMT
            ? SQL_ERROR
            : SQLTablesW(h.tables, nullptr, 0, Argument(arguments.owner.text), arguments.owner.length,
                         Argument(arguments.table.text), arguments.table.length, Argument(types), SQL_NTS);
    if (!SqlSucceeded(listed)) {
        Message(kUnable + FirstMessage(h.env, h.dbc1, h.tables));
        return;
    }

    // SQLTables orders its rows by table type before owner, so an owner can come back after other
    // owners. previousOwner saves a lookup while the owner repeats, and cache finds the owner item
    // inserted earlier.
    std::u16string previousOwner;
    TreeItemId ownerItem = kTreeRoot;
    TreeItemId groupItem = kTreeRoot;
    OwnerCache cache;
    while (!Stopped() && SqlSucceeded(SQLFetch(h.tables))) {
        const std::u16string rowOwner = owner.Value();
        // OutsideCurrentCatalog judges the row from its catalog and owner and the current catalog;
        // rejected rows are skipped.
        if (OutsideCurrentCatalog(s.listsEveryDatabase, catalog.Value(), rowOwner, m_currentCatalog))
            continue;
        if (rowOwner != previousOwner) {
            // Zero from Find means not cached. A cached owner item is reused, and the test that
            // follows then fails.
            if (const std::uintptr_t cached = cache.Find(rowOwner)) {
                previousOwner = rowOwner;
                ownerItem = cached;
            }
            if (rowOwner != previousOwner) {
                TableTreeItem item;
                // With m_bOracle, the shown name is lowercased while item.owner keeps the
                // catalogue's spelling for the queries.
                item.text = flags.m_bOracle ? LowerAscii(rowOwner) : rowOwner;
                item.image = kImageOwner;
                item.owner = rowOwner;
                ownerItem = Insert(kTreeRoot, Position(), std::move(item));
                h.lastOwner = ownerItem;
                previousOwner = rowOwner;
                cache.Add(rowOwner, ownerItem);
            }
        }
        // Rows with no owner, arriving before any owner item exists, get a group created once.
        // With m_bText it is kFilesGroup, which then serves as the owner item; otherwise it is
        // kSystemGroup. Example: a first row whose owner is empty matches the empty previousOwner,
        // so it creates no owner item and takes this path.
        if (ownerItem == kTreeRoot && groupItem == kTreeRoot) {
            TableTreeItem item;
            item.image = kImageOwner;
            if (flags.m_bText) {
                item.text = kFilesGroup;
                ownerItem = Insert(kTreeRoot, Position(), std::move(item));
            } else {
                item.text = kSystemGroup;
                groupItem = Insert(kTreeRoot, Position(), std::move(item));
            }
        }
        if (Stopped())
            break;
        // The class picks the image and the parent. A SystemGroup table, or an OwnerOrGroup table
        // with no owner item, goes under the group.
        const TableClass kind = ClassifyTable(type.Value(), ownerItem != kTreeRoot, flags);
        TreeItemId parent = ownerItem;
        if (kind.parent == TableParent::SystemGroup ||
            (kind.parent == TableParent::OwnerOrGroup && parent == kTreeRoot))
            parent = groupItem;
        TableTreeItem item;
        const std::u16string name = table.Value();
        item.text = flags.m_bOracle ? LowerAscii(name) : name;
        item.image = kind.image;
        item.owner = rowOwner;
        item.table = name;
        const TreeItemId tableItem = Insert(parent, Position(), std::move(item));
        // Columns are listed right after each table is inserted, while the tables cursor stays
        // open on the first connection.
        if (!s.tablesOnly && !Stopped())
            ListColumns(h, tableItem, catalog.Value(), rowOwner, name);
    }
}

void TableTreeLoader::ListColumns(Handles& h, TreeItemId tableItem, const std::u16string& catalog,
                                  const std::u16string& owner, const std::u16string& name)
{
    // With no second statement, tables are shown without columns.
    if (h.columns == SQL_NULL_HSTMT)
        return;
    // An empty catalog is passed as a null argument rather than as an empty string.
    std::optional<std::u16string> catalogArgument;
    if (!catalog.empty())
        catalogArgument = catalog;
    // An empty owner becomes "%", which matches any owner. Otherwise the owner and the table are
    // escaped, because SQLColumnsW reads both as patterns.
    std::u16string ownerArgument = owner.empty() ? u"%" : EscapeSearchPattern(owner, m_escape);
    std::u16string tableArgument = EscapeSearchPattern(name, m_escape);

    WideBuffer<kNameChars> columnCatalog, columnOwner, columnTable, columnName;
    WideBuffer<kTypeChars> typeName;
    WideBuffer<kRemarkChars> remarks;
    FixedBuffer<SQLSMALLINT> dataType, digits, radix, nullable;
    FixedBuffer<SQLINTEGER> size, length;
    columnCatalog.Bind(h.columns, 1);
    columnOwner.Bind(h.columns, 2);
    columnTable.Bind(h.columns, 3);
    columnName.Bind(h.columns, 4);
    dataType.Bind(h.columns, 5, SQL_C_SSHORT);
    typeName.Bind(h.columns, 6);
    size.Bind(h.columns, 7, SQL_C_SLONG);
    length.Bind(h.columns, 8, SQL_C_SLONG);
    digits.Bind(h.columns, 9, SQL_C_SSHORT);
    radix.Bind(h.columns, 10, SQL_C_SSHORT);
    nullable.Bind(h.columns, 11, SQL_C_SSHORT);
    remarks.Bind(h.columns, 12);

    const SQLRETURN listed = SQLColumnsW(h.columns, Argument(catalogArgument), catalogArgument ? SQL_NTS : 0,
                                         AsSqlWChar(ownerArgument.data()), SQL_NTS,
                                         AsSqlWChar(tableArgument.data()), SQL_NTS, nullptr, 0);
    if (SqlSucceeded(listed)) {
        while (!Stopped() && SqlSucceeded(SQLFetch(h.columns))) {
            CatalogueColumn column;
            column.name = columnName.Value();
            column.typeName = typeName.Value();
            column.dataType = dataType.Value();
            column.columnSize = size.Value();
            column.decimalDigits = digits.Value();
            column.nullable = nullable.Value(); // NULL reads as 0
            TableTreeItem item;
            // ColumnLine and ColumnImage turn the fetched fields into the item's text and image,
            // under the tree loader's rule.
            item.text = ColumnLine(column, ColumnRule::TreeLoader, m_settings.flags);
            item.image = ColumnImage(column, ColumnRule::TreeLoader);
            item.owner = owner;
            item.table = name;
            item.column = column.name;
            Insert(tableItem, TreeInsertAt::Last, std::move(item));
            m_columnInserted = true;
        }
        // The cursor is closed only after a successful listing, so the statement is ready for the
        // next table.
        SQLFreeStmt(h.columns, SQL_CLOSE);
    }
    // The buffers go with this call.
    SQLFreeStmt(h.columns, SQL_UNBIND);
}

TableTreeLoad::~TableTreeLoad()
{
    // Stops any running job before the members are destroyed.
    Stop();
}

bool TableTreeLoad::Start(TableLoadSettings settings, std::function<void()> done)
{
    // Only one job runs at a time: a start while m_job is set returns false and runs nothing.
    if (m_job != 0)
        return false;
    auto statements = std::make_shared<LoaderStatements>();
    // finished goes through m_life, which Stop renews. It clears m_job, then calls done if one was
    // given.
    auto finished = m_life.Wrap([this, done = std::move(done)] {
        m_job = 0;
        if (done)
            done();
    });
    // The job moves the settings in and holds the sink by reference. statements is shared with the
    // cancel function given to Submit, so a stop can cancel the catalogue calls in progress.
    auto job = [settings = std::move(settings), &sink = m_sink, statements,
                finished](const WorkerJobContext& context) mutable {
        BatchedTreeSink batches(sink, context);
        TableTreeLoader loader(
            std::move(settings), batches, [&context] { return context.StopRequested(); }, statements);
        loader.ListTables();
        // finished is posted to the window only when Finish returns true.
        if (batches.Finish())
            context.PostToWindow(finished);
    };
    // Submit returning 0 means no job started, and Start returns false.
    m_job = m_worker.Submit(std::move(job), [statements] { statements->Cancel(); });
    return m_job != 0;
}

bool TableTreeLoad::Stop()
{
    // m_job is cleared and m_life renewed whatever Stop reports.
    const bool ended = m_worker.Stop();
    m_job = 0;
    m_life.Renew();
    return ended;
}

} // namespace Zentrova
