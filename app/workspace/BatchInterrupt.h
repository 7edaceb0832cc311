#pragma once

#include "OdbcClientLib/OdbcApi.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <stop_token>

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
    // window's thread leaves the statement alone until AwaitCancel.
    bool Begin(SQLHSTMT statement);
    void End();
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
    // Window's thread, once the end is noted: what is left of the run may wait on a driver to
    // no purpose (one that drains a statement's remaining results as it frees it), so the
    // program ends now, as at the bound.
    void AskEndNow();
    // The bound's thread: waits until AskEndNow, the time given or the stop.
    void AwaitEndAsked(std::stop_token stop, std::chrono::milliseconds within);

private:
    // Window's thread: the call begins or ends; a taken-over end keeps the thread here.
    void SetInCall(bool inCall);

    // Guards the statement that an Interrupt cancels and whether a cancel is under way (the
    // statement stays until it is done); never held across a call.
    std::mutex m_cancelMutex;
    std::condition_variable m_cancelDone;
    SQLHSTMT m_statement = SQL_NULL_HSTMT;
    bool m_bCancelling = false;
    std::atomic<bool> m_bInterrupted = false;
    // Guards the rest; never held across a call.
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_bInCall = false;
    bool m_bTakenOver = false;
    bool m_bStopped = false;
    std::optional<int> m_nEndCode;
    std::condition_variable_any m_endAsked;
    bool m_bEndAsked = false;
};

} // namespace Zentrova
