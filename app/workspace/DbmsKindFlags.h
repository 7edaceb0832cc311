#pragma once

#include <string>

namespace Zentrova {

// The database products a connection window recognised after connecting (see RecognizeDbms).
// The flags are independent: a connection may set several. All clear until a connect
// succeeds; afterwards m_bUnknownDbms is set exactly when no product flag is.
struct DbmsKindFlags
{
    bool m_bSunbelt = false;
    bool m_bIbm = false; // AS/400 through its client-access driver
    bool m_bRedBrick = false;
    bool m_bDb2 = false;
    bool m_bSqlServer = false;
    bool m_bProgress = false;
    bool m_bOracle = false;
    bool m_bIngres = false;
    bool m_bText = false;
    bool m_bMySql = false;
    bool m_bAccess = false;
    bool m_bInformix = false;
    bool m_bOracleDriver = false; // Oracle through Oracle's own ODBC driver
    bool m_bFoxpro = false;
    bool m_bTeradata = false;
    bool m_bUnknownDbms = false;

    bool operator==(const DbmsKindFlags&) const = default;
};

// The lines "Show connection details" lists for the set flags, each ending in "\n", in the
// order of the members above ("Oracle odbc source\n", "Unknown odbc source\n", ...).
std::u16string DbmsKindLines(const DbmsKindFlags& flags);

} // namespace Zentrova
