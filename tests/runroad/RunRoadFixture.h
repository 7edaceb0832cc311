#pragma once

#include "CommonNonMfcLib/Architecture.h"
#include "app/workspace/OutputListModel.h"
#include "app/workspace/RunController.h"
#include "tests/runroad/TestRunHost.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace Dorvex::Test {

// An environment and a connection through the client library's entry points, freed at the end.
class TestConnection
{
public:
    // Connects (architecture 64 unless told); Connected() tells whether it worked.
    explicit TestConnection(const std::u16string& dsn, const std::u16string& user = u"",
                            const std::u16string& password = u"",
                            Zentrova::Architecture architecture = Zentrova::Architecture::Bits64);
    ~TestConnection();
    bool Connected() const noexcept { return m_connected; }
    SQLHENV Env() const noexcept { return m_env; }
    SQLHDBC Dbc() const noexcept { return m_connected ? m_dbc : SQL_NULL_HDBC; }

private:
    SQLHENV m_env = SQL_NULL_HENV;
    SQLHDBC m_dbc = SQL_NULL_HDBC;
    bool m_connected = false;
};

// A run controller on a connection with a test host; RunScript runs a script to its end.
class RunRoad
{
public:
    explicit RunRoad(const TestConnection& connection, Zentrova::DbmsKindFlags flags = UnknownDbms());
    static Zentrova::DbmsKindFlags UnknownDbms();

    // Puts the script into the editor, presses Run and runs the loop until the run ends.
    void RunScript(const std::u16string& script);
    // Waits until the run ends (or the batch posted its exit).
    bool WaitForEnd();
    // Makes the runs batch runs that write File Only to the file; false when it cannot open.
    bool WriteBatchFile(const std::filesystem::path& file, bool append = false, bool unicode = false,
                        bool bom = false);
    // Closes as the connection window does: stops the worker, then ends the run road.
    void Close();

    // Every row of the list, cells joined by "|".
    std::vector<std::u16string> Rows() const;
    std::vector<std::u16string> Headings() const;

    TestRunHost host;
    Zentrova::WindowWorker worker{host};
    Zentrova::OutputListModel list;
    std::unique_ptr<Zentrova::RunController> run;
};

} // namespace Dorvex::Test
