#pragma once

#include <string>

namespace Zentrova {
class ZnOdbcDispatcher;
}

// The stop box of the client library's fatal-error report. The report has already gone to
// stderr when the handler runs; with a display and outside batch mode the handler also shows
// the text in a stop box. The box is shown by a second process of this program, so nothing of
// this process runs meanwhile (no event handling, no re-entry into the client library), and
// the handler works from whichever thread the failure happened on. It returns when the box
// is closed; the library then ends the process.
class CFatalErrorBox
{
public:
    // The argument that makes the program show a stop box and nothing else.
    static constexpr const char* kShowOption = "--show-fatal-report";

    // Whether a box can be shown: not in batch mode and on a platform with a display.
    static bool CanShowBox(bool batchMode);
    // Installs the handler on the dispatcher.
    static void Install(Zentrova::ZnOdbcDispatcher& dispatcher, bool showBox);
    // Shows the text in a stop box in a second process and waits for it; false when the
    // process could not be started.
    static bool ShowInSecondProcess(const std::u16string& text);
    // The second process: shows the text it reads from its standard input.
    static int RunBoxProcess(int argc, char** argv);
};
