#pragma once

#include <functional>

namespace Zentrova {

// What a listing does when it reaches the maximum rows.
enum class RowLimitStep
{
    kGoOn,          // keep the row and go on (Continue, or past a Last n Rows restart)
    kAutoQuit,      // "Aborted after Max rows": stop without asking
    kAbortedByUser, // "Aborted by User": the dialog answered Abort or First n Rows
    kStartOver,     // Last n Rows: remove the rows shown so far and go on
};

// The large-result rules shared by result processing and the lock listing. choice is the
// listing's large-result choice (LargeResultChoice); without one, autoQuit stops at once,
// otherwise ask shows the "Large Data Set Warning" dialog and its answer becomes the choice.
RowLimitStep StepAtRowLimit(int& choice, bool autoQuit, const std::function<int()>& ask);

} // namespace Zentrova
