#pragma once

#include "app/window/COutputView.h"

#include <QUrl>

#include <functional>

class CKivDoc;
class CSplitFrame;

namespace Zentrova {
class IMessageSink;
}

// The output list's view of its connection window: the session-list flag, the recognised
// product, the output delimiter and file format, the run road and the desktop's programs.
class COutputViewHost : public IOutputViewHost
{
public:
    COutputViewHost(CSplitFrame& window, CKivDoc& doc, Zentrova::IMessageSink& messages);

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
    bool m_bOwnListing = false;

private:
    CSplitFrame& m_window;
    CKivDoc& m_doc;
    Zentrova::IMessageSink& m_messages;
};
