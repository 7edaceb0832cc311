/*
 * Runs a compile of the editor text as one ODBC statement and reports the outcome row by row in
 * the output list. Compile clears the list, preprocesses and trims the text, finds the procedure
 * or function name, drops an existing procedure first when the Ingres flag and a create text allow
 * it, then executes. A failed execute goes to ShowFailure; on connections with an Oracle flag,
 * success and failure both read the dictionary error listing, whose rows, when there are any, take
 * the place of the usual heading and lines. Every row goes through m_nRow, which Compile resets to
 * -1 and AddRow raises before each insert.
 */
#include "app/workspace/ProcedureCompiler.h"

#include "app/workspace/OdbcDiagnostics.h"
#include "app/workspace/SqlNames.h"
#include "app/workspace/SqlPreprocessor.h"
#include "app/workspace/StatementHandle.h"

#include <array>
#include <vector>

namespace Zentrova {
namespace {

// Starting width of the one message column, before SizeColumnToHeading fits it to its heading.
constexpr int kListWidth = 800;
// An error listing with more result columns than this stops the command after a message box.
constexpr int kMaxListingColumns = 255;
// Heading buffer in characters, terminator included, so a listing column heading shows at most 23
// characters.
constexpr SQLSMALLINT kHeadingChars = 24;
// Byte length given to SQLBindCol for each listing cell: 260 wide characters with the terminator,
// as the Cell array below declares.
constexpr SQLLEN kCellBytes = 520;
// Characters of the run text shown when a failed compile has no diagnostic record, e.g. the first
// 200 of a 5000-character procedure.
constexpr std::size_t kStatementEcho = 200;

// A statement on the connection; empty when it cannot be allocated.
StatementHandle AllocateStatement(SQLHDBC dbc)
{
    // Left empty for a null connection; Execute and the listing both check for an empty handle.
    StatementHandle statement;
    if (dbc != SQL_NULL_HDBC)
        statement.Allocate(dbc);
    return statement;
}

SQLRETURN Execute(const StatementHandle& statement, const std::u16string& text)
{
    // An empty statement reports SQL_INVALID_HANDLE without reaching the driver, so callers take
    // their usual failure path.
    if (!statement)
        return SQL_INVALID_HANDLE;
    // SQLExecDirectW takes a non-const pointer, hence the cast; SQL_NTS has the driver read the
    // text up to its terminator.
    return SQLExecDirectW(statement.Get(), const_cast<SQLWCHAR*>(AsSqlWChar(text.c_str())), SQL_NTS);
}

std::vector<std::u16string> StatementDiagnostics(SQLHSTMT stmt, std::u16string_view separator, bool all)
{
    return ReadDiagnostics(SQL_HANDLE_STMT, stmt, separator, all);
}

// Either flag, the server's or the driver's, selects the dictionary error listing and the
// upper-cased name in the success line.
bool IsOracle(const DbmsKindFlags& flags)
{
    return flags.m_bOracle || flags.m_bOracleDriver;
}

// The dictionary query of the compiler's errors for the object.
std::u16string ErrorListingQuery(const std::u16string& objectName, const SqlQuoting& quoting)
{
    // The name enters as a literal built by LiteralText with the connection's quoting. The join
    // pairs each error with the source line of the same number; the column order Code, Error,
    // Line, Position is what ListOracleErrors shows, with column widths and the cleaning of the
    // first column depending on it.
    return u"Select b.text as Code, a.text as Error, "
           u"a.line as Line, a.position as Position "
           u" from user_errors a, user_source b "
           u" where a.name = b.name and a.line = b.line "
           u" and a.name = '" +
           LiteralText(objectName, quoting) + u"' order by a.line, a.position";
}

// Makes one source line fit a list cell: newlines are dropped and tabs become blanks, so "\tx :=
// 1;\n" gives " x := 1;".
std::u16string SourceLine(std::u16string_view text)
{
    std::u16string line;
    line.reserve(text.size());
    for (const char16_t c : text) {
        if (c == u'\n')
            continue;
        line += c == u'\t' ? u' ' : c;
    }
    return line;
}

} // namespace

void ProcedureCompiler::AddRow(const std::u16string& text)
{
    // Raising first puts the first row of a run, after the reset to -1, at index 0 and each later
    // one right after the last.
    ++m_nRow;
    m_list.InsertRow(m_nRow, text);
}

void ProcedureCompiler::AddMessageRows(const std::u16string& text)
{
    // Each piece from SplitMessageRows becomes its own row; an empty text still gives one empty
    // row.
    for (const auto& piece : SplitMessageRows(text))
        AddRow(piece);
}

void ProcedureCompiler::ShowNotExecuted(const std::u16string& text)
{
    // The column comes first so the row added next has a cell for its text.
    m_list.InsertColumn(0, u"Statement Not Executed", kListWidth);
    AddRow(text);
    m_list.SizeColumnToHeading(0);
}

void ProcedureCompiler::Compile(const std::u16string& editorText, std::u16string* pendingText,
                                std::u16string_view lineEnd)
{
    // Kept for ListOracleErrors, which ends a failed-fetch line in the pending text with it.
    m_pendingLineEnd = lineEnd;
    m_list.Clear();
    m_nRow = -1;
    // Cleared first so RunText is empty when the command stops for lack of a connection.
    m_runText.clear();
    if (m_connection.main == SQL_NULL_HDBC) {
        ShowNotExecuted(u"No ODBC Connection established");
        return;
    }
    // Trimming sees the preprocessed text, so the trailing "Exit;" and "/" are cut from what the
    // preprocessor returns.
    m_runText = TrimCompileText(SqlPreprocessor(m_messages, m_connection.quoting).PreprocessSql(editorText));
    // Empty when neither keyword occurs outside quotes and comments or no valid name follows it;
    // then nothing is sent.
    const auto name = FindProcedureName(m_runText, m_connection.quoting);
    if (!name) {
        ShowNotExecuted(u"Unable to locate Procedure name.");
        return;
    }

    // When allocation fails the handle stays empty and each Execute below returns
    // SQL_INVALID_HANDLE, which the failure path reports.
    const StatementHandle compile = AllocateStatement(m_connection.main);
    std::u16string dropText;
    // Only a text that creates this very procedure replaces an old one.
    if (m_connection.flags.m_bIngres && name->createsProcedure) {
        dropText = u"drop procedure " + name->name;
        // Only a plain SQL_SUCCESS keeps the drop text, which later appears as a row;
        // SQL_SUCCESS_WITH_INFO or any failure clears it, and the compile goes ahead either way.
        if (Execute(compile, dropText) != SQL_SUCCESS)
            dropText.clear();
        // Closing the cursor lets the same statement run the compile next.
        if (compile)
            SQLFreeStmt(compile.Get(), SQL_CLOSE);
    }

    const SQLRETURN rc = Execute(compile, m_runText);
    const bool oracle = IsOracle(m_connection.flags);
    if (!SqlSucceeded(rc)) {
        ShowFailure(compile.Get(), *name, dropText, pendingText);
        m_list.SizeColumnToHeading(0);
        return;
    }

    // Notices and warnings of a compile that succeeded with information are shown too.
    std::vector<std::u16string> information;
    // Read from the compile statement before the listing runs; the listing uses its own statement,
    // on the second connection when one is set.
    if (rc == SQL_SUCCESS_WITH_INFO)
        information = StatementDiagnostics(compile.Get(), u". SQL State ", true);
    int listed = 0;
    if (oracle) {
        listed = ListOracleErrors(name->objectName, pendingText);
        // -1 means the listing already showed its column-limit message; nothing more is added and
        // the column is not sized.
        if (listed < 0)
            return;
    }
    // A listing with rows brings its own columns, so the heading and drop line appear only when it
    // listed nothing.
    if (listed == 0) {
        m_list.InsertColumn(0, u"Procedure compiled", kListWidth);
        if (!dropText.empty())
            AddRow(dropText);
    }
    // Information rows follow the drop line, or the listing's rows when there were some.
    for (const auto& record : information)
        AddMessageRows(record);
    if (listed == 0) {
        // The shown name is upper-cased outside double quotes: hr."Calc" shows as HR."Calc".
        const std::u16string shown = oracle ? UpperOutsideQuotes(name->name) : name->name;
        AddRow(u"Procedure " + shown + u" compiled okay");
    }
    m_list.SizeColumnToHeading(0);
}

void ProcedureCompiler::ShowFailure(SQLHSTMT compile, const ProcedureName& name,
                                    const std::u16string& dropText, std::u16string* pendingText)
{
    if (IsOracle(m_connection.flags)) {
        const int listed = ListOracleErrors(name.objectName, pendingText);
        // Listing rows, a failed fetch or -1 after the column-limit message all end the failure
        // report here.
        if (listed != 0)
            return;
        const auto records = StatementDiagnostics(compile, u". SQL State ", false);
        // Without a record the message buffer still holds the start of the statement.
        const std::u16string text =
            records.empty() ? m_runText.substr(0, kStatementEcho) + u". SQL State " : records.front();
        // The message goes in directly at row 0, and m_nRow is raised to count it.
        m_list.InsertRow(0, text);
        ++m_nRow;
        return;
    }
    m_list.InsertColumn(0, u"Procedure Failed to compile", kListWidth);
    // The drop text precedes each diagnostic record, so two records show it twice; long records
    // are split into rows of about 128 characters.
    for (const auto& record : StatementDiagnostics(compile, u". SQL State ", true)) {
        if (!dropText.empty())
            AddRow(dropText);
        AddMessageRows(record);
    }
}

int ProcedureCompiler::ListOracleErrors(const std::u16string& objectName, std::u16string* pendingText)
{
    // The listing prefers the second connection and uses the main one when none is set.
    const SQLHDBC dbc = m_connection.second != SQL_NULL_HDBC ? m_connection.second : m_connection.main;
    const StatementHandle listing = AllocateStatement(dbc);
    const SQLHSTMT stmt = listing.Get();
    // A failed query shows up below as zero columns or as a failed fetch.
    Execute(listing, ErrorListingQuery(objectName, m_connection.quoting));
    SQLSMALLINT columns = 0;
    // A missing statement or a failed column count leaves zero columns, so nothing is bound.
    if (stmt == SQL_NULL_HSTMT || !SqlSucceeded(SQLNumResultCols(stmt, &columns)))
        columns = 0;
    // Over 255 columns the command ends after a message box; -1 tells both callers to add nothing
    // more.
    if (columns > kMaxListingColumns) {
        m_messages.ShowMessage(u"Sorry Can only process 255 columns max.", IMessageSink::MB_OK);
        return -1;
    }

    struct Cell
    {
        // 260 wide characters per cell; the indicator receives the value's length in bytes or
        // SQL_NULL_DATA.
        std::array<char16_t, kCellBytes / sizeof(char16_t)> text{};
        SQLLEN indicator = 0;
    };
    // Sized once before binding, so the cell addresses handed to SQLBindCol stay valid through the
    // fetch loop.
    std::vector<Cell> cells(static_cast<std::size_t>(columns));
    for (SQLSMALLINT i = 1; i <= columns; ++i) {
        std::array<char16_t, kHeadingChars> heading{};
        SQLSMALLINT headingLength = 0;
        SQLSMALLINT type = 0;
        SQLSMALLINT digits = 0;
        SQLSMALLINT nullable = 0;
        SQLULEN size = 0;
        SQLDescribeColW(stmt, static_cast<SQLUSMALLINT>(i), AsSqlWChar(heading.data()), kHeadingChars,
                        &headingLength, &type, &size, &digits, &nullable);
        // Forces a terminator even when a longer column name filled the buffer.
        heading.back() = u'\0';
        // The first two columns, Code and Error in the query, get width 300, the rest 80.
        m_list.InsertColumn(i - 1, heading.data(), i <= 2 ? 300 : 80);
        auto& cell = cells[static_cast<std::size_t>(i - 1)];
        SQLBindCol(stmt, static_cast<SQLUSMALLINT>(i), SQL_C_WCHAR, cell.text.data(), kCellBytes,
                   &cell.indicator);
    }

    int listed = 0;
    for (;;) {
        // Without a statement the loop goes straight to the failure branch, which adds one row and
        // ends it.
        const SQLRETURN rc = stmt == SQL_NULL_HSTMT ? SQL_INVALID_HANDLE : SQLFetch(stmt);
        if (rc == SQL_NO_DATA)
            break;
        // A failed fetch adds its first diagnostic, or "Fetch failed", to the list and to the
        // pending text and counts as one listed row, so Compile shows no "compiled" line.
        if (!SqlSucceeded(rc)) {
            const auto records = StatementDiagnostics(stmt, u". Fetch State ", false);
            const std::u16string text = records.empty() ? u"Fetch failed" : records.front();
            AddRow(text);
            if (pendingText)
                *pendingText += text + m_pendingLineEnd;
            m_list.SizeColumnToHeading(0);
            ++listed;
            break;
        }
        // With no columns there is nothing to show, so a successful fetch ends the loop without
        // counting.
        if (columns == 0)
            break;
        ++listed;
        const auto& first = cells.front();
        // The source text goes in through AddRow, which moves m_nRow to the new row; a null or
        // empty value, indicator 0 or below, gives an empty cell.
        AddRow(first.indicator > 0 ? SourceLine(first.text.data()) : std::u16string());
        for (std::size_t i = 1; i < cells.size(); ++i) {
            // Only non-null, non-empty values are set, in the row AddRow just made; list column i
            // holds result column i+1.
            if (cells[i].indicator > 0)
                m_list.SetCell(m_nRow, static_cast<int>(i), cells[i].text.data());
        }
    }
    // E.g. three error rows return 3; a failed fetch after two rows also returns 3.
    return listed;
}

} // namespace Zentrova
