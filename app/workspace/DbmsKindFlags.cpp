/*
 * Builds the "Show connection details" flag lines by walking a fixed table and appending the line
 * of each set flag, so all-clear flags give an empty string.
 */
#include "app/workspace/DbmsKindFlags.h"

namespace Zentrova {

std::u16string DbmsKindLines(const DbmsKindFlags& flags)
{
    // The table fixes the output order regardless of which flags are set; for example, with only
    // m_bOracle and m_bOracleDriver set the result is "Oracle odbc source\nOracle supplied odbc
    // driver\n".
    const struct
    {
        bool set;
        const char16_t* line;
    } lines[] = {
        {flags.m_bSunbelt, u"Sunbelt odbc source\n"},
        {flags.m_bIbm, u"IBM odbc source\n"},
        {flags.m_bRedBrick, u"Red Brick odbc source\n"},
        {flags.m_bDb2, u"DB2 odbc source\n"},
        {flags.m_bSqlServer, u"SQL Server odbc source\n"},
        {flags.m_bProgress, u"Progress odbc source\n"},
        {flags.m_bOracle, u"Oracle odbc source\n"},
        {flags.m_bIngres, u"Ingres odbc source\n"},
        {flags.m_bText, u"Text odbc source\n"},
        {flags.m_bMySql, u"MySql odbc source\n"},
        {flags.m_bAccess, u"Access odbc source\n"},
        {flags.m_bInformix, u"Informix odbc source\n"},
        {flags.m_bOracleDriver, u"Oracle supplied odbc driver\n"},
        {flags.m_bFoxpro, u"Foxpro odbc source\n"},
        {flags.m_bTeradata, u"Teradata odbc source\n"},
        {flags.m_bUnknownDbms, u"Unknown odbc source\n"},
    };
    std::u16string text;
    for (const auto& entry : lines) {
        if (entry.set)
            text += entry.line;
    }
    return text;
}

} // namespace Zentrova
