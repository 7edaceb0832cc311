#include "app/workspace/BatchInterrupt.h"

namespace Zentrova {

void BatchInterrupt::Interrupt()
{
    std::lock_guard lock(m_mutex);
    m_bInterrupted = true;
    if (m_statement != SQL_NULL_HSTMT)
        SQLCancel(m_statement);
}

bool BatchInterrupt::Interrupted() const
{
    std::lock_guard lock(m_mutex);
    return m_bInterrupted;
}

bool BatchInterrupt::Begin(SQLHSTMT statement)
{
    std::lock_guard lock(m_mutex);
    if (m_bInterrupted)
        return false;
    m_statement = statement;
    return true;
}

void BatchInterrupt::End()
{
    std::lock_guard lock(m_mutex);
    m_statement = SQL_NULL_HSTMT;
}

} // namespace Zentrova
