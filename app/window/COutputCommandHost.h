#pragma once

#include "app/workspace/OutputModeCommands.h"

class CMainFrame;
class QWidget;

// The Output menu's view of a connection window: the output file dialog, the delimiter and
// maximum-rows dialogs, and the main frame's file format.
class COutputCommandHost : public Zentrova::IOutputCommandHost
{
public:
    COutputCommandHost(QWidget& window, CMainFrame& mainFrame, Zentrova::IMessageSink& messages);

    std::filesystem::path AskOutputFile() override;
    std::optional<Zentrova::DelimiterTexts> AskDelimiter(const Zentrova::DelimiterTexts& current) override;
    std::optional<int> AskMaxRows(int current) override;
    void SaveFileFormat(bool unicode) override;
    int ShowMessage(const std::u16string& text, unsigned style) override;

private:
    QWidget& m_window;
    CMainFrame& m_mainFrame;
    Zentrova::IMessageSink& m_messages;
};
