#include "app/workspace/RunController.h"

#include "CommonNonMfcLib/StringUtil.h"
#include "CommonNonMfcLib/WideStringUtil.h"
#include "app/workspace/OdbcDiagnostics.h"
#include "app/workspace/StatementSplitter.h"

#include <algorithm>
#include <chrono>
#include <cwctype>

namespace Zentrova {
namespace {

const std::u16string kNotExecuted = u"Statement Not Executed";

// Whether a diagnostic record (message, separator, SQLSTATE) is a connection exception: class 08.
bool IsConnectionLost(std::u16string_view record)
{
    return record.size() >= 5 && record.substr(record.size() - 5, 2) == u"08";
}

} // namespace

RunController::RunController(IRunHost& host, WindowWorker& worker, OutputListModel& list)
    : m_host(host), m_worker(worker), m_list(list), m_cursor(host)
{}

RunController::~RunController()
{
    Shutdown();
}

void RunController::SetConnection(SQLHENV env, SQLHDBC dbc, const DbmsKindFlags& flags, SqlQuoting quoting)
{
    m_hEnv = env;
    m_hDbc = dbc;
    m_flags = flags;
    m_quoting = quoting;
    m_cursor.SetQuoting(quoting);
}

bool RunController::OnRerunLastStatement()
{
    std::u16string statement = m_strProcessedSql;
    TrimRight(statement);
    if (statement.empty())
        return false;
    if (statement.back() != u';')
        statement += u';';
    RunRequest request = RunRequest::EditorRun();
    request.source = RunRequest::TextSource::Given;
    request.text = std::move(statement);
    return Start(std::move(request));
}

bool RunController::Start(RunRequest request)
{
    if (IsRunning())
        return false;
    m_request = std::move(request);
    if (m_request.keepLargeResultChoice)
        m_nLargeResultChoice = kLargeResultNone;
    m_host.ClearSessionList();
    m_host.SetBusy(true);
    m_phase = Phase::Executing;
    m_nStopCode = 0;
    m_nRowsAtStart = m_output.m_nRowsWritten;

    switch (m_request.source) {
    case RunRequest::TextSource::CommandString:
        m_strRunText = m_host.CommandString();
        break;
    case RunRequest::TextSource::Given:
        m_strRunText = m_request.text;
        break;
    case RunRequest::TextSource::EditorSelectionOrAll:
        m_strRunText = m_host.EditorSelectedText();
        if (m_strRunText.empty())
            m_strRunText = m_host.EditorText();
        break;
    }

    const bool script = m_request.statements.empty();
    if (script)
        m_cursor.SetScriptFile(m_request.scriptFile);
    const auto start = script ? m_cursor.Start(m_strRunText, m_flags, m_request.constructMode)
                       : m_cursor.StartStatements(m_request.statements, m_flags)
                           ? StatementCursor::Next::Statement
                           : StatementCursor::Next::End;
    if (script && m_settings.batch && !m_cursor.FailedIncludes().empty()) {
        // A batch script that lost an include is not the script asked for: nothing of it runs.
        std::u16string files;
        for (const auto& path : m_cursor.FailedIncludes())
            files += (files.empty() ? u"" : u", ") + path;
        ShowNotExecuted(u"Include Failed: " + files);
        if (m_cursor.IncludesTooLarge())
            EndBatch(m_batch->NothingToRun({u"Include Failed: " + files, SqlPreprocessor::kTooLargeText}));
        else
            EndBatch(m_batch->NothingToRun({u"Include Failed: " + files}));
        return true;
    }
    if (start == StatementCursor::Next::HoldsNul) {
        ShowNotExecuted(std::u16string(StatementCursor::kHoldsNul));
        RefuseStatementInBatch(StatementCursor::kHoldsNul);
        return true;
    }
    if (start != StatementCursor::Next::Statement) {
        if (m_request.constructMode) {
            if (m_request.constructResult)
                m_request.constructResult(SQL_NULL_HSTMT, SQL_NO_DATA);
            m_host.RefreshViews();
            m_host.SetBusy(false);
            RunEnded();
            return true;
        }
        ShowNotExecuted(std::u16string(StatementCursor::kTerminatorRequired));
        if (m_settings.batch)
            EndBatch(m_batch->NothingToRun({StatementCursor::kTerminatorRequired}));
        return true;
    }
    m_writer.SetRowIndex(-1);

    auto& pending = m_output.PendingText();
    if (m_output.GetMode() == OutputDestination::Mode::EditList)
        pending = m_host.EditorText() + u"\r\n";
    else if (m_output.IsFileMode())
        pending.clear();
    ExecuteStatement();
    return true;
}

void RunController::RefuseStatementInBatch(std::u16string_view reason)
{
    if (!m_settings.batch)
        return;
    // The log is narrow text: a NUL is shown as "\0".
    std::u16string statement;
    for (const char16_t c : m_cursor.m_strStatement)
        statement += c == u'\0' ? std::u16string_view(u"\\0") : std::u16string_view(&c, 1);
    EndBatch(m_batch->StatementFailed(reason, statement));
}

void RunController::ShowNotExecuted(const std::u16string& text)
{
    m_list.RemoveAllRows();
    m_list.InsertRow(0, text);
    m_list.InsertColumn(0, kNotExecuted, 800);
    m_list.SizeColumnToHeading(0);
    m_host.RefreshViews();
    m_host.SetBusy(false);
    m_bCancelled = false;
    RunEnded();
}

void RunController::ExecuteStatement()
{
    WaitForFreedStatement();
    FreeStatement();
    if (m_hDbc == SQL_NULL_HDBC) {
        // A window whose connect failed keeps no connection.
        ShowNotExecuted(u"No ODBC Connection established");
        if (m_settings.batch)
            EndBatch(kExitNoStatementHandle);
        return;
    }
    if (!m_exec->statement.Allocate(m_hDbc)) {
        if (m_settings.batch) {
            m_host.SetBusy(false);
            RunEnded();
            // A connection lost under the run (SQLSTATE class 08, as when its bridge server has
            // ended) fails the statement with the reason; any other refusal has its own code.
            const auto records = ReadDiagnostics(SQL_HANDLE_DBC, m_hDbc, u". SQL State ", false);
            if (!records.empty() && IsConnectionLost(records.front()))
                RefuseStatementInBatch(records.front());
            else
                EndBatch(kExitNoStatementHandle);
            return;
        }
        ShowNotExecuted(u"FAILED to allocate connection. Session may have been logged out.");
        return;
    }

    m_nParamCount = 0;
    m_bFurtherResult = false;
    m_bManyResults = false;
    if (IsFirstStatement())
        m_nWidestResult = 0;
    const std::u16string& statement = m_cursor.m_strStatement;
    m_nParamCount = CallParameterCount(statement, m_quoting);
    if (m_nParamCount > 0 && !BindCallParameters())
        return;

    m_strLastSql = statement;
    m_host.ShowRunningDialog(u"Executing Statement");
    StartExecution();
}

bool RunController::BindCallParameters()
{
    auto refuse = [this](const std::u16string& text) {
        FreeStatement();
        ShowNotExecuted(text);
        if (m_settings.batch)
            EndBatch(m_batch->StatementFailed(text, m_cursor.m_strStatement));
        return false;
    };
    if (m_nParamCount > kMaxParams)
        return refuse(u"Too many parameter markers: at most 8 output parameters can be bound.");
    std::u16string statement = m_cursor.m_strStatement;
    if (!SqlSucceeded(SQLPrepareW(Statement(), AsSqlWChar(statement.data()), SQL_NTS)))
        return refuse(u"Error preparing statement.");
    for (int i = 1; i <= m_nParamCount; ++i) {
        auto& param = m_exec->params[static_cast<std::size_t>(i - 1)];
        param.text[0] = 0;
        SQLULEN size = 0;
        SQLSMALLINT digits = 0;
        SQLSMALLINT nullable = 0;
        if (!SqlSucceeded(SQLDescribeParam(Statement(), static_cast<SQLUSMALLINT>(i), &param.sqlType, &size,
                                           &digits, &nullable)))
            return refuse(u"Failed to retrieve parameter information.");
        const SQLLEN bytes = static_cast<SQLLEN>(std::min<SQLULEN>(size * 2, sizeof(param.text)));
        if (!SqlSucceeded(SQLBindParameter(Statement(), static_cast<SQLUSMALLINT>(i), SQL_PARAM_OUTPUT,
                                           SQL_C_WCHAR, param.sqlType, size, 0, param.text.data(), bytes,
                                           &param.indicator))) {
            const auto records = StatementDiagnostics(u". SQL State ", false);
            return refuse(records.empty() ? u"Failed to bind parameter." : records.front());
        }
    }
    return true;
}

void RunController::StartExecution()
{
    if (!m_settings.batch) {
        SubmitStatement();
        return;
    }
    QueueTurnStep(TurnStep::Execute);
}

void RunController::QueueTurnStep(TurnStep step)
{
    // The window's event loop gets a turn at least every kBatchTurn (for a stop request);
    // within a turn each step's processing queues the next, which RunTurn makes rather than a
    // call nested in the last one, so the stack stays flat however many steps follow.
    m_turnStep = step;
    if (m_turn == Turn::Running && std::chrono::steady_clock::now() < m_turnEnd) {
        m_turn = Turn::NextDue;
        return;
    }
    m_worker.Post(m_life.Wrap([this] { RunTurn(); }));
}

void RunController::SubmitStatement()
{
    SubmitCall(
        [text = m_cursor.m_strStatement](SQLHSTMT statement) mutable {
            return SQLExecDirectW(statement, AsSqlWChar(text.data()), SQL_NTS);
        },
        [this](SQLRETURN result) { OnQueryDone(result); });
}

void RunController::SubmitCall(std::function<SQLRETURN(SQLHSTMT)> call, std::function<void(SQLRETURN)> done)
{
    auto posted = m_life.Wrap(std::move(done));
    auto execute = [exec = m_exec, call = std::move(call), posted](const WorkerJobContext& job) mutable {
        {
            std::lock_guard lock(exec->callMutex);
            exec->executing = true;
        }
        const SQLRETURN result = call(exec->statement.Get());
        {
            std::lock_guard lock(exec->callMutex);
            exec->executing = false;
        }
        job.PostToWindow([posted, result] { posted(result); });
    };
    // Called only while the job runs, which holds the statement.
    auto cancel = [exec = m_exec] {
        std::lock_guard lock(exec->callMutex);
        if (exec->executing)
            SQLCancel(exec->statement.Get());
    };
    m_job = m_worker.Submit(std::move(execute), std::move(cancel));
    if (m_job == 0) {
        // The window's worker has stopped: the window is going.
        m_host.CloseRunningDialog();
        FreeStatement();
        EndRun();
    }
}

void RunController::RunTurn()
{
    if (m_nStopCode != 0) {
        // The stop request came before the statement started.
        EndStoppedBatch();
        return;
    }
    m_turnEnd = std::chrono::steady_clock::now() + kBatchTurn;
    m_turn = Turn::NextDue;
    SQLRETURN result = SQL_SUCCESS;
    while (m_turn == Turn::NextDue) {
        m_turn = Turn::Running;
        if (m_turnStep == TurnStep::MoreResults) {
            if (!CallHere(
                    result, [this] { return SQLMoreResults(Statement()); },
                    [this](SQLRETURN late) { OnMoreResults(late); }))
                break;
            OnMoreResults(result);
            continue;
        }
        if (!ExecuteHere(result))
            break;
        OnQueryDone(result);
    }
    m_turn = Turn::None;
}

bool RunController::ExecuteHere(SQLRETURN& result)
{
    return CallHere(
        result,
        [this] { return SQLExecDirectW(Statement(), AsSqlWChar(m_cursor.m_strStatement.data()), SQL_NTS); },
        [this](SQLRETURN late) { OnQueryDone(late); });
}

bool RunController::CallHere(SQLRETURN& result, const std::function<SQLRETURN()>& call,
                             std::function<void(SQLRETURN)> done)
{
    result = SQL_ERROR;
    if (m_interrupt->Begin(Statement())) {
        result = call();
        m_interrupt->End();
    }
    if (!m_interrupt->Interrupted())
        return true;
    // The signal's stop request waits in the event loop: the result is processed after it.
    m_worker.Post(m_life.Wrap([done = std::move(done), result] { done(result); }));
    return false;
}

void RunController::OnAbortQuery()
{
    m_host.SetRunningDialogText(u"Cancelling ...");
    if (!IsRunning())
        return;
    m_bCancelled = true;
    if (m_job == 0)
        return;
    if (!m_worker.RemoveQueued(m_job)) {
        m_worker.CancelJob(m_job);
        return;
    }
    // The statement waited behind another job of the worker: it is never sent.
    m_job = 0;
    m_host.CloseRunningDialog();
    if (IsFirstStatement()) {
        FreeStatement();
        ShowNotExecuted(std::u16string(kAbortedByUser));
        return;
    }
    m_writer.NextRowIndex();
    AbortFetch();
}

bool RunController::StopBatch(int exitCode)
{
    if (!IsRunning())
        return false;
    m_nStopCode = exitCode;
    m_bCancelled = true;
    // A statement whose turn has not begun ends in RunTurn, one interrupted in OnQueryDone, a
    // fetch at its next block.
    return true;
}

void RunController::EndStoppedBatch()
{
    m_host.CloseRunningDialog();
    // The log first, and the end noted: freeing the statement may wait on the driver, and a
    // hurried end then has nothing left to write.
    WriteCancelledLog();
    m_interrupt->NoteEnd(m_nStopCode);
    if (m_exec->statement && m_bManyResults) {
        // A statement that returned a further result may hold many more, which a driver may
        // drain as it frees the statement (MariaDB's reads every one): the run's end is written
        // now and the program ends without waiting for that; the server's work ends with the
        // connection.
        const int exitCode = m_batch->Finished(m_nStopCode, m_output.CloseFile());
        m_host.SetExitCode(exitCode);
        m_interrupt->AskEndNow();
    }
    m_interrupt->AwaitCancel();
    FreeStatement();
    EndRun();
    EndBatch(m_nStopCode);
}

void RunController::WriteCancelledLog()
{
    const bool written = m_output.Flush();
    m_batch->Cancelled(written, m_output.m_nRowsWritten, m_nStopCode);
}

void RunController::OnQueryDone(SQLRETURN result)
{
    m_job = 0;
    m_nExecResult = result;
    m_host.CloseRunningDialog();
    if (m_nStopCode != 0) {
        EndStoppedBatch();
        return;
    }
    if (m_request.constructMode) {
        // Table constructs are processed by the table browser.
        if (m_request.constructResult)
            m_request.constructResult(Statement(), result);
        EndRun();
        return;
    }
    ProcessResults();
}

void RunController::FreeStatement(bool close)
{
    // Only a large result leaves much memory behind: small statements skip the heap's walk.
    const bool large = std::exchange(m_bLargeResult, false) || m_bLongFetch;
    std::function<void()> release = large && m_exec->statement ? releaseFreedMemory : nullptr;
    if (m_bLongFetch && !m_settings.batch && m_exec->statement) {
        // The driver may take long to drop a large result: the worker does it, after the jobs
        // before it, and the window's thread leaves the connection alone until it has. The
        // bound buffers go with the statement.
        auto statement = std::make_shared<StatementHandle>(std::move(m_exec->statement));
        const auto generation = ++m_nFreeGeneration;
        auto freed = m_life.Wrap([this, generation] { OnStatementFreed(generation); });
        m_freeJob = m_worker.Submit(
            [statement, close, freed, release, columns = std::move(m_columns)](const WorkerJobContext& job) {
                if (close)
                    SQLFreeStmt(statement->Get(), SQL_CLOSE);
                statement->Reset();
                if (release)
                    release();
                job.PostToWindow(freed);
            });
        // (When the worker has stopped, the job was dropped and the statement freed with it.)
        m_bLongFetch = false;
        m_columns.clear();
        return;
    }
    m_bLongFetch = false;
    if (close && m_exec->statement)
        SQLFreeStmt(Statement(), SQL_CLOSE);
    m_exec->statement.Reset();
    m_columns.clear();
    if (release)
        release();
}

void RunController::OnStatementFreed(std::uint64_t generation)
{
    if (generation != m_nFreeGeneration || m_freeJob == 0)
        return;
    m_freeJob = 0;
    if (m_phase == Phase::Ending)
        EndRun();
}

void RunController::WaitForFreedStatement()
{
    if (m_freeJob == 0)
        return;
    m_worker.WaitUntilDone(m_freeJob, WindowWorker::kStopBound);
    m_freeJob = 0;
}

void RunController::EndRun()
{
    if (m_freeJob != 0) {
        // The connection is the run's until the worker has freed its statement.
        m_phase = Phase::Ending;
        return;
    }
    m_host.SetBusy(false);
    m_bCancelled = false;
    RunEnded();
}

void RunController::RunEnded()
{
    m_phase = Phase::Idle;
    if (auto complete = std::exchange(m_request.onComplete, nullptr))
        m_worker.Post(m_life.Wrap(std::move(complete)));
}

void RunController::EndBatch(int exitCode)
{
    if (m_nStopCode == 0 && Interrupted()) {
        // The signal's stop request, queued, ends the program with its code; a file open or
        // write it broke off failed because of it.
        m_output.CloseFile();
        return;
    }
    exitCode = m_batch->Finished(exitCode, m_output.CloseFile());
    if (exitCode != 0)
        m_host.SetExitCode(exitCode);
    m_interrupt->NoteEnd(exitCode);
    m_host.PostAppExit();
}

void RunController::Shutdown()
{
    // A job that does not end within the bound keeps its statement until its call returns.
    if (m_job != 0 && !m_worker.StopJob(m_job))
        m_exec = std::make_shared<Execution>();
    m_job = 0;
    WaitForFreedStatement();
    m_life.Renew();
    m_bLongFetch = false;
    FreeStatement();
    m_phase = Phase::Idle;
    m_output.CloseFile();
}

std::vector<std::u16string> RunController::StatementDiagnostics(const char16_t* separator, bool all) const
{
    return ReadDiagnostics(SQL_HANDLE_STMT, Statement(), separator, all);
}

bool RunController::OnExecuteBlock()
{
    if (IsRunning()) {
        m_host.ShowMessage(std::u16string(kBlockRefused), IMessageSink::MB_OK);
        return false;
    }
    m_host.SetBusy(true);
    m_list.Clear();
    m_strProcessedSql.clear();
    if (m_hDbc == SQL_NULL_HDBC) {
        m_list.InsertRow(0, u"No ODBC Connection established");
        m_list.InsertColumn(0, kNotExecuted, 800);
        m_list.SizeColumnToHeading(0);
    } else {
        std::u16string text = m_cursor.PreprocessSql(m_host.EditorText());
        while (!text.empty() && std::iswspace(text.back()))
            text.pop_back();
        StatementHandle statement;
        if (text.find(u'\0') != std::u16string::npos) {
            // Sent with SQL_NTS the driver would see only the text before the NUL.
            m_list.InsertColumn(0, u"Block failed", 800);
            m_list.InsertRow(0, std::u16string(StatementCursor::kHoldsNul));
        } else if (statement.Allocate(m_hDbc)) {
            const SQLRETURN rc = SQLExecDirectW(statement.Get(), AsSqlWChar(text.data()), SQL_NTS);
            if (SqlSucceeded(rc)) {
                m_list.InsertColumn(0, u"Block completed", 800);
                m_list.InsertRow(0, u"Block completed okay");
            } else {
                m_list.InsertColumn(0, u"Block failed", 800);
                auto records = ReadDiagnostics(SQL_HANDLE_STMT, statement.Get(), u". SQL State ", false);
                if (records.empty())
                    records.push_back(u"The data source returned no diagnostic. Return Code " +
                                      Utf8ToWide(std::to_string(rc)));
                OutputWriter writer(m_list, m_output, m_format);
                writer.AddMessageRows(records.front());
                m_host.RefreshViews();
            }
        } else {
            m_list.InsertColumn(0, u"Block failed", 800);
            m_list.InsertRow(0, u"FAILED to allocate connection. Session may have been logged out.");
        }
        m_list.SizeColumnToHeading(0);
    }
    m_host.RefreshViews();
    m_host.SetBusy(false);
    return true;
}

} // namespace Zentrova
