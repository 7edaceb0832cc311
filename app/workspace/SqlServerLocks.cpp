/*
 * Lists SQL Server locks in a list view with their names resolved. List runs sp_lock on the main
 * connection and, for each lock row, looks up the user and login, database, object and index names
 * with separate queries on the second connection through LookUp, while the sp_lock rows are still
 * being fetched on the main one. A look-up runs only for an id that IsIntegerText accepts, and any
 * failed query shows a message and stops the listing with the rows put in so far. The row limit is
 * handled by StepAtRowLimit, and ShowNotListed and EndWithRow show a single message row.
 */
#include "app/workspace/SqlServerLocks.h"

#include "app/workspace/RowLimit.h"
#include "app/workspace/SqlWhiteSpace.h"

#include <array>

namespace Zentrova {
namespace {

// Names come first; positions 5 to 8 take sp_lock's type, resource, mode and status, and 9 to 12
// its four ids as read.
constexpr std::array<std::u16string_view, 13> kHeadings = {
    u"Database", u"User",   u"Login", u"Object", u"Index", u"Type",  u"Resource",
    u"Mode",     u"Status", u"spid",  u"dbid",   u"Objid", u"indid",
};
// The order in which sp_lock's columns are bound and read: lock[0..3] hold the ids, lock[4..7] the
// rest.
constexpr int kLockColumns = 8; // spid, dbid, object id, index id, type, resource, mode, status
constexpr int kColumnWidth = 80;

std::u16string Trimmed(std::u16string text)
{
    TrimSqlSpace(text);
    return text;
}

} // namespace

// An optional single leading minus, then at least one digit: "-12" passes, while "", "-" and "1.5"
// do not; the length is not bounded.
bool IsIntegerText(std::u16string_view text) noexcept
{
    if (!text.empty() && text.front() == u'-')
        text.remove_prefix(1);
    if (text.empty())
        return false;
    for (const char16_t c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

void SqlServerLockListing::ShowNotListed(const std::u16string& text)
{
    m_list.Clear();
    m_list.InsertRow(0, text);
    m_list.InsertColumn(0, u"Statement Not Executed", 800);
    m_list.SizeColumnToHeading(0);
    m_host.RefreshViews();
}

void SqlServerLockListing::EndWithRow(const std::u16string& text)
{
    // Appended after the rows already listed, so the listing up to the stop stays visible above
    // the message.
    m_list.InsertRow(m_list.RowCount(), text);
    m_list.SizeColumnToHeading(0);
    m_host.RefreshViews();
}

std::optional<std::vector<std::u16string>>
SqlServerLockListing::LookUp(IQueryStatement& statement, std::u16string text, std::u16string_view closing,
                             int columns, std::u16string_view failure)
{
    // Trailing white space goes before the closing is added, so "Select object_name(117 " with
    // ");" becomes "Select object_name(117);".
    TrimSqlSpaceRight(text);
    text += closing;
    if (!SqlSucceeded(statement.Execute(text))) {
        m_host.ShowMessage(std::u16string(failure) + statement.ErrorMessage(), IMessageSink::MB_OK);
        return std::nullopt;
    }
    statement.BindColumns(columns);
    // Each fetch overwrites the previous one, so only the last row is kept; a query with no rows
    // gives an empty string for every column.
    std::vector<std::u16string> last(static_cast<std::size_t>(columns));
    for (;;) {
        const SQLRETURN rc = statement.Fetch();
        if (rc == SQL_NO_DATA)
            break;
        if (!SqlSucceeded(rc)) {
            m_host.ShowMessage(u"Failure when looking up database Name " + statement.ErrorMessage(),
                               IMessageSink::MB_OK);
            return std::nullopt;
        }
        for (int i = 0; i < columns; ++i)
            last[static_cast<std::size_t>(i)] = statement.Column(i);
    }
    // Closed before returning so the same names statement can run the next look-up.
    statement.Close();
    return last;
}

void SqlServerLockListing::List(IQueryConnection* main, IQueryConnection* second, Limits limits)
{
    if (!main) {
        ShowNotListed(u"No ODBC Connection established");
        return;
    }
    if (!second) {
        ShowNotListed(u"The locks are listed over the window's second connection, which is not connected.");
        return;
    }
    // limits is a copy, so resetting the choice here makes each listing ask afresh and leaves the
    // caller's value alone.
    limits.largeResultChoice = kLargeResultNone;
    m_list.Clear();
    for (std::size_t i = 0; i < kHeadings.size(); ++i)
        m_list.InsertColumn(static_cast<int>(i), std::u16string(kHeadings[i]), kColumnWidth);
    m_host.RefreshViews();

    const auto locks = main->NewStatement();
    const auto names = second->NewStatement();
    if (!SqlSucceeded(locks->Execute(u"sp_lock;  "))) {
        m_host.ShowMessage(u"Failure when looking up locks " + locks->ErrorMessage(), IMessageSink::MB_OK);
        return;
    }
    locks->BindColumns(kLockColumns);
    // The index of the last row put in; starting at -1 puts the first lock at row 0.
    int counter = -1;
    for (;;) {
        const SQLRETURN rc = locks->Fetch();
        if (rc == SQL_NO_DATA)
            break;
        if (!SqlSucceeded(rc)) {
            m_host.ShowMessage(u"Failure when looking up sysobjects Name " + locks->ErrorMessage(),
                               IMessageSink::MB_OK);
            return;
        }
        std::array<std::u16string, kLockColumns> lock;
        for (int i = 0; i < kLockColumns; ++i)
            lock[static_cast<std::size_t>(i)] = locks->Column(i);
        // Only whole numbers go into a look-up; anything else leaves its name empty.
        const std::u16string spid = Trimmed(lock[0]);
        const std::u16string dbid = Trimmed(lock[1]);
        const std::u16string objectId = Trimmed(lock[2]);
        const std::u16string indexId = Trimmed(lock[3]);

        std::u16string user;
        std::u16string login;
        // The spid goes into the query text only after IsIntegerText accepts it; the query returns
        // two columns, the user name, then the login.
        if (IsIntegerText(spid)) {
            const auto found = LookUp(*names,
                                      u"select u.name, p.loginame "
                                      u" from master.dbo.sysprocesses p,"
                                      u" master.dbo.sysusers u"
                                      u" where p.uid = u.uid and p.spid = " +
                                          spid,
                                      u";", 2, u"Failure when looking up user ");
            if (!found)
                return;
            user = (*found)[0];
            login = (*found)[1];
        }
        std::u16string database;
        if (IsIntegerText(dbid)) {
            const auto found =
                LookUp(*names, u"Select name from master.dbo.sysdatabases where dbid = " + dbid, u";", 1,
                       u"Failure when looking up database ");
            if (!found)
                return;
            database = (*found)[0];
        }
        std::u16string object;
        if (IsIntegerText(objectId)) {
            const auto found = LookUp(*names, u"Select object_name(" + objectId, u");", 1,
                                      u"Failure when looking up database ");
            if (!found)
                return;
            object = (*found)[0];
        }
        std::u16string index;
        // An index id that begins with 0, as "0" does, gets no look-up and an empty name.
        if (IsIntegerText(indexId) && !indexId.starts_with(u'0')) {
            const auto found = LookUp(*names, u"Select name from sysindexes where indid = " + indexId, u";",
                                      1, u"Failure when looking up database ");
            if (!found)
                return;
            index = (*found)[0];
        }

        ++counter;
        const int row = m_list.InsertRow(counter, database);
        // Columns 1 to 4 get the looked-up names, moved out because they are built anew for each
        // lock.
        const std::array<std::u16string*, 4> found = {&user, &login, &object, &index};
        for (std::size_t i = 0; i < found.size(); ++i)
            m_list.SetCell(row, static_cast<int>(i + 1), std::move(*found[i]));
        for (std::size_t i = 0; i < 4; ++i) // type, resource, mode, status
            m_list.SetCell(row, static_cast<int>(i + 5), lock[i + 4]);
        for (std::size_t i = 0; i < 4; ++i) // spid, dbid, object id, index id as read
            m_list.SetCell(row, static_cast<int>(i + 9), lock[i]);

        // With maxRows 100, rows 0 to 99 go in freely; the 101st row (counter 100) is listed and
        // then the limit step is asked.
        if (counter < limits.maxRows)
            continue;
        switch (StepAtRowLimit(limits.largeResultChoice, limits.autoQuit,
                               [this] { return m_host.AskLargeResultChoice(); })) {
        case RowLimitStep::kAutoQuit:
            EndWithRow(u"Aborted after Max rows");
            return;
        case RowLimitStep::kAbortedByUser:
            EndWithRow(u"Aborted by User");
            return;
        case RowLimitStep::kStartOver:
            // With counter at 0, the next limit check comes only after maxRows more rows.
            m_list.RemoveAllRows();
            counter = 0;
            break;
        case RowLimitStep::kGoOn:
            break;
        }
    }
    // Reached only when sp_lock has no more rows; column 0 is fitted once, at the end.
    m_list.SizeColumnToHeading(0);
    m_host.RefreshViews();
}

} // namespace Zentrova
