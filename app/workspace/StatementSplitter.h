#pragma once

#include "app/workspace/DbmsKindFlags.h"

#include <string>
#include <string_view>

namespace Zentrova {

// Position of the ";" that ends the first statement of the script, or -1 when there is none.
// Only single quotes count: a ";" is inside a literal when an odd number of "'" stands before
// it in the whole script, and then the search goes on from the next "'" after that ";".
// A ";" with no "'" after it always ends the statement (an unterminated literal does not
// hide it). Double quotes are not looked at.
int FindStatementTerminator(std::u16string_view script);

// The statement the script's terminator at position ends: the text before it, with the ";"
// when the product takes it. Oracle, Ingres, Progress, IBM, Sunbelt and unrecognised sources
// get no ";"; SQL Server gets none on the first statement of a run only. Nothing is trimmed.
std::u16string CutStatement(std::u16string_view script, int position, const DbmsKindFlags& flags,
                            bool firstStatement);

} // namespace Zentrova
