#include "app/workspace/RunController.h"

#include "CommonNonMfcLib/StringUtil.h"

#include <algorithm>
#include <chrono>
#include <cwctype>

namespace Zentrova {
namespace {

const std::u16string kNotExecuted = u"Statement Not Executed";

std::u16string ToLower(std::u16string text)
{
    for (auto& c : text) {
        if (c < 0x80)
            c = static_cast<char16_t>(std::towlower(c));
    }
    return text;
}

} // namespace

RunController::RunController(IRunHost& host, OutputListModel& list)
    : m_host(host), m_list(list), m_cursor(host), m_self(std::make_shared<RunController*>(this))
{}

RunController::~RunController()
{
    Shutdown();
}

void RunController::SetConnection(SQLHENV env, SQLHDBC dbc, const DbmsKindFlags& flags)
{
    m_hEnv = env;
    m_hDbc = dbc;
    m_flags = flags;
}

void RunController::OnSqlRun()
{
    m_bTextFromViewString = false;
    m_bKeepLargeResultChoice = false;
    m_bRunSkipsHistory = false;
    m_bSkipHistory = false;
    RunSql();
}

void RunController::RunEditorText()
{
    if (m_bRunning)
        return;
    m_bKeepLargeResultChoice = true;
    m_nLargeResultChoice = kLargeResultNone;
    m_bSkipHistory = true;
    m_bRunSkipsHistory = true;
    m_bTextFromViewString = true;
    RunSql();
    m_bTextFromViewString = false;
}

void RunController::RunSql()
{
    if (m_bRunning)
        return;
    m_host.ClearSessionList();
    m_host.SetBusy(true);
    m_bRunning = true;
    m_bCallStatement = false;

    if (m_bTextFromViewString) {
        m_strRunText = m_host.CommandString();
    } else {
        m_strRunText = m_host.EditorSelectedText();
        if (m_strRunText.empty())
            m_strRunText = m_host.EditorText();
    }

    if (!m_cursor.Start(m_strRunText, m_flags)) {
        if (m_cursor.m_bConstructMode) {
            // Construct-mode runs without a statement are finished by the table browser.
            m_host.RefreshViews();
            m_host.SetBusy(false);
            m_bRunning = false;
            m_cursor.m_bConstructMode = false;
            return;
        }
        ShowNotExecuted(std::u16string(StatementCursor::kTerminatorRequired));
        if (m_bBatch)
            EndBatch(kExitNothingToRun);
        return;
    }
    m_nRowIndex = -1;

    auto& pending = m_output.PendingText();
    if (m_output.GetMode() == OutputDestination::Mode::EditList)
        pending = m_host.EditorText() + u"\r\n";
    else if (m_output.IsFileMode())
        pending.clear();
    ExecuteStatement();
}

void RunController::ShowNotExecuted(const std::u16string& text)
{
    m_list.RemoveAllRows();
    m_list.InsertRow(0, text);
    m_list.InsertColumn(0, kNotExecuted, 800);
    m_list.SizeColumnToHeading(0);
    m_host.RefreshViews();
    m_host.SetBusy(false);
    m_bRunning = false;
    m_bCancelled = false;
}

void RunController::ExecuteStatement()
{
    JoinWorker();
    FreeStatement();
    if (m_hDbc == SQL_NULL_HDBC) {
        // A window whose connect failed keeps no connection.
        ShowNotExecuted(u"No ODBC Connection established");
        if (m_bBatch)
            EndBatch(kExitNoStatementHandle);
        return;
    }
    if (!SqlSucceeded(SQLAllocStmt(m_hDbc, &m_hStmt))) {
        m_hStmt = SQL_NULL_HSTMT;
        if (m_bBatch) {
            m_bRunning = false;
            m_host.SetBusy(false);
            EndBatch(kExitNoStatementHandle);
            return;
        }
        ShowNotExecuted(u"FAILED to allocate connection. Session may have been logged out.");
        return;
    }

    m_nParamCount = 0;
    const std::u16string& statement = m_cursor.m_strStatement;
    if (statement.find(u'{') != std::u16string::npos) {
        const std::u16string lower = ToLower(statement);
        if (lower.find(u"call") != std::u16string::npos) {
            m_bCallStatement = true;
            m_nParamCount = static_cast<int>(std::count(lower.begin(), lower.end(), u'?'));
        }
    }
    if (m_nParamCount > 0 && !BindCallParameters())
        return;

    m_strLastSql = statement;
    m_host.ShowRunningDialog(u"Executing Statement");
    StartWorker();
}

bool RunController::BindCallParameters()
{
    auto refuse = [this](const std::u16string& text) {
        FreeStatement();
        ShowNotExecuted(text);
        if (m_bBatch) {
            WriteBatchLog(m_logFile, {u"Statement Failed: " + text, u"SQL: " + m_cursor.m_strStatement});
            EndBatch(kExitStatementFailed);
        }
        return false;
    };
    if (m_nParamCount > kMaxParams)
        return refuse(u"Too many parameter markers: at most 8 output parameters can be bound.");
    std::u16string statement = m_cursor.m_strStatement;
    if (!SqlSucceeded(SQLPrepareW(m_hStmt, AsSqlWChar(statement.data()), SQL_NTS)))
        return refuse(u"Error preparing statement.");
    for (int i = 1; i <= m_nParamCount; ++i) {
        auto& param = m_params[static_cast<std::size_t>(i - 1)];
        param.text[0] = 0;
        SQLULEN size = 0;
        SQLSMALLINT digits = 0;
        SQLSMALLINT nullable = 0;
        if (!SqlSucceeded(SQLDescribeParam(m_hStmt, static_cast<SQLUSMALLINT>(i), &param.sqlType, &size,
                                           &digits, &nullable)))
            return refuse(u"Failed to retrieve parameter information.");
        const SQLLEN bytes = static_cast<SQLLEN>(std::min<SQLULEN>(size * 2, sizeof(param.text)));
        SQLBindParameter(m_hStmt, static_cast<SQLUSMALLINT>(i), SQL_PARAM_OUTPUT, SQL_C_WCHAR, param.sqlType,
                         size, 0, param.text.data(), bytes, &param.indicator);
    }
    return true;
}

void RunController::StartWorker()
{
    std::weak_ptr<RunController*> self = m_self;
    m_bExecuting = true;
    m_workerDone = std::make_shared<std::atomic<bool>>(false);
    m_worker = std::thread([self, done = m_workerDone, stmt = m_hStmt, text = m_cursor.m_strStatement,
                            &host = m_host]() mutable {
        const SQLRETURN result = SQLExecDirectW(stmt, AsSqlWChar(text.data()), SQL_NTS);
        done->store(true);
        host.Post([self, result] {
            if (auto owner = self.lock())
                (*owner)->OnQueryDone(result);
        });
    });
}

void RunController::OnAbortQuery()
{
    m_host.SetRunningDialogText(u"Cancelling ...");
    if (m_bExecuting) {
        m_bCancelled = true;
        SQLCancel(m_hStmt);
    }
}

void RunController::OnQueryDone(SQLRETURN result)
{
    JoinWorker();
    m_nExecResult = result;
    m_host.CloseRunningDialog();
    if (m_cursor.m_bConstructMode)
        EndRun(); // table constructs are processed by the table browser
    else
        ProcessResults();
    m_cursor.m_bConstructMode = false;
    // Every statement of a run that came through RunEditorText stays out of the history.
    m_bSkipHistory = m_bRunSkipsHistory;
}

void RunController::JoinWorker()
{
    if (m_worker.joinable())
        m_worker.join();
    m_bExecuting = false;
}

void RunController::FreeStatement()
{
    if (m_hStmt != SQL_NULL_HSTMT) {
        SQLFreeStmt(m_hStmt, SQL_DROP);
        m_hStmt = SQL_NULL_HSTMT;
    }
    m_columns.clear();
}

void RunController::EndRun()
{
    m_host.SetBusy(false);
    m_bRunning = false;
    m_bCancelled = false;
    m_bFetching = false;
}

void RunController::EndBatch(int exitCode)
{
    if (exitCode != 0)
        m_host.SetExitCode(exitCode);
    m_output.CloseFile();
    m_host.PostAppExit();
}

void RunController::Shutdown()
{
    // A cancel that reaches the driver before it starts the statement is lost: repeat it
    // until the execution call has returned.
    while (m_bExecuting && m_workerDone && !m_workerDone->load()) {
        SQLCancel(m_hStmt);
        for (int i = 0; i < 20 && !m_workerDone->load(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    JoinWorker();
    m_self.reset();
    FreeStatement();
    m_bRunning = false;
    m_output.CloseFile();
}

bool RunController::OnExecuteBlock()
{
    if (m_bRunning)
        return false;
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
        SQLHSTMT stmt = SQL_NULL_HSTMT;
        if (SqlSucceeded(SQLAllocStmt(m_hDbc, &stmt))) {
            const SQLRETURN rc = SQLExecDirectW(stmt, AsSqlWChar(text.data()), SQL_NTS);
            if (SqlSucceeded(rc)) {
                m_list.InsertColumn(0, u"Block completed", 800);
                m_list.InsertRow(0, u"Block completed okay");
            } else {
                m_list.InsertColumn(0, u"Block failed", 800);
                std::swap(stmt, m_hStmt);
                auto records = ReadDiagnostics(u". SQL State ", false);
                std::swap(stmt, m_hStmt);
                if (records.empty())
                    records.push_back(u"The data source returned no diagnostic. Return Code " +
                                      Utf8ToWide(std::to_string(rc)));
                const int saved = m_nRowIndex;
                m_nRowIndex = -1;
                AddMessageRows(records.front());
                m_nRowIndex = saved;
                m_host.RefreshViews();
            }
            SQLFreeStmt(stmt, SQL_DROP);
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
