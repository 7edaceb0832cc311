#pragma once

#include "app/shell/ConnectionSettings.h"
#include "app/shell/MainFrameOutputSettings.h"
#include "app/workspace/RunController.h"

namespace Zentrova {

// The batch start of a connection window's first activation: the run stops at the command
// line's maximum rows without asking (the application takes that maximum too), forgets any
// large-result choice, counts written rows from 0, takes each output setting the command line
// gave and, when it named an output file, opens it (appending as asked; a byte-order mark only
// on a UTF-16 file created anew, locked for the run) and writes results to it alone. Returns
// false when the output file did not open (Output().FileInUse() when another run holds it);
// the caller ends the batch with exit code 5.
bool StartBatchRun(RunController& run, const MainFrameOutputSettings& frame, ConnectionSettings& application);

} // namespace Zentrova
