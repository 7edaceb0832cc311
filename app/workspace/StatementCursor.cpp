#include "app/workspace/StatementCursor.h"

#include "app/workspace/SqlWhiteSpace.h"
#include "app/workspace/StatementSplitter.h"

namespace Zentrova {

bool StatementCursor::Start(std::u16string text, const DbmsKindFlags& flags, bool constructMode)
{
    m_flags = flags;
    m_built.clear();
    m_strScript = PrepareScript(std::move(text), constructMode);
    const int terminator = FindStatementTerminator(m_strScript);
    if (terminator < 0) {
        m_nNextIndex = -1;
        return false;
    }
    m_nNextIndex = terminator + 1;
    m_strStatement = CutStatement(m_strScript, terminator, m_flags, true);
    m_nStatementNumber = 1;
    return true;
}

bool StatementCursor::StartStatements(std::vector<std::u16string> statements, const DbmsKindFlags& flags)
{
    m_flags = flags;
    m_built = std::move(statements);
    m_nBuiltNext = 0;
    m_strScript.clear();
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
        if (m_nBuiltNext >= m_built.size()) {
            m_built.clear();
            return Next::End;
        }
        TakeBuilt(false);
        m_nStatementNumber = previousNumber + 1;
        return Next::Statement;
    }
    if (m_nNextIndex < 0 || static_cast<std::size_t>(m_nNextIndex) >= m_strScript.size()) {
        m_nNextIndex = -1;
        return Next::End;
    }
    m_strScript.erase(0, static_cast<std::size_t>(m_nNextIndex));
    TrimSqlSpaceLeft(m_strScript);
    const int terminator = FindStatementTerminator(m_strScript);
    if (terminator < 0) {
        m_nNextIndex = -1;
        return m_strScript.empty() ? Next::End : Next::MissingTerminator;
    }
    m_nNextIndex = terminator + 1;
    m_strStatement = CutStatement(m_strScript, terminator, m_flags, false);
    m_nStatementNumber = previousNumber + 1;
    return Next::Statement;
}

} // namespace Zentrova
