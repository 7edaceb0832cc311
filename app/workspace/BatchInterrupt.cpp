/*
 * Implements the batch interrupt with two mutexes: m_cancelMutex guards the statement an Interrupt
 * may cancel and whether a cancel is under way, and m_mutex guards the in-call, take-over,
 * end-code and end-asked state. Interrupt copies the statement under its lock, cancels outside it,
 * then clears the flag and wakes AwaitCancel. Begin, End, BeginWait and EndWait all pass through
 * SetInCall, which parks the window's thread for good once TakeOver has been called.
 */
#include "app/workspace/BatchInterrupt.h"

namespace Zentrova {

void BatchInterrupt::Interrupt()
{
    SQLHSTMT statement = SQL_NULL_HSTMT;
    {
        std::lock_guard lock(m_cancelMutex);
        m_bInterrupted = true;
        // With no statement, only the flag is set, so the next Begin refuses its call; a second
        // Interrupt during a cancel does not cancel again.
        if (m_statement == SQL_NULL_HSTMT || m_bCancelling)
            return;
        statement = m_statement;
        m_bCancelling = true;
    }
    // Not under the lock: a cancel may wait on the server (MariaDB's driver has the server kill
    // the query and waits for its answer), which may wait for the window's thread to read on.
    SQLCancel(statement);
    {
        std::lock_guard lock(m_cancelMutex);
        m_bCancelling = false;
    }
    m_cancelDone.notify_all();
}

bool BatchInterrupt::Interrupted() const
{
    return m_bInterrupted;
}

bool BatchInterrupt::Begin(SQLHSTMT statement)
{
    // In-call is set before the check, so a taken-over end stops the thread before the call is
    // made.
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

void BatchInterrupt::AwaitCancel()
{
    std::unique_lock lock(m_cancelMutex);
    m_cancelDone.wait(lock, [this] { return !m_bCancelling; });
}

bool BatchInterrupt::TakeOver(std::chrono::milliseconds within)
{
    std::unique_lock lock(m_mutex);
    m_bTakenOver = true;
    // True at once when the window's thread is already inside a call; otherwise it waits for
    // SetInCall to report a stop.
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

void BatchInterrupt::AskEndNow()
{
    {
        std::lock_guard lock(m_mutex);
        m_bEndAsked = true;
    }
    m_endAsked.notify_all();
}

void BatchInterrupt::AwaitEndAsked(std::stop_token stop, std::chrono::milliseconds within)
{
    std::unique_lock lock(m_mutex);
    m_endAsked.wait_for(lock, stop, within, [this] { return m_bEndAsked; });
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
