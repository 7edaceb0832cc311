/*
 * Adapts the connection window's objects to the IOutputViewHost questions the output view asks. It
 * reads the session-list flag from the document, the product flags from the connection's
 * recognition, the delimiter from the run's format and the Unicode switch from the window
 * settings, and it derives the export column count from the list and the run. Opening files and
 * finding the export path go through the two replaceable function members, which the constructor
 * sets to QDesktopServices::openUrl and CsvExportPath. Messages and statements are passed on to
 * the message sink and the editor runner.
 */
#include "app/window/COutputViewHost.h"

#include "app/window/CKivDoc.h"
#include "app/window/IEditorTextRunner.h"
#include "app/window/WindowSettings.h"
#include "app/workspace/CsvExport.h"
#include "app/workspace/IMessageSink.h"
#include "app/workspace/OutputListModel.h"
#include "app/workspace/RunController.h"
#include "app/workspace/WorkspaceConnection.h"

#include <QDesktopServices>

#include <algorithm>

COutputViewHost::COutputViewHost(const CKivDoc& doc, const Zentrova::WorkspaceConnection& connection,
                                 const Zentrova::RunController& run, const Zentrova::OutputListModel& list,
                                 const WindowSettings& settings, Zentrova::IMessageSink& messages,
                                 IEditorTextRunner& runner)
    : openUrl([](const QUrl& url) { return QDesktopServices::openUrl(url); }),
      exportPath([] { return Zentrova::CsvExportPath(); }), m_doc(doc), m_connection(connection), m_run(run),
      m_list(list), m_settings(settings), m_messages(messages), m_runner(runner)
{}

bool COutputViewHost::IsSessionList() const
{
    return m_doc.m_bSessionList;
}

Zentrova::DbmsKindFlags COutputViewHost::DbmsFlags() const
{
    return m_connection.Recognition().flags;
}

std::u16string COutputViewHost::ExportDelimiter() const
{
    return m_run.Format().delimiter;
}

int COutputViewHost::ExportColumnCount() const
{
    const int columns = m_list.ColumnCount();
    const int results = m_run.ResultColumnCount();
    // Example: with 8 list columns and 5 run result columns this gives 5; with an own listing, or
    // a result count of 0 or less, it gives all 8.
    return m_bOwnListing || results <= 0 ? columns : std::min(results, columns);
}

bool COutputViewHost::ExportUnicode() const
{
    return m_settings.output.unicodeFiles;
}

std::filesystem::path COutputViewHost::ExportPath() const
{
    return exportPath();
}

bool COutputViewHost::OpenWithDesktop(const std::filesystem::path& file)
{
    // The path reaches Qt through its narrow string form, which fromStdString reads as UTF-8, and
    // then becomes a local-file URL for openUrl.
    return openUrl(QUrl::fromLocalFile(QString::fromStdString(file.string())));
}

int COutputViewHost::ShowMessage(const std::u16string& text, unsigned style, const std::u16string& title)
{
    // An empty title picks the sink's plain message; any other title picks the titled one.
    return title.empty() ? m_messages.ShowMessage(text, style)
                         : m_messages.ShowTitledMessage(text, style, title);
}

void COutputViewHost::RunStatement(const std::u16string& statement)
{
    m_runner.RunEditorText(statement);
}
