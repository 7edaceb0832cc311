#pragma once

#include "app/frame/CKiv.h"
#include "tests/support/TempDir.h"

#include <QString>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

class CSplitFrame;

// Readable QStrings in failure messages.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace Dorvex::Test {

// The program started as main() starts it, with its settings and profile files in a temp dir and the
// SQLite data source "GuiLite" holding a few rows.
class KivFixture : public ::testing::Test
{
protected:
    static constexpr const char* kDsn = "GuiLite";

    void SetUp() override;
    void TearDown() override;

    // Builds the application with the arguments and runs its start-up.
    CKiv& Start(std::vector<std::string> arguments = {});
    // Closes the main frame and destroys the application.
    void Stop();
    // The connection window the start-up opened, once the posted "New Connection" has run.
    CSplitFrame* FirstWindow();
    // As FirstWindow, but a window that does not open fails the test and ends it (an exception
    // that the test runner reports).
    CSplitFrame& OpenedWindow();
    // Starts the program connected at once to the data source (-o dsn -i 64 -a, then the
    // extra arguments) and gives the window it opened, as OpenedWindow.
    CSplitFrame& Open(const std::string& dsn = kDsn, std::vector<std::string> extra = {});
    // Runs the event loop until the condition holds; false when the limit passed first.
    static bool WaitUntil(const std::function<bool()>& done,
                          std::chrono::milliseconds limit = std::chrono::seconds(30));
    // Runs the script as the Run command does and waits for the run to end.
    static void RunScript(CSplitFrame& window, const std::u16string& script);
    // Every row of the window's output list, cells joined by "|".
    static std::vector<std::u16string> Rows(const CSplitFrame& window);
    // From now on answers every modal dialog: a message box with its default button (its text
    // goes to m_messages), any other dialog with OK.
    void AnswerDialogs();

    TempDir m_config{"dorvex-gui-config"};
    // The profile file Start gives the application.
    Zentrova::ProfileLocation m_profileFile = m_config / "pellam.ini";
    std::unique_ptr<CKiv> m_app;
    std::vector<std::u16string> m_messages;
    std::unique_ptr<QTimer> m_answerTimer;
};

} // namespace Dorvex::Test
