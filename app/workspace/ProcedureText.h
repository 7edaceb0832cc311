#pragma once

#include "app/workspace/SqlTextScanner.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Zentrova {

// The text "Compile PL/SQL" sends, from the prepared editor text: trimmed at its right end,
// then, in this order, an ending "Exit;", "exit;" and "EXIT;" cut, and finally an ending "/"
// cut. Nothing is trimmed between these steps, so "/" followed by "Exit;" keeps the "/".
std::u16string TrimCompileText(std::u16string text);

// The procedure or function a compile text creates.
struct ProcedureName
{
    // As written after the keyword: lower-cased outside quotes, schema and quotes kept
    // ("hr.\"Calc\"").
    std::u16string name;
    // The object's own name as the data dictionary holds it: the last part, without its
    // quotes, upper-cased unless it was quoted ("Calc"; "F1" for f1).
    std::u16string objectName;
    // The text is "create [or replace] procedure" followed by the name.
    bool createsProcedure = false;

    bool operator==(const ProcedureName&) const = default;
};

// The name after the first word "procedure" outside quotes and comments (as the quoting reads
// them), else after the first such word "function". The name is an identifier: parts joined
// by ".", each plain (letters, digits, "_", "$", "#") or quoted ("...", `...` or [...]), then
// the end of the text, white space, "(" or ";". None when neither word occurs or no such name
// follows it.
std::optional<ProcedureName> FindProcedureName(std::u16string_view text, SqlQuoting quoting = {});

// The name with the letters outside double quotes upper-cased.
std::u16string UpperOutsideQuotes(std::u16string_view name);

// A message as list rows: while more than 128 characters are left, a piece of the next 128
// characters extended up to the next blank, which starts the next piece.
std::vector<std::u16string> SplitMessageRows(std::u16string_view text);

} // namespace Zentrova
