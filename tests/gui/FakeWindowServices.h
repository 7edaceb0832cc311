/*
 * Implements the connection-window services interface entirely in memory, so a window can be
 * tested without the application or the main frame. Each query returns a public member that the
 * test can set beforehand. Each action either stores its argument (errors, history statements,
 * layouts, connection text) or bumps a counter that the test reads afterwards. Nothing is written
 * to disk: layouts live in a map keyed by name.
 */
#pragma once

#include "app/window/IConnectionWindowServices.h"
#include "app/workspace/BatchRunPolicy.h"
#include "app/workspace/StatementHistory.h"
#include "tests/workspace/RecordingMessageSink.h"

#include <QByteArray>
#include <QPrinter>
#include <QString>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Dorvex::Test {

// The services of a connection window without the application or the main frame: settings in
// members, messages recorded, and what the window hands back kept for the test to read.
class FakeWindowServices : public IConnectionWindowServices
{
public:
    Zentrova::ConnectionSettings& Settings() override { return settings; }
    const Zentrova::ProfileDirectory& Directory() const override { return directory; }
    std::shared_ptr<Zentrova::BatchRunPolicy> BatchPolicy() override { return batchPolicy; }
    Zentrova::IMessageSink& Messages() override { return messages; }
    void ReportError(const std::u16string& text) override { errors.push_back(text); }
    // Counts each call and always returns false; no dialog is ever shown.
    bool RunOptionsDialog() override
    {
        ++optionsDialogs;
        return false;
    }
    void PostAppExit() override { ++exits; }
    Zentrova::MainFrameOutputSettings& OutputSettings() override { return output; }
    void SaveFileFormat() override { ++fileFormatSaves; }
    // operator[] default-constructs a FontSetting on first use, so a font the test never set still
    // yields a reference that stays valid in the map.
    FontSetting& FontOf(Font font) override { return fonts[font]; }
    bool TableToolbarVisible() const override { return tableToolbar; }
    void SetTableToolbarVisible(bool visible) override { tableToolbar = visible; }
    void SaveFormatSettings() override { ++formatSaves; }
    int Theme() const override { return theme; }
    QByteArray ReadLayout(const QString& name) const override
    {
        const auto found = layouts.find(name);
        // A name never written gives an empty byte array.
        return found == layouts.end() ? QByteArray() : found->second;
    }
    void WriteLayout(const QString& name, const QByteArray& state) override { layouts[name] = state; }
    void SetConnectionText(const QString& text) override { connectionText = text; }
    void RecordHistory(const std::u16string& statement) override { history.push_back(statement); }
    // Derived from historySelection rather than kept on its own, so SelectHistory(-1) clears it.
    bool HistorySelected() const override { return historySelection >= 0; }
    Zentrova::StatementHistory& History() override { return historyList; }
    int HistorySelection() const override { return historySelection; }
    void SelectHistory(int index) override { historySelection = index; }
    std::u16string ProgramDirectory() const override { return programDirectory; }
    // Dialogs the window opens get no parent widget.
    QWidget* DialogOwner() override { return nullptr; }
    QPrinter& Printer() override
    {
        // Built lazily on the first call and reused afterwards, so tests that never print never
        // construct a QPrinter.
        if (!printer)
            printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        return *printer;
    }

    Zentrova::ConnectionSettings settings;
    Zentrova::StatementHistory historyList;
    // -1 means no history entry is selected.
    int historySelection = -1;
    std::u16string programDirectory;
    std::unique_ptr<QPrinter> printer;
    Zentrova::ProfileDirectory directory;
    // Each fake gets its own policy; BatchPolicy hands out this same shared pointer, so a test can
    // change the policy the window uses.
    std::shared_ptr<Zentrova::BatchRunPolicy> batchPolicy = std::make_shared<Zentrova::BatchRunPolicy>();
    RecordingMessageSink messages;
    std::vector<std::u16string> errors;
    Zentrova::MainFrameOutputSettings output;
    std::map<Font, FontSetting> fonts;
    std::map<QString, QByteArray> layouts;
    // Matches the theme CKivSettings reads when no settings file exists.
    int theme = 2;
    int optionsDialogs = 0;
    int exits = 0;
    int fileFormatSaves = 0;
    int formatSaves = 0;
    bool tableToolbar = true;
    QString connectionText;
    // Filled only by RecordHistory; historyList, which History() returns, is a separate list this
    // method leaves untouched.
    std::vector<std::u16string> history;
};

} // namespace Dorvex::Test
