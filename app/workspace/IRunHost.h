#pragma once

#include "app/workspace/IMessageSink.h"

#include <string>

namespace Zentrova {

// Answers of the large-result dialog.
enum LargeResultChoice : int
{
    kLargeResultNone = 0,
    kLargeResultContinue = 1,
    kLargeResultAbort = 2, // also "First n Rows"
    kLargeResultLastRows = 4,
};

// What the run road needs of the window that owns it: the editor, the running and
// large-result dialogs, message boxes, the document's busy state, the history, and the
// application's exit for a batch run. The Qt connection window and the tests implement it;
// calls back to the window's thread go through its worker (IWindowThread, WindowWorker).
class IRunHost : public IMessageSink
{
public:
    virtual ~IRunHost() = default;

    virtual std::u16string EditorSelectedText() = 0;
    // The editor's whole text, lines ending in "\r\n".
    virtual std::u16string EditorText() = 0;
    virtual void SetEditorText(const std::u16string& text) = 0;
    // The text a command put into the editor view's command string.
    virtual std::u16string CommandString() = 0;
    virtual void SetCommandString(const std::u16string& text) = 0;

    virtual void ShowRunningDialog(const std::u16string& text) = 0;
    virtual void SetRunningDialogText(const std::u16string& text) = 0;
    virtual void CloseRunningDialog() = 0;
    // The modal "Large Data Set Warning" dialog; returns one of LargeResultChoice.
    virtual int AskLargeResultChoice() = 0;

    // The document's busy state ("Running..." in the status bar).
    virtual void SetBusy(bool busy) = 0;
    virtual void RefreshViews() = 0;
    // Clears the document's session-list flag at the start of a run.
    virtual void ClearSessionList() = 0;
    // Sets it once the sessions query's result is the one the output list shows.
    virtual void SetSessionList() = 0;
    // Records a successfully executed statement in the statement history.
    virtual void RecordHistory(const std::u16string& statement) = 0;

    // Batch mode: stores the application's exit code.
    virtual void SetExitCode(int code) = 0;
    // Batch mode: ends the application (posted, so the current handler returns first).
    virtual void PostAppExit() = 0;
};

} // namespace Zentrova
