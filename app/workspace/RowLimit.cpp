/*
 * Picks a listing's step at the row limit, asking through ask only while choice is below
 * kLargeResultContinue, and storing the answer in choice.
 */
#include "app/workspace/RowLimit.h"

#include "app/workspace/IRunHost.h"

namespace Zentrova {

RowLimitStep StepAtRowLimit(int& choice, bool autoQuit, const std::function<int()>& ask)
{
    if (choice < kLargeResultContinue) {
        if (autoQuit)
            return RowLimitStep::kAutoQuit;
        // The answer stays in choice, so a later limit asks again only if it is still below
        // kLargeResultContinue.
        choice = ask();
        if (choice == kLargeResultAbort)
            return RowLimitStep::kAbortedByUser;
    }
    return choice == kLargeResultLastRows ? RowLimitStep::kStartOver : RowLimitStep::kGoOn;
}

} // namespace Zentrova
