#pragma once

#include <string>

namespace Zentrova {

// A name as a catalogue search pattern: each "_", "%" and escape character gets the escape
// character before it. Without an escape character the name is returned as it is.
std::u16string EscapeSearchPattern(const std::u16string& name, const std::u16string& escape);

// A letter or "_" followed by letters, digits, "_", "$" or "#" (ASCII only).
bool IsPlainIdentifier(const std::u16string& name);

// How a product quotes identifiers in the texts the table browser builds.
enum class IdentifierQuoting
{
    AsNeeded, // a plain identifier as it is, any other name in the data source's quote character
    Always,   // always in double quotes
    Brackets, // always in "[" and "]"
};

// The name as an identifier: quoted by the rule, the closing quote character doubled inside.
std::u16string QuoteIdentifier(const std::u16string& name, IdentifierQuoting quoting, char16_t quote = u'"');

// The text inside a literal's single quotes: each "'" doubled.
std::u16string LiteralText(const std::u16string& text);

} // namespace Zentrova
