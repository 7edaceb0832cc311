/*
 * Reads an ODBC handle's diagnostic records with SQLErrorW, each turned into its message, then the
 * separator, then its five-character SQLSTATE. It stops at the first unsuccessful call, after one
 * record unless all is set, or after kMaxDiagnosticRecords.
 */
#include "app/workspace/OdbcDiagnostics.h"

#include <algorithm>

namespace Zentrova {
namespace {

// SQLErrorW consumes one record per call; the buffer is as large as a message length can say.
constexpr SQLSMALLINT kMessageChars = 32767;
// Bounds the loop if a driver keeps returning records.
constexpr int kMaxDiagnosticRecords = 256;

} // namespace

std::vector<std::u16string> ReadDiagnostics(SQLSMALLINT handleType, SQLHANDLE handle,
                                            std::u16string_view separator, bool all)
{
    std::vector<std::u16string> records;
    if (handle == SQL_NULL_HANDLE)
        return records;
    // SQLErrorW takes the three handle kinds apart; the handle goes in its type's slot and the
    // others stay null.
    SQLHENV env = handleType == SQL_HANDLE_ENV ? handle : SQL_NULL_HENV;
    SQLHDBC dbc = handleType == SQL_HANDLE_DBC ? handle : SQL_NULL_HDBC;
    SQLHSTMT stmt = handleType == SQL_HANDLE_STMT ? handle : SQL_NULL_HSTMT;
    std::u16string message(static_cast<std::size_t>(kMessageChars) + 1, u'\0');
    for (int i = 0; i < kMaxDiagnosticRecords; ++i) {
        char16_t state[6] = {};
        SQLINTEGER native = 0;
        SQLSMALLINT length = 0;
        const SQLRETURN rc = SQLErrorW(env, dbc, stmt, AsSqlWChar(state), &native, AsSqlWChar(message.data()),
                                       kMessageChars, &length);
        if (!SqlSucceeded(rc))
            break;
        // The length is clamped at zero and to the terminated text, since a longer message is cut
        // to the buffer.
        const auto used = std::min<std::size_t>(static_cast<std::size_t>(std::max<SQLSMALLINT>(length, 0)),
                                                std::char_traits<char16_t>::length(message.data()));
        std::u16string record = message.substr(0, used);
        record += separator;
        record += state;
        records.push_back(std::move(record));
        if (!all)
            break;
    }
    return records;
}

} // namespace Zentrova
