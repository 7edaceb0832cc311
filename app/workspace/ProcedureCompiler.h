#pragma once

#include "OdbcClientLib/OdbcApi.h"
#include "app/workspace/DbmsKindFlags.h"
#include "app/workspace/IMessageSink.h"
#include "app/workspace/OutputListModel.h"
#include "app/workspace/ProcedureText.h"
#include "app/workspace/SqlTextScanner.h"

#include <string>

namespace Zentrova {

// The handles a compile uses: the main connection compiles, the second one (the main one when
// there is none) lists Oracle's errors.
struct CompileConnection
{
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC main = SQL_NULL_HDBC;
    SQLHDBC second = SQL_NULL_HDBC;
    DbmsKindFlags flags;
    SqlQuoting quoting;
};

// "Compile PL/SQL": sends the editor's whole text as one statement that creates a procedure
// or function and shows the outcome in the output list: for Oracle the compiler's errors
// from user_errors and user_source, for other products the driver's diagnostics. Ingres'
// procedure of the same name is dropped first. Runs synchronously on the caller's thread.
class ProcedureCompiler
{
public:
    ProcedureCompiler(const CompileConnection& connection, OutputListModel& list, IMessageSink& messages)
        : m_connection(connection), m_list(list), m_messages(messages)
    {}

    // Compiles the editor's text. pendingText is the File + List mode's pending output text
    // (a failed listing fetch is added to it, ended with lineEnd, as the file's lines are), or
    // null.
    void Compile(const std::u16string& editorText, std::u16string* pendingText,
                 std::u16string_view lineEnd = u"\n");

    // The text sent, after preparation and trimming.
    const std::u16string& RunText() const noexcept { return m_runText; }

private:
    void ShowNotExecuted(const std::u16string& text);
    void AddRow(const std::u16string& text);
    void AddMessageRows(const std::u16string& text);
    void ShowFailure(SQLHSTMT compile, const ProcedureName& name, const std::u16string& dropText,
                     std::u16string* pendingText);
    // The Oracle error listing; the number of rows it listed, or -1 when the command ends.
    int ListOracleErrors(const std::u16string& objectName, std::u16string* pendingText);

    CompileConnection m_connection;
    OutputListModel& m_list;
    IMessageSink& m_messages;
    std::u16string m_runText;
    std::u16string m_pendingLineEnd;
    int m_nRow = -1;
};

} // namespace Zentrova
