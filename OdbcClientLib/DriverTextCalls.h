#pragma once

#include "OdbcClientLib/OdbcEntryPoints.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

namespace Zentrova {

// The calls that hand a driver text of the program's.
enum class TextCall : std::uint8_t
{
    ExecDirect,
    Prepare,
    Tables,
    Columns,
    SetConnectAttr,
};

// Which of those calls a connected driver takes narrow: it has no wide entry point of its own
// for them. unixODBC would narrow the program's UTF-16 for such a driver itself, reading it as
// UCS-2 (a character outside the BMP becomes two wrong bytes, one whose low byte is 0 ends the
// text); so these calls go to the driver manager's narrow entry point with the text in UTF-8,
// which it hands the driver as it is.
class DriverTextForms
{
public:
    // Every call wide: a driver with wide entry points, or one that could not be looked at.
    DriverTextForms() = default;

    bool Narrow(TextCall call) const noexcept { return (m_narrow & Bit(call)) != 0; }
    bool AnyNarrow() const noexcept { return m_narrow != 0; }
    void SetNarrow(TextCall call) noexcept { m_narrow = static_cast<std::uint8_t>(m_narrow | Bit(call)); }

private:
    static std::uint8_t Bit(TextCall call) noexcept
    {
        return static_cast<std::uint8_t>(1u << static_cast<unsigned>(call));
    }

    std::uint8_t m_narrow = 0;
};

// A wide argument in UTF-8 for a narrow entry point. A lone surrogate becomes U+FFFD.
class Utf8Argument
{
public:
    // length: in UTF-16 units, or SQL_NTS; a null text stays null. Any other negative length is
    // kept for the driver manager to refuse.
    Utf8Argument(const SQLWCHAR* text, SQLINTEGER length);

    SQLCHAR* Data() noexcept;
    // In bytes, or SQL_NTS where the caller gave SQL_NTS.
    SQLINTEGER Length() const noexcept { return m_length; }
    // The same for a catalogue argument; SQL_NTS where the bytes do not fit.
    SQLSMALLINT ShortLength() const noexcept;

private:
    std::string m_text;
    bool m_null = false;
    SQLINTEGER m_length = 0;
};

// Calls the driver manager with text in the form the driver takes. Both the in-process back end
// and the bridge server call through it.
class DriverTextCalls
{
public:
    explicit DriverTextCalls(const OdbcEntryPoints& odbc) : m_odbc(odbc) {}

    // Connects through the narrow entry point with the texts in UTF-8 where one of them holds a
    // character beyond ASCII: unixODBC narrows the name of a wide call before it has set its
    // conversion up for the connection, so such a data source name would not be found, and a
    // driver without wide entry points would get the user and password as UCS-2 narrowed.
    // ASCII texts go through the wide call, as a Unicode application's: PostgreSQL's Unicode
    // driver reports the wide SQL types only to a connection made so. Each text is cut at its NUL.
    SQLRETURN Connect(SQLHDBC dbc, std::u16string_view dsn, std::u16string_view user,
                      std::u16string_view password) const;

    // Lists the data sources through the narrow entry point, names and descriptions decoded
    // from UTF-8 as the configuration holds them: unixODBC's wide listing widens each byte of a
    // name by itself. Capacities and lengths are in UTF-16 units, as of the wide call; a text
    // cut to its buffer answers SQL_SUCCESS_WITH_INFO.
    SQLRETURN DataSources(SQLHENV env, SQLUSMALLINT direction, SQLWCHAR* name, SQLSMALLINT nameCapacity,
                          SQLSMALLINT* nameLength, SQLWCHAR* description, SQLSMALLINT descriptionCapacity,
                          SQLSMALLINT* descriptionLength) const;

    // Which calls the connected driver takes narrow, found as unixODBC finds the driver's
    // entry points: the driver's library handle (SQLGetInfo SQL_DRIVER_HLIB) and libltdl's
    // lookup in it, passing over a name that resolves to the driver manager's own function.
    // Every call wide where either is missing.
    DriverTextForms Examine(SQLHDBC dbc) const;

    SQLRETURN ExecDirect(DriverTextForms forms, SQLHSTMT stmt, SQLWCHAR* text, SQLINTEGER length) const;
    SQLRETURN Prepare(DriverTextForms forms, SQLHSTMT stmt, SQLWCHAR* text, SQLINTEGER length) const;
    SQLRETURN Tables(DriverTextForms forms, SQLHSTMT stmt, SQLWCHAR* catalog, SQLSMALLINT catalogLength,
                     SQLWCHAR* schema, SQLSMALLINT schemaLength, SQLWCHAR* table, SQLSMALLINT tableLength,
                     SQLWCHAR* tableType, SQLSMALLINT tableTypeLength) const;
    SQLRETURN Columns(DriverTextForms forms, SQLHSTMT stmt, SQLWCHAR* catalog, SQLSMALLINT catalogLength,
                      SQLWCHAR* schema, SQLSMALLINT schemaLength, SQLWCHAR* table, SQLSMALLINT tableLength,
                      SQLWCHAR* column, SQLSMALLINT columnLength) const;
    // The current catalog is the one connection attribute of text a driver reads.
    SQLRETURN SetConnectAttr(DriverTextForms forms, SQLHDBC dbc, SQLINTEGER attribute, SQLPOINTER value,
                             SQLINTEGER length) const;

private:
    const OdbcEntryPoints& m_odbc;
};

// The forms of the connections whose driver takes some call narrow, and of their statements;
// every other handle's calls are wide. Safe for calls from several threads.
class DriverTextTable
{
public:
    // After a connect: the forms of its driver.
    void Connected(SQLHDBC dbc, DriverTextForms forms);
    // Forgets the connection and its statements (the driver manager frees them with it).
    void Disconnected(SQLHDBC dbc);
    void StatementAllocated(SQLHDBC dbc, SQLHSTMT stmt);
    void StatementFreed(SQLHSTMT stmt);

    DriverTextForms OfConnection(SQLHDBC dbc) const;
    DriverTextForms OfStatement(SQLHSTMT stmt) const;

private:
    mutable std::mutex m_mutex;
    std::map<SQLHDBC, DriverTextForms> m_connections;
    std::map<SQLHSTMT, std::pair<SQLHDBC, DriverTextForms>> m_statements;
};

} // namespace Zentrova
