#pragma once

#include "CommonNonMfcLib/DesktopClipboard.h"
#include "app/workspace/IMessageSink.h"
#include "app/workspace/StatementHistory.h"

#include <filesystem>
#include <optional>
#include <string>

namespace Zentrova {

// What the history commands need of the window, the main frame and the desktop.
class IHistoryHost : public IMessageSink
{
public:
    // The history combo's current selection; -1 when none. Selecting an index.
    virtual int SelectedHistoryIndex() = 0;
    virtual void SelectHistoryIndex(int index) = 0;

    // The clipboard opened for the window.
    virtual IDesktopClipboard& HistoryClipboard() = 0;

    // Puts the text into the editor view's command string and runs it as the window runs
    // texts that commands supply (not recorded in the history).
    virtual void RunHistoryText(const std::u16string& text) = 0;

    enum class FileDialog
    {
        Open,
        Save,
    };
    // The history file dialog; no value when it was cancelled.
    virtual std::optional<std::filesystem::path> AskHistoryFile(FileDialog kind) = 0;

    // Whether the main frame writes files as UTF-16.
    virtual bool UnicodeFiles() = 0;
    // The history file beside the program ("vyr.hst").
    virtual std::filesystem::path HistoryFilePath() = 0;
};

// The connection window's history commands on the application's history list.
class HistoryCommands
{
public:
    HistoryCommands(StatementHistory& history, IHistoryHost& host) : m_history(history), m_host(host) {}

    // Save History (32849) and Save History As (32852).
    void OnSaveHistory();
    void OnSaveHistoryAs();
    // Load History (32850) and Load History From (32853).
    void OnLoadHistory();
    void OnLoadHistoryFrom();
    // Clear History (32851).
    void OnClearHistory();
    // Run selected History command (32804): nothing without a selection.
    void OnRunHistoryCommand();
    // Copy from History (32805): the selected entry (empty without one) to the clipboard.
    void OnCopyFromHistory();
    // Paste to History (32806): the clipboard's Unicode text as one entry at the top,
    // selected. Nothing when the clipboard cannot be opened or holds no Unicode text.
    void OnPasteToHistory();

    // Writes the whole list to the file; the failure message when it cannot be written.
    bool SaveTo(const std::filesystem::path& path);
    // Loads the file's entries above the list's; a message when it cannot be opened or is not
    // read (not a regular file, larger than the limit).
    bool LoadFrom(const std::filesystem::path& path);

private:
    StatementHistory& m_history;
    IHistoryHost& m_host;
};

} // namespace Zentrova
