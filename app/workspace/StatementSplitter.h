#pragma once

#include "app/workspace/DbmsKindFlags.h"
#include "app/workspace/SqlTextScanner.h"

#include <string>
#include <string_view>

namespace Zentrova {

// Position of the ";" that ends the first statement of the script, or -1 when there is none:
// the first ";" outside quotes and comments as the quoting reads them. A quote the script
// never closes does not hide the first ";" after it.
int FindStatementTerminator(std::u16string_view script, SqlQuoting quoting = {});

// The statement the script's terminator at position ends: the text before it, with the ";"
// when the product takes it. Oracle, Ingres, Progress, IBM, Sunbelt and unrecognised sources
// get no ";"; SQL Server gets none on the first statement of a run only. Nothing is trimmed.
std::u16string CutStatement(std::u16string_view script, int position, const DbmsKindFlags& flags,
                            bool firstStatement);

// The number of "?" markers outside quotes and comments when the statement is the ODBC call
// escape ("{call ...}" or "{?= call ...}", the word in any case, white space allowed around
// "{", "?", "=" and "call", a ";" allowed after "}"); 0 for any other statement.
int CallParameterCount(std::u16string_view statement, SqlQuoting quoting = {});

} // namespace Zentrova
