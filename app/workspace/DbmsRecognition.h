#pragma once

#include "app/workspace/DbmsKindFlags.h"
#include "app/workspace/SqlTextScanner.h"

#include <string>

namespace Zentrova {

// One information item as SQLGetInfoW returned it into the recognition's shared buffer.
struct DbmsInfoItem
{
    bool succeeded = false;
    std::u16string text; // what the call put into the buffer; ignored when it failed
};

// The five items recognition reads, in the order it reads them.
struct DbmsInfoItems
{
    DbmsInfoItem driverName;    // SQL_DRIVER_NAME
    DbmsInfoItem driverVersion; // SQL_DRIVER_VER
    DbmsInfoItem databaseName;  // SQL_DATABASE_NAME
    DbmsInfoItem dbmsName;      // SQL_DBMS_NAME
    DbmsInfoItem dbmsVersion;   // SQL_DBMS_VER
};

// The texts a connection window keeps for "Show connection details".
struct DbmsInfoTexts
{
    std::u16string driverName;
    std::u16string driverVersion;
    std::u16string databaseName;
    std::u16string dbmsName;
    std::u16string dbmsVersion;

    bool operator==(const DbmsInfoTexts&) const = default;
};

struct DbmsRecognition
{
    DbmsInfoTexts texts;
    DbmsKindFlags flags;
    SqlQuoting quoting; // QuotingForDbms of the DBMS name
};

// Each item's text is at most this many characters (a 128-byte buffer and its terminator).
inline constexpr std::size_t kDbmsInfoMaxChars = 63;

// Recognises the product from the five items. A failed item keeps the text of the item
// before it (the first one an empty text); each text is cut to kDbmsInfoMaxChars. The
// product names are searched, case-sensitively unless a rule says otherwise, in
// driver name + " ( " + driver version + " ) " + database name + " ( " + DBMS name + " " +
// DBMS version + " )". m_bUnknownDbms is set when no product matched. The quoting follows the
// DBMS name alone. Never throws but for lack of memory.
DbmsRecognition RecognizeDbms(const DbmsInfoItems& items);

// The driver mishandles a text value that does not fit its bound wide buffer (MariaDB's
// Connector/ODBC cuts it, fails the fetch or reads past its own buffer): columns that may hold
// such a value are read with SQLGetData instead.
bool CutsLongBoundText(const DbmsInfoTexts& texts);

// How a connection's text columns are read, chiefly those whose values may not fit a bound
// buffer of 256 characters.
enum class LongTextRead
{
    BoundWide, // bound as wide text; a value the fetch cut is read whole after it
    Apart,     // those that may not fit: not bound, read with SQLGetData after each fetch
    BoundUtf8, // every text column: bound as the connection's UTF-8 text, decoded after each fetch
};

// The text of the "Show connection details" message box: the five texts, a blank line and
// the lines of the set flags (DbmsKindLines).
std::u16string ConnectionDetailsText(const DbmsRecognition& recognition);

} // namespace Zentrova
