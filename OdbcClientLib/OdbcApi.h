#pragma once

// The one place that includes the ODBC headers. The library links no ODBC library: these
// give the types and constants, and the driver manager is loaded at run time.
#ifndef SQL_NOUNICODEMAP
#define SQL_NOUNICODEMAP
#endif
#include <odbcinst.h>
#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <cstdint>

static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "SQLWCHAR must be a 16-bit code unit");
// unixODBC's model on both architectures: SQLLEN and handles are pointer-sized (8 bytes in the
// 64-bit program, 4 in the 32-bit bridge server).
static_assert(sizeof(SQLLEN) == sizeof(void*) && sizeof(SQLULEN) == sizeof(void*),
              "pointer-sized SQLLEN expected");
static_assert(sizeof(SQLINTEGER) == 4 && sizeof(SQLSMALLINT) == 2, "ODBC standard widths expected");
static_assert(sizeof(SQLHANDLE) == sizeof(void*), "pointer-sized handles expected");

namespace Zentrova {

// The cast at the ODBC boundary between our UTF-16 text and SQLWCHAR.
inline SQLWCHAR* AsSqlWChar(char16_t* text) noexcept
{
    return reinterpret_cast<SQLWCHAR*>(text);
}
inline const SQLWCHAR* AsSqlWChar(const char16_t* text) noexcept
{
    return reinterpret_cast<const SQLWCHAR*>(text);
}
inline char16_t* AsChar16(SQLWCHAR* text) noexcept
{
    return reinterpret_cast<char16_t*>(text);
}
inline const char16_t* AsChar16(const SQLWCHAR* text) noexcept
{
    return reinterpret_cast<const char16_t*>(text);
}

inline bool SqlSucceeded(SQLRETURN code) noexcept
{
    return code == SQL_SUCCESS || code == SQL_SUCCESS_WITH_INFO;
}

} // namespace Zentrova
