/*
 * Tests StartBatchRun, which readies a RunController for a batch run from the command-line
 * settings held in MainFrameOutputSettings. It turns on auto-quit at the row limit, copies the row
 * limit into both the run and the application settings, and resets the output's row count. When an
 * output file is named it opens the file so results go there alone, and it returns false when the
 * file cannot be opened. The fixture builds the run on a test host with its own worker and list,
 * plus a temporary directory for files.
 */
#include "app/window/ConnectionBatchStart.h"
#include "tests/runroad/TestRunHost.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

using namespace Zentrova;
using Dorvex::Test::ReadBytes;
using Dorvex::Test::TempDir;
using Dorvex::Test::TestRunHost;
using Dorvex::Test::WriteBytes;

namespace {

// Members are built in declaration order: the worker needs the host, and the run needs the host,
// the worker and the list, so reordering these would hand over unbuilt objects.
class BatchStart : public ::testing::Test
{
protected:
    TestRunHost host;
    WindowWorker worker{host};
    OutputListModel list;
    RunController run{host, worker, list};
    MainFrameOutputSettings frame;
    ConnectionSettings application;
    TempDir dir{"dorvex-batchstart"};
};

} // namespace

TEST_F(BatchStart, TakesTheCommandLineSettings)
{
    run.Settings().autoQuitMaxRows = false;
    run.Output().m_nRowsWritten = 7;
    // The frame gives no delimiter, so this one must survive the start.
    run.Format().delimiter = u";";
    frame.maximumRows = 25;
    frame.rowPrefix = u"<";
    frame.rowPostfix = u">";
    frame.replacementCharacters = u"_";

    ASSERT_TRUE(StartBatchRun(run, frame, application));
    EXPECT_TRUE(run.Settings().autoQuitMaxRows);
    EXPECT_EQ(run.LargeResultChoice(), kLargeResultNone);
    EXPECT_EQ(run.Settings().maxRows, 25);
    EXPECT_EQ(application.maximumRows, 25);
    EXPECT_EQ(run.Output().m_nRowsWritten, 0);
    // Only the settings the command line gave replace the window's.
    EXPECT_EQ(run.Format().delimiter, u";");
    EXPECT_EQ(run.Format().prefix, u"<");
    EXPECT_EQ(run.Format().postfix, u">");
    EXPECT_EQ(run.Format().replacement, u"_");
    // Without an output file the list stays the destination.
    EXPECT_EQ(run.Output().GetMode(), OutputDestination::Mode::ListOnly);
}

TEST_F(BatchStart, OpensTheOutputFileForResultsAlone)
{
    const auto path = dir / "out.lst";
    const std::string file = path.string();
    frame.outputFileName = std::u16string(file.begin(), file.end());
    ASSERT_TRUE(StartBatchRun(run, frame, application));
    EXPECT_TRUE(run.Output().IsFileOpen());
    EXPECT_EQ(run.Output().GetMode(), OutputDestination::Mode::FileOnly);
}

TEST_F(BatchStart, ByteOrderMarkOnlyOnAUtf16FileCreatedAnew)
{
    const auto path = dir / "out.lst";
    const std::string file = path.string();
    frame.outputFileName = std::u16string(file.begin(), file.end());
    frame.unicodeFiles = true;
    frame.byteOrderMark = true;
    // The file holds "old" before each start: created anew it is truncated and holds only the byte
    // order mark, while appended it keeps its bytes and gets no mark.
    const struct
    {
        const char* name;
        bool append;
        std::string before;
        std::string after;
    } cases[] = {
        {"created anew", false, "old", std::string("\xff\xfe", 2)},
        {"appended", true, "old", "old"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(path, c.before);
        frame.appendOutput = c.append;
        ASSERT_TRUE(StartBatchRun(run, frame, application));
        // The file is closed before reading so ReadBytes sees everything written.
        run.Output().CloseFile();
        EXPECT_EQ(ReadBytes(path), c.after);
    }
}

TEST_F(BatchStart, OutputFileThatCannotOpen)
{
    // The directory does not exist, so the open fails; StartBatchRun then returns false and the
    // list stays the destination.
    const std::string file = (dir / "missing" / "out.lst").string();
    frame.outputFileName = std::u16string(file.begin(), file.end());
    EXPECT_FALSE(StartBatchRun(run, frame, application));
    EXPECT_FALSE(run.Output().IsFileOpen());
    EXPECT_EQ(run.Output().GetMode(), OutputDestination::Mode::ListOnly);
}
