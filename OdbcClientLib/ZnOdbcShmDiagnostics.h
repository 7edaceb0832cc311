#pragma once

#include "OdbcClientLib/OdbcApi.h"

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace Zentrova {

// A failure of the back end's own: the server could not be reached, or a call was refused
// before it was sent.
struct ShmDiagnostic
{
    std::u16string state;
    std::u16string message;
};

// The one diagnostic of the back end's own per handle value, kept until the handle's next
// request or its ODBC 2 retrieval.
class ShmLocalDiagnostics
{
public:
    void Set(std::uint64_t handle, ShmDiagnostic diagnostic);
    void Clear(std::uint64_t handle);
    std::optional<ShmDiagnostic> Find(std::uint64_t handle) const;
    std::optional<ShmDiagnostic> Take(std::uint64_t handle);

    // As the ODBC record calls hand a record out: the text cut to the buffer with its NUL
    // (SQL_SUCCESS_WITH_INFO when cut), the full length, native error 0.
    template <typename Char>
    static SQLRETURN WriteRecord(const ShmDiagnostic& diagnostic, Char* sqlState, SQLINTEGER* nativeError,
                                 Char* message, SQLSMALLINT messageCapacity, SQLSMALLINT* messageLength);
    // SQL_DIAG_NUMBER (record 0), and SQL_DIAG_SQLSTATE, SQL_DIAG_MESSAGE_TEXT and
    // SQL_DIAG_NATIVE of record 1; the capacity in bytes.
    template <typename Char>
    static SQLRETURN WriteField(const ShmDiagnostic& diagnostic, SQLSMALLINT record, SQLSMALLINT field,
                                SQLPOINTER buffer, SQLSMALLINT bufferLength, SQLSMALLINT* length);

private:
    mutable std::mutex m_mutex;
    std::unordered_map<std::uint64_t, ShmDiagnostic> m_diagnostics;
};

} // namespace Zentrova
