/*
 * Turns an ODBC text argument and its length into UTF-16. Narrow text is decoded as UTF-8 and wide
 * text is copied, once the check passes that a null pointer only ever comes with a length of 0.
 */
#include "OdbcClientLib/SqlStringUtil.h"

#include "CommonNonMfcLib/Contract.h"
#include "CommonNonMfcLib/StringUtil.h"

#include <cstring>

namespace Zentrova {
namespace {

constexpr std::string_view kSource = "OdbcClientLib\\SqlStringUtil";
constexpr ContractSite kNarrowTextPresent{kSource, 22};
constexpr ContractSite kWideTextPresent{kSource, 31};

} // namespace

std::u16string SqlStringToWide(const SQLCHAR* text, SQLSMALLINT length)
{
    // The check runs before SQL_NTS is tested, so a null text passed with SQL_NTS fails here and
    // is never read.
    Precondition(text != nullptr || length == 0, kNarrowTextPresent);
    const char* narrow = reinterpret_cast<const char*>(text);
    if (length == SQL_NTS)
        return Utf8ToWide(narrow);
    // Zero, and any negative length other than SQL_NTS (such as SQL_NULL_DATA), gives the empty
    // string without touching the text.
    if (length < 1)
        return {};
    return Utf8ToWide(std::string_view(narrow, static_cast<std::size_t>(length)));
}

std::u16string SqlWideStringToWide(const SQLWCHAR* text, SQLSMALLINT length)
{
    Precondition(text != nullptr || length == 0, kWideTextPresent);
    const char16_t* wide = AsChar16(text);
    if (length == SQL_NTS)
        return wide;
    if (length < 1)
        return {};
    // The length counts SQLWCHAR units, so a length of 3 copies three char16_t values, not three
    // bytes.
    return std::u16string(wide, static_cast<std::size_t>(length));
}

} // namespace Zentrova
