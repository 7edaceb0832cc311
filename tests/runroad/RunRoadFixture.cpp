/*
 * Provides the harness for run tests. TestConnection opens an ODBC environment and connection and
 * records whether the connect succeeded. RunRoad builds a RunController over a test host, worker
 * and output list, and gives it that connection and its column read rules. RunScript puts the
 * script into the editor, starts the run and pumps the host loop until the run finishes. Results
 * are then read back from the list.
 */
#include "tests/runroad/RunRoadFixture.h"

#include "OdbcClientLib/ZnOdbcApi.h"
#include "app/workspace/ColumnReading.h"
#include "app/workspace/DbmsInfoReader.h"
#include "app/workspace/DbmsRecognition.h"
#include "tests/support/OutputListRows.h"

namespace Dorvex::Test {

using namespace Zentrova;

TestConnection::TestConnection(const std::u16string& dsn, const std::u16string& user,
                               const std::u16string& password, Architecture architecture)
{
    // Both handles are allocated even when connecting fails, so the destructor frees them
    // unconditionally.
    SQLAllocEnv(&m_env);
    SQLAllocConnect(m_env, &m_dbc);
    const SQLRETURN rc = ZnOdbcConnectW(m_dbc, AsSqlWChar(dsn.c_str()), AsSqlWChar(user.c_str()),
                                        AsSqlWChar(password.c_str()), architecture);
    m_connected = SqlSucceeded(rc);
}

TestConnection::~TestConnection()
{
    if (m_connected)
        SQLDisconnect(m_dbc);
    SQLFreeConnect(m_dbc);
    SQLFreeEnv(m_env);
}

DbmsKindFlags RunRoad::UnknownDbms()
{
    DbmsKindFlags flags;
    flags.m_bUnknownDbms = true;
    return flags;
}

RunRoad::RunRoad(const TestConnection& connection, DbmsKindFlags flags)
    : run(std::make_unique<RunController>(host, worker, list))
{
    // Dbc() yields SQL_NULL_HDBC when the connect failed.
    run->SetConnection(connection.Env(), connection.Dbc(), flags);
    // As the connection window does.
    if (connection.Connected())
        run->SetColumnReadRules(
            ReadColumnReadRules(connection.Dbc(), RecognizeDbms(ReadDbmsInfo(connection.Dbc())).texts));
}

bool RunRoad::WriteBatchFile(const std::filesystem::path& file, bool append, bool unicode, bool bom)
{
    // Batch stays set even if the file fails to open.
    run->Settings().batch = true;
    if (!run->Output().OpenFile(file, append, unicode, bom))
        return false;
    run->Output().SetMode(Zentrova::OutputDestination::Mode::FileOnly);
    return true;
}

void RunRoad::RunScript(const std::u16string& script)
{
    host.editor = script;
    run->OnSqlRun();
    EXPECT_TRUE(WaitForEnd());
}

bool RunRoad::WaitForEnd()
{
    // Snapshotting the exit count means only an exit posted during this run stops the wait.
    const int posts = host.exitPosts;
    return host.RunUntil([&] { return !run->IsRunning() || host.exitPosts > posts; });
}

void RunRoad::Close()
{
    // The worker is stopped first, then the controller is destroyed while the host, worker and
    // list it was built on still exist.
    worker.Stop();
    run.reset();
}

std::vector<std::u16string> RunRoad::Rows() const
{
    return OutputListRows(list);
}

std::vector<std::u16string> RunRoad::Headings() const
{
    std::vector<std::u16string> headings;
    for (int c = 0; c < list.ColumnCount(); ++c)
        headings.push_back(list.ColumnAt(c).heading);
    return headings;
}

} // namespace Dorvex::Test
