/*
 * Sends text-bearing ODBC calls to a driver either in their wide form or, converted to UTF-8, in
 * their narrow form. Examine asks the driver for its library handle and checks which entry points
 * that library exports. DriverTextTable stores the result per connection under a mutex and copies
 * it to each statement allocated on that connection, so ExecDirect, Prepare, Tables, Columns and
 * SetConnectAttr can be given their handle's forms. Connected must come before the connection's
 * statements are allocated, because a statement only takes forms already stored.
 */
#include "OdbcClientLib/DriverTextCalls.h"

#include "CommonNonMfcLib/StringUtil.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <limits>
#include <vector>

namespace Zentrova {
namespace {

constexpr long kShortMax = std::numeric_limits<SQLSMALLINT>::max();

// Callers pass SQL_NTS or a non-negative length; Utf8Argument checks this before calling, since
// another negative value would become a huge size.
std::u16string_view WideText(const SQLWCHAR* text, SQLINTEGER length)
{
    const auto* units = reinterpret_cast<const char16_t*>(text);
    return length == SQL_NTS ? std::u16string_view(units)
                             : std::u16string_view(units, static_cast<std::size_t>(length));
}

SQLCHAR* Narrow(std::string& text)
{
    return reinterpret_cast<SQLCHAR*>(text.data());
}

// A narrow buffer for text that fills a wide buffer of the capacity: UTF-8 takes at most three
// bytes for each UTF-16 unit.
std::vector<SQLCHAR> NarrowRoom(SQLSMALLINT wideCapacity)
{
    // Example: a capacity of 10 units gives 31 bytes; zero or a negative capacity still gives 4;
    // 20000 gives 60001, cut to 32767 because the size reaches the driver as SQLSMALLINT.
    const long bytes = std::max<long>(wideCapacity, 1) * 3L + 1;
    return std::vector<SQLCHAR>(static_cast<std::size_t>(std::min<long>(bytes, kShortMax)));
}

// Decodes the NUL-terminated UTF-8 into the wide buffer, cut to its capacity with the NUL; the
// whole text's length in units goes to length. Whether the text was cut.
bool WidenInto(const std::vector<SQLCHAR>& narrow, SQLWCHAR* wide, SQLSMALLINT capacity, SQLSMALLINT* length)
{
    const auto* bytes = reinterpret_cast<const char*>(narrow.data());
    // strnlen keeps the scan inside the vector when the driver left no NUL.
    const std::u16string text = Utf8ToWideLenient(std::string_view(bytes, ::strnlen(bytes, narrow.size())));
    // Stored before any buffer check, so a caller with a null or too small buffer still learns the
    // full length in units, capped at 32767.
    if (length)
        *length = static_cast<SQLSMALLINT>(std::min<std::size_t>(text.size(), kShortMax));
    if (!wide)
        return false;
    // With no room nothing is written, not even a NUL, and any text counts as cut.
    if (capacity <= 0)
        return !text.empty();
    // Example: capacity 5 and an 8-unit text keep 4 units, put the NUL at index 4 and report a
    // cut.
    const std::size_t kept = std::min<std::size_t>(text.size(), static_cast<std::size_t>(capacity) - 1);
    std::copy_n(text.data(), kept, AsChar16(wide));
    wide[kept] = 0;
    return kept < text.size();
}

// A call with the text of a statement, wide or in UTF-8.
template <auto Wide, auto Narrow>
SQLRETURN StatementTextCall(const OdbcEntryPoints& odbc, bool narrow, SQLHSTMT stmt, SQLWCHAR* text,
                            SQLINTEGER length)
{
    if (!narrow)
        return (odbc.*Wide)(stmt, text, length);
    // The converted text lives in utf8 until the call returns.
    Utf8Argument utf8(text, length);
    return (odbc.*Narrow)(stmt, utf8.Data(), utf8.Length());
}

// A catalogue call with four text arguments, wide or in UTF-8.
template <auto Wide, auto Narrow>
SQLRETURN CatalogueCall(const OdbcEntryPoints& odbc, bool narrow, SQLHSTMT stmt, SQLWCHAR* first,
                        SQLSMALLINT firstLength, SQLWCHAR* second, SQLSMALLINT secondLength, SQLWCHAR* third,
                        SQLSMALLINT thirdLength, SQLWCHAR* fourth, SQLSMALLINT fourthLength)
{
    if (!narrow)
        return (odbc.*Wide)(stmt, first, firstLength, second, secondLength, third, thirdLength, fourth,
                            fourthLength);
    Utf8Argument a(first, firstLength), b(second, secondLength), c(third, thirdLength),
        d(fourth, fourthLength);
    // ShortLength falls back to SQL_NTS when the UTF-8 byte count no longer fits SQLSMALLINT,
    // which can happen because one wide unit may take three bytes.
    return (odbc.*Narrow)(stmt, a.Data(), a.ShortLength(), b.Data(), b.ShortLength(), c.Data(),
                          c.ShortLength(), d.Data(), d.ShortLength());
}

// The calls whose form is looked up, with the names unixODBC looks up in the driver.
struct LookedUpCall
{
    TextCall call;
    const char* narrow;
    const char* narrowA;
    const char* wide;
};

// Must match managerWide in Examine entry by entry; the static_assert there checks only the count.
constexpr LookedUpCall kLookedUpCalls[] = {
    {TextCall::ExecDirect, "SQLExecDirect", "SQLExecDirectA", "SQLExecDirectW"},
    {TextCall::Prepare, "SQLPrepare", "SQLPrepareA", "SQLPrepareW"},
    {TextCall::Tables, "SQLTables", "SQLTablesA", "SQLTablesW"},
    {TextCall::Columns, "SQLColumns", "SQLColumnsA", "SQLColumnsW"},
    {TextCall::SetConnectAttr, "SQLSetConnectAttr", "SQLSetConnectAttrA", "SQLSetConnectAttrW"},
};

} // namespace

Utf8Argument::Utf8Argument(const SQLWCHAR* text, SQLINTEGER length)
    : m_null(text == nullptr), m_length(length)
{
    // For a null pointer or a negative length other than SQL_NTS nothing is converted and m_length
    // keeps the caller's value.
    if (m_null || (length < 0 && length != SQL_NTS))
        return;
    m_text = WideToUtf8Lenient(WideText(text, length));
    // An explicit length counted wide units, so it is replaced by the UTF-8 byte count: the two
    // units "é€" become 5 bytes. SQL_NTS stays, as the std::string ends in a NUL.
    if (length != SQL_NTS)
        m_length = static_cast<SQLINTEGER>(m_text.size());
}

SQLCHAR* Utf8Argument::Data() noexcept
{
    // A null argument stays null rather than becoming empty text; the pointer points into m_text
    // and is valid while this object lives.
    return m_null ? nullptr : Narrow(m_text);
}

SQLSMALLINT Utf8Argument::ShortLength() const noexcept
{
    return m_length > std::numeric_limits<SQLSMALLINT>::max() ? SQL_NTS : static_cast<SQLSMALLINT>(m_length);
}

SQLRETURN DriverTextCalls::Connect(SQLHDBC dbc, std::u16string_view dsn, std::u16string_view user,
                                   std::u16string_view password) const
{
    std::u16string_view texts[] = {dsn, user, password};
    bool ascii = true;
    for (auto& text : texts) {
        // Each text ends at its first NUL; without one, find gives npos and the whole view stays.
        text = text.substr(0, text.find(u'\0'));
        // One unit of 0x80 or more in any of the three texts sends all three through the narrow
        // call.
        ascii = ascii && std::all_of(text.begin(), text.end(), [](char16_t unit) { return unit < 0x80; });
    }
    if (ascii) {
        // With explicit lengths: given SQL_NTS, the driver manager converts a fixed number of units
        // and reads past a short text.
        const auto wide = [](std::u16string_view text) {
            return const_cast<SQLWCHAR*>(AsSqlWChar(text.data()));
        };
        const auto length = [](std::u16string_view text) {
            return static_cast<SQLSMALLINT>(std::min<std::size_t>(text.size(), kShortMax));
        };
        return m_odbc.SQLConnectW(dbc, wide(texts[0]), length(texts[0]), wide(texts[1]), length(texts[1]),
                                  wide(texts[2]), length(texts[2]));
    }
    // These strings outlive the call, which reads them up to their NUL.
    std::string narrowDsn = WideToUtf8Lenient(texts[0]), narrowUser = WideToUtf8Lenient(texts[1]),
                narrowPassword = WideToUtf8Lenient(texts[2]);
    return m_odbc.SQLConnectA(dbc, Narrow(narrowDsn), SQL_NTS, Narrow(narrowUser), SQL_NTS,
                              Narrow(narrowPassword), SQL_NTS);
}

SQLRETURN DriverTextCalls::DataSources(SQLHENV env, SQLUSMALLINT direction, SQLWCHAR* name,
                                       SQLSMALLINT nameCapacity, SQLSMALLINT* nameLength,
                                       SQLWCHAR* description, SQLSMALLINT descriptionCapacity,
                                       SQLSMALLINT* descriptionLength) const
{
    // Scratch narrow buffers, three bytes per wide unit, receive the driver's UTF-8, which
    // WidenInto then recounts in units.
    auto narrowName = NarrowRoom(nameCapacity), narrowDescription = NarrowRoom(descriptionCapacity);
    SQLSMALLINT nameBytes = 0, descriptionBytes = 0;
    // A null wide buffer is passed on as null, so the driver returns no text for it.
    const SQLRETURN code = m_odbc.SQLDataSourcesA(
        env, direction, name ? narrowName.data() : nullptr, static_cast<SQLSMALLINT>(narrowName.size()),
        &nameBytes, description ? narrowDescription.data() : nullptr,
        static_cast<SQLSMALLINT>(narrowDescription.size()), &descriptionBytes);
    // On a code SqlSucceeded rejects, the wide buffers and lengths are left untouched.
    if (!SqlSucceeded(code))
        return code;
    const bool nameCut = WidenInto(narrowName, name, nameCapacity, nameLength);
    const bool descriptionCut =
        WidenInto(narrowDescription, description, descriptionCapacity, descriptionLength);
    // A cut made while widening turns a success into SQL_SUCCESS_WITH_INFO; otherwise the driver's
    // own code is returned.
    return nameCut || descriptionCut ? SQL_SUCCESS_WITH_INFO : code;
}

DriverTextForms DriverTextCalls::Examine(SQLHDBC dbc) const
{
    DriverTextForms forms;
    void* library = nullptr;
    // Without lt_dlsym, a successful SQLGetInfoA or a library handle, the forms come back as
    // default-constructed.
    if (!m_odbc.lt_dlsym ||
        !SqlSucceeded(m_odbc.SQLGetInfoA(dbc, SQL_DRIVER_HLIB, &library, sizeof library, nullptr)) ||
        !library)
        return forms;
    const void* managerWide[] = {reinterpret_cast<const void*>(m_odbc.SQLExecDirectW),
                                 reinterpret_cast<const void*>(m_odbc.SQLPrepareW),
                                 reinterpret_cast<const void*>(m_odbc.SQLTablesW),
                                 reinterpret_cast<const void*>(m_odbc.SQLColumnsW),
                                 reinterpret_cast<const void*>(m_odbc.SQLSetConnectAttrW)};
    static_assert(std::size(managerWide) == std::size(kLookedUpCalls));
    for (std::size_t i = 0; i < std::size(kLookedUpCalls); ++i) {
        const auto& looked = kLookedUpCalls[i];
        const void* wide = m_odbc.lt_dlsym(library, looked.wide);
        // A lookup that yields the driver manager's own wide entry point does not count as the
        // driver's.
        const bool hasWide = wide && wide != managerWide[i];
        const bool hasNarrow =
            m_odbc.lt_dlsym(library, looked.narrow) || m_odbc.lt_dlsym(library, looked.narrowA);
        // A call switches to narrow only when the driver has no wide form of its own and exports
        // either narrow name; a driver exporting both keeps the wide form.
        if (!hasWide && hasNarrow)
            forms.SetNarrow(looked.call);
    }
    return forms;
}

SQLRETURN DriverTextCalls::ExecDirect(DriverTextForms forms, SQLHSTMT stmt, SQLWCHAR* text,
                                      SQLINTEGER length) const
{
    return StatementTextCall<&OdbcEntryPoints::SQLExecDirectW, &OdbcEntryPoints::SQLExecDirectA>(
        m_odbc, forms.Narrow(TextCall::ExecDirect), stmt, text, length);
}

SQLRETURN DriverTextCalls::Prepare(DriverTextForms forms, SQLHSTMT stmt, SQLWCHAR* text,
                                   SQLINTEGER length) const
{
    return StatementTextCall<&OdbcEntryPoints::SQLPrepareW, &OdbcEntryPoints::SQLPrepareA>(
        m_odbc, forms.Narrow(TextCall::Prepare), stmt, text, length);
}

SQLRETURN DriverTextCalls::Tables(DriverTextForms forms, SQLHSTMT stmt, SQLWCHAR* catalog,
                                  SQLSMALLINT catalogLength, SQLWCHAR* schema, SQLSMALLINT schemaLength,
                                  SQLWCHAR* table, SQLSMALLINT tableLength, SQLWCHAR* tableType,
                                  SQLSMALLINT tableTypeLength) const
{
    return CatalogueCall<&OdbcEntryPoints::SQLTablesW, &OdbcEntryPoints::SQLTablesA>(
        m_odbc, forms.Narrow(TextCall::Tables), stmt, catalog, catalogLength, schema, schemaLength, table,
        tableLength, tableType, tableTypeLength);
}

SQLRETURN DriverTextCalls::Columns(DriverTextForms forms, SQLHSTMT stmt, SQLWCHAR* catalog,
                                   SQLSMALLINT catalogLength, SQLWCHAR* schema, SQLSMALLINT schemaLength,
                                   SQLWCHAR* table, SQLSMALLINT tableLength, SQLWCHAR* column,
                                   SQLSMALLINT columnLength) const
{
    return CatalogueCall<&OdbcEntryPoints::SQLColumnsW, &OdbcEntryPoints::SQLColumnsA>(
        m_odbc, forms.Narrow(TextCall::Columns), stmt, catalog, catalogLength, schema, schemaLength, table,
        tableLength, column, columnLength);
}

SQLRETURN DriverTextCalls::SetConnectAttr(DriverTextForms forms, SQLHDBC dbc, SQLINTEGER attribute,
                                          SQLPOINTER value, SQLINTEGER length) const
{
    // Only SQL_ATTR_CURRENT_CATALOG is converted; any other attribute, and any connection whose
    // forms keep this call wide, goes to SQLSetConnectAttrW unchanged.
    if (attribute != SQL_ATTR_CURRENT_CATALOG || !forms.Narrow(TextCall::SetConnectAttr))
        return m_odbc.SQLSetConnectAttrW(dbc, attribute, value, length);
    // The length of a wide attribute is in bytes.
    Utf8Argument narrow(static_cast<SQLWCHAR*>(value),
                        length >= 0 ? static_cast<SQLINTEGER>(length / sizeof(SQLWCHAR)) : length);
    // Example: a 10-byte value reaches Utf8Argument as 5 units, and the driver gets the UTF-8 byte
    // count; negative lengths reach Utf8Argument as they are.
    return m_odbc.SQLSetConnectAttrA(dbc, attribute, narrow.Data(), narrow.Length());
}

void DriverTextTable::Connected(SQLHDBC dbc, DriverTextForms forms)
{
    std::lock_guard lock(m_mutex);
    // Only connections with a narrow call are kept; the rest get default forms from OfConnection
    // anyway, and erasing drops a stale entry under a reused handle.
    if (forms.AnyNarrow())
        m_connections[dbc] = forms;
    else
        m_connections.erase(dbc);
}

void DriverTextTable::Disconnected(SQLHDBC dbc)
{
    std::lock_guard lock(m_mutex);
    m_connections.erase(dbc);
    // Each statement entry holds its connection as the pair's first member, so the statements of
    // this connection go with it.
    std::erase_if(m_statements, [dbc](const auto& entry) { return entry.second.first == dbc; });
}

void DriverTextTable::StatementAllocated(SQLHDBC dbc, SQLHSTMT stmt)
{
    std::lock_guard lock(m_mutex);
    const auto connection = m_connections.find(dbc);
    // A statement on a connection with no entry erases any old entry under the same handle, so a
    // reused handle never keeps an earlier connection's forms.
    if (connection != m_connections.end())
        m_statements[stmt] = {dbc, connection->second};
    else
        m_statements.erase(stmt);
}

void DriverTextTable::StatementFreed(SQLHSTMT stmt)
{
    std::lock_guard lock(m_mutex);
    m_statements.erase(stmt);
}

DriverTextForms DriverTextTable::OfConnection(SQLHDBC dbc) const
{
    std::lock_guard lock(m_mutex);
    const auto found = m_connections.find(dbc);
    // Unknown handles get default-constructed forms, as in OfStatement.
    return found == m_connections.end() ? DriverTextForms{} : found->second;
}

DriverTextForms DriverTextTable::OfStatement(SQLHSTMT stmt) const
{
    std::lock_guard lock(m_mutex);
    const auto found = m_statements.find(stmt);
    return found == m_statements.end() ? DriverTextForms{} : found->second.second;
}

} // namespace Zentrova
