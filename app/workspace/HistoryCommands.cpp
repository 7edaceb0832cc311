/*
 * Menu handlers for the command history. They save or load it through the host's default path or a
 * path chosen in a dialog, clear it, run or copy the selected entry, and paste clipboard text in
 * as a new top entry. Failures are reported through the host's message boxes, and loaded entries
 * go in above the existing ones. All clipboard access goes through OpenedClipboard, so every
 * successful Open is paired with Close on every return path.
 */
#include "app/workspace/HistoryCommands.h"

#include "CommonNonMfcLib/StringUtil.h"
#include "app/workspace/HistoryFile.h"

namespace Zentrova {
namespace {

std::u16string PathText(const std::filesystem::path& path)
{
    return Utf8ToWideLenient(path.string());
}

// Closes the clipboard once it was opened, whatever happens after.
class OpenedClipboard
{
public:
    // m_open records whether Open succeeded, and the destructor closes only in that case; copying
    // is deleted so Close cannot run twice.
    explicit OpenedClipboard(IDesktopClipboard& clipboard) : m_clipboard(clipboard), m_open(clipboard.Open())
    {}
    ~OpenedClipboard()
    {
        if (m_open)
            m_clipboard.Close();
    }
    OpenedClipboard(const OpenedClipboard&) = delete;
    OpenedClipboard& operator=(const OpenedClipboard&) = delete;

    bool IsOpen() const noexcept { return m_open; }

private:
    IDesktopClipboard& m_clipboard;
    bool m_open;
};

} // namespace

bool HistoryCommands::SaveTo(const std::filesystem::path& path)
{
    // A failed write shows a message and returns false; the menu handlers ignore the result.
    if (WriteHistoryFile(path, m_history.Entries(), m_host.UnicodeFiles()))
        return true;
    m_host.ShowMessage(u"An attempt to update the file\n" + PathText(path) + u"\nHas Failed.!!",
                       IMessageSink::MB_OK);
    return false;
}

bool HistoryCommands::LoadFrom(const std::filesystem::path& path)
{
    auto read = ReadHistoryFile(path);
    // NotOpened has its own message, while NotRegular and TooLarge leave the switch and share the
    // message built after it, which differs only in its reason text.
    switch (read.result) {
    case HistoryFileRead::Result::Read:
        m_history.InsertAtTop(std::move(read.entries));
        return true;
    case HistoryFileRead::Result::NotOpened:
        m_host.ShowMessage(u"An attempt to open the file\n" + PathText(path) + u"\nHas Failed.!!",
                           IMessageSink::MB_OK);
        return false;
    case HistoryFileRead::Result::NotRegular:
    case HistoryFileRead::Result::TooLarge:
        break;
    }
    const std::u16string why =
        read.result == HistoryFileRead::Result::NotRegular
            ? u"is not a regular file"
            : u"is larger than " + Utf8ToWide(std::to_string(kHistoryFileLimit)) + u" bytes";
    m_host.ShowMessage(u"The history file\n" + PathText(path) + u"\n" + why + u" and was not read.",
                       IMessageSink::MB_OK);
    return false;
}

void HistoryCommands::OnSaveHistory()
{
    SaveTo(m_host.HistoryFilePath());
}

void HistoryCommands::OnSaveHistoryAs()
{
    // A cancelled dialog gives an empty optional, and then nothing is saved.
    if (const auto path = m_host.AskHistoryFile(IHistoryHost::FileDialog::Save))
        SaveTo(*path);
}

void HistoryCommands::OnLoadHistory()
{
    LoadFrom(m_host.HistoryFilePath());
}

void HistoryCommands::OnLoadHistoryFrom()
{
    if (const auto path = m_host.AskHistoryFile(IHistoryHost::FileDialog::Open))
        LoadFrom(*path);
}

void HistoryCommands::OnClearHistory()
{
    m_history.Clear();
}

void HistoryCommands::OnRunHistoryCommand()
{
    const int selected = m_host.SelectedHistoryIndex();
    // A negative index, meaning nothing is selected, or one past the end runs nothing.
    if (selected < 0 || static_cast<std::size_t>(selected) >= m_history.Count())
        return;
    m_host.RunHistoryText(m_history.Entry(static_cast<std::size_t>(selected)));
}

void HistoryCommands::OnCopyFromHistory()
{
    const int selected = m_host.SelectedHistoryIndex();
    // An invalid selection copies an empty text, so the clipboard is still emptied and then set to
    // an empty string.
    const std::u16string text = selected >= 0 && static_cast<std::size_t>(selected) < m_history.Count()
                                    ? m_history.Entry(static_cast<std::size_t>(selected))
                                    : std::u16string();
    IDesktopClipboard& desktop = m_host.HistoryClipboard();
    OpenedClipboard clipboard(desktop);
    if (!clipboard.IsOpen()) {
        m_host.ShowMessage(u"Cannot open the Clipboard", IMessageSink::MB_OK);
        return;
    }
    // The clipboard must be emptied successfully before new data is set, so a failure here leaves
    // it untouched.
    if (!desktop.Empty()) {
        m_host.ShowMessage(u"Cannot empty the Clipboard", IMessageSink::MB_OK);
        return;
    }
    GlobalMemoryBuffer<char16_t> buffer(2 * static_cast<std::uint64_t>(text.size()) + 10);
    auto locked = buffer.GetBuffer();
    auto* bytes = reinterpret_cast<unsigned char*>(locked.data);
    // The loop writes the text's units plus a terminating zero as little-endian byte pairs: u"A"
    // becomes 41 00 00 00.
    for (std::size_t i = 0; i <= text.size(); ++i) {
        const char16_t unit = i < text.size() ? text[i] : 0;
        bytes[2 * i] = static_cast<unsigned char>(unit & 0xFF);
        bytes[2 * i + 1] = static_cast<unsigned char>(unit >> 8);
    }
    // The block is unlocked before it is handed to the clipboard.
    locked.unlock();
    if (!desktop.SetUnicodeText(buffer.Block()))
        m_host.ShowMessage(u"Unable to set Clipboard data", IMessageSink::MB_OK);
}

void HistoryCommands::OnPasteToHistory()
{
    IDesktopClipboard& desktop = m_host.HistoryClipboard();
    OpenedClipboard clipboard(desktop);
    if (!clipboard.IsOpen())
        return;
    // When the clipboard holds no Unicode text nothing is inserted; otherwise the text becomes
    // entry 0 and is selected.
    if (auto text = desktop.GetUnicodeText()) {
        m_history.Insert(0, std::move(*text));
        m_host.SelectHistoryIndex(0);
    }
}

} // namespace Zentrova
