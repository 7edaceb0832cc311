#include "app/workspace/StatementCursor.h"

#include "app/workspace/SqlWhiteSpace.h"
#include "app/workspace/StatementSplitter.h"

namespace Zentrova {

bool StatementCursor::Start(std::u16string text, const DbmsKindFlags& flags, bool constructMode)
{
    m_flags = flags;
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

StatementCursor::Next StatementCursor::TakeNextStatement()
{
    const int previousNumber = m_nStatementNumber;
    m_nStatementNumber = -1;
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
