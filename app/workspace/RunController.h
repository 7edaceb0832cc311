#pragma once

#include "OdbcClientLib/OdbcApi.h"
#include "app/workspace/BatchInterrupt.h"
#include "app/workspace/BatchRunPolicy.h"
#include "app/workspace/ColumnReading.h"
#include "app/workspace/DbmsRecognition.h"
#include "app/workspace/IRunHost.h"
#include "app/workspace/OutputDestination.h"
#include "app/workspace/OutputFormat.h"
#include "app/workspace/OutputListModel.h"
#include "app/workspace/OutputWriter.h"
#include "app/workspace/RunRequest.h"
#include "app/workspace/StatementCursor.h"
#include "app/workspace/StatementHandle.h"
#include "app/workspace/WindowWorker.h"
#include "platform/MemoryRelease.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace Zentrova {

// The window's settings that every run follows.
struct RunSettings
{
    int maxRows = 100;
    bool autoQuitMaxRows = true;
    bool batch = false;
};

// The road of one Run and of a whole script for one connection window: the text to run,
// statement by statement execution (on the window's worker; in batch mode on the window's
// thread), cancel, and result processing into the output list, the editor or the output
// file, with row limits; in batch mode its ends (the log, the exit code) follow the batch
// policy (BatchRunPolicy). Everything but a window's execution call runs on the window's
// thread.
class RunController
{
public:
    static constexpr int kMaxParams = 8;
    static constexpr int kParamChars = 8192;
    static constexpr int kMaxColumns = 999;

    // Batch exit codes (BatchRunPolicy's).
    static constexpr int kExitRowLimit = BatchRunPolicy::kExitRowLimit;
    static constexpr int kExitColumnsDropped = BatchRunPolicy::kExitColumnsDropped;
    static constexpr int kExitOutputFile = BatchRunPolicy::kExitOutputFile;
    static constexpr int kExitNoStatementHandle = BatchRunPolicy::kExitNoStatementHandle;
    static constexpr int kExitNothingToRun = BatchRunPolicy::kExitNothingToRun;
    static constexpr int kExitStatementFailed = BatchRunPolicy::kExitStatementFailed;

    // A result of more than kMaxColumns columns: only the first kMaxColumns are shown and written.
    static constexpr std::u16string_view kColumnsDropped = u"Sorry Can only process the first 1000 columns.";

    // The row of a statement or fetch that Abort Query ended.
    static constexpr std::u16string_view kAbortedByUser = u"Aborted by User";

    // Execute Statement Block refused during a run.
    static constexpr std::u16string_view kBlockRefused =
        u"A statement is still running. Wait for it to end or abort it, then execute the block again.";

    RunController(IRunHost& host, WindowWorker& worker, OutputListModel& list);
    // Shutdown().
    ~RunController();
    RunController(const RunController&) = delete;
    RunController& operator=(const RunController&) = delete;

    // Batch mode executes the statements of a run on the window's thread itself; the interrupt
    // stops one under way when a termination signal comes (the signal's stop request follows
    // through the event loop, StopBatch). A window executes them on its worker.
    void SetBatchInterrupt(std::shared_ptr<BatchInterrupt> interrupt) { m_interrupt = std::move(interrupt); }
    // A termination signal came; its stop request follows through the event loop.
    bool Interrupted() const { return m_interrupt->Interrupted(); }
    BatchInterrupt& GetBatchInterrupt() const { return *m_interrupt; }
    // Batch mode: what the run does at its ends (the log, the exit code); the application's,
    // shared with it. Without one the controller keeps one of its own that has no log.
    void SetBatchPolicy(std::shared_ptr<BatchRunPolicy> policy) { m_batch = std::move(policy); }
    BatchRunPolicy& Batch() noexcept { return *m_batch; }
    const BatchRunPolicy& Batch() const noexcept { return *m_batch; }

    // The window's connection; null handles mean no connection. The quoting is that of its
    // data source (see QuotingForDbms).
    void SetConnection(SQLHENV env, SQLHDBC dbc, const DbmsKindFlags& flags, SqlQuoting quoting = {});

    // How the connection's driver lets result columns be read (ReadColumnReadRules).
    void SetColumnReadRules(const ColumnReadRules& rules) noexcept { m_readRules = rules; }

    // Starts a run. Refused (false, and nothing changes) while a run is under way.
    bool Start(RunRequest request);
    // Run (32771): the editor's selection, or its whole text when nothing is selected.
    bool OnSqlRun() { return Start(RunRequest::EditorRun()); }
    // The road of every command that runs a text of its own from the editor's command string.
    bool RunEditorText() { return Start(RunRequest::CommandText()); }
    // F5 (32869): the last processed statement again, without its trailing white space and
    // with ";" appended unless it ends with one; recorded in the history like a Run. False
    // when there is none or a run is under way.
    bool OnRerunLastStatement();
    // Abort Query (32801): a statement still queued behind another job of the worker is never
    // sent and ends the run with "Aborted by User"; one whose execution call runs is cancelled;
    // after it, the fetch stops with "Aborted by User".
    void OnAbortQuery();
    // Batch mode: the program is asked to stop. A statement still executing is cancelled, a
    // fetch stops after the line being written; the log says "cancelled" and the run ends
    // with the exit code. False (and nothing changes) when no run is under way.
    bool StopBatch(int exitCode);
    // Batch mode: flushes the output file and writes "cancelled" and the rows written to the
    // log. Also from another thread while the window's thread is held in a call
    // (BatchInterrupt::TakeOver).
    void WriteCancelledLog();
    // Execute Statement Block (32839): the whole editor text as one statement, synchronously.
    // Refused (false, with the message kBlockRefused) while a run is under way.
    bool OnExecuteBlock();
    // Ends the run for good: cancels a statement still executing and waits for it (bounded;
    // one that does not end keeps its statement until its call returns), drops the
    // completion, frees the statement and closes the output file.
    void Shutdown();

    // Output settings.
    OutputDestination& Output() noexcept { return m_output; }
    const OutputDestination& Output() const noexcept { return m_output; }
    OutputFormat& Format() noexcept { return m_format; }
    const OutputFormat& Format() const noexcept { return m_format; }
    RunSettings& Settings() noexcept { return m_settings; }
    const RunSettings& Settings() const noexcept { return m_settings; }
    // The next run asks the large-result question again, even one that keeps its answer.
    void ForgetLargeResultChoice() noexcept { m_nLargeResultChoice = kLargeResultNone; }

    // Run state.
    bool IsRunning() const noexcept { return m_phase != Phase::Idle; }
    // A window's statement is in its execution call on the worker (no longer queued).
    bool IsExecuting() const
    {
        std::lock_guard lock(m_exec->callMutex);
        return m_exec->executing;
    }
    // Abort Query was pressed during this run.
    bool IsCancelled() const noexcept { return m_bCancelled; }
    // The raw text of the current or last run.
    const std::u16string& RunText() const noexcept { return m_strRunText; }
    // The statement last handed to execution ("View last SQL statement").
    const std::u16string& LastSql() const noexcept { return m_strLastSql; }
    // Work done outside the run road (a compile, construct processing) leaves no last statement.
    void ClearLastSql() noexcept { m_strLastSql.clear(); }
    // The statement as its processing began.
    const std::u16string& ProcessedSql() const noexcept { return m_strProcessedSql; }
    int LargeResultChoice() const noexcept { return m_nLargeResultChoice; }
    // The request of the current or last run.
    const RunRequest& Request() const noexcept { return m_request; }
    const StatementCursor& Cursor() const noexcept { return m_cursor; }
    // The most result columns a statement of the current or last run gave: the list's first
    // columns that hold result values.
    int ResultColumnCount() const noexcept { return m_nWidestResult; }

    // Gives the memory a large result leaves with the C library back to the system; called,
    // on the window's thread or the worker, once a statement that fetched more than a block
    // of rows or reached the row limit is freed.
    std::function<void()> releaseFreedMemory = Platform::ReleaseFreedMemory;

private:
    struct ParamBuffer
    {
        std::array<char16_t, kParamChars> text; // written before it is read (bound after text[0] = 0)
        SQLSMALLINT sqlType = 0;
        SQLLEN indicator = 0;
    };

    // What an execution call uses: shared with the worker's job, so that a job outliving
    // the run keeps them until its call returns.
    struct Execution
    {
        StatementHandle statement;
        std::array<ParamBuffer, kMaxParams> params;
        // Set only while the execution call runs: a cancel outside it would reach an idle
        // statement, which some drivers answer by closing its cursor.
        std::mutex callMutex;
        bool executing = false;
    };

    // Batch mode: where the statements of a run stand in the window's thread's turn. A turn
    // starts from the event loop and runs statements one after another until one outlasts it.
    enum class Turn
    {
        None,    // no turn under way: the next statement starts one from the event loop
        Running, // a statement of the turn executes or is processed
        NextDue, // the step processed last queued the next one for this turn
    };

    // Batch mode: the call a turn makes next.
    enum class TurnStep
    {
        Execute,     // the current statement's execution
        MoreResults, // the statement's next result
    };

    // Batch mode: how long the window's thread runs statements one after another before its
    // event loop (and with it a request to stop) gets a turn.
    static constexpr std::chrono::milliseconds kBatchTurn{20};

    // RunController.cpp: the start of a run and execution.
    void ExecuteStatement();
    bool BindCallParameters();
    // The statement goes to its road: the worker in a window, the batch turn in batch mode.
    void StartExecution();
    // A window: hands the statement to the worker, which posts its result.
    void SubmitStatement();
    // Batch mode: a turn of the window's thread; runs the statements and their further results
    // one after another until one outlasts the turn, a stop request comes or none follows.
    void RunTurn();
    // Batch mode: the step goes next in this turn, or in a turn of its own when none is under
    // way or this one is over; never in a call nested in the last step.
    void QueueTurnStep(TurnStep step);
    // A window: hands the call on the statement to the worker, which posts its result to done.
    void SubmitCall(std::function<SQLRETURN(SQLHSTMT)> call, std::function<void(SQLRETURN)> done);
    // Executes the statement on the window's thread; false when a termination signal came
    // before or during the call (the result is then processed after the stop request).
    bool ExecuteHere(SQLRETURN& result);
    // Batch mode: makes the call on the statement on the window's thread; false when a
    // termination signal came before or during it (done then gets the result after the stop
    // request).
    bool CallHere(SQLRETURN& result, const std::function<SQLRETURN()>& call,
                  std::function<void(SQLRETURN)> done);
    void OnQueryDone(SQLRETURN result);
    void ShowNotExecuted(const std::u16string& text);
    // In batch mode: logs the current statement as failed for the reason and ends the run
    // with exit code 9.
    void RefuseStatementInBatch(std::u16string_view reason);
    void EndRun();
    // The run is over: the phase back to Idle and the request's completion posted.
    void RunEnded();
    void EndBatch(int exitCode);
    // Ends a run that StopBatch asked to stop.
    void EndStoppedBatch();
    // Frees the statement (closing its cursor first when asked). After a long fetch, outside
    // batch mode, the worker frees it and the run ends once it has.
    void FreeStatement(bool close = false);
    void OnStatementFreed(std::uint64_t generation);
    // Waits (bounded) until the worker has freed the last statement.
    void WaitForFreedStatement();
    SQLHSTMT Statement() const noexcept { return m_exec->statement.Get(); }
    std::vector<std::u16string> StatementDiagnostics(const char16_t* separator, bool all) const;

    // RunControllerResults.cpp: result processing.
    void ProcessResults();
    // The statement's current result (its first or a further one) that did not fail.
    void ProcessResult();
    // The statement failed: its diagnostics go to the list (and in batch mode to the log,
    // ending the run with exit code 9), and the run goes on with the next statement.
    void ProcessFailure();
    // Shows the statement's diagnostics; returns them one a line (for the log).
    std::u16string ShowFailure();
    void ShowInformation();
    void ShowParamsAndCount();
    // False when a column cannot be bound; its diagnostics are the statement's.
    bool DescribeAndBindColumns();
    // Fetches up to a block of rows, then continues in a posted call; in batch mode all rows.
    void FetchRows();
    // The values of the fetched row (m_rowValues); in the whole-value modes a value the fetch
    // cut to its buffer is read whole; false when one cannot be read.
    bool TakeRowValues();
    // The values of the fetched row's columns that are not bound; false when one cannot be read.
    bool ReadColumnsApart();
    bool HandleRowLimit();
    // Ends the statement's fetch with the row "Aborted by User".
    void AbortFetch();
    // Ends the fetch at a row the fetch failed on, with the row of its diagnostic.
    void FailFetch();
    // Ends the fetch when the output list cannot move its rows to its temporary file.
    void StopAtListFailure();
    // Batch mode: the output file could not be written; the run ends with its exit code.
    void StopAtWriteFailure();
    void EndOfResult();
    // Asks for the statement's next result (SQLMoreResults; in a window on the worker).
    void AskMoreResults();
    void OnMoreResults(SQLRETURN result);
    // The driver has no SQLMoreResults: its statements have one result.
    bool NoMoreResultsSupport() const;
    // No further result: the statement ends.
    void EndOfResults();
    void EndOfStatement();
    void NextStatement();
    // The first result of the run's first statement: headings and columns are made only then.
    bool IsFirstStatement() const noexcept { return m_cursor.m_nStatementNumber == 1 && !m_bFurtherResult; }

    IRunHost& m_host;
    WindowWorker& m_worker;
    OutputListModel& m_list;
    OutputDestination m_output;
    OutputFormat m_format;
    OutputWriter m_writer{m_list, m_output, m_format};
    RunSettings m_settings;
    StatementCursor m_cursor;

    SQLHENV m_hEnv = SQL_NULL_HENV;
    SQLHDBC m_hDbc = SQL_NULL_HDBC;
    DbmsKindFlags m_flags;
    SqlQuoting m_quoting;

    // The current run.
    RunRequest m_request;
    // Where the run stands: Start begins it (Executing), a result set is fetched
    // (ProcessResults: Fetching, EndOfResult: Executing again), and it ends at once or, when
    // the worker still frees its last statement, once it has (Ending).
    enum class Phase
    {
        Idle,
        Executing,
        Fetching,
        Ending,
    };
    Phase m_phase = Phase::Idle;
    bool m_bCancelled = false;
    int m_nStopCode = 0; // StopBatch's exit code; 0 when the run goes on
    int m_nParamCount = 0;
    // The statement's result being processed follows its first.
    bool m_bFurtherResult = false;
    // The statement returned a further result.
    bool m_bManyResults = false;
    int m_nLargeResultChoice = kLargeResultNone;
    int m_nColumnCount = 0;
    int m_nWidestResult = 0;
    bool m_bLargeResult = false; // the fetch reached the row limit
    SQLRETURN m_nExecResult = SQL_SUCCESS;
    std::u16string m_strRunText;
    std::u16string m_strLastSql;
    std::u16string m_strProcessedSql;

    std::shared_ptr<Execution> m_exec = std::make_shared<Execution>();
    std::vector<BoundColumn> m_columns;
    std::vector<FetchedValue> m_rowValues; // the fetched row's values
    SQLLEN m_nRowCount = -1;
    // Rows the output file held when the run started.
    int m_nRowsAtStart = 0;
    // The file modes and batch mode write each value whole, read past its buffer when cut.
    bool m_bWholeValues = false;
    ColumnReadRules m_readRules;
    // A column of the result is read or decoded after the fetch (BoundColumn::Read).
    bool m_bColumnsApart = false;

    // The statement's job on the worker while it executes; 0 when none.
    WindowWorker::JobId m_job = 0;
    // Batch mode: the turn of the window's thread and when it ends.
    Turn m_turn = Turn::None;
    TurnStep m_turnStep = TurnStep::Execute;
    std::chrono::steady_clock::time_point m_turnEnd;
    std::shared_ptr<BatchInterrupt> m_interrupt = std::make_shared<BatchInterrupt>();
    std::shared_ptr<BatchRunPolicy> m_batch = std::make_shared<BatchRunPolicy>();
    // The fetch went on over more than one block of rows.
    bool m_bLongFetch = false;
    // The worker's job freeing the last statement; 0 when none. EndRun waits for it.
    WindowWorker::JobId m_freeJob = 0;
    std::uint64_t m_nFreeGeneration = 0;
    // Posted calls of this controller are dropped once it is shut down.
    LifeToken m_life;
};

} // namespace Zentrova
