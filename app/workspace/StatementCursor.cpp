/*
 * Hands out a run's statements one at a time from one of two sources. The first is a prepared
 * script, cut at each terminator that FindStatementTerminator finds under the preprocessor's
 * quoting. The second is a list of statements a command built. A non-empty m_built is what sends
 * TakeNextStatement to the list. The script string is never shortened; m_nScriptStart moves
 * forward instead, and the public run state is left for the run road to read.
 */
#include "app/workspace/StatementCursor.h"

#include "app/workspace/SqlWhiteSpace.h"
#include "app/workspace/StatementSplitter.h"

#include <algorithm>

namespace Zentrova {
namespace {

bool IsBlank(std::u16string_view text)
{
    // An empty range counts as blank, so ";;" holds an empty statement.
    return std::all_of(text.begin(), text.end(), IsSqlSpace);
}

} // namespace

StatementCursor::Next StatementCursor::Start(std::u16string text, const DbmsKindFlags& flags,
                                             bool constructMode)
{
    m_flags = flags;
    // Clearing the built list makes TakeNextStatement take the script path.
    m_built.clear();
    m_strPrepared = PrepareScript(std::move(text), constructMode);
    m_nScriptStart = 0;
    // Number 1 makes CutStatement apply the rule for a run's first statement.
    const Next next = CutNextStatement(1);
    if (next == Next::End || next == Next::MissingTerminator)
        m_nNextIndex = -1;
    return next;
}

bool StatementCursor::StartStatements(std::vector<std::u16string> statements, const DbmsKindFlags& flags)
{
    m_flags = flags;
    m_built = std::move(statements);
    m_nBuiltNext = 0;
    m_strPrepared.clear();
    m_nScriptStart = 0;
    // With no script, the script path can only end once the list is used up.
    m_nNextIndex = -1;
    if (m_built.empty())
        return false;
    TakeBuilt(true);
    m_nStatementNumber = 1;
    return true;
}

void StatementCursor::TakeBuilt(bool firstStatement)
{
    const std::u16string& statement = m_built[m_nBuiltNext++];
    // A statement ending in ";" goes to CutStatement with that ";" as its terminator. One without
    // is handed out unchanged.
    if (statement.ends_with(u';'))
        m_strStatement =
            CutStatement(statement, static_cast<int>(statement.size() - 1), m_flags, firstStatement);
    else
        m_strStatement = statement;
}

StatementCursor::Next StatementCursor::TakeNextStatement()
{
    const int previousNumber = m_nStatementNumber;
    m_nStatementNumber = -1;
    if (!m_built.empty()) {
        // After the last built statement the list is cleared, so any later call takes the script
        // path and ends there, since m_nNextIndex is -1.
        if (m_nBuiltNext >= m_built.size()) {
            m_built.clear();
            return Next::End;
        }
        TakeBuilt(false);
        m_nStatementNumber = previousNumber + 1;
        return Next::Statement;
    }
    if (m_nNextIndex < 0 || static_cast<std::size_t>(m_nNextIndex) >= Script().size()) {
        m_nNextIndex = -1;
        return Next::End;
    }
    // Positions are relative to Script(). For "a; b;" with m_nNextIndex 2, this drops "a;" and the
    // blank, leaving "b;".
    DropScriptHead(static_cast<std::size_t>(m_nNextIndex));
    const Next next = CutNextStatement(previousNumber + 1);
    if (next != Next::Statement) {
        m_nStatementNumber = -1;
        // After HoldsNul, m_nNextIndex still points past the refused statement.
        if (next != Next::HoldsNul)
            m_nNextIndex = -1;
    }
    return next;
}

void StatementCursor::DropScriptHead(std::size_t count)
{
    // Clamping makes a count past the end leave an empty script.
    std::size_t start = std::min(m_nScriptStart + count, m_strPrepared.size());
    while (start < m_strPrepared.size() && IsSqlSpace(m_strPrepared[start]))
        ++start;
    m_nScriptStart = start;
}

StatementCursor::Next StatementCursor::CutNextStatement(int number)
{
    for (;;) {
        const std::u16string_view script = Script();
        const int terminator = FindStatementTerminator(script, m_preprocessor.Quoting());
        if (terminator < 0)
            return script.empty() ? Next::End : Next::MissingTerminator;
        const auto length = static_cast<std::size_t>(terminator);
        if (IsBlank(script.substr(0, length))) {
            // An empty statement between two ";" is not sent.
            DropScriptHead(length + 1);
            continue;
        }
        // The index is relative to the current Script(); TakeNextStatement later drops exactly
        // this much from its head.
        m_nNextIndex = terminator + 1;
        m_strStatement = CutStatement(script, terminator, m_flags, number == 1);
        m_nStatementNumber = number;
        // The execution call takes the statement as a NUL-terminated text.
        return m_strStatement.find(u'\0') == std::u16string::npos ? Next::Statement : Next::HoldsNul;
    }
}

} // namespace Zentrova
