#pragma once

#include "OdbcClientLib/OdbcApi.h"
#include "app/workspace/IRunHost.h"
#include "app/workspace/OutputDestination.h"
#include "app/workspace/OutputFormat.h"
#include "app/workspace/OutputListModel.h"
#include "app/workspace/StatementCursor.h"

#include <array>
#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace Zentrova {

// The road of one Run and of a whole script for one connection window: the text to run,
// statement by statement execution on a worker thread, cancel, and result processing into
// the output list, the editor or the output file, with row limits and, in batch mode, the
// log and the exit code. Everything but the execution call runs on the owner's thread.
class RunController
{
public:
    static constexpr int kMaxParams = 8;
    static constexpr int kParamChars = 8192;
    static constexpr int kMaxColumns = 999;

    // Batch exit codes.
    static constexpr int kExitRowLimit = 2;
    static constexpr int kExitOutputFile = 5;
    static constexpr int kExitNoStatementHandle = 7;
    static constexpr int kExitNothingToRun = 8;
    static constexpr int kExitStatementFailed = 9;

    RunController(IRunHost& host, OutputListModel& list);
    // Cancels a statement still executing and waits for its worker; a completion that
    // arrives later is dropped.
    ~RunController();
    RunController(const RunController&) = delete;
    RunController& operator=(const RunController&) = delete;

    // The window's connection; null handles mean no connection.
    void SetConnection(SQLHENV env, SQLHDBC dbc, const DbmsKindFlags& flags);

    // Run (32771): the editor's selection, or its whole text when nothing is selected.
    void OnSqlRun();
    // The road of every command that runs a text of its own from the editor's command string.
    void RunEditorText();
    // Abort Query (32801).
    void OnAbortQuery();
    // Execute Statement Block (32839): the whole editor text as one statement, synchronously.
    // Refused (false) while a run is under way.
    bool OnExecuteBlock();
    // Cancels a running statement, waits for the worker and frees the statement.
    void Shutdown();

    // Output settings.
    OutputDestination& Output() noexcept { return m_output; }
    OutputFormat& Format() noexcept { return m_format; }
    int m_nMaxRows = 100;
    bool m_bAutoQuitMaxRows = true;
    bool m_bBatch = false;
    std::filesystem::path m_logFile;

    // Column widths a catalogue command chose for the next result.
    bool m_bColumnPresets = false;
    int m_nPresetCount = 0;
    std::vector<int> m_nPresetWidth;

    // Run state.
    bool m_bRunning = false;
    bool m_bCancelled = false;
    bool m_bTextFromViewString = false;
    bool m_bKeepLargeResultChoice = false;
    bool m_bSkipHistory = false;
    bool m_bRunSkipsHistory = false; // the run came through RunEditorText
    bool m_bCallStatement = false;
    int m_nParamCount = 0;
    int m_nRowIndex = -1;
    int m_nLargeResultChoice = kLargeResultNone;
    int m_nColumnCount = 0;
    SQLRETURN m_nExecResult = SQL_SUCCESS;
    std::u16string m_strRunText;
    std::u16string m_strLastSql;
    std::u16string m_strProcessedSql;
    StatementCursor& Cursor() noexcept { return m_cursor; }
    const StatementCursor& Cursor() const noexcept { return m_cursor; }

private:
    struct ParamBuffer
    {
        std::array<char16_t, kParamChars> text{};
        SQLSMALLINT sqlType = 0;
        SQLLEN indicator = 0;
    };

    struct ColumnBuffer
    {
        std::vector<char16_t> text;
        SQLLEN indicator = 0;
    };

    // RunController.cpp: the start of a run and execution.
    void RunSql();
    void ExecuteStatement();
    bool BindCallParameters();
    void StartWorker();
    void OnQueryDone(SQLRETURN result);
    void ShowNotExecuted(const std::u16string& text);
    void EndRun();
    void EndBatch(int exitCode);
    void FreeStatement();
    void JoinWorker();

    // RunControllerResults.cpp: result processing.
    void ProcessResults();
    void ShowFailure();
    void ShowInformation();
    void ShowParamsAndCount();
    void DescribeAndBindColumns();
    // Fetches up to a block of rows; returns true when the statement's processing went on to
    // its end, false when it continues later or the run stopped.
    void FetchRows();
    bool HandleRowLimit();
    void AddFetchedRow();
    void EndOfResult();
    void EndOfStatement();
    void NextStatement();

    // Output-list helpers.
    void AddRow(const std::u16string& text);
    void AddMessageRows(const std::u16string& text);
    void InsertHeading(const std::u16string& heading, int width);
    bool IsFirstStatement() const noexcept { return m_cursor.m_nStatementNumber == 1; }
    // Every diagnostic record of the statement, each as message + separator + state.
    std::vector<std::u16string> ReadDiagnostics(const char16_t* separator, bool all);

    IRunHost& m_host;
    OutputListModel& m_list;
    OutputDestination m_output;
    OutputFormat m_format;
    StatementCursor m_cursor;

    SQLHENV m_hEnv = SQL_NULL_HENV;
    SQLHDBC m_hDbc = SQL_NULL_HDBC;
    DbmsKindFlags m_flags;
    SQLHSTMT m_hStmt = SQL_NULL_HSTMT;

    std::array<ParamBuffer, kMaxParams> m_params;
    std::vector<ColumnBuffer> m_columns;
    std::vector<FetchedValue> m_rowValues; // reused for every fetched row
    SQLLEN m_nRowCount = -1;
    bool m_bFetching = false;

    std::thread m_worker;
    bool m_bExecuting = false;
    // Set by the worker when its execution call has returned; the only thing it writes here.
    std::shared_ptr<std::atomic<bool>> m_workerDone;
    // Completions hold a weak reference; once this is gone they are dropped.
    std::shared_ptr<RunController*> m_self;
};

} // namespace Zentrova
