#include "app/workspace/SqlScriptCommands.h"

#include "CommonNonMfcLib/StringUtil.h"
#include "app/workspace/SqlScriptFile.h"

#include <cerrno>
#include <unistd.h>

namespace Zentrova {
namespace {

constexpr unsigned kQuestion = IMessageSink::MB_YESNOCANCEL | IMessageSink::MB_ICONQUESTION;

enum class WriteAccess
{
    Missing,
    Writable,
    Denied,
    Other,
};

WriteAccess CheckWriteAccess(const std::filesystem::path& path)
{
    std::error_code error;
    if (!std::filesystem::exists(path, error))
        return WriteAccess::Missing;
    if (::access(path.c_str(), W_OK) == 0)
        return WriteAccess::Writable;
    return errno == EACCES || errno == EPERM || errno == EROFS ? WriteAccess::Denied : WriteAccess::Other;
}

} // namespace

bool SqlScriptCommands::SaveScript(bool ask)
{
    if (ask) {
        if (!m_host.IsModified())
            return true;
        const int answer = m_host.ShowMessage(u"Save changes to " + m_host.DocumentTitle() + u"?", kQuestion);
        if (answer == IMessageSink::IDNO)
            return true;
        if (answer != IMessageSink::IDYES)
            return false;
        // A script that was never named is named now; Cancel keeps the text.
        if (m_host.DocumentPath().empty())
            return OnFileSaveAs();
    }
    return WriteTo(m_host.DocumentPath());
}

bool SqlScriptCommands::WriteTo(const std::filesystem::path& path)
{
    if (const std::error_code error = WriteScriptFile(path, m_host.ScriptText(), m_host.UnicodeFiles())) {
        m_host.ShowMessage(u"Output File Open Failed!\n" + PathText(path) + u"\n" +
                               Utf8ToWideLenient(error.message()),
                           IMessageSink::MB_OK | IMessageSink::MB_ICONEXCLAMATION);
        return false;
    }
    m_host.SetModified(false);
    return true;
}

bool SqlScriptCommands::MayReplace(const std::filesystem::path& path, bool refuseDenied)
{
    switch (CheckWriteAccess(path)) {
    case WriteAccess::Writable:
        return m_host.ShowMessage(u"The file " + PathText(path) +
                                      u" already exists.\n Do you want to replace it?",
                                  kQuestion) == IMessageSink::IDYES;
    case WriteAccess::Denied:
        if (!refuseDenied)
            return true;
        m_host.ShowMessage(u"Insufficient privileges to write to that file. Not opened", IMessageSink::MB_OK);
        return false;
    default:
        return true;
    }
}

void SqlScriptCommands::OnNewSqlScript()
{
    if (!SaveScript(true))
        return;
    m_host.SetScriptText({});
    m_host.SetModified(false);
    const auto path = m_host.AskScriptFile(ISqlScriptHost::FileDialog::Save);
    // A new script that was not named has no file: a later Save asks for one rather than
    // overwrite the file of the text it replaced.
    m_host.SetDocumentPath(path && MayReplace(*path, true) ? *path : std::filesystem::path());
}

void SqlScriptCommands::OnLoadSqlScript()
{
    if (!SaveScript(true))
        return;
    const auto path = m_host.AskScriptFile(ISqlScriptHost::FileDialog::Open);
    if (!path)
        return;
    const auto text = ReadScriptFile(*path, m_host);
    if (!text)
        return;
    m_host.SetDocumentPath(*path);
    m_host.SetScriptText(*text);
    m_host.SetModified(false);
}

bool SqlScriptCommands::OnFileSave()
{
    if (m_host.DocumentPath().empty())
        return OnFileSaveAs();
    return SaveScript(false);
}

bool SqlScriptCommands::OnFileSaveAs()
{
    const auto path = m_host.AskScriptFile(ISqlScriptHost::FileDialog::Save);
    // A file that cannot be written is left to the save, which says it failed.
    if (!path || !MayReplace(*path, false))
        return false;
    // The script takes the new name only once it is written there.
    if (!WriteTo(*path))
        return false;
    m_host.SetDocumentPath(*path);
    return true;
}

} // namespace Zentrova
