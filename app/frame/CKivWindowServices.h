/*
 * Declares the adapter that gives connection windows their IConnectionWindowServices by forwarding
 * to an IKivApplication and a CMainFrame. Both are held by reference and owned by neither side, so
 * both must outlive the adapter; the reference members also rule out assignment.
 */
#pragma once

#include "app/window/IConnectionWindowServices.h"

class CMainFrame;
class IKivApplication;

// The connection windows' services from the application object and the main frame.
class CKivWindowServices : public IConnectionWindowServices
{
public:
    // Only the references are stored and nothing is called yet, so either object may still be
    // under construction when this is built.
    CKivWindowServices(IKivApplication& app, CMainFrame& mainFrame) : m_app(app), m_mainFrame(mainFrame) {}

    Zentrova::ConnectionSettings& Settings() override;
    const Zentrova::ProfileDirectory& Directory() const override;
    std::shared_ptr<Zentrova::BatchRunPolicy> BatchPolicy() override;
    Zentrova::IMessageSink& Messages() override;
    void ReportError(const std::u16string& text) override;
    bool RunOptionsDialog() override;
    void PostAppExit() override;
    Zentrova::MainFrameOutputSettings& OutputSettings() override;
    void SaveFileFormat() override;
    FontSetting& FontOf(Font font) override;
    bool TableToolbarVisible() const override;
    void SetTableToolbarVisible(bool visible) override;
    void SaveFormatSettings() override;
    int Theme() const override;
    QByteArray ReadLayout(const QString& name) const override;
    void WriteLayout(const QString& name, const QByteArray& state) override;
    void SetConnectionText(const QString& text) override;
    void RecordHistory(const std::u16string& statement) override;
    bool HistorySelected() const override;
    Zentrova::StatementHistory& History() override;
    int HistorySelection() const override;
    void SelectHistory(int index) override;
    std::u16string ProgramDirectory() const override;
    QWidget* DialogOwner() override;
    QPrinter& Printer() override;

private:
    IKivApplication& m_app;
    CMainFrame& m_mainFrame;
};
