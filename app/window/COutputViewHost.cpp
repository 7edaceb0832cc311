#include "app/window/COutputViewHost.h"

#include "app/window/CKivDoc.h"
#include "app/window/CSplitFrame.h"
#include "app/workspace/CsvExport.h"
#include "app/workspace/IMessageSink.h"
#include "app/workspace/RunController.h"
#include "app/workspace/WorkspaceConnection.h"

#include <QDesktopServices>

#include <algorithm>

COutputViewHost::COutputViewHost(CSplitFrame& window, CKivDoc& doc, Zentrova::IMessageSink& messages)
    : openUrl([](const QUrl& url) { return QDesktopServices::openUrl(url); }),
      exportPath([] { return Zentrova::CsvExportPath(); }), m_window(window), m_doc(doc), m_messages(messages)
{}

bool COutputViewHost::IsSessionList() const
{
    return m_doc.m_bSessionList;
}

Zentrova::DbmsKindFlags COutputViewHost::DbmsFlags() const
{
    return m_window.Connection().Recognition().flags;
}

std::u16string COutputViewHost::ExportDelimiter() const
{
    return m_window.Run().Format().delimiter;
}

int COutputViewHost::ExportColumnCount() const
{
    const int columns = m_window.List().ColumnCount();
    const int results = m_window.Run().ResultColumnCount();
    return m_bOwnListing || results <= 0 ? columns : std::min(results, columns);
}

bool COutputViewHost::ExportUnicode() const
{
    return m_window.m_bUnicodeFiles;
}

std::filesystem::path COutputViewHost::ExportPath() const
{
    return exportPath();
}

bool COutputViewHost::OpenWithDesktop(const std::filesystem::path& file)
{
    return openUrl(QUrl::fromLocalFile(QString::fromStdString(file.string())));
}

int COutputViewHost::ShowMessage(const std::u16string& text, unsigned style, const std::u16string& title)
{
    return title.empty() ? m_messages.ShowMessage(text, style)
                         : m_messages.ShowTitledMessage(text, style, title);
}

void COutputViewHost::RunStatement(const std::u16string& statement)
{
    m_window.RunEditorText(statement);
}
