/*
 * Exercises HistoryCommands against a real StatementHistory and a fake host. The host records
 * messages, run texts and file-dialog requests, and answers from queued paths. Commands read the
 * selection and clipboard through the host and write files in a temporary directory. Tests check
 * the resulting entries, file bytes and messages. The fake clipboard can be made to fail at
 * opening, emptying or setting, to trace each error path.
 */
#include "app/workspace/HistoryCommands.h"
#include "app/workspace/HistoryFile.h"
#include "tests/support/TempDir.h"
#include "tests/support/Waiting.h"

#include "CommonNonMfcLib/StringUtil.h"

#include <gtest/gtest.h>

#include <deque>
#include <sys/stat.h>

using namespace Zentrova;
using Dorvex::Test::ReadBytes;
using Dorvex::Test::TempDir;

namespace {

using Entries = std::vector<std::u16string>;

// Each operation fails when its flag is cleared. Open and Close counts let tests check that Close
// follows only a successful Open.
class FakeClipboard : public IDesktopClipboard
{
public:
    bool Open() override
    {
        ++opens;
        return canOpen;
    }
    void Close() override { ++closes; }
    bool Empty() override
    {
        // Text is dropped only when emptying is allowed, so a failed Empty leaves the earlier text
        // in place.
        if (canEmpty)
            text.reset();
        return canEmpty;
    }
    // Records the block's size, takes its text, then releases the block, as a real clipboard would
    // take it over.
    bool SetUnicodeText(GlobalMemoryBlock& block) override
    {
        if (!canSet)
            return false;
        blockSize = block.Size();
        text = UnicodeTextOf(block);
        block.Release();
        return true;
    }
    std::optional<std::u16string> GetUnicodeText() override { return text; }

    bool canOpen = true;
    bool canEmpty = true;
    bool canSet = true;
    int opens = 0;
    int closes = 0;
    std::size_t blockSize = 0;
    std::optional<std::u16string> text;
};

class FakeHost : public IHistoryHost
{
public:
    // Every message is recorded and answered with IDOK.
    int ShowMessage(const std::u16string& text, unsigned) override
    {
        messages.push_back(text);
        return IDOK;
    }
    int SelectedHistoryIndex() override { return selected; }
    void SelectHistoryIndex(int index) override { selected = index; }
    IDesktopClipboard& HistoryClipboard() override { return clipboard; }
    void RunHistoryText(const std::u16string& text) override { ran.push_back(text); }
    // Answers are consumed in order; an empty queue, like a queued nullopt, acts as a cancelled
    // dialog.
    std::optional<std::filesystem::path> AskHistoryFile(FileDialog kind) override
    {
        asked.push_back(kind);
        if (answers.empty())
            return std::nullopt;
        auto answer = answers.front();
        answers.pop_front();
        return answer;
    }
    bool UnicodeFiles() override { return unicode; }
    std::filesystem::path HistoryFilePath() override { return historyFile; }

    // -1 means no entry is selected.
    int selected = -1;
    bool unicode = false;
    std::filesystem::path historyFile;
    FakeClipboard clipboard;
    std::vector<std::u16string> messages;
    std::vector<std::u16string> ran;
    std::vector<FileDialog> asked;
    std::deque<std::optional<std::filesystem::path>> answers;
};

class HistoryCommandsTest : public ::testing::Test
{
protected:
    // history and host are declared before commands, so both exist when commands is built on them.
    HistoryCommandsTest() : dir("dorvex-history"), commands(history, host)
    {
        host.historyFile = dir / "vyr.hst";
    }

    TempDir dir;
    StatementHistory history;
    FakeHost host;
    HistoryCommands commands;
};

TEST_F(HistoryCommandsTest, CopyPutsTheSelectedEntryOnTheClipboard)
{
    // Record puts each entry on top, so entries read "select 1;" then "select 2;" and index 1 is
    // "select 2;".
    history.Record(u"select 2;");
    history.Record(u"select 1;");
    const struct
    {
        const char* name;
        int selected;
        bool open, empty, set;
        std::optional<std::u16string> text;
        std::u16string message;
    } cases[] = {
        {"selected", 1, true, true, true, u"select 2;", u""},
        {"none selected gives the empty text", -1, true, true, true, u"", u""},
        {"cannot open", 0, false, true, true, u"before", u"Cannot open the Clipboard"},
        {"cannot empty", 0, true, false, true, u"before", u"Cannot empty the Clipboard"},
        {"cannot set", 0, true, true, false, std::nullopt, u"Unable to set Clipboard data"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host.selected = c.selected;
        host.messages.clear();
        // A fresh fake per case resets the open and close counters.
        host.clipboard = FakeClipboard{};
        host.clipboard.text = u"before";
        host.clipboard.canOpen = c.open;
        host.clipboard.canEmpty = c.empty;
        host.clipboard.canSet = c.set;
        commands.OnCopyFromHistory();
        EXPECT_EQ(host.clipboard.text, c.text);
        EXPECT_EQ(host.messages, c.message.empty() ? Entries{} : Entries{c.message});
        EXPECT_EQ(host.clipboard.closes, c.open ? 1 : 0) << "closed once opened";
    }
    host.clipboard = FakeClipboard{};
    host.selected = 0;
    commands.OnCopyFromHistory();
    // Index 0 is "select 1;", nine UTF-16 units at two bytes each, so 18 + 10 = 28 bytes are
    // expected in the block.
    EXPECT_EQ(host.clipboard.blockSize, 2 * 9 + 10u);
}

// Pasted text goes to index 0 and is selected. Saving and loading turns its lone line feed into
// "\r\n". A clipboard without Unicode text, or one that cannot open, changes neither the list nor
// the selection.
TEST_F(HistoryCommandsTest, PasteInsertsTheClipboardTextAtTheTopAndSelectsIt)
{
    history.Record(u"old;");
    host.clipboard.text = u"select\r\n1;\nlone";
    commands.OnPasteToHistory();
    EXPECT_EQ(history.Entries(), (Entries{u"select\r\n1;\nlone", u"old;"}));
    EXPECT_EQ(host.selected, 0);
    EXPECT_EQ(host.clipboard.closes, 1);

    // An entry with a lone line feed comes back from a saved file whole, its lines ended by
    // "\r\n".
    commands.SaveTo(dir / "p.hst");
    history.Clear();
    commands.LoadFrom(dir / "p.hst");
    EXPECT_EQ(history.Entries(), (Entries{u"select\r\n1;\r\nlone", u"old;"}));

    // open=true still has no text, since the fresh fake starts with nullopt.
    for (bool open : {false, true}) {
        SCOPED_TRACE(open);
        host.clipboard = FakeClipboard{};
        host.clipboard.canOpen = open;
        host.selected = -1;
        const auto before = history.Entries();
        commands.OnPasteToHistory(); // no Unicode text, or no clipboard: nothing changes
        EXPECT_EQ(history.Entries(), before);
        EXPECT_EQ(host.selected, -1);
    }
}

// Running with no selection runs nothing; index 1 runs "select 2;".
TEST_F(HistoryCommandsTest, RunSelectedRunsTheEntryAndClearEmptiesTheList)
{
    history.Record(u"select 2;");
    history.Record(u"select 1;");
    commands.OnRunHistoryCommand();
    EXPECT_TRUE(host.ran.empty()) << "nothing without a selection";
    host.selected = 1;
    commands.OnRunHistoryCommand();
    EXPECT_EQ(host.ran, Entries{u"select 2;"});
    commands.OnClearHistory();
    EXPECT_EQ(history.Count(), 0u);
}

TEST_F(HistoryCommandsTest, SaveAndLoadGoThroughTheHistoryFileAndTheDialogs)
{
    history.Record(u"b;");
    history.Record(u"a;");
    commands.OnSaveHistory();
    // Non-Unicode files hold the oldest entry first, with CRLF endings.
    EXPECT_EQ(ReadBytes(host.historyFile), "b;\r\na;\r\n");
    host.unicode = true;
    host.answers = {dir / "other.hst", std::nullopt};
    commands.OnSaveHistoryAs();
    // With unicode set, the file is written as UTF-16LE with bare line feeds.
    EXPECT_EQ(ReadBytes(dir / "other.hst"), Dorvex::Test::Utf16LeBytes(u"b;\na;\n"));
    commands.OnSaveHistoryAs(); // cancelled: nothing written, no message
    EXPECT_EQ(host.asked, (std::vector{IHistoryHost::FileDialog::Save, IHistoryHost::FileDialog::Save}));

    // Loading twice doubles the loaded entries, above those already in the list.
    history.Clear();
    history.Record(u"kept;");
    commands.OnLoadHistory();
    host.answers = {dir / "other.hst", std::nullopt};
    commands.OnLoadHistoryFrom();
    commands.OnLoadHistoryFrom(); // cancelled
    // vyr.hst loads "a;","b;" above "kept;", then other.hst loads the same pair above those; the
    // last line of each file ends up on top.
    EXPECT_EQ(history.Entries(), (Entries{u"a;", u"b;", u"a;", u"b;", u"kept;"}));
    EXPECT_TRUE(host.messages.empty());
}

// A missing history file on load and a path under a nonexistent directory on Save As each give one
// message naming the path.
TEST_F(HistoryCommandsTest, FileFailuresAreReportedWithThePath)
{
    const auto missing = dir / "missing.hst";
    host.historyFile = missing;
    commands.OnLoadHistory();
    const auto unwritable = dir / "no-such-dir" / "x.hst";
    host.answers = {unwritable};
    commands.OnSaveHistoryAs();
    EXPECT_EQ(host.messages,
              (Entries{u"An attempt to open the file\n" + missing.u16string() + u"\nHas Failed.!!",
                       u"An attempt to update the file\n" + unwritable.u16string() + u"\nHas Failed.!!"}));
}

// Files the window must not read: each is refused with a message at once, the list unchanged.
TEST_F(HistoryCommandsTest, FilesThatAreNotRegularOrTooLargeAreRefused)
{
    const auto fifo = dir / "fifo.hst";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const auto endless = dir / "endless.hst";
    // The path looks like a file but resolves to an endless device, and must be refused as not
    // regular.
    std::filesystem::create_symlink("/dev/zero", endless);
    const auto large = dir / "large.hst";
    Dorvex::Test::WriteBytes(large, "a;\r\n");
    // One byte over kHistoryFileLimit.
    std::filesystem::resize_file(large, kHistoryFileLimit + 1);
    const std::u16string tooLarge = u"is larger than 67108864 bytes and was not read.";
    const std::u16string notRegular = u"is not a regular file and was not read.";
    const struct
    {
        const char* name;
        std::filesystem::path path;
        std::u16string why;
    } cases[] = {{"FIFO", fifo, notRegular},
                 {"over the limit", large, tooLarge},
                 {"link to a device without end", endless, notRegular}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host.messages.clear();
        history.Clear();
        history.Record(u"kept;");
        host.historyFile = c.path;
        // ReturnsWithoutFifoWriter checks that the load returns without a writer on the FIFO
        // instead of blocking on open.
        EXPECT_TRUE(Dorvex::Test::ReturnsWithoutFifoWriter(c.path, [&] { commands.OnLoadHistory(); }))
            << "the load waited for a writer";
        EXPECT_EQ(host.messages, Entries{u"The history file\n" + c.path.u16string() + u"\n" + c.why});
        ASSERT_EQ(history.Entries().size(), 1u);
        EXPECT_EQ(history.Entries()[0], u"kept;");
    }
}

} // namespace
