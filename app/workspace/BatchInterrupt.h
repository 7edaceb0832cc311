#pragma once

#include "OdbcClientLib/OdbcApi.h"

#include <mutex>

namespace Zentrova {

// Batch mode: lets the thread that learns of a termination signal stop a statement that the
// window's thread executes itself, while the window's thread cannot look at its event loop.
// Once interrupted it stays so; the run then ends through the event loop, as a stop request
// does.
class BatchInterrupt
{
public:
    // Any thread: marks the run interrupted and cancels the execution call under way, if any.
    void Interrupt();
    bool Interrupted() const;

    // Window's thread, around an execution call on the statement: false once interrupted (the
    // call is then not to be made); otherwise an Interrupt from now until End cancels it, and
    // End follows the call.
    bool Begin(SQLHSTMT statement);
    void End();

private:
    mutable std::mutex m_mutex;
    SQLHSTMT m_statement = SQL_NULL_HSTMT;
    bool m_bInterrupted = false;
};

} // namespace Zentrova
