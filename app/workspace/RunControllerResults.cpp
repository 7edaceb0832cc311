// Result processing of the run road: what one executed statement shows, and the next step.
#include "app/workspace/RunController.h"

#include "CommonNonMfcLib/StringUtil.h"
#include "app/workspace/RowLimit.h"

#include <algorithm>

namespace Zentrova {
namespace {

// Batch mode caps a column's display size at this many characters instead of at 256, and its
// headings get no truncation warning.
constexpr SQLLEN kBatchDisplayLimit = 50000;
// The most characters a column's buffer is bound for: enough for typical values; a longer
// value is read whole after its row's fetch (TakeRowValues). A driver may clear or convert the
// whole bound buffer for every row (MariaDB's clears three bytes for each of its characters),
// so a buffer of a long column's full display size costs every row.
constexpr SQLLEN kBoundChars = 256;
// FetchRows fetches at most this many rows in one call, then posts itself again. A fetch that goes
// past one block sets m_bLongFetch.
constexpr int kFetchBlockRows = 2000;

// Gives the text before the first space, or the whole statement when it has none (npos takes the
// rest). For example, "delete from t" gives "delete", so the count row reads "3 rows delete'd". A
// statement that starts with a space gives an empty word.
std::u16string FirstWord(const std::u16string& statement)
{
    return statement.substr(0, statement.find(u' '));
}

} // namespace

// The first step after a statement's execution call returns. The large-result choice is reset
// unless the request keeps it. A successful statement goes into the history, and the run's list is
// cleared only at its first result. The code then splits into failure handling or result
// processing.
void RunController::ProcessResults()
{
    if (!m_request.keepLargeResultChoice)
        m_nLargeResultChoice = kLargeResultNone;
    // Copied before ';' is appended below, so ProcessedSql and the batch log keep the statement as
    // the cursor gave it.
    m_strProcessedSql = m_cursor.m_strStatement;

    if (SqlSucceeded(m_nExecResult) && m_request.recordHistory) {
        // An empty statement is recorded as ";" alone.
        if (m_cursor.m_strStatement.empty() || m_cursor.m_strStatement.back() != u';')
            m_cursor.m_strStatement += u';';
        m_host.RecordHistory(m_cursor.m_strStatement);
    }
    if (IsFirstStatement())
        m_list.Clear();

    // -1 stands for an unknown count, so a failed statement does not carry the previous
    // statement's count into EndOfResult.
    m_nRowCount = -1;
    if (!SqlSucceeded(m_nExecResult)) {
        ProcessFailure();
        return;
    }
    ProcessResult();
}

// Also reached from OnMoreResults for each further result. The information row, the parameters and
// the count come before the columns are bound. The phase becomes Fetching before the first fetch.
void RunController::ProcessResult()
{
    if (m_nExecResult == SQL_SUCCESS_WITH_INFO)
        ShowInformation();
    ShowParamsAndCount();
    // The list is cleared again at the first result so that the rows just added do not stay above
    // the failure. SQL_ERROR makes ProcessFailure take the binding's diagnostics from the
    // statement.
    if (!DescribeAndBindColumns()) {
        // No row is fetched into buffers that are not all bound: the statement failed.
        if (IsFirstStatement())
            m_list.Clear();
        m_nExecResult = SQL_ERROR;
        ProcessFailure();
        return;
    }
    // The session list is set only for a first result that has columns.
    if (m_request.sessionList && IsFirstStatement() && m_nColumnCount > 0)
        m_host.SetSessionList();
    // The reposted FetchRows continuation runs only while the phase is Fetching. Any end of the
    // fetch changes the phase, which makes a queued continuation do nothing.
    m_phase = Phase::Fetching;
    FetchRows();
}

// In a window, a failed statement is shown and the run goes on with the next statement. In batch
// mode the run ends, and the policy turns the failure text into the exit code.
void RunController::ProcessFailure()
{
    // The diagnostics must be read while the statement still exists, before FreeStatement.
    const std::u16string failure = ShowFailure();
    if (m_settings.batch) {
        m_host.SetBusy(false);
        RunEnded();
        // The statement's failure decides the exit code, whether or not the log is written.
        FreeStatement();
        EndBatch(m_batch->StatementFailed(failure, m_strProcessedSql));
        return;
    }
    EndOfStatement();
}

// At the run's first result, the list's rows are replaced by a single "Statement Failed!" column.
// Every diagnostic record (all = true) becomes a message row and, in File List or batch mode, a
// pending line. The records are also joined with newlines for the log.
std::u16string RunController::ShowFailure()
{
    if (IsFirstStatement()) {
        m_list.RemoveAllRows();
        m_list.InsertColumn(0, u"Statement Failed!", 800);
    }
    const bool toPending = m_output.GetMode() == OutputDestination::Mode::FileList || m_settings.batch;
    std::u16string lines;
    for (const auto& record : StatementDiagnostics(u". SQL State ", true)) {
        m_writer.AddMessageRows(record);
        if (toPending)
            m_writer.AddPendingLine(record);
        lines += (lines.empty() ? u"" : u"\n") + record;
    }
    m_list.SizeColumnToHeading(0);
    m_host.RefreshViews();
    return lines;
}

// Only the first diagnostic record is shown, and not even that one when its SQL state is 01004
// (string data right truncated). The heading is inserted after the row, and only at the run's
// first result.
void RunController::ShowInformation()
{
    const auto records = StatementDiagnostics(u". SQL State ", false);
    // This match depends on the separator ". SQL State " placing the state at the end of each
    // record.
    if (records.empty() || records.front().ends_with(u". SQL State 01004"))
        return;
    m_writer.AddRow(records.front());
    if (m_output.GetMode() == OutputDestination::Mode::FileList)
        m_writer.AddPendingLine(records.front());
    if (IsFirstStatement())
        m_writer.InsertHeading(u"Statement Information", 300);
}

// The parameters are shown only at a statement's first result: parameter i goes into column i-1 of
// one row. The first parameter starts the row, and the others fill cells of that row. For example,
// two parameters "a" and "b" give one row with "a" and "b" in columns 0 and 1.
void RunController::ShowParamsAndCount()
{
    if (m_nParamCount > 0 && !m_bFurtherResult) {
        for (int i = 1; i <= m_nParamCount; ++i) {
            const auto& param = m_exec->params[static_cast<std::size_t>(i - 1)];
            m_list.InsertColumn(i - 1, u"Param", 300);
            std::u16string text;
            // A null or zero-length parameter shows as an empty cell.
            if (param.indicator > 0 || param.indicator == SQL_NTS)
                text.assign(param.text.data(), std::char_traits<char16_t>::length(param.text.data()));
            if (i == 1)
                m_writer.AddRow(text);
            else
                m_list.SetCell(m_writer.RowIndex(), i - 1, text);
        }
        m_list.SizeColumnToHeading(0);
    }
    SQLLEN count = -1;
    const SQLRETURN rc = SQLRowCount(Statement(), &count);
    SQLSMALLINT columns = 0;
    // A count of 0 for a result with columns is a driver's "unknown" (SQLite's for a select).
    if (rc != SQL_ERROR && count == 0 && SqlSucceeded(SQLNumResultCols(Statement(), &columns)) && columns > 0)
        count = -1;
    // A failed SQLRowCount leaves the count unknown (-1).
    m_nRowCount = rc == SQL_ERROR ? -1 : count;
    // The count row appears only for a statement without parameters. For example, "update t set
    // a=1" with 5 rows gives "5 rows update'd".
    if (rc != SQL_ERROR && count >= 0 && m_nParamCount == 0) {
        const std::u16string text =
            Utf8ToWide(std::to_string(count)) + u" rows " + FirstWord(m_cursor.m_strStatement) + u"'d";
        if (m_output.GetMode() == OutputDestination::Mode::FileList)
            m_writer.AddPendingLine(text);
        m_writer.AddRow(text);
        if (IsFirstStatement())
            m_writer.InsertHeading(u"Statement Executed.", 800);
    }
}

// Finds the result's columns, makes its headings at the run's first result, and binds one buffer
// per column. A failed or negative column count is treated as 0. It returns false at the first
// column that cannot be bound.
bool RunController::DescribeAndBindColumns()
{
    SQLSMALLINT count = 0;
    if (!SqlSucceeded(SQLNumResultCols(Statement(), &count)) || count < 0)
        count = 0;
    // For example, 1200 columns give a message, and only columns 1 to 999 are described and bound.
    if (count > kMaxColumns) {
        m_host.ShowMessage(std::u16string(kColumnsDropped), IMessageSink::MB_OK);
        count = kMaxColumns;
        if (m_settings.batch)
            m_batch->NoteColumnsDropped(kColumnsDropped);
    }
    m_nColumnCount = count;
    // The widest result of the whole run is kept, because later results are shown under the run's
    // first columns.
    m_nWidestResult = std::max<int>(m_nWidestResult, count);
    m_writer.BeginResult(m_settings.batch);
    m_columns.assign(static_cast<std::size_t>(count), {});
    m_rowValues.assign(static_cast<std::size_t>(count), {});
    // Batch mode and the file modes need each value whole; the list shows at most 256 characters.
    m_bWholeValues = m_settings.batch || m_output.IsFileMode();
    std::vector<ColumnShape> shapes(static_cast<std::size_t>(count));
    std::vector<SQLLEN> chars(static_cast<std::size_t>(count));
    for (int i = 1; i <= count; ++i) {
        const auto column = static_cast<SQLUSMALLINT>(i);
        char16_t name[64] = {};
        SQLSMALLINT nameLength = 0;
        SQLSMALLINT type = 0;
        SQLULEN size = 0;
        SQLSMALLINT digits = 0;
        SQLSMALLINT nullable = 0;
        SQLDescribeColW(Statement(), column, AsSqlWChar(name), 64, &nameLength, &type, &size, &digits,
                        &nullable);
        SQLLEN display = 0;
        SQLColAttributesW(Statement(), column, SQL_COLUMN_DISPLAY_SIZE, nullptr, 0, nullptr, &display);
        // A column with a size but no display size is taken as 256 wide.
        if (size > 0 && display == 0)
            display = 256;
        auto& shape = shapes[static_cast<std::size_t>(i - 1)];
        shape.binary = type == SQL_BINARY || type == SQL_VARBINARY || type == SQL_LONGVARBINARY;
        // A buffer of up to kBoundChars characters may be too short for the values.
        shape.mayNotFit = display <= 0 || display > kBoundChars;
        std::u16string heading(name, std::char_traits<char16_t>::length(name));
        // In a window, a display size over 256 is cut to 256 and the heading warns of it.
        if (m_settings.batch) {
            display = std::min(display, kBatchDisplayLimit);
        } else if (display > 256) {
            display = 256;
            heading += u"  (WARNING: Output truncated to 256 characters)";
        }
        // Columns are made only once per run. A later statement's or result's rows reuse the
        // existing list columns.
        if (IsFirstStatement()) {
            const auto& widths = m_request.columnWidths;
            const bool preset = i <= static_cast<int>(widths.size());
            m_list.InsertColumn(i - 1, heading, preset ? widths[static_cast<std::size_t>(i - 1)] : 80);
        }
        m_columns[static_cast<std::size_t>(i - 1)].indicator = display;
        // For example, with whole values a display size of 10 binds 10 characters and one of 4000
        // binds 256. In a window, every column binds 256.
        chars[static_cast<std::size_t>(i - 1)] =
            m_bWholeValues && display > 0 ? std::min(display, kBoundChars) : kBoundChars;
    }
    // Reads that are not plain bindings make FetchRows read columns after each fetch
    // (ReadColumnsApart).
    const auto reads = PlanColumnReads(shapes, m_readRules);
    m_bColumnsApart = std::any_of(reads.begin(), reads.end(),
                                  [](BoundColumn::Read read) { return read != BoundColumn::Read::Bound; });
    for (std::size_t i = 0; i < m_columns.size(); ++i) {
        auto& buffer = m_columns[i];
        buffer.read = reads[i];
        if (!BindPlannedColumn(Statement(), static_cast<SQLUSMALLINT>(i + 1), buffer,
                               static_cast<std::size_t>(chars[i])))
            return false;
    }
    return true;
}

// Fetches one block of rows and writes each row. It checks for a stop request, a cancel, the row
// limit, read failures and write failures. If rows remain, it posts itself again.
void RunController::FetchRows()
{
    if (m_nStopCode != 0) {
        EndStoppedBatch();
        return;
    }
    // A result without columns has no fetch to abort. The next row index is taken so that "Aborted
    // by User" lands on a new row.
    if (m_bCancelled && m_nColumnCount > 0) {
        m_writer.NextRowIndex();
        AbortFetch();
        return;
    }
    // File Only counts the data rows written, as no other row reaches the file.
    const bool countWritten = m_output.GetMode() == OutputDestination::Mode::FileOnly;
    for (int block = 0; block < kFetchBlockRows; ++block) {
        // A fetch is never cancelled from another thread: the SQLite driver answers that by
        // freeing the rows the fetch is reading.
        SQLRETURN rc = SQL_NO_DATA;
        // Without columns there is nothing to fetch: rc stays SQL_NO_DATA and the result ends.
        if (m_nColumnCount > 0) {
            // A fetch may wait on the server: in batch mode an end taken over meets it here.
            m_interrupt->BeginWait();
            rc = SQLFetch(Statement());
            m_interrupt->EndWait();
        }
        if (rc == SQL_NO_DATA) {
            EndOfResult();
            return;
        }
        const int index = m_writer.NextRowIndex();
        const int rows = countWritten ? m_output.m_nRowsWritten - m_nRowsAtStart : index;
        // The limit is checked before the row is written. The limiting row is written only when
        // the run goes on or starts over.
        if (rows >= m_settings.maxRows) {
            m_bLargeResult = true;
            // False means HandleRowLimit has already ended the run.
            if (!HandleRowLimit())
                return;
        }
        // A column that cannot be read after the fetch fails the row as a fetch failure.
        if (SqlSucceeded(rc) && m_bColumnsApart && !ReadColumnsApart())
            rc = SQL_ERROR;
        // Most rows of a File Only run are written straight from the bound buffers.
        if (!SqlSucceeded(rc) || !m_writer.WriteBoundRow(m_columns)) {
            // This path is taken when the fetch failed or when the bound buffers could not be
            // written as they are. The values are then gathered (read whole where needed) and
            // written as a result row.
            if (SqlSucceeded(rc) && !TakeRowValues())
                rc = SQL_ERROR;
            if (!SqlSucceeded(rc)) {
                FailFetch();
                return;
            }
            m_writer.WriteResultRow(m_rowValues);
            // The list's spill failure matters only in a window; batch output does not stop on it.
            if (!m_settings.batch && !m_list.Rows().SpillError().empty()) {
                StopAtListFailure();
                return;
            }
        }
        if (m_settings.batch && m_output.WriteFailed()) {
            StopAtWriteFailure();
            return;
        }
    }
    // A batch run's rows reach the file block by block, so that a signal's log counts them.
    if (m_settings.batch) {
        // A failed flush ends the batch run with the output-file exit code.
        if (!m_output.Flush()) {
            StopAtWriteFailure();
            return;
        }
        m_batch->NoteRowsInFile(m_output.m_nRowsWritten);
    }
    // Give the window's event loop a turn between blocks of rows (in batch mode, for a request
    // to stop).
    m_bLongFetch = true;
    // The wrapped call is dropped once the controller is shut down.
    m_worker.Post(m_life.Wrap([this] {
        if (m_phase == Phase::Fetching)
            FetchRows();
    }));
}

// Fills m_rowValues from the bound buffers. Indicators are in bytes: for example, an indicator of
// 20 gives 10 UTF-16 characters taken straight from the buffer.
bool RunController::TakeRowValues()
{
    BoundColumn* const columns = m_columns.data();
    FetchedValue* const values = m_rowValues.data();
    const std::size_t count = m_columns.size();
    for (std::size_t i = 0; i < count; ++i) {
        auto& buffer = columns[i];
        const SQLLEN indicator = buffer.indicator;
        // Most values are in their buffer whole.
        if (indicator > 0 && indicator <= buffer.fittingBytes) {
            values[i] = {{buffer.text.data(), static_cast<std::size_t>(indicator) / 2}, indicator, true};
            continue;
        }
        // A column read apart holds what was read of the value already.
        if (buffer.read == BoundColumn::Read::Bound) {
            buffer.isWhole = false;
            // A cut bound value is read again only when whole values are wanted and the driver's
            // rules allow reading a bound column again. A failed re-read fails the row.
            if (m_bWholeValues && buffer.IsCut() && m_readRules.ReadsBoundAgain() &&
                !ReadBoundValueWhole(Statement(), static_cast<SQLUSMALLINT>(i + 1), buffer))
                return false;
        }
        values[i] = {buffer.Value(), buffer.indicator, !buffer.isWhole};
    }
    return true;
}

// Every column is handed to ReadColumnAfterFetch, which acts on its planned read. The loop stops
// at the first column that cannot be read.
bool RunController::ReadColumnsApart()
{
    for (std::size_t i = 0; i < m_columns.size(); ++i)
        if (!ReadColumnAfterFetch(Statement(), static_cast<SQLUSMALLINT>(i + 1), m_columns[i], m_bWholeValues,
                                  m_readRules.ReadsBoundAgain()))
            return false;
    return true;
}

// StepAtRowLimit decides from the stored choice, the auto-quit setting (always on in batch mode)
// and a callback that asks the host. Only kStartOver and kGoOn let the fetch continue.
bool RunController::HandleRowLimit()
{
    const RowLimitStep step =
        StepAtRowLimit(m_nLargeResultChoice, m_settings.autoQuitMaxRows || m_settings.batch,
                       [this] { return m_host.AskLargeResultChoice(); });
    switch (step) {
    // The cursor is closed when the statement is freed, and the run ends. In batch mode the output
    // is flushed, and the rows written go to the policy, which gives the exit code.
    case RowLimitStep::kAutoQuit:
        m_list.InsertRow(m_writer.RowIndex(), u"Aborted after Max rows");
        m_host.RefreshViews();
        FreeStatement(true);
        EndRun();
        if (m_settings.batch) {
            const bool written = m_output.Flush();
            EndBatch(m_batch->RowLimitReached(written, m_output.m_nRowsWritten, m_strProcessedSql));
        }
        return false;
    case RowLimitStep::kAbortedByUser:
        AbortFetch();
        return false;
    // The rows so far are dropped and the index goes back to 0, so the limiting row becomes the
    // first row of the list.
    case RowLimitStep::kStartOver:
        m_list.RemoveAllRows();
        m_writer.SetRowIndex(0);
        return true;
    case RowLimitStep::kGoOn:
        break;
    }
    return true;
}

// Marks the end at the current row index, closes the cursor and ends the run. No batch exit code
// is set here.
void RunController::AbortFetch()
{
    m_list.InsertRow(m_writer.RowIndex(), std::u16string(kAbortedByUser));
    m_list.SizeColumnToHeading(0);
    m_host.RefreshViews();
    FreeStatement(true);
    EndRun();
}

// The first diagnostic is read before the statement is freed, and "Fetch failed" is used when
// there is none. In batch mode the run ends with the statement-failed exit code.
void RunController::FailFetch()
{
    const auto records = StatementDiagnostics(u". Fetch State ", false);
    const std::u16string text = records.empty() ? u"Fetch failed" : records.front();
    m_list.InsertRow(m_writer.RowIndex(), text);
    if (m_output.GetMode() == OutputDestination::Mode::FileList)
        m_writer.AddPendingLine(text);
    FreeStatement();
    m_list.SizeColumnToHeading(0);
    EndRun();
    if (m_settings.batch)
        EndBatch(m_batch->StatementFailed(text, m_strProcessedSql));
}

void RunController::StopAtWriteFailure()
{
    FreeStatement();
    EndRun();
    EndBatch(m_batch->OutputWriteFailed(m_strProcessedSql));
}

// The message takes a new row index so that it does not overwrite the last row written.
void RunController::StopAtListFailure()
{
    // The list keeps its rows in memory from now on: the fetch ends rather than outgrow it.
    m_list.InsertRow(m_writer.NextRowIndex(), u"Output list stopped: " + m_list.Rows().SpillError());
    m_list.SizeColumnToHeading(0);
    m_host.RefreshViews();
    FreeStatement(true);
    EndRun();
}

void RunController::EndOfResult()
{
    // Leaving Fetching makes any FetchRows continuation still posted do nothing.
    m_phase = Phase::Executing;
    // A batch run's rows reach the file result by result too, so that a signal's log counts
    // them where a statement returns many small results.
    if (m_settings.batch && m_output.m_nRowsWritten != m_batch->RowsInFile()) {
        if (!m_output.Flush()) {
            StopAtWriteFailure();
            return;
        }
        m_batch->NoteRowsInFile(m_output.m_nRowsWritten);
    }
    // A statement with no columns, no counted rows and no parameters gets a completion row at its
    // first result only. For example, "drop table t;" gives "drop table t Completed OKay", because
    // the text is cut at the first '(' or ';'.
    if (m_nColumnCount == 0 && m_nRowCount < 1 && m_nParamCount == 0 && !m_bFurtherResult) {
        const auto& statement = m_cursor.m_strStatement;
        const auto cut = statement.find_first_of(u"(;");
        m_writer.AddRow(statement.substr(0, cut) + u" Completed OKay");
        if (IsFirstStatement())
            m_list.InsertColumn(0, u"Statement Executed!", 800);
    }
    AskMoreResults();
}

void RunController::AskMoreResults()
{
    // A cancel, a stop request or a statement that is already freed means no further result is
    // asked for.
    if (m_bCancelled || m_nStopCode != 0 || !m_exec->statement) {
        EndOfResults();
        return;
    }
    // The rows of a further result go under the run's columns.
    m_bFurtherResult = true;
    // Unbinding keeps the driver from writing into the buffers of the previous result, which
    // DescribeAndBindColumns replaces for the next one.
    SQLFreeStmt(Statement(), SQL_UNBIND);
    if (!m_settings.batch) {
        SubmitCall(SQLMoreResults, [this](SQLRETURN result) { OnMoreResults(result); });
        return;
    }
    QueueTurnStep(TurnStep::MoreResults);
}

// Reached from the worker's posted result in a window, or from the batch turn. A driver without
// SQLMoreResults answers SQL_ERROR with IM001, which counts as no further result rather than a
// failure.
void RunController::OnMoreResults(SQLRETURN result)
{
    m_job = 0;
    if (m_nStopCode != 0) {
        EndStoppedBatch();
        return;
    }
    if (result == SQL_NO_DATA || (result == SQL_ERROR && NoMoreResultsSupport())) {
        EndOfResults();
        return;
    }
    m_nExecResult = result;
    m_nRowCount = -1;
    if (!SqlSucceeded(result)) {
        ProcessFailure();
        return;
    }
    m_bManyResults = true;
    ProcessResult();
}

bool RunController::NoMoreResultsSupport() const
{
    // A driver without the function: the driver manager's IM001. Read without consuming.
    char16_t state[6] = {};
    SQLINTEGER native = 0;
    char16_t message[2] = {};
    SQLSMALLINT length = 0;
    // A two-character message buffer is enough because only the state is compared. Truncation
    // returns SQL_SUCCESS_WITH_INFO, not SQL_ERROR. With no record, the state stays empty and does
    // not match.
    return SQLGetDiagRecW(SQL_HANDLE_STMT, Statement(), 1, AsSqlWChar(state), &native, AsSqlWChar(message), 2,
                          &length) != SQL_ERROR &&
           std::u16string_view(state, 5) == u"IM001";
}

void RunController::EndOfResults()
{
    // The marker row is inserted at the top, which shifts every row down one, so the row index
    // moves on by one too.
    if (m_nLargeResultChoice == kLargeResultLastRows) {
        m_list.InsertRow(0, u"... Previous Data not displayed");
        m_writer.NextRowIndex();
    }
    m_list.SizeColumnToHeading(0);
    EndOfStatement();
}

// Frees the statement and flushes file output before the policy judges the statement. The policy's
// exit code ends the run only in batch mode; otherwise the next statement follows.
void RunController::EndOfStatement()
{
    FreeStatement();
    const bool written = !m_output.IsFileMode() || m_output.Flush();
    const int exitCode = m_batch->StatementEnded(written, m_output.m_nRowsWritten, m_strProcessedSql);
    m_host.RefreshViews();
    if (m_settings.batch && exitCode != 0) {
        EndRun();
        EndBatch(exitCode);
        return;
    }
    NextStatement();
}

void RunController::NextStatement()
{
    // The cursor's notices for a missing terminator or a NUL are shown as rows before the run
    // decides whether to go on.
    const auto next = m_cursor.TakeNextStatement();
    if (next == StatementCursor::Next::MissingTerminator)
        m_writer.AddRow(std::u16string(StatementCursor::kTerminatorRequiredAfterEach));
    if (next == StatementCursor::Next::HoldsNul)
        m_writer.AddRow(std::u16string(StatementCursor::kHoldsNul));
    // In Edit List mode, the editor shows the pending text after every statement.
    if (m_output.GetMode() == OutputDestination::Mode::EditList)
        m_host.SetEditorText(m_output.PendingText());
    if (next == StatementCursor::Next::Statement && !m_bCancelled) {
        ExecuteStatement();
        return;
    }
    if (m_nStopCode != 0) {
        EndStoppedBatch();
        return;
    }
    const bool cancelled = m_bCancelled;
    EndRun();
    if (next == StatementCursor::Next::HoldsNul) {
        RefuseStatementInBatch(StatementCursor::kHoldsNul);
        return;
    }
    // Batch exit codes: a missing terminator means nothing to run, a cancel counts as a failed
    // statement, and otherwise the policy's end code applies.
    if (m_settings.batch) {
        if (next == StatementCursor::Next::MissingTerminator)
            EndBatch(kExitNothingToRun);
        else
            EndBatch(cancelled ? kExitStatementFailed : m_batch->EndCode());
    }
}

} // namespace Zentrova
