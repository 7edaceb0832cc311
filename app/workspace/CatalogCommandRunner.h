#pragma once

#include "app/workspace/CatalogQueries.h"
#include "app/workspace/IRunHost.h"
#include "app/workspace/OutputListModel.h"
#include "app/workspace/QueryStatement.h"
#include "app/workspace/RunController.h"

namespace Zentrova {

// The Show and System menus and the sessions command of a connection window: each picks its
// product's branch, puts the branch's text (or what a routine built) into the editor view's
// command string and runs it through the run road with the branch's column presets; the SQL
// Server lock listing fills the output list itself. A product without a branch changes nothing.
class CatalogCommandRunner
{
public:
    CatalogCommandRunner(RunController& run, IRunHost& host, OutputListModel& list) noexcept
        : m_run(run), m_host(host), m_list(list)
    {}

    // The window's connections after connecting; null for one it does not have.
    void SetConnections(IQueryConnection* main, IQueryConnection* second, const DbmsKindFlags& flags,
                        SqlQuoting quoting = {}) noexcept
    {
        m_main = main;
        m_second = second;
        m_flags = flags;
        m_quoting = quoting;
    }

    static bool Handles(int id) noexcept { return FindCatalogCommand(id) != nullptr; }
    // Carries the command out. While a run is under way nothing runs: the lock listing says so in
    // a message box, the other commands are refused as the run road refuses them.
    void OnCommand(int id);

private:
    RunController& m_run;
    IRunHost& m_host;
    OutputListModel& m_list;
    IQueryConnection* m_main = nullptr;
    IQueryConnection* m_second = nullptr;
    DbmsKindFlags m_flags;
    SqlQuoting m_quoting;
    // The lock listing's large-result answer; each listing starts without one.
    int m_nLockListChoice = kLargeResultNone;
};

} // namespace Zentrova
