#pragma once

#include <exception>
#include <utility>

// Where control comes back from the program's code to Qt (a slot, an event handler, a posted
// call), an exception would unwind through Qt's own frames. The program's edges catch it and
// end the process through the client library's fatal report: the report on stderr, the stop
// box where one can be shown, then abort.

// Reports the exception as fatal and ends the process.
[[noreturn]] void ReportFatalAtEdge(std::exception_ptr error) noexcept;

// Runs the call; an exception that would leave it is fatal.
template <typename Call> void RunGuarded(Call&& call) noexcept
{
    try {
        std::forward<Call>(call)();
    } catch (...) {
        ReportFatalAtEdge(std::current_exception());
    }
}
