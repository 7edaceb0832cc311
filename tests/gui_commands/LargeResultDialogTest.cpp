/*
 * Runs a 250-row select through a RunController whose row limit is 100, so the run asks what to do
 * through the real large-result dialog. A ModalAnswer presses one of its buttons, found by object
 * name, or sends Escape. The tests then check the rows the output list ends with. LargeDsn builds
 * the SQLite data source once per process, and DialogRun connects a host that counts the
 * questions, a worker, the list and the controller.
 */
#include "app/window/CBigSqlDlg.h"
#include "app/workspace/RunController.h"
#include "tests/gui_commands/ModalAnswer.h"
#include "tests/runroad/RunRoadFixture.h"
#include "tests/runroad/TestRunHost.h"
#include "tests/support/OdbcConfig.h"
#include "tests/support/RawOdbc.h"

#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <string>

using namespace Dorvex::Test;

namespace {

// kRows must match the 250 in the recursive query below. kMaxRows is lower, so the run goes over
// the limit and asks.
constexpr int kRows = 250;
constexpr int kMaxRows = 100;

// A data source with a table of 250 numbered rows.
std::u16string LargeDsn()
{
    // The static lambda builds the data source once per process. The old database file is removed
    // first, so a rerun does not fail creating the table again.
    static const std::u16string name = [] {
        OdbcConfig& config = OdbcConfig::Instance();
        const auto database = config.DataDirectory() / "largeresult.db";
        std::filesystem::remove(database);
        config.AddSqliteDsn("LargeResult", database);
        RawOdbc odbc;
        odbc.Connect("LargeResult");
        odbc.Execute("create table numbers (n integer)");
        odbc.Execute("with recursive c(n) as (select 1 union all select n + 1 from c where n < 250) "
                     "insert into numbers select n from c");
        return std::u16string(u"LargeResult");
    }();
    return name;
}

// The run host that asks with the real dialog.
class DialogRunHost : public TestRunHost
{
public:
    // Counts each question, then shows the dialog modally. The exec() result goes back to the
    // controller as the choice.
    int AskLargeResultChoice() override
    {
        ++asked;
        CBigSqlDlg dialog;
        return dialog.exec();
    }
    int asked = 0;
};

struct DialogRun
{
    explicit DialogRun(const TestConnection& connection)
    {
        // The connection is set before the settings are changed, and both come before any run.
        controller.SetConnection(connection.Env(), connection.Dbc(), RunRoad::UnknownDbms());
        controller.Settings().maxRows = kMaxRows;
        controller.Settings().autoQuitMaxRows = false;
    }

    // Puts the script in the host's editor, starts the run, and pumps events until it ends. It
    // returns the first column of each list row.
    std::vector<std::u16string> RunScript(const std::u16string& script)
    {
        host.editor = script;
        controller.OnSqlRun();
        EXPECT_TRUE(host.RunUntil([&] { return !controller.IsRunning(); }));
        std::vector<std::u16string> rows;
        for (int r = 0; r < list.RowCount(); ++r)
            rows.push_back(list.Row(r).at(0));
        return rows;
    }

    // Declaration order matters: worker and controller take host and list by reference in their
    // initialisers, and members are built in the order declared.
    DialogRunHost host;
    Zentrova::WindowWorker worker{host};
    Zentrova::OutputListModel list;
    Zentrova::RunController controller{host, worker, list};
};

// Turns the decimal digits into UTF-16 one by one, which works because digits are ASCII.
std::u16string Number(int n)
{
    const std::string text = std::to_string(n);
    return std::u16string(text.begin(), text.end());
}

class LargeResultDialog : public testing::TestWithParam<const char*>
{
protected:
    TestConnection connection{LargeDsn()};
};

TEST(LargeResultDialogWidget, HasItsCaptionTextAndFourButtons)
{
    CBigSqlDlg dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Large Data Set Warning"));
    const std::pair<const char*, const char*> buttons[] = {
        {"1005", "Abort"}, {"1", "Continue"}, {"1003", "First n Rows"}, {"1004", "Last n Rows"}};
    for (const auto& [id, text] : buttons) {
        SCOPED_TRACE(id);
        auto* button = dialog.findChild<QPushButton*>(QString::fromLatin1(id));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->text(), QString::fromLatin1(text));
    }
}

TEST_P(LargeResultDialog, TheAnswerDrivesTheRun)
{
    ASSERT_TRUE(connection.Connected());
    const QString button = QString::fromLatin1(GetParam());
    // The answer is set up before the run, since the dialog's exec() blocks inside RunScript.
    ModalAnswer<CBigSqlDlg> answer(
        [&](CBigSqlDlg& dialog) { dialog.findChild<QPushButton*>(button)->click(); });
    DialogRun run(connection);
    const std::vector<std::u16string> rows = run.RunScript(u"select n from numbers order by n;");
    ASSERT_EQ(run.host.asked, 1);
    ASSERT_FALSE(rows.empty());

    if (button == QStringLiteral("1")) {
        // Continue: every row, asked only once (SQLite's count of a select is unknown: no count row).
        EXPECT_EQ(rows.size(), static_cast<std::size_t>(kRows));
        EXPECT_EQ(rows.back(), Number(kRows));
    } else if (button == QStringLiteral("1004")) {
        // Last n Rows: the final portion under "... Previous Data not displayed".
        EXPECT_EQ(rows.front(), u"... Previous Data not displayed");
        EXPECT_EQ(rows.back(), Number(kRows));
        EXPECT_LE(rows.size(), static_cast<std::size_t>(kMaxRows + 1));
        // With a list of 101 rows, rows[1] must be 250 - 101 + 2 = 151, so rows 1 to 100 are 151
        // to 250 in order.
        EXPECT_EQ(rows.at(1), Number(kRows - static_cast<int>(rows.size()) + 2));
    } else {
        // Abort and First n Rows: the rows so far, then "Aborted by User".
        EXPECT_EQ(rows.size(), static_cast<std::size_t>(kMaxRows + 1));
        EXPECT_EQ(rows.back(), u"Aborted by User");
        EXPECT_EQ(rows.at(rows.size() - 2), Number(kMaxRows));
    }
    EXPECT_FALSE(run.controller.IsRunning());
}

// Each instance is named "Button" plus the object name, such as Button1005.
INSTANTIATE_TEST_SUITE_P(Answers, LargeResultDialog, testing::Values("1005", "1", "1003", "1004"),
                         [](const testing::TestParamInfo<const char*>& answer) {
                             return std::string("Button") + answer.param;
                         });

TEST(LargeResultDialogClose, EscapeAnswersAbort)
{
    TestConnection connection{LargeDsn()};
    // Escape closes the dialog without a button, and the run ends the way Abort ends it.
    ModalAnswer<CBigSqlDlg> answer([](CBigSqlDlg& dialog) { QTest::keyClick(&dialog, Qt::Key_Escape); });
    DialogRun run(connection);
    const std::vector<std::u16string> rows = run.RunScript(u"select n from numbers;");
    EXPECT_EQ(rows.back(), u"Aborted by User");
}

} // namespace
