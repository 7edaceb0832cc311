#pragma once

#include "OdbcClientLib/OdbcApi.h"

#include <string>
#include <vector>

namespace Zentrova {

// A letter or "_" followed by letters, digits, "_", "$" or "#" (ASCII only).
bool IsPlainIdentifier(const std::u16string& name);

// How a data source reads a name written without quotes.
struct IdentifierRules
{
    // The case an unquoted name is folded to (SQL_IDENTIFIER_CASE); None: taken as written.
    enum class Folding
    {
        None,
        Upper,
        Lower,
    };
    Folding folding = Folding::None;
    // The data source's identifier quote character (SQL_IDENTIFIER_QUOTE_CHAR).
    char16_t quote = u'"';
    // The data source's own keywords (SQL_KEYWORDS), upper case, sorted.
    std::vector<std::u16string> keywords{};

    // The name is a keyword: the data source's or an ODBC reserved word, in any case.
    bool IsKeyword(const std::u16string& name) const;
    // Written without quotes, the name would not reach the object of that exact name: it is
    // not a plain identifier, holds a letter the folding changes, or is a keyword.
    bool NeedsQuotes(const std::u16string& name) const;
};

// The rules of a connected connection; a failed call leaves its default.
IdentifierRules ReadIdentifierRules(SQLHDBC dbc);

} // namespace Zentrova
