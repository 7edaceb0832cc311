/*
 * Turns a row of the output list, when it is a session list, into the statement and question that
 * kill or trace that session, with each product's column positions fixed in the constants below.
 * SessionRow checks the row and column count before any cell is read, and hands back trimmed
 * cells. KillStatement checks DB2, then SQL Server, then Oracle, so DB2 wins when several flags
 * are set. Oracle's sid and serial pass through ReadOracleSession for both kill and trace, which
 * cuts them at the first dot and lets only digits through. SessionMenuItems only reports which
 * menu items apply, from the flags alone.
 */
#include "app/workspace/SessionCommands.h"

#include "app/workspace/SqlWhiteSpace.h"

#include <algorithm>

namespace Zentrova {
namespace {

// Columns (counted from 1) of the sessions query of each product.
constexpr int kOracleUser = 1;
constexpr int kOracleSid = 7;
constexpr int kOracleSerial = 8;
constexpr int kSqlServerSpid = 1;
constexpr int kSqlServerSession = 6;
constexpr int kDb2AgentId = 4;
constexpr int kDb2Application = 5;
constexpr int kDb2AuthId = 6;

// Keeps the text before the first ".", e.g. "123.0" gives "123"; text without a dot comes back
// whole.
std::u16string CutAtDot(std::u16string text)
{
    const auto dot = text.find(u'.');
    if (dot != std::u16string::npos)
        text.erase(dot);
    return text;
}

// Empty text fails, so a blank cell never yields a statement; any sign, space or dot fails too,
// e.g. "-1".
bool IsUnsignedInteger(const std::u16string& text)
{
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; });
}

class SessionRow
{
public:
    SessionRow(const OutputListModel& list, int row) : m_list(list), m_row(row) {}

    // Passing means Cell of any column up to that count stays in range; a negative row or a row
    // past the end fails.
    bool Has(int columns) const
    {
        return m_row >= 0 && m_row < m_list.RowCount() && m_list.ColumnCount() >= columns;
    }
    // The cell of column n (from 1), blanks around it removed.
    std::u16string Cell(int column) const
    {
        // Columns are counted from 1 here and from 0 in the model.
        std::u16string text = m_list.Cell(m_row, column - 1);
        TrimSqlSpace(text);
        return text;
    }

private:
    const OutputListModel& m_list;
    int m_row;
};

bool IsOracle(const DbmsKindFlags& flags)
{
    return flags.m_bOracle || flags.m_bOracleDriver;
}

struct OracleSession
{
    std::u16string user;
    std::u16string sid;
    std::u16string serial;
};

std::optional<OracleSession> ReadOracleSession(const SessionRow& row)
{
    // The serial is the highest Oracle column, so this check covers the user and sid columns too.
    if (!row.Has(kOracleSerial))
        return std::nullopt;
    OracleSession session{row.Cell(kOracleUser), CutAtDot(row.Cell(kOracleSid)),
                          CutAtDot(row.Cell(kOracleSerial))};
    // A sid cell "57.0" becomes "57" and passes; an empty or non-numeric cell ends the read.
    if (!IsUnsignedInteger(session.sid) || !IsUnsignedInteger(session.serial))
        return std::nullopt;
    return session;
}

} // namespace

std::optional<SessionKill> KillStatement(const OutputListModel& list, bool sessionList, int row,
                                         const DbmsKindFlags& flags)
{
    if (!sessionList)
        return std::nullopt;
    const SessionRow cells(list, row);
    if (flags.m_bDb2) {
        // The auth id is the highest of DB2's three columns, so this check covers the agent and
        // application columns.
        if (!cells.Has(kDb2AuthId))
            return std::nullopt;
        const std::u16string agent = cells.Cell(kDb2AgentId);
        if (!IsUnsignedInteger(agent))
            return std::nullopt;
        // With auth id U1, application app and agent 12, the user reads "U1 (app)" and the agent
        // is what gets forced.
        return SessionKill{cells.Cell(kDb2AuthId) + u" (" + cells.Cell(kDb2Application) + u")", agent,
                           u"CALL SYSPROC.ADMIN_CMD( 'force application (" + agent + u")');"};
    }
    if (flags.m_bSqlServer) {
        // The session column is the higher of the two SQL Server columns read.
        if (!cells.Has(kSqlServerSession))
            return std::nullopt;
        const std::u16string spid = cells.Cell(kSqlServerSpid);
        if (!IsUnsignedInteger(spid))
            return std::nullopt;
        return SessionKill{spid, cells.Cell(kSqlServerSession), u"KILL " + spid + u";"};
    }
    if (IsOracle(flags)) {
        const auto session = ReadOracleSession(cells);
        // A kill also needs a user to name in the question; tracing does not.
        if (!session || session->user.empty())
            return std::nullopt;
        return SessionKill{session->user, session->sid,
                           u"Alter system kill session '" + session->sid + u"," + session->serial + u"';"};
    }
    return std::nullopt;
}

std::u16string KillQuestion(const SessionKill& kill)
{
    // The session is cut again because SQL Server's session column is not cut when it is read.
    return u"Are you sure you wish to kill the user " + kill.user + u", Sid " + CutAtDot(kill.session);
}

std::optional<std::u16string> TraceStatement(const OutputListModel& list, bool sessionList, int row,
                                             const DbmsKindFlags& flags, bool on)
{
    if (!sessionList || !IsOracle(flags))
        return std::nullopt;
    // Unlike a kill, an empty user is accepted here.
    const auto session = ReadOracleSession(SessionRow(list, row));
    if (!session)
        return std::nullopt;
    return u"{Call sys.dbms_system.set_sql_trace_in_session(" + session->sid + u"," + session->serial +
           (on ? u",TRUE)};" : u",FALSE)};");
}

SessionMenuState SessionMenuItems(const DbmsKindFlags& flags) noexcept
{
    // Trace is offered only for Oracle.
    if (IsOracle(flags))
        return {true, true};
    return {false, flags.m_bSqlServer || flags.m_bDb2};
}

} // namespace Zentrova
