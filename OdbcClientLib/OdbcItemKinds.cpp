/*
 * Sorts ODBC information items, diagnostic fields, column attributes and connection attributes
 * into text values and integer values, and gives the byte width of each integer as it sits in a
 * caller's buffer in this process. The Is… predicates are plain switch tables in which any code
 * not listed, including an unknown one, counts as not text. The …IntegerBytes functions build on
 * them and test for text first, so an item that is text yields 0 before any width is chosen. A new
 * item that is not listed falls through to the default width of its family, so it has to be added
 * to the right table.
 */
#include "OdbcClientLib/OdbcItemKinds.h"

#include "OdbcClientLib/OdbcApi.h"

namespace Zentrova {

// Each listed item is answered with a string. Every other code returns false and so reaches
// InfoIntegerBytes as an integer, including codes this build does not know.
bool IsTextInfo(std::uint16_t item)
{
    switch (item) {
    case SQL_ACCESSIBLE_PROCEDURES:
    case SQL_ACCESSIBLE_TABLES:
    case SQL_CATALOG_NAME:
    case SQL_CATALOG_NAME_SEPARATOR:
    case SQL_CATALOG_TERM:
    case SQL_COLLATION_SEQ:
    case SQL_COLUMN_ALIAS:
    case SQL_DATA_SOURCE_NAME:
    case SQL_DATA_SOURCE_READ_ONLY:
    case SQL_DATABASE_NAME:
    case SQL_DBMS_NAME:
    case SQL_DBMS_VER:
    case SQL_DESCRIBE_PARAMETER:
    case SQL_DM_VER:
    case SQL_DRIVER_NAME:
    case SQL_DRIVER_ODBC_VER:
    case SQL_DRIVER_VER:
    case SQL_EXPRESSIONS_IN_ORDERBY:
    case SQL_IDENTIFIER_QUOTE_CHAR:
    case SQL_INTEGRITY:
    case SQL_KEYWORDS:
    case SQL_LIKE_ESCAPE_CLAUSE:
    case SQL_MAX_ROW_SIZE_INCLUDES_LONG:
    case SQL_MULT_RESULT_SETS:
    case SQL_MULTIPLE_ACTIVE_TXN:
    case SQL_NEED_LONG_DATA_LEN:
    case SQL_ODBC_VER:
    case SQL_ORDER_BY_COLUMNS_IN_SELECT:
    case SQL_OUTER_JOINS:
    case SQL_PROCEDURE_TERM:
    case SQL_PROCEDURES:
    case SQL_ROW_UPDATES:
    case SQL_SCHEMA_TERM:
    case SQL_SEARCH_PATTERN_ESCAPE:
    case SQL_SERVER_NAME:
    case SQL_SPECIAL_CHARACTERS:
    case SQL_TABLE_TERM:
    case SQL_USER_NAME:
    case SQL_XOPEN_CLI_YEAR:
        return true;
    default:
        return false;
    }
}

// These are the non-text items whose answer is an SQLUSMALLINT. A short item missing from this
// list would be sized as an SQLUINTEGER by InfoIntegerBytes. That reads more bytes than the driver
// writes.
bool IsShortInfo(std::uint16_t item)
{
    switch (item) {
    case SQL_ACTIVE_ENVIRONMENTS:
    case SQL_CATALOG_LOCATION:
    case SQL_CONCAT_NULL_BEHAVIOR:
    case SQL_CORRELATION_NAME:
    case SQL_CURSOR_COMMIT_BEHAVIOR:
    case SQL_CURSOR_ROLLBACK_BEHAVIOR:
    case SQL_FILE_USAGE:
    case SQL_GROUP_BY:
    case SQL_IDENTIFIER_CASE:
    case SQL_MAX_CATALOG_NAME_LEN:
    case SQL_MAX_COLUMN_NAME_LEN:
    case SQL_MAX_COLUMNS_IN_GROUP_BY:
    case SQL_MAX_COLUMNS_IN_INDEX:
    case SQL_MAX_COLUMNS_IN_ORDER_BY:
    case SQL_MAX_COLUMNS_IN_SELECT:
    case SQL_MAX_COLUMNS_IN_TABLE:
    case SQL_MAX_CONCURRENT_ACTIVITIES:
    case SQL_MAX_CURSOR_NAME_LEN:
    case SQL_MAX_DRIVER_CONNECTIONS:
    case SQL_MAX_IDENTIFIER_LEN:
    case SQL_MAX_PROCEDURE_NAME_LEN:
    case SQL_MAX_SCHEMA_NAME_LEN:
    case SQL_MAX_TABLE_NAME_LEN:
    case SQL_MAX_TABLES_IN_SELECT:
    case SQL_MAX_USER_NAME_LEN:
    case SQL_NON_NULLABLE_COLUMNS:
    case SQL_NULL_COLLATION:
    case SQL_QUOTED_IDENTIFIER_CASE:
    case SQL_TXN_CAPABLE:
    case SQL_ODBC_API_CONFORMANCE:
    case SQL_ODBC_SAG_CLI_CONFORMANCE:
    case SQL_ODBC_SQL_CONFORMANCE:
        return true;
    default:
        return false;
    }
}

// Only these fields are strings. Any other identifier, even an unknown one, is sized as an integer
// by DiagFieldIntegerBytes.
bool IsTextDiagField(std::int16_t identifier)
{
    switch (identifier) {
    case SQL_DIAG_SQLSTATE:
    case SQL_DIAG_MESSAGE_TEXT:
    case SQL_DIAG_CLASS_ORIGIN:
    case SQL_DIAG_SUBCLASS_ORIGIN:
    case SQL_DIAG_CONNECTION_NAME:
    case SQL_DIAG_SERVER_NAME:
    case SQL_DIAG_DYNAMIC_FUNCTION:
        return true;
    default:
        return false;
    }
}

// The list mixes the ODBC 2 SQL_COLUMN_ codes and the ODBC 3 SQL_DESC_ codes, since both can reach
// the bridge. Any descriptor not listed is treated as numeric.
bool IsTextColumnAttribute(std::uint16_t descriptor)
{
    switch (descriptor) {
    case SQL_COLUMN_NAME:
    case SQL_COLUMN_TYPE_NAME:
    case SQL_COLUMN_TABLE_NAME:
    case SQL_COLUMN_OWNER_NAME:
    case SQL_COLUMN_QUALIFIER_NAME:
    case SQL_COLUMN_LABEL:
    case SQL_DESC_BASE_COLUMN_NAME:
    case SQL_DESC_BASE_TABLE_NAME:
    case SQL_DESC_LITERAL_PREFIX:
    case SQL_DESC_LITERAL_SUFFIX:
    case SQL_DESC_LOCAL_TYPE_NAME:
    case SQL_DESC_NAME:
        return true;
    default:
        return false;
    }
}

// There are only three text attributes. Every other attribute, known or not, is an integer to
// ConnectAttributeIntegerBytes.
bool IsTextConnectAttribute(std::int32_t attribute)
{
    return attribute == SQL_ATTR_CURRENT_CATALOG || attribute == SQL_ATTR_TRACEFILE ||
           attribute == SQL_ATTR_TRANSLATE_LIB;
}

// Text is checked first. For example, SQL_DBMS_NAME gives 0, SQL_TXN_CAPABLE gives
// sizeof(SQLUSMALLINT), and any other code, including an unknown one, gives sizeof(SQLUINTEGER).
std::size_t InfoIntegerBytes(std::uint16_t item)
{
    return IsTextInfo(item) ? 0 : IsShortInfo(item) ? sizeof(SQLUSMALLINT) : sizeof(SQLUINTEGER);
}

// The width follows the field's ODBC type. The return code uses the width of SQLRETURN. The three
// row fields use SQLLEN, whose size follows the pointer width of the build. Every remaining
// non-text field uses SQLINTEGER.
std::size_t DiagFieldIntegerBytes(std::int16_t identifier)
{
    if (IsTextDiagField(identifier))
        return 0;
    if (identifier == SQL_DIAG_RETURNCODE)
        return sizeof(SQLRETURN);
    if (identifier == SQL_DIAG_ROW_COUNT || identifier == SQL_DIAG_CURSOR_ROW_COUNT ||
        identifier == SQL_DIAG_ROW_NUMBER)
        return sizeof(SQLLEN);
    return sizeof(SQLINTEGER);
}

// Text is tested first, so the three text attributes give 0 before SQL_ATTR_ODBC_CURSORS is
// considered.
std::size_t ConnectAttributeIntegerBytes(std::int32_t attribute)
{
    if (IsTextConnectAttribute(attribute))
        return 0;
    // The driver manager answers it in a SQLULEN.
    if (attribute == SQL_ATTR_ODBC_CURSORS)
        return sizeof(SQLULEN);
    // Any other attribute, including an unknown one, is taken as an SQLUINTEGER.
    return sizeof(SQLUINTEGER);
}

} // namespace Zentrova
