/*
 * Decides whether a name must be quoted to reach the object of that exact name on a data source.
 * ReadIdentifierRules asks a connected ODBC connection, through SQLGetInfoW, for its case folding,
 * its quote character and its own keyword list, and leaves the default for any call that fails.
 * NeedsQuotes then tests the name in order: its shape as a plain identifier, a letter the folding
 * would change, and a match in the fixed ODBC reserved words or the source's keywords. Both word
 * lists are searched with binary_search, so both must be upper case and sorted.
 */
#include "app/workspace/IdentifierRules.h"

#include "CommonNonMfcLib/WideStringUtil.h"
#include "OdbcClientLib/ZnOdbcApi.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace Zentrova {
namespace {

// The reserved keywords of the ODBC SQL grammar, which SQL_KEYWORDS leaves out.
constexpr std::array<std::u16string_view, 235> kOdbcReservedWords = {
    u"ABSOLUTE",
    u"ACTION",
    u"ADA",
    u"ADD",
    u"ALL",
    u"ALLOCATE",
    u"ALTER",
    u"AND",
    u"ANY",
    u"ARE",
    u"AS",
    u"ASC",
    u"ASSERTION",
    u"AT",
    u"AUTHORIZATION",
    u"AVG",
    u"BEGIN",
    u"BETWEEN",
    u"BIT",
    u"BIT_LENGTH",
    u"BOTH",
    u"BY",
    u"CASCADE",
    u"CASCADED",
    u"CASE",
    u"CAST",
    u"CATALOG",
    u"CHAR",
    u"CHARACTER",
    u"CHARACTER_LENGTH",
    u"CHAR_LENGTH",
    u"CHECK",
    u"CLOSE",
    u"COALESCE",
    u"COLLATE",
    u"COLLATION",
    u"COLUMN",
    u"COMMIT",
    u"CONNECT",
    u"CONNECTION",
    u"CONSTRAINT",
    u"CONSTRAINTS",
    u"CONTINUE",
    u"CONVERT",
    u"CORRESPONDING",
    u"COUNT",
    u"CREATE",
    u"CROSS",
    u"CURRENT",
    u"CURRENT_DATE",
    u"CURRENT_TIME",
    u"CURRENT_TIMESTAMP",
    u"CURRENT_USER",
    u"CURSOR",
    u"DATE",
    u"DAY",
    u"DEALLOCATE",
    u"DEC",
    u"DECIMAL",
    u"DECLARE",
    u"DEFAULT",
    u"DEFERRABLE",
    u"DEFERRED",
    u"DELETE",
    u"DESC",
    u"DESCRIBE",
    u"DESCRIPTOR",
    u"DIAGNOSTICS",
    u"DISCONNECT",
    u"DISTINCT",
    u"DOMAIN",
    u"DOUBLE",
    u"DROP",
    u"ELSE",
    u"END",
    u"END-EXEC",
    u"ESCAPE",
    u"EXCEPT",
    u"EXCEPTION",
    u"EXEC",
    u"EXECUTE",
    u"EXISTS",
    u"EXTERNAL",
    u"EXTRACT",
    u"FALSE",
    u"FETCH",
    u"FIRST",
    u"FLOAT",
    u"FOR",
    u"FOREIGN",
    u"FORTRAN",
    u"FOUND",
    u"FROM",
    u"FULL",
    u"GET",
    u"GLOBAL",
    u"GO",
    u"GOTO",
    u"GRANT",
    u"GROUP",
    u"HAVING",
    u"HOUR",
    u"IDENTITY",
    u"IMMEDIATE",
    u"IN",
    u"INCLUDE",
    u"INDEX",
    u"INDICATOR",
    u"INITIALLY",
    u"INNER",
    u"INPUT",
    u"INSENSITIVE",
    u"INSERT",
    u"INT",
    u"INTEGER",
    u"INTERSECT",
    u"INTERVAL",
    u"INTO",
    u"IS",
    u"ISOLATION",
    u"JOIN",
    u"KEY",
    u"LANGUAGE",
    u"LAST",
    u"LEADING",
    u"LEFT",
    u"LEVEL",
    u"LIKE",
    u"LOCAL",
    u"LOWER",
    u"MATCH",
    u"MAX",
    u"MIN",
    u"MINUTE",
    u"MODULE",
    u"MONTH",
    u"NAMES",
    u"NATIONAL",
    u"NATURAL",
    u"NCHAR",
    u"NEXT",
    u"NO",
    u"NONE",
    u"NOT",
    u"NULL",
    u"NULLIF",
    u"NUMERIC",
    u"OCTET_LENGTH",
    u"OF",
    u"ON",
    u"ONLY",
    u"OPEN",
    u"OPTION",
    u"OR",
    u"ORDER",
    u"OUTER",
    u"OUTPUT",
    u"OVERLAPS",
    u"PAD",
    u"PARTIAL",
    u"PASCAL",
    u"POSITION",
    u"PRECISION",
    u"PREPARE",
    u"PRESERVE",
    u"PRIMARY",
    u"PRIOR",
    u"PRIVILEGES",
    u"PROCEDURE",
    u"PUBLIC",
    u"READ",
    u"REAL",
    u"REFERENCES",
    u"RELATIVE",
    u"RESTRICT",
    u"REVOKE",
    u"RIGHT",
    u"ROLLBACK",
    u"ROWS",
    u"SCHEMA",
    u"SCROLL",
    u"SECOND",
    u"SECTION",
    u"SELECT",
    u"SESSION",
    u"SESSION_USER",
    u"SET",
    u"SIZE",
    u"SMALLINT",
    u"SOME",
    u"SPACE",
    u"SQL",
    u"SQLCA",
    u"SQLCODE",
    u"SQLERROR",
    u"SQLSTATE",
    u"SQLWARNING",
    u"SUBSTRING",
    u"SUM",
    u"SYSTEM_USER",
    u"TABLE",
    u"TEMPORARY",
    u"THEN",
    u"TIME",
    u"TIMESTAMP",
    u"TIMEZONE_HOUR",
    u"TIMEZONE_MINUTE",
    u"TO",
    u"TRAILING",
    u"TRANSACTION",
    u"TRANSLATE",
    u"TRANSLATION",
    u"TRIM",
    u"TRUE",
    u"UNION",
    u"UNIQUE",
    u"UNKNOWN",
    u"UPDATE",
    u"UPPER",
    u"USAGE",
    u"USER",
    u"USING",
    u"VALUE",
    u"VALUES",
    u"VARCHAR",
    u"VARYING",
    u"VIEW",
    u"WHEN",
    u"WHENEVER",
    u"WHERE",
    u"WITH",
    u"WORK",
    u"WRITE",
    u"YEAR",
    u"ZONE",
};

// Only ASCII letters count, so a name with an accented letter is not plain and is always quoted.
bool IsAsciiLetter(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// Only a-z change, so non-ASCII letters keep their case and can never match an upper-case keyword.
std::u16string UpperAscii(std::u16string_view text)
{
    std::u16string upper(text);
    for (char16_t& c : upper)
        if (c >= u'a' && c <= u'z')
            c = static_cast<char16_t>(c - u'a' + u'A');
    return upper;
}

// Called with a-z or A-Z to find a letter that the data source's folding would change.
bool HasLetterIn(const std::u16string& name, char16_t first, char16_t last)
{
    return std::any_of(name.begin(), name.end(), [&](char16_t c) { return c >= first && c <= last; });
}

// The comma-separated list, each word trimmed and upper-cased, sorted.
std::vector<std::u16string> KeywordList(std::u16string_view list)
{
    // Empty pieces, as from ",," or a trailing comma, are dropped; duplicates are kept, which
    // binary_search tolerates. For example " select, Top ," gives "SELECT" and "TOP".
    std::vector<std::u16string> words;
    for (std::u16string word : Split(list)) {
        Trim(word);
        if (!word.empty())
            words.push_back(UpperAscii(word));
    }
    std::sort(words.begin(), words.end());
    return words;
}

} // namespace

// For example "_a1", "a$1" and "T#" are plain; "1a", "$a" and "a-b" are not, nor is the empty
// name.
bool IsPlainIdentifier(const std::u16string& name)
{
    if (name.empty() || !(IsAsciiLetter(name[0]) || name[0] == u'_'))
        return false;
    for (char16_t c : name) {
        if (!(IsAsciiLetter(c) || (c >= u'0' && c <= u'9') || c == u'_' || c == u'$' || c == u'#'))
            return false;
    }
    return true;
}

bool IdentifierRules::IsKeyword(const std::u16string& name) const
{
    const std::u16string upper = UpperAscii(name);
    // kOdbcReservedWords must stay in ascending code-unit order and its declared size must equal
    // its word count, since extra elements would be empty views that break the order; keywords is
    // sorted by KeywordList.
    return std::binary_search(kOdbcReservedWords.begin(), kOdbcReservedWords.end(), upper) ||
           std::binary_search(keywords.begin(), keywords.end(), upper);
}

// For example, with Upper folding "Orders" needs quotes (it holds lower case), "ORDERS" does not,
// and "ORDER" does as a reserved word.
bool IdentifierRules::NeedsQuotes(const std::u16string& name) const
{
    if (!IsPlainIdentifier(name))
        return true;
    // With None folding, case alone never forces quotes.
    if ((folding == Folding::Upper && HasLetterIn(name, u'a', u'z')) ||
        (folding == Folding::Lower && HasLetterIn(name, u'A', u'Z')))
        return true;
    return IsKeyword(name);
}

IdentifierRules ReadIdentifierRules(SQLHDBC dbc)
{
    IdentifierRules rules;
    SQLUSMALLINT identifierCase = 0;
    // Any other answer, such as SQL_IC_SENSITIVE or SQL_IC_MIXED, maps to None.
    if (SqlSucceeded(SQLGetInfoW(dbc, SQL_IDENTIFIER_CASE, &identifierCase, sizeof identifierCase, nullptr)))
        rules.folding = identifierCase == SQL_IC_UPPER   ? IdentifierRules::Folding::Upper
                        : identifierCase == SQL_IC_LOWER ? IdentifierRules::Folding::Lower
                                                         : IdentifierRules::Folding::None;

    // The buffer length passed is one unit short of the array, so the last unit stays zero and the
    // text is always terminated; only the first character is used.
    std::array<char16_t, 4> quote{};
    // An empty or blank answer keeps the default double quote, since ODBC answers a space when
    // quoted identifiers are not supported.
    if (SqlSucceeded(SQLGetInfoW(dbc, SQL_IDENTIFIER_QUOTE_CHAR, quote.data(),
                                 static_cast<SQLSMALLINT>(sizeof(quote) - sizeof(char16_t)), nullptr)) &&
        quote[0] != u'\0' && quote[0] != u' ')
        rules.quote = quote[0];

    // The list's length first, then the list.
    SQLSMALLINT bytes = 0;
    // The one-unit buffer only probes: bytes receives the whole list's length in bytes. A failed
    // call or an empty list leaves keywords empty.
    std::array<char16_t, 1> probe{};
    if (!SqlSucceeded(SQLGetInfoW(dbc, SQL_KEYWORDS, probe.data(), sizeof probe, &bytes)) || bytes <= 0)
        return rules;
    // Room for the reported units plus the terminator: 40 bytes give 21 units.
    std::u16string list(static_cast<std::size_t>(bytes) / sizeof(char16_t) + 1, u'\0');
    if (SqlSucceeded(SQLGetInfoW(dbc, SQL_KEYWORDS, list.data(),
                                 static_cast<SQLSMALLINT>(list.size() * sizeof(char16_t)), &bytes))) {
        // Cut to the reported length, never past the terminator slot; a negative length counts as
        // zero.
        list.resize(std::min(list.size() - 1,
                             static_cast<std::size_t>(std::max<SQLSMALLINT>(bytes, 0)) / sizeof(char16_t)));
        // Then cut at the first NUL, in case the driver wrote less than it reported.
        list.resize(std::u16string_view(list.c_str()).size());
        rules.keywords = KeywordList(list);
    }
    return rules;
}

} // namespace Zentrova
