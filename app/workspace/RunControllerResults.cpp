// Result processing of the run road: what one executed statement shows, and the next step.
#include "app/workspace/RunController.h"

#include "CommonNonMfcLib/StringUtil.h"

#include <algorithm>

namespace Zentrova {
namespace {

constexpr std::size_t kRowPiece = 128;
constexpr std::size_t kListCellChars = 256;
constexpr SQLLEN kBatchDisplayLimit = 50000;
constexpr int kFetchBlockRows = 2000;
// SQLErrorW consumes one record per call; the buffer is as large as a message length can say.
constexpr SQLSMALLINT kMessageChars = 32767;
constexpr int kMaxDiagnosticRecords = 256;
// Message lines in the pending text end like result lines: a narrow file turns "\n" into
// "\r\n" itself, so "\r\n" here would come out as "\r\r\n".
constexpr std::u16string_view kMessageLineEnd = u"\n";

bool IsBlank(char16_t c)
{
    return c == u' ';
}

std::u16string FirstWord(const std::u16string& statement)
{
    return statement.substr(0, statement.find(u' '));
}

} // namespace

std::vector<std::u16string> RunController::ReadDiagnostics(const char16_t* separator, bool all)
{
    std::vector<std::u16string> records;
    std::u16string message(static_cast<std::size_t>(kMessageChars) + 1, u'\0');
    for (int i = 0; i < kMaxDiagnosticRecords; ++i) {
        char16_t state[6] = {};
        SQLINTEGER native = 0;
        SQLSMALLINT length = 0;
        const SQLRETURN rc = SQLErrorW(m_hEnv, m_hDbc, m_hStmt, AsSqlWChar(state), &native,
                                       AsSqlWChar(message.data()), kMessageChars, &length);
        if (!SqlSucceeded(rc))
            break;
        const auto used = std::min<std::size_t>(static_cast<std::size_t>(std::max<SQLSMALLINT>(length, 0)),
                                                std::char_traits<char16_t>::length(message.data()));
        records.push_back(message.substr(0, used) + separator + std::u16string(state));
        if (!all)
            break;
    }
    return records;
}

void RunController::AddRow(const std::u16string& text)
{
    ++m_nRowIndex;
    m_list.InsertRow(m_nRowIndex, text);
}

void RunController::AddMessageRows(const std::u16string& text)
{
    std::u16string_view rest = text;
    while (rest.size() > kRowPiece) {
        std::size_t cut = kRowPiece;
        while (cut < rest.size() && !IsBlank(rest[cut]))
            ++cut;
        AddRow(std::u16string(rest.substr(0, cut)));
        rest.remove_prefix(cut);
    }
    AddRow(std::u16string(rest));
}

void RunController::InsertHeading(const std::u16string& heading, int width)
{
    m_list.InsertColumn(0, heading, width);
    m_list.SizeColumnToHeading(0);
}

void RunController::ProcessResults()
{
    if (!m_bKeepLargeResultChoice)
        m_nLargeResultChoice = kLargeResultNone;
    m_strProcessedSql = m_cursor.m_strStatement;

    if (SqlSucceeded(m_nExecResult) && !m_bSkipHistory) {
        if (m_cursor.m_strStatement.empty() || m_cursor.m_strStatement.back() != u';')
            m_cursor.m_strStatement += u';';
        m_host.RecordHistory(m_cursor.m_strStatement);
    }
    if (IsFirstStatement())
        m_list.Clear();

    m_nRowCount = -1;
    if (!SqlSucceeded(m_nExecResult)) {
        ShowFailure();
        if (m_bBatch) {
            m_host.SetBusy(false);
            m_bRunning = false;
            // The diagnostic lines end with a line end of their own; the log adds one per line.
            std::u16string failure = m_output.PendingText();
            while (!failure.empty() && failure.back() == u'\n')
                failure.pop_back();
            // The statement's failure decides the exit code, whether or not the log is written.
            WriteBatchLog(m_logFile, {u"Statement Failed: " + failure, u"SQL: " + m_strProcessedSql});
            FreeStatement();
            EndBatch(kExitStatementFailed);
            return;
        }
        EndOfStatement();
        return;
    }
    if (m_nExecResult == SQL_SUCCESS_WITH_INFO)
        ShowInformation();
    ShowParamsAndCount();
    DescribeAndBindColumns();
    m_bFetching = true;
    FetchRows();
}

void RunController::ShowFailure()
{
    if (IsFirstStatement()) {
        m_list.RemoveAllRows();
        m_list.InsertColumn(0, u"Statement Failed!", 800);
    }
    const bool toPending = m_output.GetMode() == OutputDestination::Mode::FileList || m_bBatch;
    for (const auto& record : ReadDiagnostics(u". SQL State ", true)) {
        AddMessageRows(record);
        if (toPending)
            m_output.PendingText() += record + std::u16string(kMessageLineEnd);
    }
    m_list.SizeColumnToHeading(0);
    m_host.RefreshViews();
}

void RunController::ShowInformation()
{
    const auto records = ReadDiagnostics(u". SQL State ", false);
    if (records.empty() || records.front().ends_with(u". SQL State 01004"))
        return;
    AddRow(records.front());
    if (m_output.GetMode() == OutputDestination::Mode::FileList)
        m_output.PendingText() += records.front() + std::u16string(kMessageLineEnd);
    if (IsFirstStatement())
        InsertHeading(u"Statement Information", 300);
}

void RunController::ShowParamsAndCount()
{
    if (m_nParamCount > 0) {
        for (int i = 1; i <= m_nParamCount; ++i) {
            const auto& param = m_params[static_cast<std::size_t>(i - 1)];
            m_list.InsertColumn(i - 1, u"Param", 300);
            std::u16string text;
            if (param.indicator > 0 || param.indicator == SQL_NTS)
                text.assign(param.text.data(), std::char_traits<char16_t>::length(param.text.data()));
            if (i == 1)
                AddRow(text);
            else
                m_list.SetCell(m_nRowIndex, i - 1, text);
        }
        m_list.SizeColumnToHeading(0);
    }
    SQLLEN count = -1;
    const SQLRETURN rc = SQLRowCount(m_hStmt, &count);
    m_nRowCount = rc == SQL_ERROR ? -1 : count;
    if (rc != SQL_ERROR && count >= 0 && m_nParamCount == 0) {
        const std::u16string text =
            Utf8ToWide(std::to_string(count)) + u" rows " + FirstWord(m_cursor.m_strStatement) + u"'d";
        if (m_output.GetMode() == OutputDestination::Mode::FileList)
            m_output.PendingText() += text + std::u16string(kMessageLineEnd);
        AddRow(text);
        if (IsFirstStatement())
            InsertHeading(u"Statement Executed.", 800);
    }
}

void RunController::DescribeAndBindColumns()
{
    SQLSMALLINT count = 0;
    if (!SqlSucceeded(SQLNumResultCols(m_hStmt, &count)) || count < 0)
        count = 0;
    if (count > kMaxColumns) {
        m_host.ShowMessage(u"Sorry Can only process the first 1000 columns.", IMessageSink::MB_OK);
        count = kMaxColumns;
    }
    m_nColumnCount = count;
    m_columns.assign(static_cast<std::size_t>(count), {});
    const bool wideBuffers = m_bBatch || m_output.IsFileMode();
    for (int i = 1; i <= count; ++i) {
        const auto column = static_cast<SQLUSMALLINT>(i);
        char16_t name[64] = {};
        SQLSMALLINT nameLength = 0;
        SQLSMALLINT type = 0;
        SQLULEN size = 0;
        SQLSMALLINT digits = 0;
        SQLSMALLINT nullable = 0;
        SQLDescribeColW(m_hStmt, column, AsSqlWChar(name), 64, &nameLength, &type, &size, &digits, &nullable);
        SQLLEN display = 0;
        SQLColAttributesW(m_hStmt, column, SQL_COLUMN_DISPLAY_SIZE, nullptr, 0, nullptr, &display);
        if (size > 0 && display == 0)
            display = 256;
        std::u16string heading(name, std::char_traits<char16_t>::length(name));
        if (m_bBatch) {
            display = std::min(display, kBatchDisplayLimit);
        } else if (display > 256) {
            display = 256;
            heading += u"  (WARNING: Output truncated to 256 characters)";
        }
        if (IsFirstStatement()) {
            const bool preset =
                m_bColumnPresets && i <= m_nPresetCount && i <= static_cast<int>(m_nPresetWidth.size());
            m_list.InsertColumn(i - 1, heading,
                                preset ? m_nPresetWidth[static_cast<std::size_t>(i - 1)] : 80);
        }
        auto& buffer = m_columns[static_cast<std::size_t>(i - 1)];
        const SQLLEN chars = wideBuffers ? (display > 0 ? display : kBatchDisplayLimit) : 256;
        buffer.text.assign(static_cast<std::size_t>(chars) + 1, u'\0');
        buffer.indicator = display;
        SQLBindCol(m_hStmt, column, SQL_C_WCHAR, buffer.text.data(), chars * 2 + 2, &buffer.indicator);
    }
    m_bColumnPresets = false;
}

void RunController::FetchRows()
{
    for (int block = 0; block < kFetchBlockRows || m_bBatch; ++block) {
        const SQLRETURN rc = m_nColumnCount > 0 ? SQLFetch(m_hStmt) : SQL_NO_DATA;
        if (rc == SQL_NO_DATA) {
            EndOfResult();
            return;
        }
        ++m_nRowIndex;
        if (m_nRowIndex >= m_nMaxRows && !HandleRowLimit())
            return;
        if (!SqlSucceeded(rc)) {
            const auto records = ReadDiagnostics(u". Fetch State ", false);
            const std::u16string text = records.empty() ? u"Fetch failed" : records.front();
            m_list.InsertRow(m_nRowIndex, text);
            if (m_output.GetMode() == OutputDestination::Mode::FileList)
                m_output.PendingText() += text + std::u16string(kMessageLineEnd);
            FreeStatement();
            m_list.SizeColumnToHeading(0);
            EndRun();
            if (m_bBatch) {
                WriteBatchLog(m_logFile, {u"Statement Failed: " + text, u"SQL: " + m_strProcessedSql});
                EndBatch(kExitStatementFailed);
            }
            return;
        }
        AddFetchedRow();
        if (m_bBatch && m_output.WriteFailed()) {
            FreeStatement();
            EndRun();
            WriteBatchLog(m_logFile, {u"Output file write failed", u"SQL: " + m_strProcessedSql});
            EndBatch(kExitOutputFile);
            return;
        }
    }
    // Give the owner's event loop a turn between blocks of rows.
    std::weak_ptr<RunController*> self = m_self;
    m_host.Post([self] {
        if (auto owner = self.lock(); owner && (*owner)->m_bFetching)
            (*owner)->FetchRows();
    });
}

bool RunController::HandleRowLimit()
{
    if (m_nLargeResultChoice == kLargeResultNone && (m_bAutoQuitMaxRows || m_bBatch)) {
        m_list.InsertRow(m_nRowIndex, u"Aborted after Max rows");
        m_host.RefreshViews();
        SQLFreeStmt(m_hStmt, SQL_CLOSE);
        FreeStatement();
        EndRun();
        if (m_bBatch) {
            WriteBatchLog(m_logFile, {Utf8ToWide(std::to_string(m_nRowIndex)) + u" rows outputted"});
            EndBatch(kExitRowLimit);
        }
        return false;
    }
    if (m_nLargeResultChoice == kLargeResultNone) {
        m_nLargeResultChoice = m_host.AskLargeResultChoice();
        if (m_nLargeResultChoice == kLargeResultAbort) {
            m_list.InsertRow(m_nRowIndex, u"Aborted by User");
            m_list.SizeColumnToHeading(0);
            m_host.RefreshViews();
            SQLFreeStmt(m_hStmt, SQL_CLOSE);
            FreeStatement();
            EndRun();
            return false;
        }
        if (m_nLargeResultChoice == kLargeResultLastRows) {
            m_list.RemoveAllRows();
            m_nRowIndex = 0;
        }
        return true;
    }
    if (m_nLargeResultChoice == kLargeResultLastRows) {
        m_list.RemoveAllRows();
        m_nRowIndex = 0;
    }
    return true;
}

void RunController::AddFetchedRow()
{
    const auto mode = m_output.GetMode();
    if (mode != OutputDestination::Mode::FileOnly) {
        for (int i = 0; i < m_nColumnCount; ++i) {
            const auto& buffer = m_columns[static_cast<std::size_t>(i)];
            std::u16string cell;
            if (buffer.indicator > 0 || buffer.indicator == SQL_NO_TOTAL) {
                const std::size_t length = std::char_traits<char16_t>::length(buffer.text.data());
                cell.assign(buffer.text.data(), std::min(length, kListCellChars));
            }
            if (i == 0)
                m_list.InsertRow(m_nRowIndex, std::move(cell));
            else
                m_list.SetCell(m_nRowIndex, i, std::move(cell));
        }
    }
    if (mode == OutputDestination::Mode::ListOnly)
        return;
    m_rowValues.clear();
    for (const auto& buffer : m_columns) {
        // The indicator tells the length in bytes; a value longer than the buffer was cut.
        const std::size_t capacity = buffer.text.size() - 1;
        const std::size_t length = buffer.indicator > 0
                                       ? std::min(static_cast<std::size_t>(buffer.indicator) / 2, capacity)
                                       : std::char_traits<char16_t>::length(buffer.text.data());
        m_rowValues.push_back({std::u16string_view(buffer.text.data(), length), buffer.indicator});
    }
    AppendResultLine(m_output.PendingText(), m_rowValues, m_format, m_bBatch);
    if (m_output.IsFileMode()) {
        ++m_output.m_nRowsWritten;
        m_output.WritePending();
    }
}

void RunController::EndOfResult()
{
    m_bFetching = false;
    if (m_nColumnCount == 0 && m_nRowCount < 1 && m_nParamCount == 0) {
        const auto& statement = m_cursor.m_strStatement;
        const auto cut = statement.find_first_of(u"(;");
        AddRow(statement.substr(0, cut) + u" Completed OKay");
        if (IsFirstStatement())
            m_list.InsertColumn(0, u"Statement Executed!", 800);
    }
    if (m_nLargeResultChoice == kLargeResultLastRows) {
        m_list.InsertRow(0, u"... Previous Data not displayed");
        ++m_nRowIndex;
    }
    m_list.SizeColumnToHeading(0);
    EndOfStatement();
}

void RunController::EndOfStatement()
{
    FreeStatement();
    bool filesOk = true;
    if (m_output.IsFileMode())
        filesOk = m_output.Flush();
    if (!m_logFile.empty())
        filesOk = WriteBatchLog(m_logFile,
                                {Utf8ToWide(std::to_string(m_output.m_nRowsWritten)) + u" rows outputted"}) &&
                  filesOk;
    m_host.RefreshViews();
    if (m_bBatch && !filesOk) {
        EndRun();
        EndBatch(kExitOutputFile);
        return;
    }
    NextStatement();
}

void RunController::NextStatement()
{
    const auto next = m_cursor.TakeNextStatement();
    if (next == StatementCursor::Next::MissingTerminator)
        AddRow(std::u16string(StatementCursor::kTerminatorRequiredAfterEach));
    if (m_output.GetMode() == OutputDestination::Mode::EditList)
        m_host.SetEditorText(m_output.PendingText());
    if (next == StatementCursor::Next::Statement && !m_bCancelled) {
        ExecuteStatement();
        return;
    }
    const bool cancelled = m_bCancelled;
    EndRun();
    if (m_bBatch) {
        if (next == StatementCursor::Next::MissingTerminator)
            EndBatch(kExitNothingToRun);
        else
            EndBatch(cancelled ? kExitStatementFailed : 0);
    }
}

} // namespace Zentrova
