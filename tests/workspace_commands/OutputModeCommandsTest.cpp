/*
 * Tests the output mode commands against a fake host that keeps the output switches and answers
 * the file, delimiter and max-rows dialogs from prepared fields. Each command acts on the run
 * controller's output file, so the tests check its mode, whether a file is open, and the bytes
 * read back from a temporary directory. Lines are written with WriteLine between switching a file
 * on and switching it off, so the bytes on disk show how the append and Unicode switches opened
 * the file.
 */
#include "app/workspace/OutputModeCommands.h"

#include "app/workspace/RunController.h"
#include "tests/runroad/TestRunHost.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using Dorvex::Test::ReadBytes;
using Dorvex::Test::TempDir;
using Dorvex::Test::WriteBytes;
using Zentrova::DelimiterTexts;
using Mode = Zentrova::OutputDestination::Mode;

// Keeps the switches, answers the dialogs from prepared values and records what they were
// started with.
class FakeOutputHost : public Zentrova::IOutputCommandHost
{
public:
    Zentrova::OutputSwitches& Switches() override { return switches; }
    // An empty outputFile is how a test cancels the file dialog; fileDialogs counts the calls.
    std::filesystem::path AskOutputFile() override
    {
        ++fileDialogs;
        return outputFile;
    }
    std::optional<DelimiterTexts> AskDelimiter(const DelimiterTexts& current) override
    {
        delimiterShown = current;
        return delimiterAnswer;
    }
    std::optional<int> AskMaxRows(int current) override
    {
        maxRowsShown = current;
        return maxRowsAnswer;
    }
    void SaveFileFormat(bool unicode) override { savedFormats.push_back(unicode); }
    // Answers with whatever DefaultAnswer gives for the style, so no test here picks a button; the
    // text is kept for the checks on messages.
    int ShowMessage(const std::u16string& text, unsigned style) override
    {
        messages.push_back(text);
        return DefaultAnswer(style);
    }

    Zentrova::OutputSwitches switches;
    std::filesystem::path outputFile;
    int fileDialogs = 0;
    std::optional<DelimiterTexts> delimiterAnswer;
    DelimiterTexts delimiterShown;
    std::optional<int> maxRowsAnswer;
    // Stays -1 until AskMaxRows is called.
    int maxRowsShown = -1;
    std::vector<bool> savedFormats;
    std::vector<std::u16string> messages;
};

class OutputModeCommandsTest : public testing::Test
{
protected:
    // Writes a line through the run road's output file, as result processing does.
    void WriteLine(const std::u16string& line)
    {
        run.Output().PendingText() = line;
        // An ASSERT in a helper returns only from the helper, so the calling test goes on after a
        // failed write, though the failure is still recorded.
        ASSERT_TRUE(run.Output().WritePending());
    }

    // Members are built in this order, and each later one takes references to earlier ones: worker
    // and run use runHost, run also uses worker and list, and commands uses run and host. A
    // declaration moved above what it uses would bind to an unbuilt object.
    TempDir dir{"outcmd"};
    Dorvex::Test::TestRunHost runHost;
    Zentrova::WindowWorker worker{runHost};
    Zentrova::OutputListModel list;
    Zentrova::RunController run{runHost, worker, list};
    FakeOutputHost host;
    Zentrova::OutputModeCommands commands{run, host};
};

TEST_F(OutputModeCommandsTest, EachModeCommandSetsItsMode)
{
    // The file dialog answers this path for every file command in the test.
    host.outputFile = dir / "out.lst";
    commands.OnOutEditList();
    EXPECT_EQ(run.Output().GetMode(), Mode::EditList);
    EXPECT_TRUE(commands.OnOutFileList());
    EXPECT_EQ(run.Output().GetMode(), Mode::FileList);
    EXPECT_TRUE(run.Output().IsFileOpen());
    commands.OnOutListOnly();
    EXPECT_EQ(run.Output().GetMode(), Mode::ListOnly);
    EXPECT_FALSE(run.Output().IsFileOpen());
    // outputFile is still set, so File Only opens the file again, with only the list flag off.
    commands.OnOutFileOnly();
    EXPECT_EQ(run.Output().GetMode(), Mode::FileOnly);
    EXPECT_FALSE(run.Output().m_bOutList);
    // Close File is List Only.
    commands.OnOutListOnly();
    EXPECT_EQ(run.Output().GetMode(), Mode::ListOnly);
    EXPECT_FALSE(run.Output().IsFileOpen());
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(OutputModeCommandsTest, CancellingTheFileDialogLeavesListOnlyAndClosesAnOpenFile)
{
    host.outputFile = dir / "out.lst";
    ASSERT_TRUE(commands.OnOutFileList());
    WriteLine(u"kept\n");
    for (bool fileOnly : {false, true}) {
        SCOPED_TRACE(fileOnly ? "File Only" : "File + List");
        // Clearing the path makes the next file dialog a cancel. The first pass cancels while File
        // + List has the file open; the second runs File Only with the file already closed.
        host.outputFile.clear();
        if (fileOnly)
            commands.OnOutFileOnly();
        else
            EXPECT_FALSE(commands.OnOutFileList());
        EXPECT_EQ(run.Output().GetMode(), Mode::ListOnly);
        EXPECT_FALSE(run.Output().IsFileOpen());
        EXPECT_TRUE(host.messages.empty());
    }
    // Cancelling closed the file without emptying it, so the line written before stays.
    EXPECT_EQ(ReadBytes(dir / "out.lst"), "kept\n");
}

TEST_F(OutputModeCommandsTest, OpensTheFileByTheAppendAndUnicodeSwitches)
{
    const auto path = dir / "out.lst";
    host.outputFile = path;
    // The append switch starts on, so opening keeps the old line and the new one follows it,
    // giving old\r\nnew\n.
    WriteBytes(path, "old\r\n");
    ASSERT_TRUE(commands.OnOutFileList());
    WriteLine(u"new\n");
    commands.OnOutListOnly();
    EXPECT_EQ(ReadBytes(path), "old\r\nnew\n");

    // With append off, the same file is opened empty, leaving only anew\n.
    commands.OnToggleAppend();
    ASSERT_FALSE(host.switches.appendToFile);
    ASSERT_TRUE(commands.OnOutFileList());
    WriteLine(u"anew\n");
    commands.OnOutListOnly();
    EXPECT_EQ(ReadBytes(path), "anew\n");

    // Unicode is on and append still off, so the file is emptied and w\n is written as
    // little-endian UTF-16: w, 00, newline, 00, four bytes in all.
    commands.OnToggleUnicode();
    ASSERT_TRUE(host.switches.unicodeFiles);
    commands.OnOutFileOnly();
    ASSERT_EQ(run.Output().GetMode(), Mode::FileOnly);
    WriteLine(u"w\n");
    commands.OnOutListOnly();
    // No byte-order mark from this command.
    EXPECT_EQ(ReadBytes(path), std::string("w\0\n\0", 4));
}

TEST_F(OutputModeCommandsTest, AFileThatDoesNotOpenIsReportedAndLeavesListOnly)
{
    // The parent directory does not exist, so opening fails; one message is shown and the mode
    // falls back to List Only.
    host.outputFile = dir / "missing" / "out.lst";
    commands.OnOutFileOnly();
    EXPECT_EQ(run.Output().GetMode(), Mode::ListOnly);
    EXPECT_EQ(host.messages, std::vector<std::u16string>{u"Output File Open Failed!"});
}

TEST_F(OutputModeCommandsTest, DialogsStartWithTheCurrentValuesAndChangeThemOnOkOnly)
{
    run.Format().delimiter = u"|";
    run.Format().prefix = u"<";
    run.Format().postfix = u">";
    run.Settings().maxRows = 100;

    // Both answers are still empty, as from cancelled dialogs, so the values shown stay unchanged.
    commands.OnSetFileDelimiter();
    commands.OnSetMaxRows();
    EXPECT_EQ(host.delimiterShown, (DelimiterTexts{u"|", u"<", u">"}));
    EXPECT_EQ(host.maxRowsShown, 100);
    EXPECT_EQ(run.Format().delimiter, u"|");
    EXPECT_EQ(run.Format().prefix, u"<");
    EXPECT_EQ(run.Format().postfix, u">");
    EXPECT_EQ(run.Settings().maxRows, 100);

    // The tab is given as the two characters backslash and t and is stored as typed; 0 is accepted
    // and stored as the row limit.
    host.delimiterAnswer = DelimiterTexts{u"\\t", u"", u";"};
    host.maxRowsAnswer = 0;
    commands.OnSetFileDelimiter();
    commands.OnSetMaxRows();
    EXPECT_EQ(run.Format().delimiter, u"\\t");
    EXPECT_EQ(run.Format().prefix, u"");
    EXPECT_EQ(run.Format().postfix, u";");
    EXPECT_EQ(run.Settings().maxRows, 0);
}

TEST_F(OutputModeCommandsTest, SwitchesFlipAndUnicodeIsSavedAsTheFileFormat)
{
    // autoQuitMaxRows starts on, so the first toggle turns it off; appendToFile starts on too.
    // Each Unicode toggle saves the new value as the file format, so two toggles record true and
    // then false.
    commands.OnAutoQuitMaxRows();
    EXPECT_FALSE(run.Settings().autoQuitMaxRows);
    commands.OnAutoQuitMaxRows();
    EXPECT_TRUE(run.Settings().autoQuitMaxRows);
    commands.OnToggleAppend();
    EXPECT_FALSE(host.switches.appendToFile);
    commands.OnToggleUnicode();
    commands.OnToggleUnicode();
    EXPECT_FALSE(host.switches.unicodeFiles);
    EXPECT_EQ(host.savedFormats, (std::vector<bool>{true, false}));
}

} // namespace
