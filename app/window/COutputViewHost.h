#pragma once

#include "app/window/COutputView.h"

#include <QUrl>

#include <functional>

class CKivDoc;
class IEditorTextRunner;
struct WindowSettings;

namespace Zentrova {
class IMessageSink;
class OutputListModel;
class RunController;
class WorkspaceConnection;
} // namespace Zentrova

// The output list's view of its connection window: the session-list flag, the recognised
// product, the output delimiter and file format, the run road and the desktop's programs.
class COutputViewHost : public IOutputViewHost
{
public:
    COutputViewHost(const CKivDoc& doc, const Zentrova::WorkspaceConnection& connection,
                    const Zentrova::RunController& run, const Zentrova::OutputListModel& list,
                    const WindowSettings& settings, Zentrova::IMessageSink& messages,
                    IEditorTextRunner& runner);

    bool IsSessionList() const override;
    Zentrova::DbmsKindFlags DbmsFlags() const override;
    std::u16string ExportDelimiter() const override;
    // The run's result columns while the list shows a run's result, else all its columns.
    int ExportColumnCount() const override;
    bool ExportUnicode() const override;
    std::filesystem::path ExportPath() const override;
    bool OpenWithDesktop(const std::filesystem::path& file) override;
    int ShowMessage(const std::u16string& text, unsigned style, const std::u16string& title) override;
    void RunStatement(const std::u16string& statement) override;

    // The desktop's open call (QDesktopServices::openUrl) and the export file's place;
    // tests put their own in.
    std::function<bool(const QUrl&)> openUrl;
    std::function<std::filesystem::path()> exportPath;
    // The list shows a listing of its own (a compile) rather than a run's result.
    void SetOwnListing(bool own) noexcept { m_bOwnListing = own; }

private:
    const CKivDoc& m_doc;
    const Zentrova::WorkspaceConnection& m_connection;
    const Zentrova::RunController& m_run;
    const Zentrova::OutputListModel& m_list;
    const WindowSettings& m_settings;
    Zentrova::IMessageSink& m_messages;
    IEditorTextRunner& m_runner;
    bool m_bOwnListing = false;
};
