#pragma once

#include "OdbcClientLib/OdbcApi.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>

namespace Zentrova {

// Batch mode: lets the thread that learns of a termination signal stop a statement that the
// window's thread executes itself, while the window's thread cannot look at its event loop.
// Once interrupted it stays so; the run then ends through the event loop, as a stop request
// does. When that does not come in time, the signal's thread takes the end over: it waits
// until the window's thread is inside a call that may wait on a server (bracketed by
// Begin/End or BeginWait/EndWait), or stopped at the edge of one, and from then on the window's
// thread does not come out of such a call: the run's files are the taker's.
class BatchInterrupt
{
public:
    // Any thread: marks the run interrupted and cancels the execution call under way, if any.
    void Interrupt();
    bool Interrupted() const;

    // Window's thread, around an execution call on the statement: false once interrupted (the
    // call is then not to be made); otherwise an Interrupt from now until End cancels it, and
    // End follows the call. End does not wait for a cancel under way: once interrupted the
    // window's thread leaves the statement alone until AwaitCancel (or CloseCancellable).
    bool Begin(SQLHSTMT statement);
    void End();
    // Window's thread, once interrupted: closes the statement's cursor while one cancel may
    // still reach it (unless one is under way), so that a driver that drains the statement's
    // remaining results on close (MariaDB's) has its server stop them; returns once no cancel
    // is under way.
    void CloseCancellable(SQLHSTMT statement);
    // Window's thread: waits until no cancel is under way, before the statement is freed.
    void AwaitCancel();
    // Window's thread, around another call that may wait on a server (a connect, a fetch).
    void BeginWait();
    void EndWait();

    // Any thread: takes the end of the run over; true once the window's thread is inside a call
    // or stopped at the edge of one, false when that does not happen within the time given.
    bool TakeOver(std::chrono::milliseconds within);

    // Window's thread: the run's end is written to its files, with this exit code (0 when
    // none is set). The last noted code counts.
    void NoteEnd(int exitCode);
    std::optional<int> NotedEnd() const;

private:
    // Window's thread: the call begins or ends; a taken-over end keeps the thread here.
    void SetInCall(bool inCall);

    // Guards the statement that an Interrupt cancels and whether a cancel is under way (the
    // statement stays until it is done); never held across a call.
    std::mutex m_cancelMutex;
    std::condition_variable m_cancelDone;
    SQLHSTMT m_statement = SQL_NULL_HSTMT;
    bool m_bCancelling = false;
    // CloseCancellable's statement: cancelled once.
    bool m_bCancelOnce = false;
    std::atomic<bool> m_bInterrupted = false;
    // Guards the rest; never held across a call.
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_bInCall = false;
    bool m_bTakenOver = false;
    bool m_bStopped = false;
    std::optional<int> m_nEndCode;
};

} // namespace Zentrova
