#pragma once

#include "CommonNonMfcLib/Architecture.h"
#include "OdbcClientLib/OdbcApi.h"
#include "app/workspace/DbmsRecognition.h"
#include "app/workspace/OutputListModel.h"

#include <optional>
#include <string>

namespace Zentrova {

// The ODBC side of a connection window: its environment, its main connection and its second
// connection, connected once by the connect routine and freed with the object. A failed
// connect keeps nothing: every handle it allocated is freed and the object holds none.
class WorkspaceConnection
{
public:
    // What a failed connect reports: the first diagnostic record of the connection and the
    // connect call's result.
    struct Failure
    {
        std::u16string state;
        std::u16string message;
        SQLRETURN result = SQL_ERROR;
    };

    WorkspaceConnection() = default;
    // Disconnects and frees the second connection, then the main connection and the environment.
    ~WorkspaceConnection();
    WorkspaceConnection(const WorkspaceConnection&) = delete;
    WorkspaceConnection& operator=(const WorkspaceConnection&) = delete;

    // The connect routine: allocates the environment and the main connection and connects it
    // with the architecture. On success it recognises the product and, unless it is Progress,
    // connects a second connection with the same data; a second connection that fails is freed
    // and left as none. On failure Failure() tells why and no handle is kept. A connection
    // connects once: a second call returns false and changes nothing.
    bool Connect(const std::u16string& dataSource, const std::u16string& user, const std::u16string& password,
                 Architecture architecture);

    bool IsConnected() const noexcept { return m_hDbc != SQL_NULL_HDBC; }
    SQLHENV Env() const noexcept { return m_hEnv; }
    SQLHDBC Main() const noexcept { return m_hDbc; }
    // Serves statements that must run while one of the main connection is still open; none
    // for Progress and when it could not connect.
    SQLHDBC Second() const noexcept { return m_hDbc2; }

    const DbmsRecognition& Recognition() const noexcept { return m_recognition; }
    const std::optional<Failure>& LastFailure() const noexcept { return m_failure; }

private:
    void FreeAll() noexcept;
    Failure ReadFailure(SQLRETURN result) const;
    void ConnectSecond(const std::u16string& dataSource, const std::u16string& user,
                       const std::u16string& password, Architecture architecture);

    SQLHENV m_hEnv = SQL_NULL_HENV;
    SQLHDBC m_hDbc = SQL_NULL_HDBC;
    SQLHDBC m_hDbc2 = SQL_NULL_HDBC;
    bool m_attempted = false;
    DbmsRecognition m_recognition;
    std::optional<Failure> m_failure;
};

// "Connect Error " + state + " " + message + "\nReturn Code " + result.
std::u16string ConnectFailureText(const WorkspaceConnection::Failure& failure);

// The rows a failed connect leaves in the output list: "ODBC Connection Failed" and the
// failure text under the one-column heading "ODBC Source Not Connected".
void ShowConnectFailure(OutputListModel& list, const WorkspaceConnection::Failure& failure);

// The data source as a window shows it: "Sales (64-bit)".
std::u16string DataSourceText(const std::u16string& name, Architecture architecture);

// The window's caption: user + " (" + data source + " (" + "64" + "bit))".
std::u16string ConnectionCaption(const std::u16string& user, const std::u16string& dataSource,
                                 Architecture architecture);

} // namespace Zentrova
