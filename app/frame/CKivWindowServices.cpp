/*
 * Serves the connection windows' service interface by forwarding each call. Settings, profile
 * directory, batch policy, messages, the options dialog, exit and stored layouts go to the
 * application object; the rest goes to the main frame's fields and methods. No state is kept here.
 * Fonts and output settings are handed out by reference, so a window's edits land directly in the
 * frame and reach the file when SaveFormatSettings or SaveFileFormat is called.
 */
#include "app/frame/CKivWindowServices.h"

#include "app/frame/CKivMessageSink.h"
#include "app/frame/CKivSettings.h"
#include "app/frame/CMainFrame.h"
#include "app/frame/IKivApplication.h"

#include <QComboBox>

Zentrova::ConnectionSettings& CKivWindowServices::Settings()
{
    return m_app.Settings();
}

const Zentrova::ProfileDirectory& CKivWindowServices::Directory() const
{
    return m_app.Directory();
}

std::shared_ptr<Zentrova::BatchRunPolicy> CKivWindowServices::BatchPolicy()
{
    return m_app.BatchPolicy();
}

Zentrova::IMessageSink& CKivWindowServices::Messages()
{
    return m_app.Messages();
}

void CKivWindowServices::ReportError(const std::u16string& text)
{
    // Goes straight to the sink's ReportError rather than showing a box.
    m_app.Messages().ReportError(text);
}

bool CKivWindowServices::RunOptionsDialog()
{
    return m_app.OnToolsOptions();
}

void CKivWindowServices::PostAppExit()
{
    m_app.PostAppExit();
}

Zentrova::MainFrameOutputSettings& CKivWindowServices::OutputSettings()
{
    return m_mainFrame.m_output;
}

void CKivWindowServices::SaveFileFormat()
{
    m_mainFrame.SaveFileFormat();
}

FontSetting& CKivWindowServices::FontOf(Font font)
{
    switch (font) {
    case Font::Editor:
        return m_mainFrame.m_editorFont;
    case Font::Output:
        return m_mainFrame.m_outputFont;
    case Font::Tree:
    // Tree, and any value outside the enum, map to the tree font, so every path returns a
    // reference.
    default:
        return m_mainFrame.m_treeFont;
    }
}

void CKivWindowServices::SaveFormatSettings()
{
    m_mainFrame.SaveSettings();
}

void CKivWindowServices::SetTableToolbarVisible(bool visible)
{
    m_mainFrame.m_bTableToolbar = visible;
}

int CKivWindowServices::Theme() const
{
    return m_mainFrame.m_nTheme;
}

bool CKivWindowServices::TableToolbarVisible() const
{
    return m_mainFrame.m_bTableToolbar;
}

QByteArray CKivWindowServices::ReadLayout(const QString& name) const
{
    // Layouts use the application's settings store, the same one the frame saves its bar layout
    // to.
    return m_app.Store().ReadLayout(name);
}

void CKivWindowServices::WriteLayout(const QString& name, const QByteArray& state)
{
    m_app.Store().WriteLayout(name, state);
}

void CKivWindowServices::SetConnectionText(const QString& text)
{
    m_mainFrame.SetConnectionText(text);
}

void CKivWindowServices::RecordHistory(const std::u16string& statement)
{
    m_mainFrame.RecordHistory(statement);
}

bool CKivWindowServices::HistorySelected() const
{
    // HistorySelection is -1 when the combo does not exist yet or nothing is selected, and both
    // cases read as false here.
    return HistorySelection() >= 0;
}

Zentrova::StatementHistory& CKivWindowServices::History()
{
    return m_mainFrame.History();
}

int CKivWindowServices::HistorySelection() const
{
    return m_mainFrame.HistorySelection();
}

void CKivWindowServices::SelectHistory(int index)
{
    // HistoryCombo completes the frame first, so the combo exists. Changing its index also fires
    // the frame's command-state update.
    m_mainFrame.HistoryCombo()->setCurrentIndex(index);
}

std::u16string CKivWindowServices::ProgramDirectory() const
{
    return m_mainFrame.m_strProgramDirectory;
}

QWidget* CKivWindowServices::DialogOwner()
{
    return &m_mainFrame;
}

QPrinter& CKivWindowServices::Printer()
{
    return m_mainFrame.Printer();
}
