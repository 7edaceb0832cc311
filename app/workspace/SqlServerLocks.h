#pragma once

#include "app/workspace/IRunHost.h"
#include "app/workspace/OutputListModel.h"
#include "app/workspace/QueryStatement.h"

#include <optional>
#include <string>
#include <vector>

namespace Zentrova {

// The SQL Server lock listing: runs "sp_lock" on the main connection and fills the output list
// itself, one row per lock, with the database, user, login, object and index names looked up on
// the second connection. It is not a run: the history, the output file and the editor are not
// involved. Failures are reported through the host's message boxes and end the listing; the
// rows listed so far stay.
class SqlServerLockListing
{
public:
    // The listing's share of the run road's settings; the large-result choice is the window's.
    struct Limits
    {
        int maxRows = 100;
        bool autoQuit = true;
        int& largeResultChoice;
    };

    SqlServerLockListing(IRunHost& host, OutputListModel& list) noexcept : m_host(host), m_list(list) {}

    // main or second null: the window lacks that connection; the list then shows why in a
    // message row under "Statement Not Executed" and nothing else happens.
    void List(IQueryConnection* main, IQueryConnection* second, Limits limits);

private:
    // Runs a look-up on the second connection and returns the columns of its last row (empty
    // texts when it returns none); nullopt after a reported failure.
    std::optional<std::vector<std::u16string>> LookUp(IQueryStatement& statement, std::u16string text,
                                                      std::u16string_view closing, int columns,
                                                      std::u16string_view failure);
    void ShowNotListed(const std::u16string& text);
    void EndWithRow(const std::u16string& text);

    IRunHost& m_host;
    OutputListModel& m_list;
};

// Whether the text is a whole number (an optional "-" and digits only), as the numbers of a
// lock or session row must be before they are put into a statement.
bool IsIntegerText(std::u16string_view text) noexcept;

} // namespace Zentrova
