/*
 * Turns the five SQLGetInfoW items into display texts, product flags and a quoting choice. The
 * texts are resolved in read order, so a failed item inherits the text of the item before it. They
 * are then joined into one search string that substring rules test, mostly case-sensitively and a
 * few on an ASCII-lowered copy. The driver part alone decides the Oracle-driver refinement. The
 * file also tells from the driver name whether long bound text is mishandled, and formats the
 * connection details message from a finished recognition.
 */
#include "app/workspace/DbmsRecognition.h"

#include <algorithm>

#include <initializer_list>
#include <string_view>

namespace Zentrova {
namespace {

// The failed item keeps what the shared buffer held from the item before.
std::u16string TextAfter(const DbmsInfoItem& item, const std::u16string& previous)
{
    // A failed item returns its predecessor's text rather than an empty one.
    if (!item.succeeded)
        return previous;
    // A 70-character name keeps its first 63 characters; if the 63rd is a high surrogate, only 62
    // remain.
    std::u16string text = item.text.substr(0, kDbmsInfoMaxChars);
    // The surrogate check applies only when something was actually cut, so a 63-character text
    // ending in a high surrogate stays whole.
    if (item.text.size() > kDbmsInfoMaxChars && !text.empty() && text.back() >= 0xD800 &&
        text.back() <= 0xDBFF)
        text.pop_back(); // no half of a surrogate pair
    return text;
}

DbmsInfoTexts ResolveTexts(const DbmsInfoItems& items)
{
    DbmsInfoTexts texts;
    // The chain order must match the read order: each call feeds the next, and the first item
    // falls back to an empty text.
    texts.driverName = TextAfter(items.driverName, u"");
    texts.driverVersion = TextAfter(items.driverVersion, texts.driverName);
    texts.databaseName = TextAfter(items.databaseName, texts.driverVersion);
    texts.dbmsName = TextAfter(items.dbmsName, texts.databaseName);
    texts.dbmsVersion = TextAfter(items.dbmsVersion, texts.dbmsName);
    return texts;
}

bool HoldsAny(std::u16string_view text, std::initializer_list<std::u16string_view> names)
{
    for (const auto name : names) {
        if (text.find(name) != std::u16string_view::npos)
            return true;
    }
    return false;
}

// Only ASCII letters fold: the product names are ASCII.
std::u16string AsciiLower(std::u16string text)
{
    for (auto& c : text) {
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
    }
    return text;
}

DbmsKindFlags RecognizeFlags(std::u16string_view driverText, std::u16string_view text)
{
    DbmsKindFlags flags;
    // The lowered copy serves only the FoxPro, Sunbelt and Red Brick rules; all other names are
    // matched with their exact case.
    const std::u16string lower = AsciiLower(std::u16string(text));
    flags.m_bSqlServer = HoldsAny(text, {u"Sql Server", u"SQL SERVER", u"SQL Server", u"SQLS"});
    flags.m_bOracle = HoldsAny(text, {u"Oracle"});
    flags.m_bProgress = HoldsAny(text, {u"rogress", u"PROGRESS"});
    flags.m_bAccess = HoldsAny(text, {u"Access", u"ACCESS"});
    flags.m_bMySql = HoldsAny(text, {u"MySql", u"MYSQL", u"MySQL", u"mySQL"});
    flags.m_bIngres = HoldsAny(text, {u"Ingres", u"INGRES"});
    flags.m_bText = HoldsAny(text, {u"Text", u"TEXT"});
    flags.m_bTeradata = HoldsAny(text, {u"Teradata", u"TERADATA"});
    flags.m_bInformix = HoldsAny(text, {u"Informix"});
    flags.m_bFoxpro = HoldsAny(lower, {u"foxpro"});
    flags.m_bSunbelt = HoldsAny(lower, {u"sunbelt"});
    // "red" and "brick" may appear anywhere in the text, apart or in either order.
    flags.m_bRedBrick = HoldsAny(lower, {u"red"}) && HoldsAny(lower, {u"brick"});
    flags.m_bIbm = HoldsAny(text, {u"CWBODBC", u"wbodbc"});
    // DB2 is set only when the IBM client-access names did not match, so m_bIbm and m_bDb2 are
    // never both set.
    flags.m_bDb2 = !flags.m_bIbm && HoldsAny(text, {u"db2", u"DB2"});
    // This comparison runs before m_bOracleDriver and m_bUnknownDbms are set, so it sees only the
    // product flags.
    const bool anyProduct = !(flags == DbmsKindFlags{});
    // Oracle's own driver only refines Oracle; it never decides whether a product is known.
    flags.m_bOracleDriver = flags.m_bOracle && HoldsAny(driverText, {u"SQORA", u"SQOCI"});
    flags.m_bUnknownDbms = !anyProduct;
    return flags;
}

} // namespace

DbmsRecognition RecognizeDbms(const DbmsInfoItems& items)
{
    DbmsRecognition recognition;
    recognition.texts = ResolveTexts(items);
    const DbmsInfoTexts& t = recognition.texts;
    // The driver part is kept separately so SQORA and SQOCI are looked for only in the driver name
    // and version.
    const std::u16string driverText = t.driverName + u" ( " + t.driverVersion + u" ) ";
    const std::u16string text =
        driverText + t.databaseName + u" ( " + t.dbmsName + u" " + t.dbmsVersion + u" )";
    recognition.flags = RecognizeFlags(driverText, text);
    recognition.quoting = QuotingForDbms(t.dbmsName);
    return recognition;
}

// The driver name is lowered (ASCII only) and compared by prefix, so "LIBMAODBC.SO" matches while
// "mylibmaodbc" does not.
bool CutsLongBoundText(const DbmsInfoTexts& texts)
{
    std::u16string name = texts.driverName;
    std::transform(name.begin(), name.end(), name.begin(),
                   [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; });
    return name.starts_with(u"libmaodbc") || name.starts_with(u"maodbc");
}

std::u16string ConnectionDetailsText(const DbmsRecognition& recognition)
{
    const DbmsInfoTexts& t = recognition.texts;
    // The message lists the DBMS name and version before the database name, which is not the order
    // the items are read in.
    return u"ODBC Driver Name : " + t.driverName + u"\nODBC Driver Version : " + t.driverVersion +
           u"\nODBC Rdbms Name : " + t.dbmsName + u"\nODBC Rdbms Version : " + t.dbmsVersion +
           u"\nODBC Database Name : " + t.databaseName + u"\n\n" + DbmsKindLines(recognition.flags);
}

} // namespace Zentrova
