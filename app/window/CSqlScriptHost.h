#pragma once

#include "app/workspace/SqlScriptCommands.h"

#include <functional>

class CKivDoc;
class CSqlView;

// The script commands' view of a connection window: the editor's text and modified state,
// the document's title and path, the script file dialogs and the window's file format.
class CSqlScriptHost : public Zentrova::ISqlScriptHost
{
public:
    CSqlScriptHost(CSqlView& view, CKivDoc& doc, Zentrova::IMessageSink& messages,
                   std::function<bool()> unicodeFiles);

    std::u16string ScriptText() override;
    void SetScriptText(const std::u16string& text) override;
    std::u16string DocumentTitle() override;
    std::filesystem::path DocumentPath() override;
    void SetDocumentPath(const std::filesystem::path& path) override;
    bool IsModified() override;
    void SetModified(bool modified) override;
    std::optional<std::filesystem::path> AskScriptFile(FileDialog kind) override;
    bool UnicodeFiles() override { return m_unicodeFiles(); }
    int ShowMessage(const std::u16string& text, unsigned style) override;

private:
    CSqlView& m_view;
    CKivDoc& m_doc;
    Zentrova::IMessageSink& m_messages;
    std::function<bool()> m_unicodeFiles;
};
