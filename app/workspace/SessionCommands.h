#pragma once

#include "app/workspace/DbmsKindFlags.h"
#include "app/workspace/OutputListModel.h"

#include <optional>
#include <string>

namespace Zentrova {

// What a kill of a session row is about: the user and session the question names, and the
// statement that kills it.
struct SessionKill
{
    std::u16string user;
    std::u16string session;
    std::u16string statement;

    bool operator==(const SessionKill&) const = default;
};

inline constexpr const char16_t* kNoSessionToKill = u"Unable to locate a session to kill. Aborted.";
inline constexpr const char16_t* kKillSessionTitle = u"(Kill Session";

// The kill for a row of a session list, by product: Oracle (either flag) "Alter system kill
// session 'sid,serial';", SQL Server "KILL spid;", DB2 "CALL SYSPROC.ADMIN_CMD( 'force
// application (agent id)');"; a later product in that order wins when several flags are set.
// None when the list is not a session list, the row is not on it, the list lacks the columns
// the product's session query gives, or a session value is not an unsigned integer (Oracle's
// numbers are cut before their first ".").
std::optional<SessionKill> KillStatement(const OutputListModel& list, bool sessionList, int row,
                                         const DbmsKindFlags& flags);

// The question asked before a kill.
std::u16string KillQuestion(const SessionKill& kill);

// Oracle's SQL trace on or off for a row of a session list, with the session taken as for a
// kill; none on the same grounds, and for every product but Oracle.
std::optional<std::u16string> TraceStatement(const OutputListModel& list, bool sessionList, int row,
                                             const DbmsKindFlags& flags, bool on);

// The session menu's items: trace only for Oracle; kill for Oracle, SQL Server and DB2.
struct SessionMenuState
{
    bool trace = false;
    bool kill = false;

    bool operator==(const SessionMenuState&) const = default;
};
SessionMenuState SessionMenuItems(const DbmsKindFlags& flags) noexcept;

} // namespace Zentrova
