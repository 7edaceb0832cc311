#pragma once

#include "OdbcClientLib/OdbcApi.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace Zentrova {

// How a run is asked for, handed to RunController::Start: where its text comes from, what it
// records, how it treats large results and its first result's columns, and what follows its
// end. The run keeps its request until it ends.
struct RunRequest
{
    enum class TextSource
    {
        EditorSelectionOrAll, // the editor's selection, or its whole text when nothing is selected
        CommandString,        // the text a command put into the editor view's command string
        Given,                // text below
    };

    TextSource source = TextSource::EditorSelectionOrAll;
    std::u16string text; // for TextSource::Given
    // Successfully executed statements go into the statement history.
    bool recordHistory = true;
    // The large-result dialog's answer holds for the whole run (the run starts without one)
    // instead of being asked again for each statement.
    bool keepLargeResultChoice = false;
    // Widths of the first statement's result columns, from the first column; the others 80.
    std::vector<int> columnWidths;
    // Statements a command built, each ending in ";": run as they are, in order, instead of
    // the source's text (which is still read, for the record); never preprocessed or cut
    // again, so a name inside one cannot change what runs.
    std::vector<std::u16string> statements;
    // The sessions query: the output list becomes a session list once its first result set
    // is laid out there (not when the run is refused, fails or is still executing).
    bool sessionList = false;
    // The table browser's construct mode: the text is prepared in construct mode and each
    // executed statement goes to constructResult instead of result processing; the run ends
    // after it.
    bool constructMode = false;
    // Construct mode: the executed statement and its execution result, on the window's
    // thread (a null statement and SQL_NO_DATA when the text held no statement). The
    // statement stays valid until the next run starts.
    std::function<void(SQLHSTMT statement, SQLRETURN result)> constructResult;
    // The file the text was read from (the command file), the first link of its include
    // chain; none when empty.
    std::filesystem::path scriptFile;
    // Posted to the window's thread once the run has ended, however it ended; not called
    // for a refused request nor when the window goes first.
    std::function<void()> onComplete;

    // Run (the Run command): the editor's text, recorded in the history, a large-result
    // answer per statement.
    static RunRequest EditorRun() { return {}; }
    // The road of every command that runs a text of its own from the editor view's command
    // string: kept out of the history, one large-result answer for the whole run.
    static RunRequest CommandText()
    {
        RunRequest request;
        request.source = TextSource::CommandString;
        request.recordHistory = false;
        request.keepLargeResultChoice = true;
        return request;
    }
};

} // namespace Zentrova
