/*
 * Keeps one diagnostic per handle value under a mutex and writes it into caller buffers as the
 * ODBC record and field calls do. Set replaces any earlier entry, Find copies it out and leaves
 * it, and Take copies it out and removes it. WriteRecord and WriteField both go through CopyText.
 * CopyText first converts the UTF-16 text to the caller's character width, then cuts it to fit
 * with a NUL and reports the full length.
 */
#include "OdbcClientLib/ZnOdbcShmDiagnostics.h"

#include "CommonNonMfcLib/StringUtil.h"

#include <algorithm>
#include <vector>

namespace Zentrova {
namespace {

// The pointer argument only selects the overload by character type; its value is never read.
std::vector<SQLWCHAR> Units(const std::u16string& text, const SQLWCHAR*)
{
    return {text.begin(), text.end()};
}

std::vector<SQLCHAR> Units(const std::u16string& text, const SQLCHAR*)
{
    // Narrow units are UTF-8 bytes, so a length counts bytes: "é" is one wide unit but two narrow
    // ones.
    const std::string narrow = WideToUtf8(text);
    return {narrow.begin(), narrow.end()};
}

// Copies as much of the text as fits with its NUL; true when it was cut.
template <typename Char>
bool CopyText(const std::u16string& text, Char* buffer, SQLSMALLINT capacity, SQLSMALLINT* length)
{
    const auto units = Units(text, buffer);
    if (length)
        *length = static_cast<SQLSMALLINT>(units.size());
    // With no buffer or no room, nothing is written, and any non-empty text counts as cut, so the
    // caller still learns the full length.
    if (!buffer || capacity <= 0)
        return !units.empty();
    // One unit is kept for the NUL: 10 units into a capacity of 4 copies 3, puts the NUL at index
    // 3, and returns true.
    const auto count = std::min<std::size_t>(units.size(), static_cast<std::size_t>(capacity - 1));
    std::copy_n(units.begin(), count, buffer);
    buffer[count] = 0;
    return count < units.size();
}

} // namespace

void ShmLocalDiagnostics::Set(std::uint64_t handle, ShmDiagnostic diagnostic)
{
    std::lock_guard lock(m_mutex);
    // insert_or_assign keeps only the newest diagnostic of a handle.
    m_diagnostics.insert_or_assign(handle, std::move(diagnostic));
}

void ShmLocalDiagnostics::Clear(std::uint64_t handle)
{
    std::lock_guard lock(m_mutex);
    m_diagnostics.erase(handle);
}

std::optional<ShmDiagnostic> ShmLocalDiagnostics::Find(std::uint64_t handle) const
{
    std::lock_guard lock(m_mutex);
    const auto found = m_diagnostics.find(handle);
    if (found == m_diagnostics.end())
        return std::nullopt;
    return found->second;
}

std::optional<ShmDiagnostic> ShmLocalDiagnostics::Take(std::uint64_t handle)
{
    std::lock_guard lock(m_mutex);
    const auto found = m_diagnostics.find(handle);
    if (found == m_diagnostics.end())
        return std::nullopt;
    // The find, move and erase happen under one lock, so when two threads take the same handle,
    // only one of them gets the diagnostic.
    ShmDiagnostic diagnostic = std::move(found->second);
    m_diagnostics.erase(found);
    return diagnostic;
}

template <typename Char>
SQLRETURN ShmLocalDiagnostics::WriteRecord(const ShmDiagnostic& diagnostic, Char* sqlState,
                                           SQLINTEGER* nativeError, Char* message,
                                           SQLSMALLINT messageCapacity, SQLSMALLINT* messageLength)
{
    if (sqlState)
        CopyText(diagnostic.state, sqlState, 6, nullptr);
    if (nativeError)
        *nativeError = 0;
    return CopyText(diagnostic.message, message, messageCapacity, messageLength) ? SQL_SUCCESS_WITH_INFO
                                                                                 : SQL_SUCCESS;
}

template <typename Char>
SQLRETURN ShmLocalDiagnostics::WriteField(const ShmDiagnostic& diagnostic, SQLSMALLINT record,
                                          SQLSMALLINT field, SQLPOINTER buffer, SQLSMALLINT bufferLength,
                                          SQLSMALLINT* length)
{
    // The count is answered before the record is checked, so it is 1 for any record number.
    if (field == SQL_DIAG_NUMBER) {
        if (buffer)
            *static_cast<SQLINTEGER*>(buffer) = 1;
        return SQL_SUCCESS;
    }
    if (record != 1)
        return record > 1 ? SQL_NO_DATA : SQL_ERROR;
    if (field == SQL_DIAG_NATIVE) {
        if (buffer)
            *static_cast<SQLINTEGER*>(buffer) = 0;
        return SQL_SUCCESS;
    }
    if (field != SQL_DIAG_SQLSTATE && field != SQL_DIAG_MESSAGE_TEXT)
        return SQL_ERROR;
    const std::u16string& text = field == SQL_DIAG_SQLSTATE ? diagnostic.state : diagnostic.message;
    SQLSMALLINT units = 0;
    // The byte length becomes a unit count: 11 bytes for wide text gives 5 units, which is 4
    // characters and a NUL.
    const bool cut = CopyText(text, static_cast<Char*>(buffer),
                              static_cast<SQLSMALLINT>(bufferLength / SQLSMALLINT{sizeof(Char)}), &units);
    if (length)
        *length = static_cast<SQLSMALLINT>(units * sizeof(Char));
    return cut ? SQL_SUCCESS_WITH_INFO : SQL_SUCCESS;
}

// Explicit instantiations let the header's templates link for both character widths without their
// bodies.
template SQLRETURN ShmLocalDiagnostics::WriteRecord(const ShmDiagnostic&, SQLWCHAR*, SQLINTEGER*, SQLWCHAR*,
                                                    SQLSMALLINT, SQLSMALLINT*);
template SQLRETURN ShmLocalDiagnostics::WriteRecord(const ShmDiagnostic&, SQLCHAR*, SQLINTEGER*, SQLCHAR*,
                                                    SQLSMALLINT, SQLSMALLINT*);
template SQLRETURN ShmLocalDiagnostics::WriteField<SQLWCHAR>(const ShmDiagnostic&, SQLSMALLINT, SQLSMALLINT,
                                                             SQLPOINTER, SQLSMALLINT, SQLSMALLINT*);
template SQLRETURN ShmLocalDiagnostics::WriteField<SQLCHAR>(const ShmDiagnostic&, SQLSMALLINT, SQLSMALLINT,
                                                            SQLPOINTER, SQLSMALLINT, SQLSMALLINT*);

} // namespace Zentrova
