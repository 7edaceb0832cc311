/*
 * Carries out one catalog menu command. It looks up the command and the first branch whose product
 * test holds for the window's flags. It then either lists SQL Server locks directly or hands a
 * text run to the RunController.
 */
#include "app/workspace/CatalogCommandRunner.h"

#include "app/workspace/SqlServerLocks.h"
#include "app/workspace/SqlServerObjectNames.h"

namespace Zentrova {

void CatalogCommandRunner::OnCommand(int id)
{
    const CatalogCommand* command = FindCatalogCommand(id);
    const CatalogBranch* branch = ChooseCatalogBranch(id, m_flags);
    // An unknown id, or a product with no branch for this command, returns without any message.
    if (!command || !branch)
        return;
    // The lock routine skips the run road and fills the output list itself, passing along the
    // limits and the stored large-result answer.
    if (branch->routine == CatalogRoutine::kLocks) {
        if (m_run.IsRunning()) {
            m_host.ShowMessage(u"The locks cannot be listed while a statement is running.",
                               IMessageSink::MB_OK);
            return;
        }
        const RunSettings& settings = m_run.Settings();
        SqlServerLockListing(m_host, m_list)
            .List(m_main, m_second, {settings.maxRows, settings.autoQuitMaxRows, m_nLockListChoice});
        return;
    }
    // The routines read names on the main connection, which a running statement holds.
    if (m_run.IsRunning())
        return;

    RunRequest request = RunRequest::CommandText();
    const auto presets = branch->presets.Widths();
    request.columnWidths.assign(presets.begin(), presets.end());
    request.sessionList = command->sessionQuery;
    std::u16string text(branch->text);
    // For a routine branch, statements built from the main connection's names replace the branch's
    // empty text. Without a main connection, the branch text is used as it stands.
    if (branch->routine != CatalogRoutine::kNone && m_main) {
        GeneratedStatements built = BuildObjectStatements(branch->routine, *m_main, m_host, m_quoting);
        text = std::move(built.text);
        request.statements = std::move(built.statements);
    }
    // The command string is set before Start, so the editor view shows the text that runs.
    m_host.SetCommandString(text);
    m_run.Start(std::move(request));
}

} // namespace Zentrova
