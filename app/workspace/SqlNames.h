#pragma once

#include "app/workspace/IdentifierRules.h"
#include "app/workspace/SqlTextScanner.h"

#include <string>

namespace Zentrova {

// How a driver reads the escape character in a catalogue search pattern.
struct SearchPatternEscape
{
    std::u16string escape; // empty when the driver names none
    // The escape character stands for itself only when escaped (the standard reading). psqlODBC
    // reads it as an escape only before "_" and "%", and as itself anywhere else.
    bool escapesItself = true;
};

// A name as a catalogue search pattern: each "_" and "%", and the escape character where the
// driver reads it escaped, gets the escape character before it. Without an escape character
// the name is returned as it is.
std::u16string EscapeSearchPattern(const std::u16string& name, const SearchPatternEscape& escape);

// How a product quotes identifiers in the texts the table browser builds.
enum class IdentifierQuoting
{
    AsNeeded, // as it is where that reaches the name, else in the data source's quote character
    Always,   // always in double quotes
    Brackets, // always in "[" and "]"
};

// The name as an identifier: quoted by the rule, the closing quote character doubled inside.
// AsNeeded follows default rules with the given quote character.
std::u16string QuoteIdentifier(const std::u16string& name, IdentifierQuoting quoting, char16_t quote = u'"');
// The name as it is when the data source reads it so without quotes, else quoted.
std::u16string QuoteIdentifier(const std::u16string& name, const IdentifierRules& rules);

// The text inside a literal's single quotes, as the data source reads it back: each "'" doubled,
// and each "\" where "\" is an escape there (MySQL, MariaDB).
std::u16string LiteralText(std::u16string_view text, const SqlQuoting& quoting);

} // namespace Zentrova
