#pragma once

#include "app/workspace/IMessageSink.h"

#include <filesystem>
#include <optional>
#include <string>

namespace Zentrova {

// What the script commands need of the editor, its document and the window.
class ISqlScriptHost : public IMessageSink
{
public:
    // The editor's whole text, its lines ending as the script's text put in last does.
    virtual std::u16string ScriptText() = 0;
    // Replaces the editor's text by a script's; its line ends (LF for an empty text) are kept.
    virtual void SetScriptText(const std::u16string& text) = 0;

    virtual std::u16string DocumentTitle() = 0;
    virtual std::filesystem::path DocumentPath() = 0;
    // The document's path name; its title becomes the file name without directory and
    // extension. An empty path leaves the document without a file, titled as a new one.
    virtual void SetDocumentPath(const std::filesystem::path& path) = 0;
    virtual bool IsModified() = 0;
    virtual void SetModified(bool modified) = 0;

    enum class FileDialog
    {
        Open,
        Save,
    };
    // The script file dialog; no value when it was cancelled.
    virtual std::optional<std::filesystem::path> AskScriptFile(FileDialog kind) = 0;
    // Whether the window writes files as UTF-16.
    virtual bool UnicodeFiles() = 0;
};

// The editor's script-file commands: New, Load, Save and Save As. Unsaved text is never
// dropped unless the user said No to saving it: Cancel, or a save that failed, stops New and
// Load with the text as it was.
class SqlScriptCommands
{
public:
    explicit SqlScriptCommands(ISqlScriptHost& host) : m_host(host) {}

    // New Sql Script (32782): after the text is saved or given up, empties the editor and
    // names the script by the save dialog; nothing is written yet. Without a name chosen the
    // script has no file.
    void OnNewSqlScript();
    // Load Sql Script (32773).
    void OnLoadSqlScript();
    // Save Sql Script (57603): Save As when the script has no path yet.
    bool OnFileSave();
    // Save Sql As (57604); asks before replacing an existing file. A failed save keeps the
    // script's file and title.
    bool OnFileSaveAs();

    // Writes the editor text to the document's path. With ask, an unmodified script is left
    // alone and a modified one is saved only after Yes to "Save changes to ...?". True when
    // the text may now be replaced: it was saved, was not modified, or the answer was No.
    bool SaveScript(bool ask);

private:
    // Writes the editor text to the path; a failure is reported with the file and its cause.
    bool WriteTo(const std::filesystem::path& path);
    // Whether the user lets an existing writable file be replaced (always, for a file that
    // does not exist). With refuseDenied a file without write access is refused with a message.
    bool MayReplace(const std::filesystem::path& path, bool refuseDenied);

    ISqlScriptHost& m_host;
};

} // namespace Zentrova
