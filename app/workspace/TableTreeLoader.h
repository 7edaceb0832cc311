#pragma once

#include "CommonNonMfcLib/Architecture.h"
#include "OdbcClientLib/OdbcApi.h"
#include "app/workspace/DbmsKindFlags.h"
#include "app/workspace/SqlNames.h"
#include "app/workspace/TableTreeSink.h"
#include "app/workspace/WindowWorker.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace Zentrova {

// What one load of the table tree works from: a copy of the window's connection data,
// switches and product flags, taken when the load starts.
struct TableLoadSettings
{
    // The window's environment; the load allocates one of its own when it is null.
    SQLHENV env = SQL_NULL_HENV;
    std::u16string dataSource;
    std::u16string user;
    std::u16string password;
    Architecture architecture = Architecture::Bits64;
    DbmsKindFlags flags;
    // The tables catalogue lists every database's tables (ListsEveryDatabase).
    bool listsEveryDatabase = false;
    bool myTablesOnly = false;
    bool tablesOnly = false;
    bool synonyms = false;
    bool systemTables = false;
};

// The connection's escape character for "_" and "%" in catalogue search patterns (empty when
// the driver names none) and how its driver reads it.
SearchPatternEscape ReadSearchPatternEscape(SQLHDBC dbc);

// The connection's current database (SQL_DATABASE_NAME); empty when the driver names none
// (the MariaDB driver answers "null" then).
std::u16string ReadCurrentCatalog(SQLHDBC dbc);

// The statements of a running load, which another thread may cancel.
class LoaderStatements
{
public:
    void Set(SQLHSTMT tables, SQLHSTMT columns);
    // SQLCancel on each statement the load holds.
    void Cancel();

private:
    std::mutex m_mutex;
    SQLHSTMT m_tables = SQL_NULL_HSTMT;
    SQLHSTMT m_columns = SQL_NULL_HSTMT;
};

// Fills the table tree from the ODBC tables catalogue (and the columns catalogue per table) over
// two connections of its own, which it disconnects and frees when it ends. Runs on the calling
// thread; every tree operation goes to the sink in order. A load that is told to stop (stopped()
// is true after a tree operation or between rows) skips the rest and only frees its handles.
class TableTreeLoader
{
public:
    TableTreeLoader(TableLoadSettings settings, ITableTreeSink& sink, std::function<bool()> stopped,
                    std::shared_ptr<LoaderStatements> statements = std::make_shared<LoaderStatements>());

    void ListTables();

    static constexpr std::u16string_view kNoConnection = u"An ODBC connection has not been established.";

private:
    struct Handles;
    TreeItemId Insert(TreeItemId parent, TreeInsertAt at, TableTreeItem item);
    TreeInsertAt Position() const { return m_columnInserted ? TreeInsertAt::Last : TreeInsertAt::Sorted; }
    void Message(const std::u16string& text);
    bool Stopped() const { return m_stopped(); }
    void Load(Handles& handles);
    void ListColumns(Handles& handles, TreeItemId table, const std::u16string& catalog,
                     const std::u16string& owner, const std::u16string& name);

    TableLoadSettings m_settings;
    ITableTreeSink& m_sink;
    std::function<bool()> m_stopped;
    std::shared_ptr<LoaderStatements> m_statements;
    SearchPatternEscape m_escape;
    std::u16string m_currentCatalog;
    bool m_columnInserted = false;
};

// Runs the table loader on a worker thread of its own, so loads and statements never wait for
// each other: the tree operations reach the window's thread in batches, in the loader's order;
// a refresh while a load runs is refused; stopping ends the load (it then frees its connections
// and returns) and the thread.
class TableTreeLoad
{
public:
    TableTreeLoad(IWindowThread& window, ITableTreeSink& sink) : m_worker(window), m_sink(sink) {}
    // Stop().
    ~TableTreeLoad();
    TableTreeLoad(const TableTreeLoad&) = delete;
    TableTreeLoad& operator=(const TableTreeLoad&) = delete;

    // Starts a load unless one runs or the loader has stopped (false: nothing changes). done
    // runs on the window's thread when the load has ended and the tree shows all of it, unless
    // the load was stopped first.
    bool Start(TableLoadSettings settings, std::function<void()> done = {});
    bool IsLoading() const noexcept { return m_job != 0; }
    // Ends a running load and the loader's thread for good, within the worker's bound; false
    // when the load had not returned by then.
    bool Stop();

private:
    WindowWorker m_worker;
    ITableTreeSink& m_sink;
    WindowWorker::JobId m_job = 0;
    LifeToken m_life;
};

} // namespace Zentrova
