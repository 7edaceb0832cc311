/*
 * Sets up a run controller for a batch run from the command line's output settings: the row limit,
 * the format strings and, when named, an output file that takes all results.
 */
#include "app/window/ConnectionBatchStart.h"

#include "CommonNonMfcLib/StringUtil.h"

#include <stdexcept>

namespace Zentrova {
namespace {

void TakeIfGiven(std::u16string& target, const std::u16string& value)
{
    // An empty setting counts as not given and keeps the current format string.
    if (!value.empty())
        target = value;
}

} // namespace

bool StartBatchRun(RunController& run, const MainFrameOutputSettings& frame, ConnectionSettings& application)
{
    run.Settings().autoQuitMaxRows = true;
    run.ForgetLargeResultChoice();
    run.Settings().maxRows = frame.maximumRows;
    application.maximumRows = frame.maximumRows;
    run.Output().m_nRowsWritten = 0;
    TakeIfGiven(run.Format().replacement, frame.replacementCharacters);
    TakeIfGiven(run.Format().delimiter, frame.delimiter);
    TakeIfGiven(run.Format().prefix, frame.rowPrefix);
    TakeIfGiven(run.Format().postfix, frame.rowPostfix);
    if (frame.outputFileName.empty())
        return true;

    std::filesystem::path path;
    try {
        path = WideToUtf8(frame.outputFileName);
    } catch (const std::range_error&) {
        return false;
    }
    // No byte-order mark is written when appending, because the file may already hold text.
    const bool byteOrderMark = frame.byteOrderMark && !frame.appendOutput;
    if (!run.Output().OpenFile(path, frame.appendOutput, frame.unicodeFiles, byteOrderMark, true))
        return false;
    run.Output().SetMode(OutputDestination::Mode::FileOnly);
    return true;
}

} // namespace Zentrova
