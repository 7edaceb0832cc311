#include "app/workspace/BatchInterrupt.h"

namespace Zentrova {

void BatchInterrupt::Interrupt()
{
    std::lock_guard lock(m_cancelMutex);
    m_bInterrupted = true;
    if (m_statement != SQL_NULL_HSTMT)
        SQLCancel(m_statement);
}

bool BatchInterrupt::Interrupted() const
{
    return m_bInterrupted;
}

bool BatchInterrupt::Begin(SQLHSTMT statement)
{
    SetInCall(true);
    {
        std::lock_guard lock(m_cancelMutex);
        if (!m_bInterrupted) {
            m_statement = statement;
            return true;
        }
    }
    SetInCall(false);
    return false;
}

void BatchInterrupt::End()
{
    {
        std::lock_guard lock(m_cancelMutex);
        m_statement = SQL_NULL_HSTMT;
    }
    SetInCall(false);
}

void BatchInterrupt::BeginWait()
{
    SetInCall(true);
}

void BatchInterrupt::EndWait()
{
    SetInCall(false);
}

void BatchInterrupt::CloseCancellable(SQLHSTMT statement)
{
    {
        std::lock_guard lock(m_cancelMutex);
        m_statement = statement;
    }
    SQLFreeStmt(statement, SQL_CLOSE);
    // Held while a cancel runs: the statement stays until it is done.
    std::lock_guard lock(m_cancelMutex);
    m_statement = SQL_NULL_HSTMT;
}

bool BatchInterrupt::TakeOver(std::chrono::milliseconds within)
{
    std::unique_lock lock(m_mutex);
    m_bTakenOver = true;
    return m_changed.wait_for(lock, within, [this] { return m_bInCall || m_bStopped; });
}

void BatchInterrupt::NoteEnd(int exitCode)
{
    std::lock_guard lock(m_mutex);
    m_nEndCode = exitCode;
}

std::optional<int> BatchInterrupt::NotedEnd() const
{
    std::lock_guard lock(m_mutex);
    return m_nEndCode;
}

void BatchInterrupt::SetInCall(bool inCall)
{
    std::unique_lock lock(m_mutex);
    if (m_bTakenOver) {
        m_bStopped = true;
        m_changed.notify_all();
        // The process ends on the taker's thread.
        m_changed.wait(lock, [] { return false; });
    }
    m_bInCall = inCall;
}

} // namespace Zentrova
