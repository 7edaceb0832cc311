#pragma once

#include "app/workspace/IMessageSink.h"

#include <filesystem>
#include <optional>
#include <string>

namespace Zentrova {

class RunController;

// The texts of the delimiter dialog.
struct DelimiterTexts
{
    std::u16string delimiter;
    std::u16string prefix;
    std::u16string postfix;

    bool operator==(const DelimiterTexts&) const = default;
};

// The window's switches of the output file: append to it rather than create it anew, and
// write it in Unicode (UTF-16) rather than narrow text.
struct OutputSwitches
{
    bool appendToFile = true;
    bool unicodeFiles = false;

    bool operator==(const OutputSwitches&) const = default;
};

// What the Output menu's commands need of the window: its output switches, its dialogs and
// the main frame's file format.
class IOutputCommandHost : public IMessageSink
{
public:
    // The window's switches, changed in place by the commands.
    virtual OutputSwitches& Switches() = 0;
    // The output file dialog; an empty path when it was cancelled.
    virtual std::filesystem::path AskOutputFile() = 0;
    // The delimiter dialog, started with the current texts; no value on Cancel.
    virtual std::optional<DelimiterTexts> AskDelimiter(const DelimiterTexts& current) = 0;
    // The maximum-rows dialog, started with the current maximum; no value on Cancel.
    virtual std::optional<int> AskMaxRows(int current) = 0;
    // Makes the format the main frame's file format and saves it.
    virtual void SaveFileFormat(bool unicode) = 0;
};

// The Output menu of a connection window: the four output modes, the output file, the
// delimiter and maximum-rows dialogs and the append, auto-quit and Unicode switches. The mode
// commands and Close File do nothing while a run is under way: a run keeps its mode.
class OutputModeCommands
{
public:
    OutputModeCommands(RunController& run, IOutputCommandHost& host) : m_run(run), m_host(host) {}

    // Out -> List Only (32777) and Close File (32791): closes a file that was open.
    void OnOutListOnly();
    // Out -> Edit + List (32779).
    void OnOutEditList();
    // Out -> FIle + List (32778): List Only, then a file from the dialog, opened in the
    // window's file format and appended to or created anew; File + List once it is open.
    // Returns whether it ended in File + List.
    bool OnOutFileList();
    // Out -> File Only (32787): as File + List, then File Only.
    void OnOutFileOnly();
    // Set File Delimiter (32784): delimiter, prefix and postfix, taken on OK only.
    void OnSetFileDelimiter();
    // Append to File (32897).
    void OnToggleAppend();
    // Set Max. Rows Returned (32786), taken on OK only.
    void OnSetMaxRows();
    // Auto Quit on Max Rows (32792).
    void OnAutoQuitMaxRows();
    // Write all files in UNICODE format (32885): also the main frame's saved file format.
    void OnToggleUnicode();

private:
    RunController& m_run;
    IOutputCommandHost& m_host;
};

} // namespace Zentrova
