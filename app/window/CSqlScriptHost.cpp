/*
 * Lets the script commands work on a connection window. Text goes to and from the editor view;
 * title, path and modified state go to the document; file choice goes through the file dialog;
 * messages go to the message sink. Paths pass between QString and std::filesystem::path through
 * narrow std::string.
 */
#include "app/window/CSqlScriptHost.h"

#include "app/services/CKivFileDialog.h"
#include "app/window/CKivDoc.h"
#include "app/window/CSqlView.h"

namespace {

std::filesystem::path PathOf(const QString& text)
{
    return std::filesystem::path(text.toStdString());
}

QString TextOf(const std::filesystem::path& path)
{
    return QString::fromStdString(path.string());
}

} // namespace

CSqlScriptHost::CSqlScriptHost(CSqlView& view, CKivDoc& doc, Zentrova::IMessageSink& messages,
                               std::function<bool()> unicodeFiles)
    : m_view(view), m_doc(doc), m_messages(messages), m_unicodeFiles(std::move(unicodeFiles))
{}

std::u16string CSqlScriptHost::ScriptText()
{
    return m_view.GetWholeText();
}

void CSqlScriptHost::SetScriptText(const std::u16string& text)
{
    m_view.SetScriptText(text);
}

std::u16string CSqlScriptHost::DocumentTitle()
{
    return m_doc.Title().toStdU16String();
}

std::filesystem::path CSqlScriptHost::DocumentPath()
{
    return PathOf(m_doc.PathName());
}

// The path is stored first. An empty path lets the document rebuild its default title, and any
// other path gives the file name without its extension as the title: "C:/scripts/load.sql" gives
// "load".
void CSqlScriptHost::SetDocumentPath(const std::filesystem::path& path)
{
    m_doc.SetPathName(TextOf(path));
    if (path.empty())
        m_doc.UpdateTitle();
    else
        m_doc.SetTitle(TextOf(path.stem()));
}

bool CSqlScriptHost::IsModified()
{
    return m_doc.IsModified();
}

void CSqlScriptHost::SetModified(bool modified)
{
    m_view.document()->setModified(modified);
    // Replacing the whole text reports a change and then clears the editor's flag without a
    // signal, so the document is told directly.
    m_doc.SetModifiedFlag(modified);
}

// Save or Open mode, with the SQL filters and "sql" as the default suffix. std::nullopt means the
// dialog was cancelled.
std::optional<std::filesystem::path> CSqlScriptHost::AskScriptFile(FileDialog kind)
{
    CKivFileDialog dialog(m_view.window(), QStringLiteral("ScriptFileDialog"),
                          kind == FileDialog::Save ? CKivFileDialog::Mode::Save : CKivFileDialog::Mode::Open,
                          {QStringLiteral("Sql Files (*.sql *.znt *.zns)"), QStringLiteral("All Files (*)")},
                          QStringLiteral("sql"));
    const auto path = dialog.Ask();
    if (!path)
        return std::nullopt;
    return PathOf(*path);
}

int CSqlScriptHost::ShowMessage(const std::u16string& text, unsigned style)
{
    return m_messages.ShowMessage(text, style);
}
