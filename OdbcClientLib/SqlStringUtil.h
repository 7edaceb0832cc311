#pragma once

#include "OdbcClientLib/OdbcApi.h"

#include <string>

namespace Zentrova {

// An ODBC text argument and its length as a wide string: SQL_NTS reads up to the NUL, any
// other length below 1 gives the empty string, a positive length takes that many characters.
// A null text with a non-zero length is a precondition failure.

// Narrow text, read as UTF-8; throws std::range_error("bad conversion") when it is not.
std::u16string SqlStringToWide(const SQLCHAR* text, SQLSMALLINT length);
// Wide text, copied.
std::u16string SqlWideStringToWide(const SQLWCHAR* text, SQLSMALLINT length);

} // namespace Zentrova
