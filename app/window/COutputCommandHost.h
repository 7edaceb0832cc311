#pragma once

#include "app/workspace/OutputModeCommands.h"

class IConnectionWindowServices;
class QWidget;
struct WindowSettings;

// The Output menu's view of a connection window: its output switches, the output file
// dialog, the delimiter and maximum-rows dialogs, the program's messages and its file format.
class COutputCommandHost : public Zentrova::IOutputCommandHost
{
public:
    COutputCommandHost(QWidget& window, WindowSettings& settings, IConnectionWindowServices& services);

    Zentrova::OutputSwitches& Switches() override;
    std::filesystem::path AskOutputFile() override;
    std::optional<Zentrova::DelimiterTexts> AskDelimiter(const Zentrova::DelimiterTexts& current) override;
    std::optional<int> AskMaxRows(int current) override;
    void SaveFileFormat(bool unicode) override;
    int ShowMessage(const std::u16string& text, unsigned style) override;

private:
    QWidget& m_window;
    WindowSettings& m_settings;
    IConnectionWindowServices& m_services;
};
