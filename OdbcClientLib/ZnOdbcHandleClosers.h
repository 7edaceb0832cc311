#pragma once

#include "CommonNonMfcLib/ScopeExit.h"
#include "OdbcClientLib/IZnOdbcBackEnd.h"

namespace Zentrova {

// Guards that free a back-end handle on leaving scope unless disarmed; the free's code is
// ignored, and an exception it throws is swallowed only while another one unwinds.
inline auto MakeScopeExitEnvHandleCloser(IZnOdbcBackEnd& backEnd, ZnOdbcHandle env)
{
    return MakeScopeExitThatSwallowsExceptions([&backEnd, env] { backEnd.FreeEnv(env); });
}

inline auto MakeScopeExitDbcHandleCloser(IZnOdbcBackEnd& backEnd, ZnOdbcHandle dbc)
{
    return MakeScopeExitThatSwallowsExceptions([&backEnd, dbc] { backEnd.FreeConnect(dbc); });
}

inline auto MakeScopeExitStmtHandleCloser(IZnOdbcBackEnd& backEnd, ZnOdbcHandle stmt)
{
    return MakeScopeExitThatSwallowsExceptions([&backEnd, stmt] { backEnd.FreeStmt(stmt, SQL_DROP); });
}

} // namespace Zentrova
