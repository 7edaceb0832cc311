#pragma once

#include "app/services/CQtClipboard.h"
#include "app/workspace/HistoryCommands.h"

#include <functional>

class IConnectionWindowServices;
class QWidget;

// The history commands' view of a connection window: the "History" combo's selection and the
// file format through the window's services, the history file dialogs, the desktop clipboard
// and the window's command road.
class CHistoryCommandHost : public Zentrova::IHistoryHost
{
public:
    // runText puts a text into the editor view's command string and runs it.
    CHistoryCommandHost(QWidget& window, IConnectionWindowServices& services,
                        std::function<void(const std::u16string&)> runText);

    int SelectedHistoryIndex() override;
    void SelectHistoryIndex(int index) override;
    Zentrova::IDesktopClipboard& HistoryClipboard() override { return m_clipboard; }
    void RunHistoryText(const std::u16string& text) override { m_runText(text); }
    std::optional<std::filesystem::path> AskHistoryFile(FileDialog kind) override;
    bool UnicodeFiles() override;
    std::filesystem::path HistoryFilePath() override;
    int ShowMessage(const std::u16string& text, unsigned style) override;

private:
    QWidget& m_window;
    IConnectionWindowServices& m_services;
    std::function<void(const std::u16string&)> m_runText;
    CQtClipboard m_clipboard;
};
